#pragma once
// Messages of the service-access protocol: the request the library sends to a
// node or gateway, and the typed, immutable responses built from its replies
// (echo, version, serial number, process statistics, network tables, errors),
// plus the firmware-reprogramming results that travel the same listener path.
//
// Reply constructors take the whole received message and the payload's
// [start, end) range inside it; they never throw and never read outside the
// message: short or malformed replies give objects with their defaults.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace velmora {

enum class ServiceGroup : int32_t {
  General = 0,  // 0 ping, 1 reply, 2 error reply
  Device = 1,   // address, serial number, version, process statistics
  InterfaceList = 2,
  AddressResolutionList = 3,
  ForwarderList = 4,
  ConnectorList = 5,
  Radio = 16,
  Mac = 17,
  Reprogramming = 999,  // firmware reprogramming results, inside the library only
};

enum class ServiceVersion : int32_t { V0 = 0, V1 = 1 };

// The 6-bit message id of a version-0 service header.
enum class ServiceV0ID : uint8_t {
  Default = 10,  // ping, and every pair without an id of its own
  Reply = 11,
  ErrorReply = 12,
  AssignAddress = 20,
  GetSerialNr = 26,
  GetVersion = 27,
  ListInterfaces = 30,
  ListARPs = 34,
  ListForwarders = 40,
  ListConnectors = 44,
};

enum class ServiceHardwareTypeID : uint32_t {
  Unknown = 0,
  TarsynGateway = 4,
  Tarsyn3D = 6,
  Kavel = 8,
  KavelGateway = 9,
  KRyn4000 = 10,
  TarsynMini = 11,
  AdvancedVelmoraGateway = 12,
  BasicVelmoraGateway = 13,
  TarsynMiniBluetooth = 14,
  TarsynMiniGNSS = 15,
  TarsynMiniBluetoothGNSS = 16,
  TarsynMiniBTLE = 17,
  ZuvoDAQ = 32,
  KRyn4000Gateway = 42,
  BasicHovaProGateway = 48,
  AdvancedHovaProGateway = 49,
  TarsynV = 64,
  TarsynVGNSS = 65,
  TarsynV2 = 66,
  TarsynVGNSS2 = 67,
};

enum class ServiceRevisionTypeID : uint8_t {
  Rev0 = 0,
  RevA = 1,
  RevB = 2,
  RevC = 3,
  RevD = 4,
  RevE = 5,
  RevF = 6,
  RevG = 7,
};

// Kind of a firmware-update progress report; the values are the firmware
// update's own (the GUI's firmware dialog sorts the reports by them).
enum class RRPInfoType : int32_t {
  RunStarted = 0,      // "Validating..." or "Validating and Reprogramming..."
  RunRefused = 1,      // a run is already active
  PackageVersion = 2,  // package version and the accepted range
  PackageKind = 3,     // validate mode only
  DeviceHardware = 4,  // the node's side, from its version answer
  DeviceFirmwareID = 5,
  DeviceRevision = 6,
  DeviceVersion = 7,
  PackageHardware = 8,  // the package's side
  PackageFirmwareID = 9,
  PackageRevision = 10,
  PackageMainVersion = 11,
  ComponentTable = 12,  // tab-separated lines, one per component pair
  Validation = 13,      // check results and failures of the validation
  Programming = 14,     // "Queued", percentages, "OK", errors
  Applying = 15,        // the node applies the firmware: countdown
  Aborted = 16,         // time-outs, lost link
  ResetDefaults = 17,   // the node's configuration storage was formatted
};

// Major, minor, patch.
using ServiceVersionNumbers = std::array<uint8_t, 3>;

struct ServiceMessage {
  ServiceMessage(const ServiceGroup& group, const uint8_t& type);
  virtual ~ServiceMessage() = default;
  virtual std::wstring ToString() const;
  virtual ServiceGroup GetGroup() const;
  virtual uint8_t GetType() const;

  // The id a version-0 header carries for a group and type (10 for pairs
  // without an id of their own).
  static ServiceV0ID ServiceV1toV0(const ServiceGroup& group, const uint8_t& type);
  // The group and type of a received version-0 id ((0, 0) for unknown ids).
  // Not the inverse of ServiceV1toV0 for the radio and MAC groups.
  static const std::pair<ServiceGroup, uint8_t> ServiceV0toV1(const ServiceV0ID& id);

  ServiceGroup group;
  uint8_t type;
};

struct ServiceRequest : ServiceMessage {
  ServiceRequest(const ServiceGroup& group, const uint8_t& type, const ServiceVersion& version,
                 const std::vector<uint8_t>& payload);
  std::wstring ToString() const override;

  ServiceVersion version;
  std::vector<uint8_t> payload;
};

struct ServiceResponse : ServiceMessage {
  ServiceResponse(const ServiceGroup& group, const uint8_t& type);
  std::wstring ToString() const override;
};

// The reply to a ping: `version` is the protocol version of the service header
// in which the device answered (bits 7-6 of the message's first byte).
struct ServiceResponseEcho : ServiceResponse {
  ServiceResponseEcho(std::span<const uint8_t> data, uint32_t start, uint32_t end);
  std::wstring ToString() const override;

  uint32_t version = 0;
};

struct ServiceResponseError : ServiceResponse {
  ServiceResponseError(std::span<const uint8_t> data, uint32_t start, uint32_t end);
  std::wstring ToString() const override;

  uint8_t error = 0;
};

struct ServiceResponseGetVersionExtended {
  ServiceResponseGetVersionExtended() = default;
  std::wstring ToString() const;
  // "Application", "Module", "Tool", "Sub-PCA", "Sub-PCA-FW" or "Unknown".
  std::wstring GetEntryTypeString() const;

  uint32_t type = 0;
  ServiceVersionNumbers version{};
  std::wstring name;
  std::wstring versionInfo;
  std::wstring options;
};

struct ServiceResponseGetVersion : ServiceResponse {
  ServiceResponseGetVersion();
  // Hardware supplied by a log file or a user instead of a device.
  ServiceResponseGetVersion(const ServiceHardwareTypeID& hardwareID,
                            const ServiceRevisionTypeID& revision);
  ServiceResponseGetVersion(std::span<const uint8_t> data, uint32_t start, uint32_t end);
  std::wstring ToString() const override;

  // Model name of the hardware type ("Unknown" for types without one).
  std::wstring GetHardwareString() const;
  static std::wstring ToHardwareString(const ServiceHardwareTypeID& hardwareID);
  std::wstring GetRevisionString() const;
  // "v1.2.3", followed by "+" and the build of the first application entry.
  std::wstring GetVersionString() const;
  // The reply's payload as stored; written back into log files.
  std::vector<uint8_t> GetRawData() const { return rawData; }

  ServiceHardwareTypeID hardwareID = ServiceHardwareTypeID::Unknown;
  ServiceRevisionTypeID hardwareRevisionID = ServiceRevisionTypeID::Rev0;
  uint8_t hardwareOptionCode = 0;
  uint32_t hardwarePCANumber = 0;  // 24 bits
  uint8_t firmwareID = 0;          // 6 bits
  ServiceVersionNumbers version{};
  std::vector<ServiceResponseGetVersionExtended> extended;

protected:
  std::vector<uint8_t> rawData;
};

struct ServiceResponseGetSerialNr : ServiceResponse {
  ServiceResponseGetSerialNr();
  ServiceResponseGetSerialNr(std::span<const uint8_t> data, uint32_t start, uint32_t end);
  std::wstring ToString() const override;
  // 16 upper-case hexadecimal digits.
  std::wstring GetHexString() const;
  std::vector<uint8_t> GetRawData() const { return rawData; }

  uint64_t serialNr = 0;

protected:
  std::vector<uint8_t> rawData;
};

struct ServiceResponseProcessStats {
  ServiceResponseProcessStats() = default;
  std::wstring ToString() const;

  std::wstring name;
  uint8_t state = 0;
  uint16_t flags = 0;
  uint8_t stack = 0;
};

struct ServiceResponseGetProcessStats : ServiceResponse {
  ServiceResponseGetProcessStats(std::span<const uint8_t> data, uint32_t start, uint32_t end);
  std::wstring ToString() const override;

  std::vector<ServiceResponseProcessStats> entries;
};

struct ServiceResponseListInterfaces : ServiceResponse {
  ServiceResponseListInterfaces(std::span<const uint8_t> data, uint32_t start, uint32_t end);
  std::wstring ToString() const override;

  std::vector<uint8_t> interfaces;
};

struct ServiceARPentry {
  ServiceARPentry() = default;
  std::wstring ToString() const;

  uint8_t interfaceID = 0;
  uint8_t flags = 0;
  uint16_t address = 0;
  int8_t age = 0;
  uint8_t linkType = 0;
  uint8_t linkAddress = 0;
};

struct ServiceResponseListARPs : ServiceResponse {
  ServiceResponseListARPs(std::span<const uint8_t> data, uint32_t start, uint32_t end);
  std::wstring ToString() const override;

  std::vector<ServiceARPentry> entries;
};

struct ServiceForwarderEntry {
  ServiceForwarderEntry() = default;
  std::wstring ToString() const;

  uint8_t interfaceID = 0;
  uint8_t protocolID = 0;
  int8_t minLevel = 0;
  int8_t maxLevel = 0;
  // Empty: all destinations.
  std::vector<std::pair<uint8_t, uint8_t>> destination;
};

struct ServiceResponseListForwarders : ServiceResponse {
  ServiceResponseListForwarders(std::span<const uint8_t> data, uint32_t start, uint32_t end);
  std::wstring ToString() const override;

  std::vector<ServiceForwarderEntry> entries;
};

struct ServiceConnectorEntry {
  ServiceConnectorEntry() = default;
  std::wstring ToString() const;

  uint8_t protocolID = 0;
  int8_t minLevel = 0;
  int8_t maxLevel = 0;
};

struct ServiceResponseListConnectors : ServiceResponse {
  ServiceResponseListConnectors(std::span<const uint8_t> data, uint32_t start, uint32_t end);
  std::wstring ToString() const override;

  std::vector<ServiceConnectorEntry> entries;
};

// Reply of the remote-reprogramming protocol.
struct RRPResponse : ServiceResponse {
  RRPResponse(const bool& success, const int32_t& responseCode);
  std::wstring ToString() const override;

  bool success;
  int32_t responseCode;
};

// Progress and outcome reports of a firmware update.
struct RRPProgress : ServiceResponse {
  RRPProgress(const bool& success, const RRPInfoType& type, const std::wstring& message);
  std::wstring ToString() const override;

  bool success;
  RRPInfoType type;
  std::wstring message;
};

}  // namespace velmora
