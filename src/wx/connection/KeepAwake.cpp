/*
 * The lock is one descriptor, fd_, which is -1 while nothing is held. Take opens a bus connection
 * for a single call and closes it again, and Release closes the descriptor. A failed Take leaves
 * fd_ at -1, so a later one tries again.
 */
#include "wx/connection/KeepAwake.h"

#include <fcntl.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "data/TextEscape.h"
#include "dll/DebugLog.h"

std::unique_ptr<KeepAwake> KeepAwake::System() { return std::make_unique<LogindKeepAwake>(); }

LogindKeepAwake::~LogindKeepAwake() { Release(); }

void LogindKeepAwake::Take() {
  // Overwriting a held descriptor would leak it, and the lock would last until the process ends.
  if (fd_ >= 0) return;
  sd_bus* bus = nullptr;
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  std::string failure;
  int result = sd_bus_open_system(&bus);
  if (result < 0) {
    failure = std::string("no system bus: ") + std::strerror(-result);
  } else {
    result = sd_bus_call_method(bus, "org.freedesktop.login1", "/org/freedesktop/login1",
                                "org.freedesktop.login1.Manager", "Inhibit", &error, &reply, "ssss",
                                "sleep:idle", "Velmora Studio", "A connection to a node is open",
                                "block");
    if (result < 0) {
      failure = error.message ? error.message : std::strerror(-result);
    } else {
      int fd = -1;
      result = sd_bus_message_read(reply, "h", &fd);
      // The descriptor belongs to the reply; the lock needs one of its own.
      if (result >= 0) fd_ = fcntl(fd, F_DUPFD_CLOEXEC, 3);
      if (result < 0 || fd_ < 0) failure = "no lock descriptor in the reply";
    }
  }
  if (!failure.empty()) {
    VM_LOG(1, L"KeepAwake: the computer may sleep: " << velmora::utils::textForLog(failure));
  }
  // Runs after failures too: these calls accept null and an unset error. The lock outlives the
  // connection because fd_ is a duplicate.
  sd_bus_message_unref(reply);
  sd_bus_error_free(&error);
  sd_bus_flush_close_unref(bus);
}

void LogindKeepAwake::Release() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
}
