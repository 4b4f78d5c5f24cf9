#include "io/platform/BlueZBackend.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <systemd/sd-bus.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <cerrno>
#include <cstring>
#include <functional>
#include <future>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <thread>
#include <variant>

#include "data/Utils.h"
#include "dll/DebugLog.h"

namespace velmora::platform {

namespace {

constexpr const char* kService = "org.bluez";
constexpr const char* kDevice = "org.bluez.Device1";
constexpr const char* kGattService = "org.bluez.GattService1";
constexpr const char* kGattCharacteristic = "org.bluez.GattCharacteristic1";
constexpr const char* kGattDescriptor = "org.bluez.GattDescriptor1";
constexpr const char* kProperties = "org.freedesktop.DBus.Properties";
constexpr uint64_t kConnectTimeoutUsec = 30'000'000;

// The D-Bus property values the backend reads; anything else is skipped.
using PropertyValue =
    std::variant<std::monostate, std::string, bool, std::vector<std::string>, std::vector<uint8_t>>;
using Properties = std::map<std::string, PropertyValue>;
using Interfaces = std::map<std::string, Properties>;
using ManagedObjects = std::map<std::string, Interfaces>;  // ordered by object path

struct BusMessage {
  sd_bus_message* m = nullptr;
  ~BusMessage() { sd_bus_message_unref(m); }
};
struct BusError {
  sd_bus_error e = SD_BUS_ERROR_NULL;
  ~BusError() { sd_bus_error_free(&e); }
  std::string text() const {
    return std::string(e.name ? e.name : "") + " " + (e.message ? e.message : "");
  }
};

// Reads one a{sv} of the message into `props`.
int readProperties(sd_bus_message* m, Properties& props) {
  int r = sd_bus_message_enter_container(m, 'a', "{sv}");
  if (r < 0) return r;
  while ((r = sd_bus_message_enter_container(m, 'e', "sv")) > 0) {
    const char* key = nullptr;
    if ((r = sd_bus_message_read_basic(m, 's', &key)) < 0) return r;
    const char* contents = nullptr;
    if ((r = sd_bus_message_peek_type(m, nullptr, &contents)) < 0) return r;
    if ((r = sd_bus_message_enter_container(m, 'v', contents)) < 0) return r;
    PropertyValue value;
    const std::string type = contents ? contents : "";
    if (type == "s" || type == "o") {
      const char* text = nullptr;
      if ((r = sd_bus_message_read_basic(m, type[0], &text)) < 0) return r;
      value = std::string(text ? text : "");
    } else if (type == "b") {
      int flag = 0;
      if ((r = sd_bus_message_read_basic(m, 'b', &flag)) < 0) return r;
      value = flag != 0;
    } else if (type == "as") {
      char** list = nullptr;
      if ((r = sd_bus_message_read_strv(m, &list)) < 0) return r;
      std::vector<std::string> texts;
      for (char** p = list; p && *p; ++p) {
        texts.emplace_back(*p);
        free(*p);
      }
      free(list);
      value = std::move(texts);
    } else if (type == "ay") {
      const void* data = nullptr;
      size_t size = 0;
      if ((r = sd_bus_message_read_array(m, 'y', &data, &size)) < 0) return r;
      const auto* bytes = static_cast<const uint8_t*>(data);
      value = std::vector<uint8_t>(bytes, bytes + size);
    } else {
      if ((r = sd_bus_message_skip(m, contents)) < 0) return r;
    }
    if ((r = sd_bus_message_exit_container(m)) < 0) return r;  // v
    if ((r = sd_bus_message_exit_container(m)) < 0) return r;  // e
    props[key ? key : ""] = std::move(value);
  }
  if (r < 0) return r;
  return sd_bus_message_exit_container(m);
}

int readManagedObjects(sd_bus_message* m, ManagedObjects& objects) {
  int r = sd_bus_message_enter_container(m, 'a', "{oa{sa{sv}}}");
  if (r < 0) return r;
  while ((r = sd_bus_message_enter_container(m, 'e', "oa{sa{sv}}")) > 0) {
    const char* path = nullptr;
    if ((r = sd_bus_message_read_basic(m, 'o', &path)) < 0) return r;
    Interfaces& interfaces = objects[path ? path : ""];
    if ((r = sd_bus_message_enter_container(m, 'a', "{sa{sv}}")) < 0) return r;
    while ((r = sd_bus_message_enter_container(m, 'e', "sa{sv}")) > 0) {
      const char* name = nullptr;
      if ((r = sd_bus_message_read_basic(m, 's', &name)) < 0) return r;
      if ((r = readProperties(m, interfaces[name ? name : ""])) < 0) return r;
      if ((r = sd_bus_message_exit_container(m)) < 0) return r;
    }
    if (r < 0) return r;
    if ((r = sd_bus_message_exit_container(m)) < 0) return r;
    if ((r = sd_bus_message_exit_container(m)) < 0) return r;
  }
  if (r < 0) return r;
  return sd_bus_message_exit_container(m);
}

template <class T>
const T* property(const Properties& props, const std::string& key) {
  const auto it = props.find(key);
  return it == props.end() ? nullptr : std::get_if<T>(&it->second);
}

const Properties* interfaceOf(const Interfaces& interfaces, const char* name) {
  const auto it = interfaces.find(name);
  return it == interfaces.end() ? nullptr : &it->second;
}

std::optional<BLEUuid> uuidOf(const Properties& props) {
  const std::string* text = property<std::string>(props, "UUID");
  if (!text) return std::nullopt;
  try {
    return BLEUuid::Parse(*text);
  } catch (const std::exception& e) {
    VM_LOG(1, "BlueZ: " << e.what());
    return std::nullopt;
  }
}

// The GATT objects of one kind (`kind`) whose parent property (`parentKey`)
// names `owner`, in object-path order, each made into a record by `make`
// (object path, properties, UUID). Objects without a readable UUID are left
// out.
template <typename Record, typename Make>
std::vector<Record> childrenOf(const ManagedObjects& objects, const char* kind,
                               const char* parentKey, const std::string& owner, Make make) {
  std::vector<Record> found;
  for (const auto& [path, interfaces] : objects) {
    const Properties* props = interfaceOf(interfaces, kind);
    const std::string* parent = props ? property<std::string>(*props, parentKey) : nullptr;
    if (!parent || *parent != owner) continue;
    if (const std::optional<BLEUuid> uuid = uuidOf(*props)) {
      found.push_back(make(path, *props, *uuid));
    }
  }
  return found;
}

// The common end of the GATT listings: the count, then as many records as
// the buffer holds; an empty buffer asks for the count only.
template <typename Record>
BLEBackend::Result copyOut(const std::vector<Record>& found, std::span<Record> buffer,
                           uint16_t& count) {
  count = static_cast<uint16_t>(found.size());
  if (buffer.empty()) return BLEBackend::kMoreData;
  std::copy_n(found.begin(), std::min(found.size(), buffer.size()), buffer.begin());
  return BLEBackend::kOk;
}

GattDescriptorType descriptorTypeOf(const BLEUuid& uuid) {
  // The standard descriptors are 0000290x-0000-1000-8000-00805F9B34FB.
  static const BLEUuid base = BLEUuid::Parse("00002900-0000-1000-8000-00805F9B34FB");
  BLEUuid masked = uuid;
  const uint8_t low = masked.bytes[0];
  masked.bytes[0] = 0;
  if (!(masked == base) || low > 5) return GattDescriptorType::CustomDescriptor;
  return static_cast<GattDescriptorType>(low);
}

// The backend whose D-Bus thread is running now, if any: its operations run
// at once instead of queueing for themselves.
thread_local const void* busOwner = nullptr;

uint64_t monotonicUsec() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1'000'000u + static_cast<uint64_t>(ts.tv_nsec) / 1000u;
}

}  // namespace

struct BlueZBackend::Impl {
  struct Registration {
    GattEventCallback callback = nullptr;
    void* context = nullptr;
    uint16_t attributeHandle = 0;
    sd_bus_slot* slot = nullptr;
  };
  struct Device {
    std::string path;
    bool connectedByUs = false;
    std::map<std::string, uint16_t> handles;  // object path -> attribute handle
    std::map<uint16_t, std::string> paths;
    std::map<uint16_t, std::string> descriptorOwner;         // descriptor -> characteristic path
    std::set<std::string> notifying;                         // characteristics we started
    std::map<uint16_t, std::vector<uint8_t>> pendingValues;  // read at a size query
  };

  explicit Impl(std::string address) : busAddress(std::move(address)) {}

  // ---- the D-Bus thread and its task queue ----

  LoadResult start();
  void stop();
  void run(std::promise<LoadResult>& opened);
  // Runs queued tasks until none is left or a stop is asked (`dropping`:
  // ends them all unrun).
  void runTasks();

  bool onBusThread() const { return busOwner == this; }

  // Runs `work` on the D-Bus thread and returns its answer; `failure` when
  // the thread is not running or the work threw.
  template <class Work>
  auto call(Work&& work, decltype(work()) failure) -> decltype(work()) {
    using Answer = decltype(work());
    if (onBusThread()) {
      try {
        return work();
      } catch (const std::exception& e) {
        VM_LOG(1, "BlueZ: " << e.what());
        return failure;
      }
    }
    if (!running) return failure;
    auto task = std::make_shared<std::packaged_task<Answer()>>(std::forward<Work>(work));
    std::future<Answer> answer = task->get_future();
    // Whoever takes the task first owns it: the D-Bus thread runs it (or,
    // once stopping, drops it), or this caller gives it up. The queue holds
    // the only reference, so a dropped task breaks its promise at once and
    // the caller waiting for it is answered.
    auto taken = std::make_shared<std::atomic<bool>>(false);
    boost::asio::post(tasks, [this, task = std::move(task), taken] {
      if (taken->exchange(true) || dropping) return;  // a dropped task breaks its promise
      (*task)();
    });
    wake();
    // Read after queueing: while it still reads true, the thread has not
    // stopped yet and its last pass, after the stop, takes this task (runs
    // or drops it). Once false, the task may wait in the queue for a next
    // Load: given up here, it never runs there.
    if (!running && !taken->exchange(true)) return failure;
    try {
      return answer.get();
    } catch (const std::exception& e) {
      // A task dropped at Free (broken promise) or one that threw.
      VM_LOG(1, "BlueZ: " << e.what());
      return failure;
    }
  }

  void wake() const {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(wakeFd, &one, sizeof one);
  }

  // ---- on the D-Bus thread ----

  int managedObjects(ManagedObjects& objects);
  Device* device(BLEDeviceHandle handle);
  uint16_t handleFor(Device& dev, const std::string& path);
  const std::string* pathOf(Device& dev, uint16_t handle);
  int waitForServices(const std::string& path);
  int callNoReply(const std::string& path, const char* interface, const char* member);
  int readValue(const std::string& path, const char* interface, std::vector<uint8_t>& bytes);
  static int onPropertiesChanged(sd_bus_message* m, void* userdata, sd_bus_error* error);

  const std::string busAddress;

  std::thread busThread;  // Load and Free, which never run at once

  // The operations queued for the D-Bus thread, run there between the bus's
  // own events: a task queue, not a loop of its own (the thread waits on
  // the bus and wakeFd, written after each task queued).
  boost::asio::io_context tasks;
  // Set by the thread once its bus is open, cleared as it stops.
  std::atomic<bool> running{false};
  std::atomic<bool> stopRequested{false};
  bool dropping = false;  // the D-Bus thread's own: its last pass after the stop
  int wakeFd = -1;

  // The D-Bus thread's own state.
  sd_bus* bus = nullptr;
  bool broken = false;
  BLEDeviceHandle nextDevice = 1;
  std::map<BLEDeviceHandle, Device> devices;
  BLEEventHandle nextEvent = 1;
  std::map<BLEEventHandle, std::unique_ptr<Registration>> registrations;
};

BlueZBackend::LoadResult BlueZBackend::Impl::start() {
  if (running) return LoadResult::Ready;
  stopRequested = false;
  if (wakeFd < 0) {
    wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd < 0) return LoadResult::LibraryMissing;
  }
  // Shared with the thread, which may still be inside set_value when the
  // answer has arrived here.
  auto opened = std::make_shared<std::promise<LoadResult>>();
  std::future<LoadResult> result = opened->get_future();
  busThread = std::thread([this, opened] {
    utils::nameThisThread(L"BLE D-Bus");
    busOwner = this;
    run(*opened);
  });
  const LoadResult loaded = result.get();
  if (loaded != LoadResult::Ready) busThread.join();
  return loaded;
}

void BlueZBackend::Impl::stop() {
  if (!running && !busThread.joinable()) return;
  stopRequested = true;
  wake();
  if (busThread.joinable()) busThread.join();
}

void BlueZBackend::Impl::run(std::promise<LoadResult>& opened) {
  int r = 0;
  if (busAddress.empty()) {
    r = sd_bus_open_system(&bus);
  } else {
    r = sd_bus_new(&bus);
    if (r >= 0) r = sd_bus_set_address(bus, busAddress.c_str());
    if (r >= 0) r = sd_bus_set_bus_client(bus, 1);
    if (r >= 0) r = sd_bus_start(bus);
  }
  if (r < 0) {
    VM_LOG(1, "BlueZ: no D-Bus connection: " << std::strerror(-r));
    bus = sd_bus_flush_close_unref(bus);
    opened.set_value(LoadResult::LibraryMissing);
    return;
  }
  {
    BusError error;
    BusMessage reply;
    r = sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                           "org.freedesktop.DBus", "NameHasOwner", &error.e, &reply.m, "s",
                           kService);
    int owned = 0;
    if (r >= 0) r = sd_bus_message_read_basic(reply.m, 'b', &owned);
    if (r < 0 || !owned) {
      VM_LOG(1, "BlueZ: \"" << kService << "\" is not on the bus");
      bus = sd_bus_flush_close_unref(bus);
      opened.set_value(LoadResult::FunctionsMissing);
      return;
    }
  }
  running = true;
  opened.set_value(LoadResult::Ready);

  for (;;) {
    runTasks();
    if (stopRequested) {
      running = false;
      break;
    }
    if (!broken) {
      r = sd_bus_process(bus, nullptr);
      if (r < 0) {
        // The bus went away: operations fail from now on, Free still ends
        // the thread.
        VM_LOG(0, "BlueZ: D-Bus connection lost: " << std::strerror(-r));
        broken = true;
      } else if (r > 0) {
        continue;
      }
    }
    pollfd fds[2] = {{wakeFd, POLLIN, 0}, {-1, 0, 0}};
    int timeoutMs = -1;
    nfds_t count = 1;
    if (!broken) {
      fds[1].fd = sd_bus_get_fd(bus);
      fds[1].events = static_cast<short>(sd_bus_get_events(bus));
      count = 2;
      uint64_t until = 0;
      if (sd_bus_get_timeout(bus, &until) >= 0 && until != UINT64_MAX) {
        const uint64_t now = monotonicUsec();
        timeoutMs = until <= now
                        ? 0
                        : static_cast<int>(std::min<uint64_t>((until - now + 999) / 1000, 60'000));
      }
    }
    if (::poll(fds, count, timeoutMs) > 0 && (fds[0].revents & POLLIN)) {
      uint64_t value = 0;
      [[maybe_unused]] const ssize_t n = ::read(wakeFd, &value, sizeof value);
    }
  }

  // Tasks queued after the stop are dropped: their callers see a broken
  // promise and fail.
  dropping = true;
  runTasks();
  dropping = false;
  for (auto& [handle, registration] : registrations) sd_bus_slot_unref(registration->slot);
  registrations.clear();
  for (auto& [handle, dev] : devices) {
    for (const std::string& path : dev.notifying) {
      if (!broken) callNoReply(path, kGattCharacteristic, "StopNotify");
    }
    if (dev.connectedByUs && !broken) callNoReply(dev.path, kDevice, "Disconnect");
  }
  devices.clear();
  bus = sd_bus_flush_close_unref(bus);
  broken = false;
}

void BlueZBackend::Impl::runTasks() {
  // A pass that found nothing left the queue stopped; each pass starts it.
  tasks.restart();
  // One task at a time, so that a stop asked meanwhile ends the pass: callers
  // queue again as soon as they are answered, and a pass that ran until the
  // queue was empty could go on for ever while Free waits. The last pass,
  // after the stop, empties the queue: no caller queues once `running` is
  // false.
  while (tasks.poll_one() != 0) {
    if (stopRequested && !dropping) return;
  }
}

int BlueZBackend::Impl::managedObjects(ManagedObjects& objects) {
  if (broken) return -ENOTCONN;
  BusError error;
  BusMessage reply;
  int r = sd_bus_call_method(bus, kService, "/", "org.freedesktop.DBus.ObjectManager",
                             "GetManagedObjects", &error.e, &reply.m, "");
  if (r < 0) {
    VM_LOG(1, "BlueZ: GetManagedObjects failed: " << error.text());
    return r;
  }
  r = readManagedObjects(reply.m, objects);
  if (r < 0) VM_LOG(1, "BlueZ: GetManagedObjects answer unreadable: " << std::strerror(-r));
  return r;
}

BlueZBackend::Impl::Device* BlueZBackend::Impl::device(BLEDeviceHandle handle) {
  const auto it = devices.find(handle);
  return it == devices.end() ? nullptr : &it->second;
}

uint16_t BlueZBackend::Impl::handleFor(Device& dev, const std::string& path) {
  const auto it = dev.handles.find(path);
  if (it != dev.handles.end()) return it->second;
  const auto handle = static_cast<uint16_t>(dev.handles.size() + 1);
  dev.handles[path] = handle;
  dev.paths[handle] = path;
  return handle;
}

const std::string* BlueZBackend::Impl::pathOf(Device& dev, uint16_t handle) {
  const auto it = dev.paths.find(handle);
  return it == dev.paths.end() ? nullptr : &it->second;
}

int BlueZBackend::Impl::callNoReply(const std::string& path, const char* interface,
                                    const char* member) {
  BusError error;
  const int r =
      sd_bus_call_method(bus, kService, path.c_str(), interface, member, &error.e, nullptr, "");
  if (r < 0) VM_LOG(1, "BlueZ: " << member << " " << path << " failed: " << error.text());
  return r;
}

int BlueZBackend::Impl::readValue(const std::string& path, const char* interface,
                                  std::vector<uint8_t>& bytes) {
  if (broken) return -ENOTCONN;
  BusError error;
  BusMessage reply;
  int r = sd_bus_call_method(bus, kService, path.c_str(), interface, "ReadValue", &error.e,
                             &reply.m, "a{sv}", 0);
  if (r < 0) {
    VM_LOG(1, "BlueZ: ReadValue " << path << " failed: " << error.text());
    return r;
  }
  const void* data = nullptr;
  size_t size = 0;
  r = sd_bus_message_read_array(reply.m, 'y', &data, &size);
  if (r < 0) return r;
  const auto* begin = static_cast<const uint8_t*>(data);
  bytes.assign(begin, begin + size);
  return 0;
}

int BlueZBackend::Impl::waitForServices(const std::string& path) {
  const uint64_t deadline = monotonicUsec() + kResolveSeconds * 1'000'000ull;
  for (;;) {
    BusError error;
    int resolved = 0;
    int r = sd_bus_get_property_trivial(bus, kService, path.c_str(), kDevice, "ServicesResolved",
                                        &error.e, 'b', &resolved);
    if (r < 0) return r;
    if (resolved) return 0;
    const uint64_t now = monotonicUsec();
    if (now >= deadline) return -ETIMEDOUT;
    // Let the bus deliver what it has (the property change among it) and
    // wait for more; tasks queued meanwhile run after this one.
    while ((r = sd_bus_process(bus, nullptr)) > 0) {
    }
    if (r < 0) return r;
    r = sd_bus_wait(bus, deadline - now);
    if (r < 0) return r;
  }
}

int BlueZBackend::Impl::onPropertiesChanged(sd_bus_message* m, void* userdata, sd_bus_error*) {
  const auto* registration = static_cast<const Registration*>(userdata);
  const char* interface = nullptr;
  if (sd_bus_message_read_basic(m, 's', &interface) < 0 || !interface ||
      std::strcmp(interface, kGattCharacteristic) != 0) {
    return 0;
  }
  Properties changed;
  if (readProperties(m, changed) < 0) {
    VM_LOG(1, "BlueZ: PropertiesChanged unreadable");
    return 0;
  }
  const std::vector<uint8_t>* bytes = property<std::vector<uint8_t>>(changed, "Value");
  if (!bytes) return 0;
  GattValue value;
  value.data = *bytes;
  value.dataSize = static_cast<uint32_t>(bytes->size());
  GattValueChangedEvent event;
  event.changedAttributeHandle = registration->attributeHandle;
  event.characteristicValue = &value;
  registration->callback(GattEventType::CharacteristicValueChangedEvent, &event,
                         registration->context);
  return 0;
}

// ---- the backend ----

BlueZBackend::BlueZBackend(std::string busAddress)
    : impl(std::make_unique<Impl>(std::move(busAddress))) {}

BlueZBackend::~BlueZBackend() {
  Free();
  if (impl->wakeFd >= 0) ::close(impl->wakeFd);
}

BLEBackend::LoadResult BlueZBackend::Load() { return impl->start(); }

void BlueZBackend::Free() { impl->stop(); }

std::vector<BLEDeviceEntry> BlueZBackend::ListDevices(const BLEUuid& service) {
  return impl->call(
      [&]() -> std::vector<BLEDeviceEntry> {
        ManagedObjects objects;
        if (impl->managedObjects(objects) < 0) return {};
        std::vector<BLEDeviceEntry> entries;
        for (const auto& [path, interfaces] : objects) {
          const Properties* dev = interfaceOf(interfaces, kDevice);
          if (!dev) continue;
          const bool* paired = property<bool>(*dev, "Paired");
          const std::string* address = property<std::string>(*dev, "Address");
          const auto* uuids = property<std::vector<std::string>>(*dev, "UUIDs");
          if (!paired || !*paired || !address || !uuids) continue;
          const bool offers = std::any_of(uuids->begin(), uuids->end(), [&](const std::string& u) {
            try {
              return BLEUuid::Parse(u) == service;
            } catch (const std::exception&) {
              return false;
            }
          });
          if (!offers) continue;
          const std::string* name = property<std::string>(*dev, "Name");
          entries.push_back({utils::str2wstr(name ? *name : std::string()),
                             utils::str2wstr(*address), utils::str2wstr(path)});
        }
        return entries;
      },
      {});
}

BLEDeviceHandle BlueZBackend::OpenDevice(const std::wstring& widePath) {
  const std::string path = utils::wstr2str(widePath);
  return impl->call(
      [&]() -> BLEDeviceHandle {
        ManagedObjects objects;
        if (impl->managedObjects(objects) < 0) return kInvalidDevice;
        const auto object = objects.find(path);
        const Properties* dev =
            object == objects.end() ? nullptr : interfaceOf(object->second, kDevice);
        if (!dev) return kInvalidDevice;
        Impl::Device opened;
        opened.path = path;
        const bool* connected = property<bool>(*dev, "Connected");
        if (!connected || !*connected) {
          BusError error;
          BusMessage message;
          BusMessage reply;
          int r = sd_bus_message_new_method_call(impl->bus, &message.m, kService, path.c_str(),
                                                 kDevice, "Connect");
          if (r >= 0)
            r = sd_bus_call(impl->bus, message.m, kConnectTimeoutUsec, &error.e, &reply.m);
          if (r < 0) {
            VM_LOG(1, "BlueZ: Connect " << path << " failed: " << error.text());
            return kInvalidDevice;
          }
          opened.connectedByUs = true;
        }
        if (const int r = impl->waitForServices(path); r < 0) {
          VM_LOG(1, "BlueZ: services of " << path << " not resolved: " << std::strerror(-r));
          if (opened.connectedByUs) impl->callNoReply(path, kDevice, "Disconnect");
          return kInvalidDevice;
        }
        const BLEDeviceHandle handle = impl->nextDevice++;
        impl->devices.emplace(handle, std::move(opened));
        return handle;
      },
      kInvalidDevice);
}

void BlueZBackend::CloseDevice(BLEDeviceHandle handle) {
  impl->call(
      [&]() -> bool {
        Impl::Device* dev = impl->device(handle);
        if (!dev) return false;
        if (!impl->broken) {
          for (const std::string& path : dev->notifying) {
            impl->callNoReply(path, kGattCharacteristic, "StopNotify");
          }
          if (dev->connectedByUs) impl->callNoReply(dev->path, kDevice, "Disconnect");
        }
        impl->devices.erase(handle);
        return true;
      },
      false);
}

BLEBackend::Result BlueZBackend::GetServices(BLEDeviceHandle handle, std::span<GattService> buffer,
                                             uint16_t& count) {
  return impl->call(
      [&]() -> Result {
        Impl::Device* dev = impl->device(handle);
        if (!dev) return -EBADF;
        ManagedObjects objects;
        if (const int r = impl->managedObjects(objects); r < 0) return r;
        const auto found = childrenOf<GattService>(
            objects, kGattService, "Device", dev->path,
            [&](const std::string& path, const Properties&, const BLEUuid& uuid) {
              GattService record;
              record.uuid = uuid;
              record.attributeHandle = impl->handleFor(*dev, path);
              return record;
            });
        return copyOut(found, buffer, count);
      },
      -ENOTCONN);
}

BLEBackend::Result BlueZBackend::GetCharacteristics(BLEDeviceHandle handle,
                                                    const GattService& service,
                                                    std::span<GattCharacteristic> buffer,
                                                    uint16_t& count) {
  return impl->call(
      [&]() -> Result {
        Impl::Device* dev = impl->device(handle);
        if (!dev) return -EBADF;
        const std::string* servicePath = impl->pathOf(*dev, service.attributeHandle);
        if (!servicePath) return -ENOENT;
        const std::string owner = *servicePath;
        ManagedObjects objects;
        if (const int r = impl->managedObjects(objects); r < 0) return r;
        const auto found = childrenOf<GattCharacteristic>(
            objects, kGattCharacteristic, "Service", owner,
            [&](const std::string& path, const Properties& chr, const BLEUuid& uuid) {
              GattCharacteristic record;
              record.serviceHandle = service.attributeHandle;
              record.uuid = uuid;
              record.attributeHandle = impl->handleFor(*dev, path);
              record.characteristicValueHandle = record.attributeHandle;
              if (const auto* flags = property<std::vector<std::string>>(chr, "Flags")) {
                for (const std::string& flag : *flags) {
                  if (flag == "broadcast") record.isBroadcastable = true;
                  if (flag == "read") record.isReadable = true;
                  if (flag == "write") record.isWritable = true;
                  if (flag == "write-without-response") record.isWritableWithoutResponse = true;
                  if (flag == "authenticated-signed-writes") record.isSignedWritable = true;
                  if (flag == "notify") record.isNotifiable = true;
                  if (flag == "indicate") record.isIndicatable = true;
                  if (flag == "extended-properties") record.hasExtendedProperties = true;
                }
              }
              return record;
            });
        return copyOut(found, buffer, count);
      },
      -ENOTCONN);
}

BLEBackend::Result BlueZBackend::GetDescriptors(BLEDeviceHandle handle,
                                                const GattCharacteristic& characteristic,
                                                std::span<GattDescriptor> buffer, uint16_t& count) {
  return impl->call(
      [&]() -> Result {
        Impl::Device* dev = impl->device(handle);
        if (!dev) return -EBADF;
        const std::string* charPath = impl->pathOf(*dev, characteristic.attributeHandle);
        if (!charPath) return -ENOENT;
        const std::string owner = *charPath;
        ManagedObjects objects;
        if (const int r = impl->managedObjects(objects); r < 0) return r;
        const auto found = childrenOf<GattDescriptor>(
            objects, kGattDescriptor, "Characteristic", owner,
            [&](const std::string& path, const Properties&, const BLEUuid& uuid) {
              GattDescriptor record;
              record.serviceHandle = characteristic.serviceHandle;
              record.characteristicHandle = characteristic.attributeHandle;
              record.uuid = uuid;
              record.descriptorType = descriptorTypeOf(uuid);
              record.attributeHandle = impl->handleFor(*dev, path);
              dev->descriptorOwner[record.attributeHandle] = owner;
              return record;
            });
        return copyOut(found, buffer, count);
      },
      -ENOTCONN);
}

BLEBackend::Result BlueZBackend::GetCharacteristicValue(BLEDeviceHandle handle,
                                                        const GattCharacteristic& characteristic,
                                                        uint32_t size, GattValue* value,
                                                        uint32_t& sizeRequired) {
  return impl->call(
      [&]() -> Result {
        Impl::Device* dev = impl->device(handle);
        if (!dev) return -EBADF;
        const std::string* path = impl->pathOf(*dev, characteristic.attributeHandle);
        if (!path) return -ENOENT;
        // The size query reads the value; the read that follows takes that
        // value instead of asking the device a second time.
        std::vector<uint8_t> bytes;
        auto pending = dev->pendingValues.find(characteristic.attributeHandle);
        if (pending != dev->pendingValues.end() && value != nullptr) {
          bytes = std::move(pending->second);
          dev->pendingValues.erase(pending);
        } else if (const int r = impl->readValue(*path, kGattCharacteristic, bytes); r < 0) {
          return r;
        }
        sizeRequired = GattValue::RecordSize(bytes.size());
        if (value == nullptr || size < sizeRequired) {
          dev->pendingValues[characteristic.attributeHandle] = std::move(bytes);
          return kMoreData;
        }
        value->data.assign(bytes.begin(), bytes.end());
        value->dataSize = static_cast<uint32_t>(bytes.size());
        return kOk;
      },
      -ENOTCONN);
}

BLEBackend::Result BlueZBackend::SetCharacteristicValue(BLEDeviceHandle handle,
                                                        const GattCharacteristic& characteristic,
                                                        const GattValue& value) {
  return impl->call(
      [&]() -> Result {
        Impl::Device* dev = impl->device(handle);
        if (!dev) return -EBADF;
        const std::string* path = impl->pathOf(*dev, characteristic.attributeHandle);
        if (!path || impl->broken) return path ? -ENOTCONN : -ENOENT;
        BusMessage message;
        int r = sd_bus_message_new_method_call(impl->bus, &message.m, kService, path->c_str(),
                                               kGattCharacteristic, "WriteValue");
        const size_t n = std::min<size_t>(value.dataSize, value.data.size());
        if (r >= 0) r = sd_bus_message_append_array(message.m, 'y', value.data.data(), n);
        if (r >= 0) r = sd_bus_message_append(message.m, "a{sv}", 0);
        if (r < 0) return r;
        BusError error;
        r = sd_bus_call(impl->bus, message.m, 0, &error.e, nullptr);
        if (r < 0) {
          VM_LOG(1, "BlueZ: WriteValue " << *path << " failed: " << error.text());
          return r;
        }
        return kOk;
      },
      -ENOTCONN);
}

BLEBackend::Result BlueZBackend::GetDescriptorValue(BLEDeviceHandle handle,
                                                    const GattDescriptor& descriptor,
                                                    GattDescriptorValue& value) {
  return impl->call(
      [&]() -> Result {
        Impl::Device* dev = impl->device(handle);
        if (!dev) return -EBADF;
        const std::string* path = impl->pathOf(*dev, descriptor.attributeHandle);
        if (!path) return -ENOENT;
        std::vector<uint8_t> bytes;
        if (const int r = impl->readValue(*path, kGattDescriptor, bytes); r < 0) return r;
        value.descriptorType = descriptor.descriptorType;
        if (descriptor.descriptorType == GattDescriptorType::ClientCharacteristicConfiguration &&
            !bytes.empty()) {
          value.isSubscribeToNotification = (bytes[0] & 0x01) != 0;
          value.isSubscribeToIndication = (bytes[0] & 0x02) != 0;
        }
        return kOk;
      },
      -ENOTCONN);
}

BLEBackend::Result BlueZBackend::SetDescriptorValue(BLEDeviceHandle handle,
                                                    const GattDescriptor& descriptor,
                                                    const GattDescriptorValue& value) {
  return impl->call(
      [&]() -> Result {
        Impl::Device* dev = impl->device(handle);
        if (!dev) return -EBADF;
        if (value.descriptorType != GattDescriptorType::ClientCharacteristicConfiguration) {
          return -ENOTSUP;
        }
        const auto owner = dev->descriptorOwner.find(descriptor.attributeHandle);
        if (owner == dev->descriptorOwner.end()) return -ENOENT;
        if (impl->broken) return -ENOTCONN;
        const std::string path = owner->second;
        const bool subscribe = value.isSubscribeToNotification || value.isSubscribeToIndication;
        const int r =
            impl->callNoReply(path, kGattCharacteristic, subscribe ? "StartNotify" : "StopNotify");
        if (r < 0) return r;
        if (subscribe) {
          dev->notifying.insert(path);
        } else {
          dev->notifying.erase(path);
        }
        return kOk;
      },
      -ENOTCONN);
}

BLEBackend::Result BlueZBackend::RegisterEvent(BLEDeviceHandle handle, GattEventType type,
                                               const GattValueChangedRegistration& registration,
                                               GattEventCallback callback, void* context,
                                               BLEEventHandle& eventHandle) {
  return impl->call(
      [&]() -> Result {
        Impl::Device* dev = impl->device(handle);
        if (!dev) return -EBADF;
        if (type != GattEventType::CharacteristicValueChangedEvent || callback == nullptr ||
            registration.characteristics.size() != 1) {
          return -EINVAL;
        }
        const GattCharacteristic& characteristic = registration.characteristics.front();
        const std::string* path = impl->pathOf(*dev, characteristic.attributeHandle);
        if (!path) return -ENOENT;
        if (impl->broken) return -ENOTCONN;
        auto record = std::make_unique<Impl::Registration>();
        record->callback = callback;
        record->context = context;
        record->attributeHandle = characteristic.attributeHandle;
        const int r =
            sd_bus_match_signal(impl->bus, &record->slot, nullptr, path->c_str(), kProperties,
                                "PropertiesChanged", &Impl::onPropertiesChanged, record.get());
        if (r < 0) return r;
        eventHandle = impl->nextEvent++;
        impl->registrations.emplace(eventHandle, std::move(record));
        return kOk;
      },
      -ENOTCONN);
}

BLEBackend::Result BlueZBackend::UnregisterEvent(BLEEventHandle eventHandle) {
  return impl->call(
      [&]() -> Result {
        const auto it = impl->registrations.find(eventHandle);
        if (it == impl->registrations.end()) return -ENOENT;
        sd_bus_slot_unref(it->second->slot);
        impl->registrations.erase(it);
        return kOk;
      },
      -ENOTCONN);
}

}  // namespace velmora::platform
