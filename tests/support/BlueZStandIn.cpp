#include "support/BlueZStandIn.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/wait.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "io/BLESerialService.h"
#include "support/TempDir.h"

extern char** environ;

namespace velmora::test {

namespace {

const platform::BLEUuid kCcc = platform::BLEUuid::Parse("00002902-0000-1000-8000-00805F9B34FB");

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

void check(int r, const char* what) {
  if (r < 0) throw std::runtime_error(std::string("BlueZ stand-in: ") + what + ": " + strerror(-r));
}

// One entry of an a{sv}.
void appendString(sd_bus_message* m, const char* key, char type, const std::string& value) {
  const char contents[2] = {type, 0};
  check(sd_bus_message_open_container(m, 'e', "sv"), "open e");
  check(sd_bus_message_append_basic(m, 's', key), "key");
  check(sd_bus_message_open_container(m, 'v', contents), "open v");
  check(sd_bus_message_append_basic(m, type, value.c_str()), "value");
  check(sd_bus_message_close_container(m), "close v");
  check(sd_bus_message_close_container(m), "close e");
}

void appendBool(sd_bus_message* m, const char* key, bool value) {
  const int flag = value ? 1 : 0;
  check(sd_bus_message_open_container(m, 'e', "sv"), "open e");
  check(sd_bus_message_append_basic(m, 's', key), "key");
  check(sd_bus_message_open_container(m, 'v', "b"), "open v");
  check(sd_bus_message_append_basic(m, 'b', &flag), "value");
  check(sd_bus_message_close_container(m), "close v");
  check(sd_bus_message_close_container(m), "close e");
}

void appendStrings(sd_bus_message* m, const char* key, const std::vector<std::string>& values) {
  check(sd_bus_message_open_container(m, 'e', "sv"), "open e");
  check(sd_bus_message_append_basic(m, 's', key), "key");
  check(sd_bus_message_open_container(m, 'v', "as"), "open v");
  check(sd_bus_message_open_container(m, 'a', "s"), "open a");
  for (const std::string& v : values) check(sd_bus_message_append_basic(m, 's', v.c_str()), "s");
  check(sd_bus_message_close_container(m), "close a");
  check(sd_bus_message_close_container(m), "close v");
  check(sd_bus_message_close_container(m), "close e");
}

void appendBytes(sd_bus_message* m, const char* key, const std::vector<uint8_t>& value) {
  check(sd_bus_message_open_container(m, 'e', "sv"), "open e");
  check(sd_bus_message_append_basic(m, 's', key), "key");
  check(sd_bus_message_open_container(m, 'v', "ay"), "open v");
  check(sd_bus_message_append_array(m, 'y', value.data(), value.size()), "bytes");
  check(sd_bus_message_close_container(m), "close v");
  check(sd_bus_message_close_container(m), "close e");
}

}  // namespace

struct BlueZStandIn::Impl {
  struct Char {
    Characteristic model;
    std::string path;
    std::vector<std::string> descriptorPaths;
    bool notifying = false;
    std::vector<std::vector<uint8_t>> writes;
  };
  struct Dev {
    Device model;
    std::string path;
    std::string servicePath;
    bool servicesResolved = false;
    std::vector<Char> chars;
  };

  TempDir dir;
  std::string address;
  pid_t daemon = -1;
  sd_bus* bus = nullptr;
  sd_bus_slot* slot = nullptr;
  int wakeFd = -1;
  std::thread thread;

  mutable std::mutex mutex;
  mutable std::condition_variable changed;
  std::deque<Dev> devices;                  // mutex
  std::vector<std::string> calls;           // mutex
  Peer peer;                                // mutex
  size_t notifySize = 20;                   // mutex
  std::deque<std::function<void()>> tasks;  // mutex
  bool stopping = false;                    // mutex

  void startDaemon();
  void run();
  void post(std::function<void()> task);
  // Runs `task` on the service's thread and waits for it.
  void call(std::function<void()> task);

  Dev* device(const std::string& path);
  Char* characteristic(const std::string& path, Dev** owner = nullptr);
  void emitValue(const std::string& path, const std::vector<uint8_t>& value);
  int reply(sd_bus_message* m, const std::function<void(sd_bus_message*)>& fill);
  int managedObjects(sd_bus_message* m);
  int propertyGet(sd_bus_message* m);
  static int handle(sd_bus_message* m, void* userdata, sd_bus_error* error);
};

void BlueZStandIn::Impl::startDaemon() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("BlueZ stand-in: pipe failed");
  // The write end moves above 3, so that making it the daemon's fd 3 is a
  // real copy (which drops close-on-exec) and closes nothing it needs.
  const int writeEnd = ::fcntl(fds[1], F_DUPFD_CLOEXEC, 10);
  ::close(fds[1]);
  fds[1] = writeEnd;
  const std::string listen = "--address=unix:path=" + (dir.Path() / "bus").string();
  std::vector<std::string> args = {"dbus-daemon", "--session", "--nofork",         "--nopidfile",
                                   "--nosyslog",  listen,      "--print-address=3"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
  // Its complaints about limits it may not raise here are noise.
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const int r = posix_spawnp(&daemon, "dbus-daemon", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (r != 0) {
    ::close(fds[0]);
    throw std::runtime_error("BlueZ stand-in: dbus-daemon cannot start");
  }
  // The daemon prints its address once it listens.
  char c = 0;
  while (::read(fds[0], &c, 1) == 1 && c != '\n') address.push_back(c);
  ::close(fds[0]);
  if (address.empty()) throw std::runtime_error("BlueZ stand-in: dbus-daemon gave no address");
}

void BlueZStandIn::Impl::post(std::function<void()> task) {
  {
    std::lock_guard<std::mutex> guard(mutex);
    tasks.push_back(std::move(task));
  }
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = ::write(wakeFd, &one, sizeof one);
}

void BlueZStandIn::Impl::call(std::function<void()> task) {
  std::promise<void> done;
  std::future<void> finished = done.get_future();
  post([&] {
    try {
      task();
      done.set_value();
    } catch (...) {
      done.set_exception(std::current_exception());
    }
  });
  finished.get();
}

void BlueZStandIn::Impl::run() {
  for (;;) {
    std::deque<std::function<void()>> ready;
    {
      std::lock_guard<std::mutex> guard(mutex);
      ready.swap(tasks);
      if (stopping && ready.empty()) return;
    }
    for (auto& task : ready) task();
    int r = 0;
    while ((r = sd_bus_process(bus, nullptr)) > 0) {
    }
    if (r < 0) return;
    pollfd fds[2] = {{wakeFd, POLLIN, 0},
                     {sd_bus_get_fd(bus), static_cast<short>(sd_bus_get_events(bus)), 0}};
    if (::poll(fds, 2, -1) > 0 && (fds[0].revents & POLLIN)) {
      uint64_t value = 0;
      [[maybe_unused]] const ssize_t n = ::read(wakeFd, &value, sizeof value);
    }
  }
}

BlueZStandIn::Impl::Dev* BlueZStandIn::Impl::device(const std::string& path) {
  for (Dev& d : devices) {
    if (d.path == path) return &d;
  }
  return nullptr;
}

BlueZStandIn::Impl::Char* BlueZStandIn::Impl::characteristic(const std::string& path, Dev** owner) {
  for (Dev& d : devices) {
    for (Char& c : d.chars) {
      if (c.path == path) {
        if (owner) *owner = &d;
        return &c;
      }
    }
  }
  return nullptr;
}

void BlueZStandIn::Impl::emitValue(const std::string& path, const std::vector<uint8_t>& value) {
  sd_bus_message* m = nullptr;
  check(sd_bus_message_new_signal(bus, &m, path.c_str(), "org.freedesktop.DBus.Properties",
                                  "PropertiesChanged"),
        "signal");
  const char* interface = "org.bluez.GattCharacteristic1";
  check(sd_bus_message_append_basic(m, 's', interface), "interface");
  check(sd_bus_message_open_container(m, 'a', "{sv}"), "open a");
  appendBytes(m, "Value", value);
  check(sd_bus_message_close_container(m), "close a");
  check(sd_bus_message_append(m, "as", 0), "invalidated");
  check(sd_bus_send(bus, m, nullptr), "send");
  sd_bus_message_unref(m);
}

int BlueZStandIn::Impl::reply(sd_bus_message* m, const std::function<void(sd_bus_message*)>& fill) {
  sd_bus_message* answer = nullptr;
  check(sd_bus_message_new_method_return(m, &answer), "return");
  if (fill) fill(answer);
  const int r = sd_bus_send(bus, answer, nullptr);
  sd_bus_message_unref(answer);
  return r < 0 ? r : 1;
}

int BlueZStandIn::Impl::managedObjects(sd_bus_message* m) {
  return reply(m, [&](sd_bus_message* a) {
    auto object = [&](const std::string& path, const char* interface,
                      const std::function<void()>& props) {
      check(sd_bus_message_open_container(a, 'e', "oa{sa{sv}}"), "open object");
      check(sd_bus_message_append_basic(a, 'o', path.c_str()), "path");
      check(sd_bus_message_open_container(a, 'a', "{sa{sv}}"), "open interfaces");
      check(sd_bus_message_open_container(a, 'e', "sa{sv}"), "open interface");
      check(sd_bus_message_append_basic(a, 's', interface), "interface");
      check(sd_bus_message_open_container(a, 'a', "{sv}"), "open props");
      props();
      check(sd_bus_message_close_container(a), "close props");
      check(sd_bus_message_close_container(a), "close interface");
      check(sd_bus_message_close_container(a), "close interfaces");
      check(sd_bus_message_close_container(a), "close object");
    };
    std::lock_guard<std::mutex> guard(mutex);
    check(sd_bus_message_open_container(a, 'a', "{oa{sa{sv}}}"), "open objects");
    object("/org/bluez/hci0", "org.bluez.Adapter1",
           [&] { appendString(a, "Address", 's', "00:11:22:33:44:55"); });
    for (const Dev& d : devices) {
      object(d.path, "org.bluez.Device1", [&] {
        appendString(a, "Address", 's', d.model.address);
        appendString(a, "Name", 's', d.model.name);
        appendBool(a, "Paired", d.model.paired);
        appendBool(a, "Connected", d.model.connected);
        appendBool(a, "ServicesResolved", d.servicesResolved);
        appendStrings(a, "UUIDs", d.model.uuids);
      });
      if (d.servicePath.empty()) continue;
      object(d.servicePath, "org.bluez.GattService1", [&] {
        appendString(a, "UUID", 's', lower(d.model.service->ToString()));
        appendString(a, "Device", 'o', d.path);
        appendBool(a, "Primary", true);
      });
      for (const Char& c : d.chars) {
        object(c.path, "org.bluez.GattCharacteristic1", [&] {
          appendString(a, "UUID", 's', lower(c.model.uuid.ToString()));
          appendString(a, "Service", 'o', d.servicePath);
          appendStrings(a, "Flags", c.model.flags);
          appendBytes(a, "Value", c.model.value);
        });
        for (const std::string& desc : c.descriptorPaths) {
          object(desc, "org.bluez.GattDescriptor1", [&] {
            appendString(a, "UUID", 's', lower(kCcc.ToString()));
            appendString(a, "Characteristic", 'o', c.path);
          });
        }
      }
    }
    check(sd_bus_message_close_container(a), "close objects");
  });
}

int BlueZStandIn::Impl::propertyGet(sd_bus_message* m) {
  const char* interface = nullptr;
  const char* name = nullptr;
  check(sd_bus_message_read(m, "ss", &interface, &name), "Get arguments");
  bool value = false;
  {
    std::lock_guard<std::mutex> guard(mutex);
    Dev* d = device(sd_bus_message_get_path(m));
    if (!d || std::strcmp(interface, "org.bluez.Device1") != 0) return 0;
    if (std::strcmp(name, "ServicesResolved") == 0) {
      value = d->servicesResolved;
    } else if (std::strcmp(name, "Connected") == 0) {
      value = d->model.connected;
    } else {
      return 0;
    }
  }
  return reply(m, [&](sd_bus_message* a) {
    const int flag = value ? 1 : 0;
    check(sd_bus_message_open_container(a, 'v', "b"), "open v");
    check(sd_bus_message_append_basic(a, 'b', &flag), "b");
    check(sd_bus_message_close_container(a), "close v");
  });
}

int BlueZStandIn::Impl::handle(sd_bus_message* m, void* userdata, sd_bus_error*) {
  auto* self = static_cast<Impl*>(userdata);
  if (!sd_bus_message_is_method_call(m, nullptr, nullptr)) return 0;
  const std::string path = sd_bus_message_get_path(m);
  const std::string member = sd_bus_message_get_member(m);
  if (sd_bus_message_is_method_call(m, "org.freedesktop.DBus.ObjectManager", "GetManagedObjects")) {
    return path == "/" ? self->managedObjects(m) : 0;
  }
  if (sd_bus_message_is_method_call(m, "org.freedesktop.DBus.Properties", "Get")) {
    return self->propertyGet(m);
  }
  if (sd_bus_message_is_method_call(m, "org.bluez.Device1", nullptr)) {
    {
      std::lock_guard<std::mutex> guard(self->mutex);
      Dev* d = self->device(path);
      if (!d || (member != "Connect" && member != "Disconnect")) return 0;
      d->model.connected = member == "Connect";
      d->servicesResolved = d->model.connected;
      self->calls.push_back(member + " " + path);
    }
    self->changed.notify_all();
    return self->reply(m, nullptr);
  }
  if (!sd_bus_message_is_method_call(m, "org.bluez.GattCharacteristic1", nullptr)) return 0;
  std::vector<uint8_t> value;
  std::vector<std::vector<uint8_t>> notifications;
  std::string txPath;
  {
    std::lock_guard<std::mutex> guard(self->mutex);
    Dev* d = nullptr;
    Char* c = self->characteristic(path, &d);
    if (!c) return 0;
    if (member == "ReadValue") {
      value = c->model.value;
    } else if (member == "WriteValue") {
      const void* data = nullptr;
      size_t size = 0;
      check(sd_bus_message_read_array(m, 'y', &data, &size), "WriteValue bytes");
      const auto* bytes = static_cast<const uint8_t*>(data);
      c->writes.emplace_back(bytes, bytes + size);
      if (c->model.uuid == ble::kRxChar && self->peer) {
        const std::vector<uint8_t> answer = self->peer(c->writes.back());
        for (size_t at = 0; at < answer.size(); at += self->notifySize) {
          const size_t n = std::min(self->notifySize, answer.size() - at);
          notifications.emplace_back(answer.begin() + static_cast<std::ptrdiff_t>(at),
                                     answer.begin() + static_cast<std::ptrdiff_t>(at + n));
        }
        for (const Char& other : d->chars) {
          if (other.model.uuid == ble::kTxChar && other.notifying) txPath = other.path;
        }
      }
    } else if (member == "StartNotify" || member == "StopNotify") {
      c->notifying = member == "StartNotify";
      self->calls.push_back(member + " " + path);
    } else {
      return 0;
    }
  }
  self->changed.notify_all();
  const int r = self->reply(m, [&](sd_bus_message* a) {
    if (member == "ReadValue")
      check(sd_bus_message_append_array(a, 'y', value.data(), value.size()), "ay");
  });
  if (!txPath.empty()) {
    for (const auto& piece : notifications) self->emitValue(txPath, piece);
  }
  return r;
}

BlueZStandIn::BlueZStandIn(bool withService) : impl(std::make_unique<Impl>()) {
  impl->startDaemon();
  impl->wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (!withService) return;
  check(sd_bus_new(&impl->bus), "bus");
  check(sd_bus_set_address(impl->bus, impl->address.c_str()), "address");
  check(sd_bus_set_bus_client(impl->bus, 1), "client");
  check(sd_bus_start(impl->bus), "start");
  check(sd_bus_request_name(impl->bus, "org.bluez", 0), "name");
  check(sd_bus_add_fallback(impl->bus, &impl->slot, "/", &Impl::handle, impl.get()), "fallback");
  impl->thread = std::thread([this] { impl->run(); });
}

BlueZStandIn::~BlueZStandIn() {
  if (impl->thread.joinable()) {
    {
      std::lock_guard<std::mutex> guard(impl->mutex);
      impl->stopping = true;
    }
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(impl->wakeFd, &one, sizeof one);
    impl->thread.join();
  }
  sd_bus_slot_unref(impl->slot);
  sd_bus_flush_close_unref(impl->bus);
  if (impl->wakeFd >= 0) ::close(impl->wakeFd);
  if (impl->daemon > 0) {
    ::kill(impl->daemon, SIGTERM);
    int status = 0;
    ::waitpid(impl->daemon, &status, 0);
  }
}

const std::string& BlueZStandIn::Address() const { return impl->address; }

std::string BlueZStandIn::AddDevice(const Device& model) {
  std::string path = "/org/bluez/hci0/dev_" + model.address;
  std::replace(path.begin(), path.end(), ':', '_');
  std::lock_guard<std::mutex> guard(impl->mutex);
  Impl::Dev& d = impl->devices.emplace_back();
  d.model = model;
  d.path = path;
  d.servicesResolved = model.connected;
  if (model.service) {
    d.servicePath = path + "/service0010";
    for (size_t i = 0; i < model.characteristics.size(); ++i) {
      Impl::Char& c = d.chars.emplace_back();
      c.model = model.characteristics[i];
      char name[16];
      std::snprintf(name, sizeof name, "/char%04zx", 0x11 + i * 3);
      c.path = d.servicePath + name;
      for (size_t j = 0; j < c.model.descriptors; ++j) {
        std::snprintf(name, sizeof name, "/desc%04zx", 0x13 + i * 3 + j);
        c.descriptorPaths.push_back(c.path + name);
      }
    }
  }
  return path;
}

std::string BlueZStandIn::AddSerialDevice(const std::string& address, const std::string& name) {
  Device d;
  d.address = address;
  d.name = name;
  d.uuids = {"00001800-0000-1000-8000-00805f9b34fb", lower(ble::kSerialService.ToString())};
  d.service = ble::kSerialService;
  d.characteristics = {
      {ble::kInfoChar, {"read"}, 0, {'V', 'M', '1'}},
      {ble::kBrspModeChar, {"read", "write"}, 0, {0x00}},
      {ble::kRxChar, {"write", "write-without-response"}, 0, {}},
      {ble::kTxChar, {"notify"}, 1, {}},
      {ble::kCtsChar, {"read"}, 0, {0x00}},
      {ble::kRtsChar, {"read", "notify"}, 1, {0x00}},
  };
  return AddDevice(d);
}

void BlueZStandIn::SetPeer(Peer p, size_t size) {
  std::lock_guard<std::mutex> guard(impl->mutex);
  impl->peer = std::move(p);
  impl->notifySize = std::max<size_t>(size, 1);
}

void BlueZStandIn::Notify(const std::string& devicePath, const platform::BLEUuid& uuid,
                          const std::vector<uint8_t>& value) {
  impl->call([&] {
    std::string path;
    {
      std::lock_guard<std::mutex> guard(impl->mutex);
      Impl::Dev* d = impl->device(devicePath);
      if (!d) return;
      for (Impl::Char& c : d->chars) {
        if (c.model.uuid == uuid && c.notifying) path = c.path;
      }
    }
    if (!path.empty()) impl->emitValue(path, value);
    sd_bus_flush(impl->bus);
  });
}

std::vector<std::string> BlueZStandIn::Calls() const {
  std::lock_guard<std::mutex> guard(impl->mutex);
  return impl->calls;
}

std::vector<std::vector<uint8_t>> BlueZStandIn::Writes(const std::string& devicePath,
                                                       const platform::BLEUuid& uuid) const {
  std::lock_guard<std::mutex> guard(impl->mutex);
  for (const Impl::Dev& d : impl->devices) {
    if (d.path != devicePath) continue;
    for (const Impl::Char& c : d.chars) {
      if (c.model.uuid == uuid) return c.writes;
    }
  }
  return {};
}

bool BlueZStandIn::WaitForWrites(const std::string& devicePath, const platform::BLEUuid& uuid,
                                 size_t count) const {
  std::unique_lock<std::mutex> lock(impl->mutex);
  return impl->changed.wait_for(lock, std::chrono::seconds(30), [&] {
    for (const Impl::Dev& d : impl->devices) {
      if (d.path != devicePath) continue;
      for (const Impl::Char& c : d.chars) {
        if (c.model.uuid == uuid) return c.writes.size() >= count;
      }
    }
    return false;
  });
}

}  // namespace velmora::test
