#include "support/FakeBLEBackend.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <utility>

#include "io/BLESerialService.h"

namespace velmora::test {

using platform::BLEDeviceHandle;
using platform::BLEUuid;
using platform::GattCharacteristic;
using platform::GattDescriptor;
using platform::GattDescriptorType;
using platform::GattService;
using platform::GattValue;

namespace {
// Answers of the fake for a bad handle and the like (negative codes, as a
// stack gives them).
constexpr platform::BLEBackend::Result kBadHandle = -EBADF;
constexpr platform::BLEBackend::Result kNotPermitted = -EPERM;

const BLEUuid kOtherService = BLEUuid::Parse("0000180F-0000-1000-8000-00805F9B34FB");
const BLEUuid kCccUuid = BLEUuid::Parse("00002902-0000-1000-8000-00805F9B34FB");
}  // namespace

FakeBLEBackend::Characteristic* FakeBLEBackend::Device::Find(const BLEUuid& uuid) {
  for (Characteristic& c : characteristics) {
    if (c.uuid == uuid) return &c;
  }
  return nullptr;
}

void FakeBLEBackend::Device::Remove(const BLEUuid& uuid) {
  std::erase_if(characteristics, [&](const Characteristic& c) { return c.uuid == uuid; });
}

FakeBLEBackend::FakeBLEBackend() : deliveryThread([this] { deliver(); }) {}

FakeBLEBackend::~FakeBLEBackend() {
  {
    std::lock_guard<std::mutex> guard(queueMutex);
    stopping = true;
  }
  queueChanged.notify_all();
  deliveryThread.join();
}

FakeBLEBackend::Device& FakeBLEBackend::AddSerialDevice(const std::wstring& macAddress,
                                                        const std::wstring& name,
                                                        const std::wstring& path) {
  std::lock_guard<std::mutex> guard(mutex);
  Device& device = devices.emplace_back();
  device.entry = {name, macAddress, path};
  device.service = ble::kSerialService;
  auto add = [&](const BLEUuid& uuid, bool readable, bool writable, bool notifiable,
                 std::vector<uint8_t> value) {
    Characteristic c;
    c.uuid = uuid;
    c.handle = static_cast<uint16_t>(device.characteristics.size() + 2);
    c.readable = readable;
    c.writable = writable;
    c.notifiable = notifiable;
    c.descriptors = notifiable ? 1 : 0;
    c.value = std::move(value);
    device.characteristics.push_back(c);
  };
  add(ble::kInfoChar, true, false, false, {'V', 'M', '1'});
  add(ble::kBrspModeChar, true, true, false, {0x00});
  add(ble::kRxChar, false, true, false, {});
  add(ble::kTxChar, false, false, true, {});
  add(ble::kCtsChar, true, false, false, {0x00});
  add(ble::kRtsChar, true, false, true, {0x00});
  return device;
}

FakeBLEBackend::Device& FakeBLEBackend::AddOtherDevice(const std::wstring& macAddress,
                                                       const std::wstring& name,
                                                       const std::wstring& path) {
  std::lock_guard<std::mutex> guard(mutex);
  Device& device = devices.emplace_back();
  device.entry = {name, macAddress, path};
  device.service = kOtherService;
  return device;
}

void FakeBLEBackend::SetLoadResult(LoadResult result) {
  std::lock_guard<std::mutex> guard(mutex);
  loadResult = result;
}

void FakeBLEBackend::Fail(Op op, Result result, int times, int after) {
  std::lock_guard<std::mutex> guard(mutex);
  scripts[op] = {result, times, after};
}

void FakeBLEBackend::ShortenNextRead(Op op) {
  std::lock_guard<std::mutex> guard(mutex);
  shorten[op] = true;
}

void FakeBLEBackend::FailWrites(const BLEUuid& characteristic, Result result, int times) {
  std::lock_guard<std::mutex> guard(mutex);
  for (Device& device : devices) {
    if (const Characteristic* c = device.Find(characteristic)) {
      writeFailures[c->handle] = {result, times, 0};
    }
  }
}

void FakeBLEBackend::SetPeer(Peer p, size_t size) {
  std::lock_guard<std::mutex> guard(mutex);
  peer = std::move(p);
  notifySize = size == 0 ? 1 : size;
}

std::optional<FakeBLEBackend::Result> FakeBLEBackend::scripted(Op op) {
  const auto it = scripts.find(op);
  if (it == scripts.end() || it->second.times <= 0) return std::nullopt;
  if (it->second.after > 0) {
    --it->second.after;
    return std::nullopt;
  }
  --it->second.times;
  return it->second.result;
}

bool FakeBLEBackend::shortened(Op op) {
  const auto it = shorten.find(op);
  if (it == shorten.end() || !it->second) return false;
  it->second = false;
  return true;
}

void FakeBLEBackend::noteCall() {
  if (freed) ++callsWhileFreed;
}

FakeBLEBackend::Device* FakeBLEBackend::deviceLocked(BLEDeviceHandle handle) {
  const auto it = opened.find(handle);
  return it == opened.end() ? nullptr : &devices[it->second];
}

// ---- notifications ----

void FakeBLEBackend::enqueue(Delivery delivery) {
  {
    std::lock_guard<std::mutex> guard(queueMutex);
    queue.push_back(std::move(delivery));
  }
  queueChanged.notify_all();
}

void FakeBLEBackend::deliver() {
  for (;;) {
    Delivery delivery;
    {
      std::unique_lock<std::mutex> lock(queueMutex);
      queueChanged.wait(lock, [&] { return stopping || !queue.empty(); });
      if (queue.empty()) return;
      delivery = std::move(queue.front());
      queue.pop_front();
    }
    {
      std::lock_guard<std::mutex> dispatch(dispatchMutex);
      std::vector<Registration> targets;
      {
        std::lock_guard<std::mutex> guard(mutex);
        for (const auto& [handle, registration] : registrations) {
          const uint16_t wanted = delivery.registered != 0 ? delivery.registered : delivery.handle;
          if (registration.handle == wanted) targets.push_back(registration);
        }
      }
      GattValue value;
      value.data = delivery.value;
      value.dataSize = static_cast<uint32_t>(delivery.value.size());
      platform::GattValueChangedEvent event;
      event.changedAttributeHandle = delivery.handle;
      event.characteristicValue = &value;
      for (const Registration& registration : targets) {
        registration.callback(platform::GattEventType::CharacteristicValueChangedEvent, &event,
                              registration.context);
      }
    }
    if (delivery.done) delivery.done->set_value();
  }
}

uint16_t FakeBLEBackend::handleOf(const BLEUuid& characteristic) const {
  std::lock_guard<std::mutex> guard(mutex);
  uint16_t handle = 0;
  for (const auto& [deviceHandle, index] : opened) {
    for (const Characteristic& c : devices[index].characteristics) {
      if (c.uuid == characteristic) handle = c.handle;
    }
  }
  return handle;
}

void FakeBLEBackend::Notify(const BLEUuid& characteristic, const std::vector<uint8_t>& value) {
  NotifyHandle(handleOf(characteristic), value);
}

void FakeBLEBackend::NotifyHandle(uint16_t handle, const std::vector<uint8_t>& value) {
  deliverAndWait({handle, 0, value, nullptr});
}

void FakeBLEBackend::NotifyStray(const BLEUuid& through, uint16_t handle,
                                 const std::vector<uint8_t>& value) {
  deliverAndWait({handle, handleOf(through), value, nullptr});
}

void FakeBLEBackend::deliverAndWait(Delivery delivery) {
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> delivered = done->get_future();
  delivery.done = done;
  enqueue(std::move(delivery));
  delivered.wait();
}

void FakeBLEBackend::Flush() {
  // Handle 0 belongs to no characteristic: the delivery only marks the place.
  NotifyHandle(0, {});
}

// ---- observation ----

std::vector<std::vector<uint8_t>> FakeBLEBackend::Writes(const BLEUuid& characteristic) const {
  std::lock_guard<std::mutex> guard(mutex);
  std::vector<std::vector<uint8_t>> all;
  for (const Device& device : devices) {
    for (const Characteristic& c : device.characteristics) {
      if (!(c.uuid == characteristic)) continue;
      const auto it = device.writes.find(c.handle);
      if (it != device.writes.end()) all.insert(all.end(), it->second.begin(), it->second.end());
    }
  }
  return all;
}

bool FakeBLEBackend::WaitForWrites(const BLEUuid& characteristic, size_t count) const {
  std::unique_lock<std::mutex> lock(mutex);
  return changed.wait_for(lock, std::chrono::seconds(30), [&] {
    size_t n = 0;
    for (const Device& device : devices) {
      for (const Characteristic& c : device.characteristics) {
        if (!(c.uuid == characteristic)) continue;
        const auto it = device.writes.find(c.handle);
        if (it != device.writes.end()) n += it->second.size();
      }
    }
    return n >= count;
  });
}

std::vector<platform::GattDescriptorValue> FakeBLEBackend::DescriptorWrites() const {
  std::lock_guard<std::mutex> guard(mutex);
  return descriptorWrites;
}

int FakeBLEBackend::Loads() const {
  std::lock_guard<std::mutex> guard(mutex);
  return loads;
}

int FakeBLEBackend::Frees() const {
  std::lock_guard<std::mutex> guard(mutex);
  return frees;
}

int FakeBLEBackend::CallsWhileFreed() const {
  std::lock_guard<std::mutex> guard(mutex);
  return callsWhileFreed;
}

size_t FakeBLEBackend::Registrations() const {
  std::lock_guard<std::mutex> guard(mutex);
  return registrations.size();
}

size_t FakeBLEBackend::OpenDevices() const {
  std::lock_guard<std::mutex> guard(mutex);
  return opened.size();
}

bool FakeBLEBackend::WaitForClosed() const {
  std::unique_lock<std::mutex> lock(mutex);
  return changed.wait_for(lock, std::chrono::seconds(30),
                          [&] { return registrations.empty() && opened.empty(); });
}

int FakeBLEBackend::Unregistrations() const {
  std::lock_guard<std::mutex> guard(mutex);
  return unregistrations;
}

// ---- the stack ----

FakeBLEBackend::LoadResult FakeBLEBackend::Load() {
  std::lock_guard<std::mutex> guard(mutex);
  ++loads;
  if (loadResult == LoadResult::Ready) freed = false;
  return loadResult;
}

void FakeBLEBackend::Free() {
  std::lock_guard<std::mutex> guard(mutex);
  ++frees;
  freed = true;
}

std::vector<platform::BLEDeviceEntry> FakeBLEBackend::ListDevices(const BLEUuid& service) {
  std::lock_guard<std::mutex> guard(mutex);
  noteCall();
  if (scripted(Op::ListDevices)) return {};
  std::vector<platform::BLEDeviceEntry> entries;
  for (const Device& device : devices) {
    if (device.service == service) entries.push_back(device.entry);
  }
  return entries;
}

BLEDeviceHandle FakeBLEBackend::OpenDevice(const std::wstring& path) {
  std::lock_guard<std::mutex> guard(mutex);
  noteCall();
  if (scripted(Op::OpenDevice)) return platform::kInvalidDevice;
  for (size_t i = 0; i < devices.size(); ++i) {
    if (devices[i].entry.devicePath == path) {
      const BLEDeviceHandle handle = nextDevice++;
      opened[handle] = i;
      return handle;
    }
  }
  return platform::kInvalidDevice;
}

void FakeBLEBackend::CloseDevice(BLEDeviceHandle handle) {
  std::lock_guard<std::mutex> guard(mutex);
  noteCall();
  opened.erase(handle);
  changed.notify_all();
}

FakeBLEBackend::Result FakeBLEBackend::GetServices(BLEDeviceHandle handle,
                                                   std::span<GattService> buffer, uint16_t& count) {
  std::lock_guard<std::mutex> guard(mutex);
  noteCall();
  if (auto r = scripted(buffer.empty() ? Op::ServicesSize : Op::Services)) return *r;
  const Device* device = deviceLocked(handle);
  if (!device) return kBadHandle;
  count = 1;
  if (buffer.empty()) return kMoreData;
  buffer[0].uuid = device->service;
  buffer[0].attributeHandle = device->serviceHandle;
  if (shortened(Op::Services)) count = 0;
  return kOk;
}

FakeBLEBackend::Result FakeBLEBackend::GetCharacteristics(BLEDeviceHandle handle,
                                                          const GattService& service,
                                                          std::span<GattCharacteristic> buffer,
                                                          uint16_t& count) {
  std::lock_guard<std::mutex> guard(mutex);
  noteCall();
  if (auto r = scripted(buffer.empty() ? Op::CharacteristicsSize : Op::Characteristics)) {
    return *r;
  }
  const Device* device = deviceLocked(handle);
  if (!device || service.attributeHandle != device->serviceHandle) return kBadHandle;
  count = static_cast<uint16_t>(device->characteristics.size());
  if (buffer.empty()) return kMoreData;
  for (size_t i = 0; i < std::min(buffer.size(), device->characteristics.size()); ++i) {
    const Characteristic& c = device->characteristics[i];
    GattCharacteristic& record = buffer[i];
    record.serviceHandle = device->serviceHandle;
    record.uuid = c.uuid;
    record.attributeHandle = c.handle;
    record.characteristicValueHandle = c.handle;
    record.isReadable = c.readable;
    record.isWritable = c.writable;
    record.isNotifiable = c.notifiable;
    record.isIndicatable = c.indicatable;
  }
  if (shortened(Op::Characteristics)) --count;
  return kOk;
}

FakeBLEBackend::Result FakeBLEBackend::GetDescriptors(BLEDeviceHandle handle,
                                                      const GattCharacteristic& characteristic,
                                                      std::span<GattDescriptor> buffer,
                                                      uint16_t& count) {
  std::lock_guard<std::mutex> guard(mutex);
  noteCall();
  if (auto r = scripted(buffer.empty() ? Op::DescriptorsSize : Op::Descriptors)) return *r;
  Device* device = deviceLocked(handle);
  if (!device) return kBadHandle;
  const Characteristic* c = device->Find(characteristic.uuid);
  if (!c) return kBadHandle;
  count = static_cast<uint16_t>(c->descriptors);
  if (buffer.empty()) return kMoreData;
  for (size_t i = 0; i < std::min(buffer.size(), c->descriptors); ++i) {
    GattDescriptor& record = buffer[i];
    record.serviceHandle = device->serviceHandle;
    record.characteristicHandle = c->handle;
    record.descriptorType = GattDescriptorType::ClientCharacteristicConfiguration;
    record.uuid = kCccUuid;
    record.attributeHandle = static_cast<uint16_t>(0x100 + c->handle * 8 + i);
  }
  if (shortened(Op::Descriptors)) --count;
  return kOk;
}

FakeBLEBackend::Result FakeBLEBackend::GetCharacteristicValue(
    BLEDeviceHandle handle, const GattCharacteristic& characteristic, uint32_t size,
    GattValue* value, uint32_t& sizeRequired) {
  std::lock_guard<std::mutex> guard(mutex);
  noteCall();
  if (auto r = scripted(value == nullptr ? Op::ValueSize : Op::ReadValue)) return *r;
  Device* device = deviceLocked(handle);
  if (!device) return kBadHandle;
  const Characteristic* c = device->Find(characteristic.uuid);
  if (!c || !c->readable) return kNotPermitted;
  sizeRequired = GattValue::RecordSize(c->value.size());
  if (value == nullptr || size < sizeRequired) return kMoreData;
  value->data.assign(c->value.begin(), c->value.end());
  value->dataSize = static_cast<uint32_t>(c->value.size());
  return kOk;
}

FakeBLEBackend::Result FakeBLEBackend::SetCharacteristicValue(
    BLEDeviceHandle handle, const GattCharacteristic& characteristic, const GattValue& value) {
  Peer reply;
  size_t size = 0;
  uint16_t txHandle = 0;
  std::vector<uint8_t> written;
  {
    std::lock_guard<std::mutex> guard(mutex);
    noteCall();
    if (auto r = scripted(Op::WriteValue)) return *r;
    Device* device = deviceLocked(handle);
    if (!device) return kBadHandle;
    Characteristic* c = device->Find(characteristic.uuid);
    if (!c || !c->writable) return kNotPermitted;
    const auto failure = writeFailures.find(c->handle);
    if (failure != writeFailures.end() && failure->second.times > 0) {
      --failure->second.times;
      return failure->second.result;
    }
    written.assign(value.data.begin(),
                   value.data.begin() + std::min<size_t>(value.dataSize, value.data.size()));
    device->writes[c->handle].push_back(written);
    if (c->uuid == ble::kBrspModeChar) c->value = written;
    if (c->uuid == ble::kRxChar && peer) {
      reply = peer;
      size = notifySize;
      if (const Characteristic* tx = device->Find(ble::kTxChar)) txHandle = tx->handle;
    }
  }
  changed.notify_all();
  if (reply) {
    const std::vector<uint8_t> answer = reply(written);
    for (size_t at = 0; at < answer.size(); at += size) {
      const size_t n = std::min(size, answer.size() - at);
      enqueue({txHandle, 0,
               std::vector<uint8_t>(answer.begin() + static_cast<std::ptrdiff_t>(at),
                                    answer.begin() + static_cast<std::ptrdiff_t>(at + n)),
               nullptr});
    }
  }
  return kOk;
}

FakeBLEBackend::Result FakeBLEBackend::GetDescriptorValue(BLEDeviceHandle handle,
                                                          const GattDescriptor& descriptor,
                                                          platform::GattDescriptorValue& value) {
  std::lock_guard<std::mutex> guard(mutex);
  noteCall();
  if (!deviceLocked(handle)) return kBadHandle;
  value.descriptorType = descriptor.descriptorType;
  return kOk;
}

FakeBLEBackend::Result FakeBLEBackend::SetDescriptorValue(
    BLEDeviceHandle handle, const GattDescriptor&, const platform::GattDescriptorValue& value) {
  std::lock_guard<std::mutex> guard(mutex);
  noteCall();
  if (auto r = scripted(Op::SetDescriptor)) return *r;
  if (!deviceLocked(handle)) return kBadHandle;
  descriptorWrites.push_back(value);
  return kOk;
}

FakeBLEBackend::Result FakeBLEBackend::RegisterEvent(
    BLEDeviceHandle handle, platform::GattEventType,
    const platform::GattValueChangedRegistration& registration,
    platform::GattEventCallback callback, void* context, platform::BLEEventHandle& eventHandle) {
  std::lock_guard<std::mutex> guard(mutex);
  noteCall();
  if (auto r = scripted(Op::RegisterEvent)) return *r;
  if (!deviceLocked(handle) || registration.characteristics.size() != 1) return kBadHandle;
  eventHandle = nextEvent++;
  registrations[eventHandle] = {handle, registration.characteristics.front().attributeHandle,
                                callback, context};
  return kOk;
}

FakeBLEBackend::Result FakeBLEBackend::UnregisterEvent(platform::BLEEventHandle eventHandle) {
  // Waits for a callback in progress, so none runs after this returns.
  std::lock_guard<std::mutex> dispatch(dispatchMutex);
  std::lock_guard<std::mutex> guard(mutex);
  noteCall();
  ++unregistrations;
  // A scripted failure still ends the registration: the caller's context may
  // go away now.
  const bool known = registrations.erase(eventHandle) == 1;
  changed.notify_all();
  if (auto r = scripted(Op::UnregisterEvent)) return *r;
  return known ? kOk : kBadHandle;
}

}  // namespace velmora::test
