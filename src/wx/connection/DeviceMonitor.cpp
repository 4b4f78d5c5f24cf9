/*
 * Listens for tty device events on a thread of its own and hands each to the handler, which
 * therefore runs on that thread. The constructor starts Run and waits until set-up has succeeded
 * or failed, so IsListening gives a settled answer once it returns. Stop wakes the event loop
 * through an eventfd and joins the thread. The mutex guards ready_ and listening_, which both
 * threads use.
 */
#include "wx/connection/DeviceMonitor.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <systemd/sd-device.h>
#include <systemd/sd-event.h>

#include <cstring>
#include <utility>

#include "dll/DebugLog.h"

namespace {

// A failed lookup or a null pointer becomes an empty string, as std::string must not be built from
// null.
std::string DeviceMonitorField(int result, const char* value) {
  return result >= 0 && value ? std::string(value) : std::string();
}

int DeviceMonitorOnDevice(sd_device_monitor*, sd_device* device, void* userdata) {
  DeviceEvent event;
  sd_device_action_t action{};
  if (sd_device_get_action(device, &action) >= 0) {
    if (action == SD_DEVICE_ADD) event.action = "add";
    if (action == SD_DEVICE_REMOVE) event.action = "remove";
    // A readable action of another kind becomes "other", while an unreadable one stays empty;
    // ClassifyDeviceEvent ignores both.
    if (event.action.empty()) event.action = "other";
  }
  const char* value = nullptr;
  event.subsystem = DeviceMonitorField(sd_device_get_subsystem(device, &value), value);
  value = nullptr;
  event.devpath = DeviceMonitorField(sd_device_get_devpath(device, &value), value);
  value = nullptr;
  event.devnode = DeviceMonitorField(sd_device_get_devname(device, &value), value);
  (*static_cast<DeviceMonitor::Handler*>(userdata))(event);
  return 0;
}

int DeviceMonitorOnStop(sd_event_source* source, int, uint32_t, void*) {
  // The eventfd's counter is never read, so a stop written before the loop starts polling is still
  // seen.
  return sd_event_exit(sd_event_source_get_event(source), 0);
}

}  // namespace

DeviceMonitor::DeviceMonitor(Handler handler) : handler_(std::move(handler)) {
  stopFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  // A loop without this descriptor could not be told to stop, so no thread is started and Stop has
  // nothing to join.
  if (stopFd_ < 0) {
    VM_LOG(0, L"Device monitor: no stop descriptor: " << std::strerror(errno));
    return;
  }
  thread_ = std::thread([this] { Run(); });
  std::unique_lock lock(mutex_);
  // The predicate covers a thread that reports before this wait begins. Run sets ready_ after a
  // failed set-up too, so the wait ends either way.
  started_.wait(lock, [this] { return ready_; });
}

DeviceMonitor::~DeviceMonitor() {
  Stop();
  // Closed only after Stop has joined the thread, whose loop polls this descriptor.
  if (stopFd_ >= 0) close(stopFd_);
}

void DeviceMonitor::Stop() {
  // A joined thread is no longer joinable, so the destructor's call after an explicit Stop does
  // nothing.
  if (!thread_.joinable()) return;
  const uint64_t one = 1;
  if (write(stopFd_, &one, sizeof one) != static_cast<ssize_t>(sizeof one)) {
    VM_LOG(0, L"Device monitor: stop signal failed: " << std::strerror(errno));
  }
  thread_.join();
  std::lock_guard lock(mutex_);
  listening_ = false;
}

bool DeviceMonitor::IsListening() const {
  std::lock_guard lock(mutex_);
  return listening_;
}

void DeviceMonitor::Run() {
  sd_event* loop = nullptr;
  sd_device_monitor* monitor = nullptr;
  sd_event_source* stopSource = nullptr;
  // Each step runs only if the one before succeeded, so on failure step names the one that failed
  // and result holds its negative errno.
  int result = sd_event_new(&loop);
  const char* step = "event loop";
  if (result >= 0) {
    step = "stop source";
    result = sd_event_add_io(loop, &stopSource, stopFd_, EPOLLIN, DeviceMonitorOnStop, nullptr);
  }
  if (result >= 0) {
    step = "monitor";
    result = sd_device_monitor_new(&monitor);
  }
  if (result >= 0) {
    step = "tty filter";
    result = sd_device_monitor_filter_add_match_subsystem_devtype(monitor, "tty", nullptr);
  }
  if (result >= 0) {
    step = "attach";
    result = sd_device_monitor_attach_event(monitor, loop);
  }
  if (result >= 0) {
    step = "start";
    result = sd_device_monitor_start(monitor, DeviceMonitorOnDevice, &handler_);
  }
  if (result < 0) {
    VM_LOG(0, L"Device monitor: no " << step << L": " << std::strerror(-result));
  } else {
    VM_LOG(2, L"Device monitor listening");
  }
  {
    std::lock_guard lock(mutex_);
    ready_ = true;
    listening_ = result >= 0;
  }
  started_.notify_all();
  if (result >= 0) {
    result = sd_event_loop(loop);
    if (result < 0) VM_LOG(0, L"Device monitor loop ended: " << std::strerror(-result));
  }
  // The unref functions accept null, so this clean-up serves a set-up that stopped at any step.
  sd_device_monitor_unref(monitor);
  sd_event_source_unref(stopSource);
  sd_event_unref(loop);
}
