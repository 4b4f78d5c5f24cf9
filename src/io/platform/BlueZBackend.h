#pragma once
// The Bluetooth LE backend over BlueZ, the Linux Bluetooth stack, reached on
// D-Bus (the "org.bluez" service) through sd-bus.
//
// - Devices: the paired org.bluez.Device1 objects whose "UUIDs" hold the
//   service; "Address" is the entry's macAddress, "Name" its deviceName, the
//   object path its devicePath.
// - Opening connects the device when it is not connected (and disconnects it
//   again at close) and waits for its services to be resolved.
// - Services, characteristics and descriptors are the GattService1,
//   GattCharacteristic1 and GattDescriptor1 objects below the device; their
//   attribute handles are numbers this backend gives each object path.
// - Values are read and written with ReadValue/WriteValue. Subscribing
//   through a client characteristic configuration descriptor becomes
//   StartNotify on its characteristic (BlueZ keeps that descriptor itself).
// - A registration watches the characteristic's PropertiesChanged signal;
//   a new "Value" is delivered to the callback.
//
// Threads: one D-Bus thread ("BLE D-Bus"), started by Load and joined by
// Free, owns the bus connection: every operation is carried out on it (the
// caller waits for the answer), and every callback runs on it. A callback must
// therefore not call into the backend from another thread and wait for it;
// an operation called on the D-Bus thread itself runs at once.
// Locks: none of its own. The task queue is an Asio queue, posted to from
// any thread and run by the D-Bus thread between the bus's events (its
// wake-up an eventfd); whether the thread runs is an atomic, read again
// after each task is queued, so a task queued as the thread stops is either
// run or dropped by the thread's last pass, or given up by its caller, and
// never waits unanswered. Load and Free are never called at once (the Bluetooth LE library calls
// them under its library lock, the destructor when nobody else holds the
// backend): they alone start and join the D-Bus thread.
//
// Without a system bus Load answers LibraryMissing; without "org.bluez" on
// the bus FunctionsMissing.

#include <memory>
#include <string>

#include "io/platform/BLEBackend.h"

namespace velmora::platform {

class BlueZBackend : public BLEBackend {
public:
  // `busAddress`: a D-Bus address ("unix:path=..."); empty for the system bus.
  explicit BlueZBackend(std::string busAddress = {});
  ~BlueZBackend() override;
  BlueZBackend(const BlueZBackend&) = delete;
  BlueZBackend& operator=(const BlueZBackend&) = delete;

  LoadResult Load() override;
  void Free() override;
  std::vector<BLEDeviceEntry> ListDevices(const BLEUuid& service) override;
  BLEDeviceHandle OpenDevice(const std::wstring& path) override;
  void CloseDevice(BLEDeviceHandle device) override;
  Result GetServices(BLEDeviceHandle device, std::span<GattService> buffer,
                     uint16_t& count) override;
  Result GetCharacteristics(BLEDeviceHandle device, const GattService& service,
                            std::span<GattCharacteristic> buffer, uint16_t& count) override;
  Result GetDescriptors(BLEDeviceHandle device, const GattCharacteristic& characteristic,
                        std::span<GattDescriptor> buffer, uint16_t& count) override;
  Result GetCharacteristicValue(BLEDeviceHandle device, const GattCharacteristic& characteristic,
                                uint32_t size, GattValue* value, uint32_t& sizeRequired) override;
  Result SetCharacteristicValue(BLEDeviceHandle device, const GattCharacteristic& characteristic,
                                const GattValue& value) override;
  Result GetDescriptorValue(BLEDeviceHandle device, const GattDescriptor& descriptor,
                            GattDescriptorValue& value) override;
  Result SetDescriptorValue(BLEDeviceHandle device, const GattDescriptor& descriptor,
                            const GattDescriptorValue& value) override;
  Result RegisterEvent(BLEDeviceHandle device, GattEventType type,
                       const GattValueChangedRegistration& registration, GattEventCallback callback,
                       void* context, BLEEventHandle& handle) override;
  Result UnregisterEvent(BLEEventHandle handle) override;

  // How long opening waits for a device's services to be resolved.
  static constexpr int kResolveSeconds = 10;

private:
  struct Impl;
  std::unique_ptr<Impl> impl;
};

}  // namespace velmora::platform
