/*
 * Owns the master descriptor of a pty pair and an optional link that names its slave. The
 * constructor and Replace both go through open(), which refreshes the master, the slave path and
 * the link together. Sending and receiving work on the non-blocking master: they try the call, and
 * poll bounds the wait when there is no room or no data.
 */
#include "support/PseudoTerminal.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <system_error>

namespace velmora::test {

namespace {
// Takes the reason from errno, so it has to be called before any other call can overwrite it.
[[noreturn]] void fail(const char* what) {
  throw std::system_error(errno, std::system_category(), what);
}
}  // namespace

PseudoTerminal::PseudoTerminal(std::filesystem::path link) : link_(std::move(link)) { open(); }

PseudoTerminal::~PseudoTerminal() {
  CloseMaster();
  if (!link_.empty()) {
    std::error_code ignored;
    std::filesystem::remove(link_, ignored);
  }
}

void PseudoTerminal::open() {
  // O_NOCTTY keeps the pair from becoming the test process's controlling terminal, and O_CLOEXEC
  // keeps child processes from holding the master open.
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0) fail("posix_openpt");
  if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0) fail("grantpt");
  char name[128];
  if (::ptsname_r(master_, name, sizeof name) != 0) fail("ptsname_r");
  slave_ = name;
  // The master is read with poll.
  const int flags = ::fcntl(master_, F_GETFL);
  ::fcntl(master_, F_SETFL, flags | O_NONBLOCK);
  // create_symlink fails on an existing path, so the old link goes first; on a first open there
  // may be none, hence the ignored error.
  if (!link_.empty()) {
    std::error_code ignored;
    std::filesystem::remove(link_, ignored);
    std::filesystem::create_symlink(slave_, link_);
  }
}

std::wstring PseudoTerminal::Device() const {
  const std::string path = link_.empty() ? slave_ : link_.string();
  return std::wstring(path.begin(), path.end());
}

bool PseudoTerminal::Send(const Bytes& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    // A write may take just a part: if 4096 of 10000 bytes go, the next one starts at offset 4096
    // with 5904 left.
    const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EAGAIN) {
      // A hung-up slave reports no room ever again (and the poll returns at
      // once): nobody reads what waits.
      pollfd room{master_, POLLOUT, 0};
      ::poll(&room, 1, static_cast<int>(std::chrono::milliseconds(kWaitLimit).count()));
      if ((room.revents & POLLHUP) != 0 && (room.revents & POLLOUT) == 0) return false;
    } else if (n < 0 && errno != EINTR) {
      fail("write to master");
    }
  }
  return true;
}

PseudoTerminal::Bytes PseudoTerminal::Receive(size_t count, std::chrono::milliseconds limit) {
  Bytes got;
  // One deadline covers the whole call, so bytes trickling in do not extend the limit.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (got.size() < count) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd ready{master_, POLLIN, 0};
    if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0) continue;
    if ((ready.revents & POLLIN) == 0) break;  // the slave side is closed
    uint8_t buffer[4096];
    // Capped at what is still missing, so bytes beyond `count` stay in the terminal for the next
    // read.
    const ssize_t n = ::read(master_, buffer, std::min(sizeof buffer, count - got.size()));
    if (n > 0) {
      got.insert(got.end(), buffer, buffer + n);
    } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
      break;
    }
  }
  return got;
}

PseudoTerminal::Bytes PseudoTerminal::ReceiveAvailable(std::chrono::milliseconds limit) {
  Bytes got;
  pollfd ready{master_, POLLIN, 0};
  int wait = static_cast<int>(limit.count());
  while (::poll(&ready, 1, wait) > 0 && (ready.revents & POLLIN) != 0) {
    uint8_t buffer[4096];
    const ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n <= 0) break;
    got.insert(got.end(), buffer, buffer + n);
    // The limit applies to the first bytes; after them the loop just empties what is already
    // there.
    wait = 0;
  }
  return got;
}

void PseudoTerminal::CloseMaster() {
  if (master_ >= 0) {
    ::close(master_);
    // Marks the master as closed, so a second call or the destructor does not close a descriptor
    // number reused since.
    master_ = -1;
  }
}

void PseudoTerminal::Replace() {
  CloseMaster();
  open();
}

}  // namespace velmora::test
