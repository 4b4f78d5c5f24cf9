#pragma once
// Identity of one node or gateway as the library reports it: the device's own
// version and serial-number replies, the address under which its messages
// arrive and the kind of link through which its source reaches it, with the
// questions the rest of the system asks of a device (gateway? node id? model?).

#include <cstdint>

#include "data/ServiceMessage.h"

namespace velmora {

enum class DeviceConnection : int32_t {
  Unknown = 0,
  Serial = 1,           // serial port of a USB or serial device
  Routed = 2,           // through a gateway
  BluetoothSerial = 3,  // Bluetooth serial port
  BluetoothLE = 4,
  Ethernet = 5,  // raw Ethernet
  LogFile = 6,   // replayed log file
  External = 7,  // byte pipe of a host program
};

struct DeviceInfo : ServiceResponseGetVersion, ServiceResponseGetSerialNr {
  DeviceInfo();
  DeviceInfo(uint32_t addressingID, DeviceConnection connection,
             const ServiceResponseGetVersion& version, const ServiceResponseGetSerialNr& serialNr);
  ~DeviceInfo() override;
  DeviceInfo(const DeviceInfo&) = default;
  DeviceInfo(DeviceInfo&&) = default;
  DeviceInfo& operator=(const DeviceInfo&) = default;
  DeviceInfo& operator=(DeviceInfo&&) = default;

  // The text form is that of the version part. Group, type and raw data exist
  // in both parts: name the part (info.ServiceResponseGetVersion::GetGroup()).
  using ServiceResponseGetVersion::ToString;

  uint32_t GetAddressingID() const { return addressingID; }
  DeviceConnection GetConnectionType() const { return connection; }

  // The hardware type from the version reply, else from the serial number,
  // else from the addressing id (whose 0x8000 pattern marks a gateway).
  bool IsGateway() const;
  // The node number of the serial number, else the node id carried in a plain
  // or gateway address; 0 when none can be found.
  uint32_t GetNodeID() const;
  // Model predicates; they read the version reply's hardware type only.
  bool IsTarsynMini() const;
  bool IsTarsynV() const;
  // The same question of a bare hardware type, for callers that have no
  // device info at hand.
  static bool IsTarsynV(ServiceHardwareTypeID hardwareID);
  bool IsBluetooth() const;
  // Features that depend on the model and its firmware version (major x 10000
  // + minor x 100 + patch): the V family always; the mini family from 0.10.3
  // (lost-sample filling) or 0.11.0 (logging type 5); hardware 32 from 0.3.0.
  bool SupportsFillLoss() const;
  bool SupportsLoggingType5() const;

  // Serial number layout: bits 0-15 node number, bits 19-42 hardware type.
  static ServiceHardwareTypeID ToHardwareID(const uint64_t& serialNr);
  static uint64_t ToSerialNr(const ServiceHardwareTypeID& hardwareID, const uint32_t& number);

  uint32_t addressingID = 0;
  DeviceConnection connection = DeviceConnection::Unknown;
};

}  // namespace velmora
