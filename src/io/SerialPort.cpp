#include "io/SerialPort.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <stdexcept>
#include <system_error>

#include "data/Utils.h"
#include "dll/DebugLog.h"

namespace velmora {

namespace {

std::string systemText(int error) { return std::system_category().message(error); }

// Errors of a device that is no longer there (unplugged adapter, hung-up
// pseudo-terminal).
bool deviceGone(int error) { return error == EIO || error == ENXIO || error == ENODEV; }

// Errors of a terminal without modem control lines.
bool noModemLines(int error) { return error == ENOTTY || error == EINVAL; }

// Raw line discipline: no canonical input, echo, signals or extended input
// processing, no translation or stripping of input bytes, no software flow
// control (it would eat 0x11 and 0x13), no output processing. Baud rate,
// character size, parity, stop bits and hardware flow control (c_cflag) are
// left alone. A read returns as soon as one byte is there, so a read of 0
// bytes means the device hung up.
void makeRaw(termios& t) {
  t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                      IXON | IXOFF | IXANY | IUCLC | IMAXBEL);
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  t.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHOE | ECHOK | ECHONL | ISIG | IEXTEN);
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
}

int64_t nowSeconds() { return static_cast<int64_t>(std::time(nullptr)); }

}  // namespace

SerialPort::SerialPort(const std::wstring& device, std::chrono::milliseconds wait)
    : readWait(wait) {
  const std::string path = utils::wstr2str(device);
  const int handle = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (handle < 0) {
    // Nothing is logged here: the link reports the text as its status.
    throw std::runtime_error(systemText(errno));
  }
  const auto fail = [handle](int error) {
    ::close(handle);
    throw std::runtime_error(systemText(error));
  };
  if (::ioctl(handle, TIOCEXCL) != 0 && !noModemLines(errno)) {
    fail(errno);
  }
  if (::flock(handle, LOCK_EX | LOCK_NB) != 0) {
    fail(errno);
  }
  termios settings{};
  if (::tcgetattr(handle, &settings) != 0) {
    fail(errno);  // not a terminal
  }
  makeRaw(settings);
  if (::tcsetattr(handle, TCSANOW, &settings) != 0) {
    fail(errno);
  }
  // Taken now, so a close cannot fail for want of a descriptor.
  const int placeholder = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (placeholder < 0) {
    fail(errno);
  }
  wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (wakeFd < 0) {
    const int error = errno;
    ::close(placeholder);
    fail(error);
  }
  nullFd = placeholder;
  fd = handle;
  opened = true;
  // Every open drops DTR and raises it again (a node that watches DTR sees
  // a fresh connection).
  setDTR(0);
  setDTR(1);
}

SerialPort::~SerialPort() {
  close();
  // No other thread uses the port any more: the number may go back now.
  if (fd >= 0) {
    ::close(fd);
  }
  if (wakeFd >= 0) {
    ::close(wakeFd);
  }
}

bool SerialPort::isOpen() const { return opened; }

void SerialPort::interruptRead() {
  if (wakeFd >= 0) {
    const uint64_t one = 1;
    // A full counter (it never is) would only mean a wake-up is pending.
    [[maybe_unused]] const ssize_t written = ::write(wakeFd, &one, sizeof one);
  }
}

bool SerialPort::close() {
  if (!opened.exchange(false)) {
    return true;  // closed already, or never opened
  }
  interruptRead();  // a waiting read returns at once
  // The device goes, its number stays taken (by /dev/null) until the object
  // goes: a call that took the number before this close reaches /dev/null.
  int replaced = -1;
  do {
    replaced = ::dup3(nullFd, fd, O_CLOEXEC);
  } while (replaced < 0 && errno == EINTR);
  if (replaced < 0) {
    // The device stays held until the object goes; reads and writes refuse
    // it already (not open).
    VM_LOG(0, "SerialPort: close failed: " << systemText(errno));
  }
  ::close(nullFd);
  nullFd = -1;
  return true;
}

bool SerialPort::checkDTR() {
  const int64_t now = nowSeconds();
  int64_t last = lastDtrCheck.load();
  if (last == now || !lastDtrCheck.compare_exchange_strong(last, now)) {
    return true;  // checked this second already, here or on another thread
  }
  return setDTR(1);
}

bool SerialPort::setDTR(int32_t state) {
  if (!opened) {
    return false;
  }
  const int handle = fd;
  int lines = 0;
  if (::ioctl(handle, TIOCMGET, &lines) != 0) {
    // No modem lines to drive (a pseudo-terminal), or a failure that does
    // not say the device is gone: nothing to do here.
    return !deviceGone(errno);
  }
  if (state == 1 && (lines & TIOCM_DTR) != 0) {
    return true;
  }
  int dtr = TIOCM_DTR;
  if (::ioctl(handle, state == 1 ? TIOCMBIS : TIOCMBIC, &dtr) != 0) {
    const int error = errno;
    if (deviceGone(error)) {
      return false;
    }
    if (!noModemLines(error)) {
      VM_LOG(-1, "Failed to set DTR to " << state);
    }
  }
  return true;
}

int32_t SerialPort::read(uint8_t* buffer) {
  if (!opened || !checkDTR()) {
    return -1;
  }
  pollfd waits[2] = {{fd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
  const int ready = ::poll(waits, 2, static_cast<int>(readWait.count()));
  if (ready < 0) {
    return errno == EINTR ? 0 : -1;
  }
  if ((waits[1].revents & POLLIN) != 0) {
    uint64_t count = 0;
    [[maybe_unused]] const ssize_t drained = ::read(wakeFd, &count, sizeof count);
    return 0;
  }
  if ((waits[0].revents & POLLIN) != 0) {
    // After a close the number holds /dev/null, which reads nothing (-1
    // below); bytes a read took from the device as it closed are not
    // handed on either.
    const ssize_t n = ::read(fd, buffer, kReadSize);
    if (!opened) {
      return -1;
    }
    if (n > 0) {
      return static_cast<int32_t>(n);
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      return 0;
    }
    return -1;  // end of file (hang-up) or a read error
  }
  if ((waits[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
    return -1;
  }
  return 0;
}

int32_t SerialPort::write(const uint8_t* bytes, size_t count) {
  // 1 ms per byte, as slow as 9600 baud; then the bytes that went out count.
  return writeUntil(
      bytes, count,
      std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max<size_t>(count, 1)));
}

int32_t SerialPort::writeAvailable(const uint8_t* bytes, size_t count) {
  return writeUntil(bytes, count, std::chrono::steady_clock::now());
}

int32_t SerialPort::writeUntil(const uint8_t* bytes, size_t count,
                               std::chrono::steady_clock::time_point deadline) {
  if (!opened || !checkDTR()) {
    return -1;
  }
  // After a close the number holds /dev/null, open for reading only: the
  // write fails there (EBADF).
  const int handle = fd;
  size_t done = 0;
  while (done < count) {
    const ssize_t n = ::write(handle, bytes + done, count - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n < 0 && errno != EAGAIN) {
      return done > 0 ? static_cast<int32_t>(done) : -1;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      break;
    }
    pollfd room{handle, POLLOUT, 0};
    if (::poll(&room, 1, static_cast<int>(left.count())) < 0 && errno != EINTR) {
      break;
    }
    if ((room.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
      return done > 0 ? static_cast<int32_t>(done) : -1;
    }
  }
  return static_cast<int32_t>(done);
}

}  // namespace velmora
