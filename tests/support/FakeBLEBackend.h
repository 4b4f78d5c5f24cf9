#pragma once
// A stand-in Bluetooth LE stack for tests: simulated devices that offer the
// nodes' serial-port service with its six characteristics (or a damaged
// copy of it), scriptable failures of every operation, the bytes written to
// each characteristic, and value-change notifications delivered on the fake's
// own thread, as a platform stack delivers them. Bytes written to rx go to a
// peer (a simulated node), whose replies come back as tx notifications.
//
// Threads: the caller's (every operation) and the delivery thread (every
// callback). A callback runs under the dispatch lock, which UnregisterEvent
// takes too, so after UnregisterEvent no callback of that registration runs.
// Lock order: the dispatch lock before the state lock; neither is held while
// the peer runs.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "io/platform/BLEBackend.h"

namespace velmora::test {

class FakeBLEBackend : public platform::BLEBackend {
public:
  // Operations whose answers a test can script.
  enum class Op {
    ListDevices,
    OpenDevice,
    ServicesSize,
    Services,
    CharacteristicsSize,
    Characteristics,
    DescriptorsSize,
    Descriptors,
    ValueSize,
    ReadValue,
    WriteValue,
    SetDescriptor,
    RegisterEvent,
    UnregisterEvent,
  };

  struct Characteristic {
    platform::BLEUuid uuid;
    uint16_t handle = 0;
    bool readable = false;
    bool writable = false;
    bool notifiable = false;
    bool indicatable = false;
    size_t descriptors = 0;  // client characteristic configuration descriptors
    std::vector<uint8_t> value;
  };
  struct Device {
    platform::BLEDeviceEntry entry;
    platform::BLEUuid service;
    uint16_t serviceHandle = 1;
    std::vector<Characteristic> characteristics;
    // Writes the stack saw, per characteristic handle, in order.
    std::map<uint16_t, std::vector<std::vector<uint8_t>>> writes;
    Characteristic* Find(const platform::BLEUuid& uuid);
    void Remove(const platform::BLEUuid& uuid);
  };

  // The peer behind rx: gets every chunk written there and answers the bytes
  // to notify on tx (empty: none), cut into notifications of notifySize.
  using Peer = std::function<std::vector<uint8_t>(const std::vector<uint8_t>& written)>;

  FakeBLEBackend();
  ~FakeBLEBackend() override;

  // A device with the serial-port service: info, mode, rx, tx, cts and rts
  // (tx and rts notify and have one descriptor each; all but rx and tx are
  // readable; rx and mode are writable). Handles: service 1, characteristics
  // 2 to 7 in that order. Change it through the returned reference before
  // a wrapper opens it.
  Device& AddSerialDevice(const std::wstring& macAddress, const std::wstring& name,
                          const std::wstring& path);
  // A device whose service list holds only another service.
  Device& AddOtherDevice(const std::wstring& macAddress, const std::wstring& name,
                         const std::wstring& path);

  void SetLoadResult(LoadResult result);
  // The next `times` calls of `op` (after skipping `after` of them) answer
  // `result`.
  void Fail(Op op, Result result, int times = 1, int after = 0);
  // The next read of `op` (Services, Characteristics or Descriptors) tells
  // one record fewer than its size query did.
  void ShortenNextRead(Op op);
  // Writes to this characteristic fail with `result`, `times` times.
  void FailWrites(const platform::BLEUuid& characteristic, Result result, int times);
  void SetPeer(Peer peer, size_t notifySize = 20);

  // Delivers a value change of the characteristic (by identifier or handle)
  // of the open device to its registrations, on the delivery thread; returns
  // once it was delivered (or found no registration).
  void Notify(const platform::BLEUuid& characteristic, const std::vector<uint8_t>& value);
  void NotifyHandle(uint16_t handle, const std::vector<uint8_t>& value);
  // Delivers, through the registrations of `through`, an event that names
  // another attribute handle (a stack's stray event).
  void NotifyStray(const platform::BLEUuid& through, uint16_t handle,
                   const std::vector<uint8_t>& value);
  // Returns once everything queued for delivery has been delivered.
  void Flush();

  // What the stack saw.
  std::vector<std::vector<uint8_t>> Writes(const platform::BLEUuid& characteristic) const;
  // Waits until that many writes reached the characteristic; false after 30 s.
  bool WaitForWrites(const platform::BLEUuid& characteristic, size_t count) const;
  std::vector<platform::GattDescriptorValue> DescriptorWrites() const;
  int Loads() const;
  int Frees() const;
  // Operations called while the stack was freed (must stay 0).
  int CallsWhileFreed() const;
  size_t Registrations() const;
  size_t OpenDevices() const;
  // Waits until no registration and no open device is left; false after 30 s.
  bool WaitForClosed() const;
  int Unregistrations() const;

  // ---- BLEBackend ----
  LoadResult Load() override;
  void Free() override;
  std::vector<platform::BLEDeviceEntry> ListDevices(const platform::BLEUuid& service) override;
  platform::BLEDeviceHandle OpenDevice(const std::wstring& path) override;
  void CloseDevice(platform::BLEDeviceHandle device) override;
  Result GetServices(platform::BLEDeviceHandle device, std::span<platform::GattService> buffer,
                     uint16_t& count) override;
  Result GetCharacteristics(platform::BLEDeviceHandle device, const platform::GattService& service,
                            std::span<platform::GattCharacteristic> buffer,
                            uint16_t& count) override;
  Result GetDescriptors(platform::BLEDeviceHandle device,
                        const platform::GattCharacteristic& characteristic,
                        std::span<platform::GattDescriptor> buffer, uint16_t& count) override;
  Result GetCharacteristicValue(platform::BLEDeviceHandle device,
                                const platform::GattCharacteristic& characteristic, uint32_t size,
                                platform::GattValue* value, uint32_t& sizeRequired) override;
  Result SetCharacteristicValue(platform::BLEDeviceHandle device,
                                const platform::GattCharacteristic& characteristic,
                                const platform::GattValue& value) override;
  Result GetDescriptorValue(platform::BLEDeviceHandle device,
                            const platform::GattDescriptor& descriptor,
                            platform::GattDescriptorValue& value) override;
  Result SetDescriptorValue(platform::BLEDeviceHandle device,
                            const platform::GattDescriptor& descriptor,
                            const platform::GattDescriptorValue& value) override;
  Result RegisterEvent(platform::BLEDeviceHandle device, platform::GattEventType type,
                       const platform::GattValueChangedRegistration& registration,
                       platform::GattEventCallback callback, void* context,
                       platform::BLEEventHandle& handle) override;
  Result UnregisterEvent(platform::BLEEventHandle handle) override;

private:
  struct Script {
    Result result = 0;
    int times = 0;
    int after = 0;
  };
  struct Registration {
    platform::BLEDeviceHandle device = 0;
    uint16_t handle = 0;
    platform::GattEventCallback callback = nullptr;
    void* context = nullptr;
  };
  struct Delivery {
    uint16_t handle = 0;
    uint16_t registered = 0;  // the registrations it goes to; 0: those of `handle`
    std::vector<uint8_t> value;
    std::shared_ptr<std::promise<void>> done;
  };

  std::optional<Result> scripted(Op op);  // mutex held
  bool shortened(Op op);                  // mutex held
  Device* deviceLocked(platform::BLEDeviceHandle handle);
  void noteCall();  // mutex held
  void enqueue(Delivery delivery);
  void deliverAndWait(Delivery delivery);
  uint16_t handleOf(const platform::BLEUuid& characteristic) const;
  void deliver();

  mutable std::mutex mutex;
  mutable std::condition_variable changed;
  std::deque<Device> devices;
  LoadResult loadResult = LoadResult::Ready;
  std::map<Op, Script> scripts;
  std::map<Op, bool> shorten;
  std::map<uint16_t, Script> writeFailures;  // by characteristic handle, on any device
  Peer peer;
  size_t notifySize = 20;
  std::map<platform::BLEDeviceHandle, size_t> opened;  // handle -> device index
  platform::BLEDeviceHandle nextDevice = 1;
  std::map<platform::BLEEventHandle, Registration> registrations;
  platform::BLEEventHandle nextEvent = 1;
  std::vector<platform::GattDescriptorValue> descriptorWrites;
  int loads = 0;
  int frees = 0;
  int unregistrations = 0;
  bool freed = false;
  int callsWhileFreed = 0;

  std::mutex dispatchMutex;
  std::mutex queueMutex;
  std::condition_variable queueChanged;
  std::deque<Delivery> queue;
  bool stopping = false;
  std::thread deliveryThread;
};

}  // namespace velmora::test
