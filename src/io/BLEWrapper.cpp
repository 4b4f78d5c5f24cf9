#include "io/BLEWrapper.h"

#include <algorithm>
#include <boost/asio/post.hpp>
#include <cerrno>
#include <exception>
#include <new>
#include <utility>

#include "data/Fields.h"
#include "data/Utils.h"
#include "dll/DebugLog.h"
#include "io/AsyncThread.h"
#include "io/BLESerialService.h"
#include "io/platform/BlueZBackend.h"

namespace velmora {

using platform::BLEBackend;
using platform::GattCharacteristic;
using platform::GattDescriptor;
using platform::GattDescriptorType;
using platform::GattDescriptorValue;
using platform::GattValue;

namespace {

// The process-wide library: the backend and whether it is usable. The lock is
// held while the backend loads or frees, never while a wrapper or a device
// listing uses it.
struct BLELibrary {
  std::mutex lock;
  std::shared_ptr<BLEBackend> backend;  // lock
  bool initialised = false;             // lock

  static BLELibrary& Get() {
    static BLELibrary library;
    return library;
  }

  std::shared_ptr<BLEBackend>& backendLocked() {
    if (!backend) backend = std::make_shared<platform::BlueZBackend>();
    return backend;
  }
};

// The backend when it is usable, loading it on first use; empty otherwise.
std::shared_ptr<BLEBackend> initialisedBackend() {
  BLELibrary& library = BLELibrary::Get();
  std::lock_guard<std::mutex> guard(library.lock);
  std::shared_ptr<BLEBackend>& backend = library.backendLocked();
  if (library.initialised) return backend;
  switch (backend->Load()) {
    case BLEBackend::LoadResult::Ready: library.initialised = true; return backend;
    case BLEBackend::LoadResult::LibraryMissing:
      VM_LOG(-1, "BluetoothApis library not available");
      return nullptr;
    case BLEBackend::LoadResult::FunctionsMissing:
      VM_LOG(-1, "BluetoothApi function(s) not initialized");
      return nullptr;
  }
  return nullptr;
}

// The worker thread running now, if it is one of a wrapper's: Disconnect must
// not wait for the thread it runs on.
thread_local const BLEWrapper* currentWorkerOf = nullptr;

const wchar_t* outcome(bool ok) { return ok ? L"OK" : L"ERROR"; }

std::wstring hex(const std::vector<uint8_t>& bytes) { return utils::toHexString(bytes, 0); }

}  // namespace

// ---- the process-wide library ----

bool BLEWrapper::BLEInit() { return initialisedBackend() != nullptr; }

void BLEWrapper::BLEFree() {
  BLELibrary& library = BLELibrary::Get();
  std::lock_guard<std::mutex> guard(library.lock);
  if (library.backend && library.initialised) library.backend->Free();
  // Whatever the backend held is gone now: the next use loads it afresh
  // instead of calling into a freed stack.
  library.initialised = false;
}

void BLEWrapper::SetBackend(std::shared_ptr<BLEBackend> replacement) {
  BLELibrary& library = BLELibrary::Get();
  std::lock_guard<std::mutex> guard(library.lock);
  if (library.backend && library.initialised) library.backend->Free();
  library.backend = std::move(replacement);
  library.initialised = false;
}

std::shared_ptr<BLEBackend> BLEWrapper::GetBackend() {
  BLELibrary& library = BLELibrary::Get();
  std::lock_guard<std::mutex> guard(library.lock);
  return library.backendLocked();
}

std::vector<BLEDeviceEntry> BLEWrapper::listDevices(const std::shared_ptr<BLEBackend>& backend) {
  std::vector<BLEDeviceEntry> entries = backend->ListDevices(ble::kSerialService);
  for (const BLEDeviceEntry& entry : entries) {
    VM_LOG(0, "Found " << entry.deviceName << " - " << entry.devicePath);
  }
  return entries;
}

std::vector<BLEDeviceEntry> BLEWrapper::GetBLEDevicesList() {
  const std::shared_ptr<BLEBackend> backend = initialisedBackend();
  if (!backend) return {};
  return listDevices(backend);
}

// ---- life ----

std::shared_ptr<BLEWrapper> BLEWrapper::Create(BLEWrapperHost& host) {
  std::shared_ptr<BLEWrapper> object(new BLEWrapper(host));
  // Owners get a handle of their own: when the last one lets go, the wrapper
  // is disconnected, which joins its threads, and then destroyed. Should the
  // last one let go on a worker thread (an owner closing inside an error
  // report), that thread cannot join itself: the close and the object go to
  // the "Serial" thread, which joins both workers once they have returned.
  // A loop that never runs that close destroys it with its queued handlers,
  // and the destructor joins them there.
  BLEWrapper* raw = object.get();
  return std::shared_ptr<BLEWrapper>(
      raw, [object = std::move(object)](BLEWrapper* wrapper) mutable {
        if (currentWorkerOf == wrapper) {
          wrapper->Disconnect();  // tells both workers to leave their loops
          boost::asio::post(AsyncThread::GetIOContext(AsyncThread::Serial),
                            [last = std::move(object)] { last->Disconnect(); });
          return;
        }
        wrapper->Disconnect();
        object.reset();
      });
}

BLEWrapper::BLEWrapper(BLEWrapperHost& host) : handler(host) {}

BLEWrapper::~BLEWrapper() {
  // Nobody else refers to the wrapper now. Never on a worker thread: they
  // hold no reference, and a handle let go on one of them hands the object
  // to "Serial" (see Create), so both workers are joined here if the close
  // has not joined them yet.
  stopping = true;
  release();
}

void BLEWrapper::stopThread(std::thread& thread) {
  if (!thread.joinable() || thread.get_id() == std::this_thread::get_id()) return;
  thread.join();
}

bool BLEWrapper::Connect(std::wstring& errorText, Delivery delivery) {
  {
    std::lock_guard<std::mutex> guard(queueMutex);
    if (stopping || life != Life::Unopened) {
      // Closed before it was opened (the link is closing), or open already:
      // a second open would replace what the first one holds.
      errorText = L"Cannot initialize connection.";
      return false;
    }
    life = Life::Opening;
    deliveryHeld = delivery == Delivery::Held;
  }
  bool opened = false;
  try {
    opened = open(errorText);
  } catch (...) {
    settle(Life::Unopened);  // a close waiting for this open goes on
    throw;
  }
  settle(opened ? Life::Opened : Life::Unopened);
  return opened;
}

void BLEWrapper::settle(Life next) {
  std::lock_guard<std::mutex> guard(queueMutex);
  life = next;
  lifeChanged.notify_all();
}

void BLEWrapper::ReleaseDelivery() {
  std::lock_guard<std::mutex> guard(queueMutex);
  deliveryHeld = false;
  receiveWake.notify_all();
}

bool BLEWrapper::open(std::wstring& errorText) {
  errorText = L"Device not found.";
  backend = initialisedBackend();
  if (!backend) return false;
  const std::wstring macAddress = handler.BLEMacAddress();
  const std::vector<BLEDeviceEntry> entries = listDevices(backend);
  const auto entry = std::find_if(entries.begin(), entries.end(), [&](const BLEDeviceEntry& e) {
    return e.macAddress == macAddress;
  });
  if (entry == entries.end()) return false;
  if (!OpenDevice(*entry)) {
    errorText = L"Cannot initialize connection.";
    return false;
  }
  errorText.clear();

  std::vector<uint8_t> value;
  bool ok = ReadCharValue(infoChar, value);
  VM_LOG(0, "read infoChar " << outcome(ok) << ": " << hex(value));
  value.clear();
  ok = ReadCharValue(brspModeChar, value);
  VM_LOG(0, "read brspModeChar " << outcome(ok) << ": " << hex(value));
  ok = WriteCharValue(brspModeChar, {ble::kSerialMode});
  VM_LOG(0, "set brspModeChar " << outcome(ok));
  value.clear();
  ok = ReadCharValue(rtsChar, value);
  VM_LOG(0, "read rtsChar " << outcome(ok) << ": " << hex(value));
  if (ok && !value.empty()) {
    std::lock_guard<std::mutex> guard(queueMutex);
    rtsValue = value[0];
  }
  value.clear();
  ok = ReadCharValue(ctsChar, value);
  VM_LOG(0, "read ctsChar " << outcome(ok) << ": " << hex(value));

  startThreads();
  return true;
}

void BLEWrapper::startThreads() {
  // The threads hold no reference: the object outlives them, since whoever
  // destroys it joins them first.
  sendThread = std::thread([this] {
    utils::nameThisThread(L"BLE send");
    currentWorkerOf = this;
    ProcessSend();
  });
  receiveThread = std::thread([this] {
    utils::nameThisThread(L"BLE receive");
    currentWorkerOf = this;
    ProcessReceive();
  });
}

bool BLEWrapper::Disconnect() {
  stopping = true;
  std::unique_lock<std::mutex> lock(queueMutex);
  wakeSender();
  receiveWake.notify_all();
  if (currentWorkerOf == this) {
    // Called from one of the wrapper's own threads (through the host): it
    // cannot wait for itself, and a close from another thread may be waiting
    // for it. Both threads now leave their loops; the rest of the close is
    // done by the next Disconnect from another thread or by the destructor.
    return true;
  }
  // An open in progress ends first (its threads then find `stopping` set and
  // leave at once); a close in progress is waited for, so that on return the
  // wrapper is closed.
  lifeChanged.wait(lock, [&] { return life != Life::Opening && life != Life::Closing; });
  if (life == Life::Closed) return true;
  life = Life::Closing;
  lock.unlock();
  try {
    release();
  } catch (...) {
    settle(Life::Closed);
    throw;
  }
  settle(Life::Closed);
  return true;
}

void BLEWrapper::release() {
  stopThread(sendThread);
  stopThread(receiveThread);
  // Registrations end before the records they refer to are cleared.
  for (const platform::BLEEventHandle handle : eventHandles) {
    const BLEBackend::Result result = backend->UnregisterEvent(handle);
    VM_LOG(-1, "BluetoothGATTUnregisterEvent - result " << result);
  }
  eventHandles.clear();
  serialService.reset();
  infoChar.reset();
  brspModeChar.reset();
  rxChar.reset();
  txChar.reset();
  ctsChar.reset();
  rtsChar.reset();
  txDescriptor.reset();
  rtsDescriptor.reset();
  descriptorBuffers.clear();
  characteristics = {};
  services = {};
  if (deviceHandle != platform::kInvalidDevice) {
    backend->CloseDevice(deviceHandle);
    deviceHandle = platform::kInvalidDevice;
  }
}

bool BLEWrapper::Send(const std::vector<uint8_t>& bytes) {
  std::lock_guard<std::mutex> guard(queueMutex);
  if (stopping) return false;
  sendQueue.insert(sendQueue.end(), bytes.begin(), bytes.end());
  wakeSender();
  return true;
}

void BLEWrapper::SettingsChanged() {
  std::lock_guard<std::mutex> guard(queueMutex);
  wakeSender();
}

void BLEWrapper::wakeSender() {
  ++sendWakes;
  sendWake.notify_all();
  sendIdleChanged.notify_all();
}

bool BLEWrapper::WaitUntilSendIdle(std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(queueMutex);
  const bool settled = sendIdleChanged.wait_for(
      lock, timeout, [&] { return stopping || (sendWaiting && sendWakesSeen == sendWakes); });
  return settled && !stopping;
}

size_t BLEWrapper::QueuedBytes() const {
  std::lock_guard<std::mutex> guard(queueMutex);
  return sendQueue.size();
}

// ---- discovery ----

bool BLEWrapper::OpenDevice(const BLEDeviceEntry& entry) {
  // A device that cannot be opened leaves an invalid handle, on which the
  // service query fails with its own log line.
  deviceHandle = backend->OpenDevice(entry.devicePath);
  return GetServices();
}

bool BLEWrapper::GetServices() {
  uint16_t count = 0;
  BLEBackend::Result result = backend->GetServices(deviceHandle, {}, count);
  if (result != BLEBackend::kMoreData) {
    VM_LOG(-1, "BluetoothGATTGetServices - Error getting buffer size " << result);
    return false;
  }
  try {
    services.assign(count, platform::GattService{});
  } catch (const std::bad_alloc&) {
    VM_LOG(-1, "PBTH_LE_GATT_SERVICE, out of memory.");
    return false;
  }
  uint16_t actual = 0;
  result = backend->GetServices(deviceHandle, services, actual);
  if (result != BLEBackend::kOk) {
    VM_LOG(-1, "BluetoothGATTGetServices - Error getting services " << result);
    return false;
  }
  // The last record with the service's identifier wins.
  const size_t walked = std::min<size_t>(actual, services.size());
  for (size_t i = 0; i < walked; ++i) {
    if (services[i].uuid == ble::kSerialService) serialService = services[i];
  }
  return GetCharacteristics();
}

bool BLEWrapper::GetCharacteristics() {
  if (!serialService) return false;
  uint16_t count = 0;
  BLEBackend::Result result = backend->GetCharacteristics(deviceHandle, *serialService, {}, count);
  if (result != BLEBackend::kMoreData) {
    VM_LOG(-1, "BluetoothGATTGetCharacteristics - Error getting buffer size " << result);
    return false;
  }
  if (count == 0) {
    VM_LOG(-1, "BluetoothGATTGetCharacteristics - Buffer size empty " << count);
    return false;
  }
  try {
    characteristics.assign(count, GattCharacteristic{});
  } catch (const std::bad_alloc&) {
    VM_LOG(-1, "PBTH_LE_GATT_CHARACTERISTIC, out of memory.");
    return false;
  }
  uint16_t actual = 0;
  result = backend->GetCharacteristics(deviceHandle, *serialService, characteristics, actual);
  if (result != BLEBackend::kOk) {
    VM_LOG(-1, "BluetoothGATTGetCharacteristics - Error getting characteristics " << result);
    return false;
  }
  if (actual != count) {
    VM_LOG(-1, "buffer size and buffer size actual size mismatch");
    return false;
  }
  // A later record with the same identifier replaces an earlier one.
  const std::pair<const platform::BLEUuid*, std::optional<GattCharacteristic>*> roles[] = {
      {&ble::kInfoChar, &infoChar}, {&ble::kBrspModeChar, &brspModeChar},
      {&ble::kRxChar, &rxChar},     {&ble::kTxChar, &txChar},
      {&ble::kCtsChar, &ctsChar},   {&ble::kRtsChar, &rtsChar}};
  for (const GattCharacteristic& characteristic : characteristics) {
    for (const auto& [uuid, field] : roles) {
      if (characteristic.uuid == *uuid) *field = characteristic;
    }
  }
  // Both subscriptions are attempted whatever the first gives.
  const bool tx = GetDescriptor(txChar, txDescriptor);
  const bool rts = GetDescriptor(rtsChar, rtsDescriptor);
  return tx && rts && infoChar && brspModeChar && rxChar && txChar && ctsChar && rtsChar;
}

bool BLEWrapper::GetDescriptor(const std::optional<GattCharacteristic>& characteristic,
                               std::optional<GattDescriptor>& descriptor) {
  if (!characteristic) return false;
  uint16_t count = 0;
  BLEBackend::Result result = backend->GetDescriptors(deviceHandle, *characteristic, {}, count);
  if (result != BLEBackend::kMoreData || count == 0) {
    VM_LOG(-1, "BluetoothGATTGetDescriptors - No descriptors " << count);
    return false;
  }
  std::vector<GattDescriptor>* buffer = nullptr;
  try {
    buffer = &descriptorBuffers.emplace_back(count);
  } catch (const std::bad_alloc&) {
    VM_LOG(-1, "PBTH_LE_GATT_DESCRIPTOR, out of memory.");
    return false;
  }
  uint16_t actual = 0;
  result = backend->GetDescriptors(deviceHandle, *characteristic, *buffer, actual);
  if (result != BLEBackend::kOk) {
    VM_LOG(-1, "BluetoothGATTGetDescriptors - Error getting descriptor " << result);
    return false;
  }
  if (actual != count) {
    VM_LOG(-1, "buffer size and buffer size actual size mismatch");
    return false;
  }
  if (actual != 1) {
    VM_LOG(-1, "expected 1 descriptor");
    return false;
  }
  // The one descriptor is taken as the client characteristic configuration.
  descriptor = buffer->front();

  bool subscribed = true;
  if (characteristic->isNotifiable) {
    GattDescriptorValue value;
    value.descriptorType = GattDescriptorType::ClientCharacteristicConfiguration;
    value.isSubscribeToNotification = true;
    result = backend->SetDescriptorValue(deviceHandle, *descriptor, value);
    if (result != BLEBackend::kOk) {
      VM_LOG(-1, "BluetoothGATTSetDescriptorValue - error setting notification " << result);
      subscribed = false;
    }
  } else if (characteristic->isIndicatable) {
    GattDescriptorValue value;
    value.descriptorType = GattDescriptorType::ClientCharacteristicConfiguration;
    value.isSubscribeToIndication = true;
    result = backend->SetDescriptorValue(deviceHandle, *descriptor, value);
    if (result != BLEBackend::kOk) {
      VM_LOG(-1, "BluetoothGATTSetDescriptorValue - error setting indication " << result);
      subscribed = false;
    }
  } else {
    return true;  // nothing to subscribe to, nothing registered
  }

  platform::GattValueChangedRegistration registration;
  registration.characteristics.push_back(*characteristic);
  // The handle is listed before the call fills it, so Disconnect ends every
  // registration attempted.
  eventHandles.push_back(0);
  result =
      backend->RegisterEvent(deviceHandle, platform::GattEventType::CharacteristicValueChangedEvent,
                             registration, &BLEWrapper::GattCallback, this, eventHandles.back());
  if (result != BLEBackend::kOk) {
    VM_LOG(-1, "BluetoothGATTRegisterEvent - error registering callback " << result);
    return false;
  }
  return subscribed;
}

bool BLEWrapper::ReadCharValue(const std::optional<GattCharacteristic>& characteristic,
                               std::vector<uint8_t>& bytes) {
  if (!characteristic || !characteristic->isReadable) return false;
  uint32_t size = 0;
  BLEBackend::Result result =
      backend->GetCharacteristicValue(deviceHandle, *characteristic, 0, nullptr, size);
  if (result != BLEBackend::kMoreData) {
    VM_LOG(-1, "BluetoothGATTGetCharacteristicValue - Error getting buffer size " << result);
    return false;
  }
  if (size == 0) {
    VM_LOG(-1, "BluetoothGATTGetCharacteristicValue - Buffer size empty " << size);
    return false;
  }
  GattValue value;
  try {
    value.data.assign(size > GattValue::kHeaderSize ? size - GattValue::kHeaderSize : 0, 0);
  } catch (const std::bad_alloc&) {
    VM_LOG(-1, "PBTH_LE_GATT_CHARACTERISTIC_VALUE, out of memory.");
    return false;
  }
  uint32_t unused = 0;
  result = backend->GetCharacteristicValue(deviceHandle, *characteristic, size, &value, unused);
  if (result != BLEBackend::kOk) {
    VM_LOG(-1, "BluetoothGATTGetCharacteristicValue - failed " << result);
    return false;
  }
  const size_t n = std::min<size_t>(value.dataSize, value.data.size());
  bytes.assign(value.data.begin(), value.data.begin() + static_cast<std::ptrdiff_t>(n));
  return true;
}

bool BLEWrapper::WriteCharValue(const std::optional<GattCharacteristic>& characteristic,
                                const std::vector<uint8_t>& bytes) {
  if (!characteristic) return false;
  GattValue value;
  try {
    value.data = bytes;
    value.dataSize = static_cast<uint32_t>(bytes.size());
  } catch (const std::bad_alloc&) {
    VM_LOG(-1, "WriteCharValue - no data");
    return false;
  }
  const BLEBackend::Result result =
      backend->SetCharacteristicValue(deviceHandle, *characteristic, value);
  if (result != BLEBackend::kOk) {
    VM_LOG(-1, "BluetoothGATTSetCharacteristicValue - failed " << result);
  }
  return result == BLEBackend::kOk;
}

// ---- the worker threads ----

void BLEWrapper::ProcessSend() {
  for (;;) {
    std::vector<uint8_t> chunk;
    {
      std::unique_lock<std::mutex> lock(queueMutex);
      for (;;) {
        if (stopping) return;
        if (rtsValue == 0 && !sendQueue.empty()) {
          const uint32_t payloadSize = handler.BLEPayloadSize();
          if (payloadSize > 0) {
            const size_t n = std::min<size_t>(payloadSize, sendQueue.size());
            chunk.assign(sendQueue.begin(), sendQueue.begin() + static_cast<std::ptrdiff_t>(n));
            break;
          }
        }
        // Nothing may go out now (nothing queued, the device holds us back,
        // or a chunk size of 0): wait for something to change instead of
        // asking again at once.
        const uint64_t seen = sendWakes;
        sendWaiting = true;
        sendWakesSeen = seen;
        sendIdleChanged.notify_all();
        sendWake.wait(lock, [&] { return stopping || sendWakes != seen; });
        sendWaiting = false;
      }
    }
    const bool written = WriteCharValue(rxChar, chunk);
    VM_LOG(1, "sending data " << outcome(written));
    if (written) {
      sendFailures = 0;
      std::lock_guard<std::mutex> guard(queueMutex);
      const size_t n = std::min(chunk.size(), sendQueue.size());
      sendQueue.erase(sendQueue.begin(), sendQueue.begin() + static_cast<std::ptrdiff_t>(n));
    } else if (++sendFailures > kSilentSendFailures) {
      // The bytes stay queued for the next pass; the link decides whether to
      // reconnect or close.
      try {
        handler.HandleIncoming(
            {}, boost::system::error_code(ECONNABORTED, boost::system::system_category()));
      } catch (const std::exception& e) {
        VM_LOG(0, "HandleIncoming failed: " << e.what());
      }
    }
  }
}

void BLEWrapper::ProcessReceive() {
  for (;;) {
    std::vector<uint8_t> bytes;
    {
      std::unique_lock<std::mutex> lock(queueMutex);
      receiveWake.wait(lock, [&] { return stopping || (!deliveryHeld && !receiveQueue.empty()); });
      if (stopping) return;
      bytes.swap(receiveQueue);
    }
    try {
      handler.HandleIncoming(bytes, {});
    } catch (const std::exception& e) {
      VM_LOG(0, "HandleIncoming failed: " << e.what());
    }
  }
}

void BLEWrapper::GattCallback(platform::GattEventType, const void* eventParameter, void* context) {
  if (eventParameter == nullptr || context == nullptr) return;
  auto* wrapper = static_cast<BLEWrapper*>(context);
  const auto* event = static_cast<const platform::GattValueChangedEvent*>(eventParameter);
  std::vector<uint8_t> value;
  if (event->characteristicValue != nullptr) {
    const GattValue& changed = *event->characteristicValue;
    const size_t n = std::min<size_t>(changed.dataSize, changed.data.size());
    value.assign(changed.data.begin(), changed.data.begin() + static_cast<std::ptrdiff_t>(n));
  }
  if (!wrapper->txChar || !wrapper->rtsChar) return;
  if (event->changedAttributeHandle == wrapper->txChar->attributeHandle) {
    VM_LOG(2, "TX gattCallback: " << hex(value));
    std::lock_guard<std::mutex> guard(wrapper->queueMutex);
    wrapper->receiveQueue.insert(wrapper->receiveQueue.end(), value.begin(), value.end());
    wrapper->receiveWake.notify_all();
  } else if (event->changedAttributeHandle == wrapper->rtsChar->attributeHandle) {
    VM_LOG(0, "RTS gattCallback: " << hex(value));
    if (!value.empty()) {
      std::lock_guard<std::mutex> guard(wrapper->queueMutex);
      wrapper->rtsValue = value[0];
      wrapper->wakeSender();
    }
  } else {
    VM_LOG(0, "Unknown gattCallback: ");
  }
}

}  // namespace velmora
