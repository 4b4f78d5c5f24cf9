#pragma once
// A stand-in for the BlueZ service in tests: a private D-Bus daemon (its own
// process, its socket in a temporary directory) and, on it, an "org.bluez"
// service with an object manager, devices (org.bluez.Device1) and the GATT
// objects below them (GattService1, GattCharacteristic1, GattDescriptor1).
// Characteristic values are read and written with ReadValue/WriteValue;
// StartNotify/StopNotify switch notifications, which are sent as
// PropertiesChanged signals of "Value". What the backend asked for is
// recorded.
//
// Threads: the test's, and the service's own thread, which answers every
// call. Calls from the test run on that thread (the test waits for them).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "io/platform/BLEBackend.h"

namespace velmora::test {

class BlueZStandIn {
public:
  struct Characteristic {
    platform::BLEUuid uuid;
    std::vector<std::string> flags;  // "read", "write", "notify", ...
    size_t descriptors = 0;          // client characteristic configuration descriptors
    std::vector<uint8_t> value;
  };
  struct Device {
    std::string address;  // "E0:D4:F5:A1:B2:C3"
    std::string name;
    bool paired = true;
    bool connected = false;
    std::vector<std::string> uuids;  // the "UUIDs" property
    // The GATT service and its characteristics (none: no GATT objects).
    std::optional<platform::BLEUuid> service;
    std::vector<Characteristic> characteristics;
  };

  // Starts the daemon and the service (without `withService`: the bus only).
  explicit BlueZStandIn(bool withService = true);
  ~BlueZStandIn();
  BlueZStandIn(const BlueZStandIn&) = delete;
  BlueZStandIn& operator=(const BlueZStandIn&) = delete;

  // The daemon's address, for BlueZBackend.
  const std::string& Address() const;

  // A device with the nodes' serial-port service and its six characteristics
  // (tx and rts notify, one descriptor each). Returns its object path.
  std::string AddSerialDevice(const std::string& address, const std::string& name);
  std::string AddDevice(const Device& device);

  // Bytes written to rx are handed to the peer; its answer is notified on tx
  // (when notifying) in pieces of `notifySize`.
  using Peer = std::function<std::vector<uint8_t>(const std::vector<uint8_t>&)>;
  void SetPeer(Peer peer, size_t notifySize = 20);

  // Sends a value change of the device's characteristic (when notifying).
  void Notify(const std::string& devicePath, const platform::BLEUuid& characteristic,
              const std::vector<uint8_t>& value);

  // What was asked: "Connect <path>", "Disconnect <path>", "StartNotify
  // <path>", "StopNotify <path>", in order.
  std::vector<std::string> Calls() const;
  std::vector<std::vector<uint8_t>> Writes(const std::string& devicePath,
                                           const platform::BLEUuid& characteristic) const;
  // Waits until that many writes reached the characteristic; false after 30 s.
  bool WaitForWrites(const std::string& devicePath, const platform::BLEUuid& characteristic,
                     size_t count) const;

  struct Impl;

private:
  std::unique_ptr<Impl> impl;
};

}  // namespace velmora::test
