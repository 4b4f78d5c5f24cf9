#pragma once
// A pseudo-terminal pair standing in for a serial device: the code under
// test opens the slave by its path, the test plays the far end (a node or a
// gateway) on the master. The master is read with poll, so a test waits for
// bytes without sleeping; the wait limit only turns a hang into a failure.
//
// A stable path, as a device manager would give one (/dev/serial/by-id/...),
// is a symbolic link to the slave; `Replace` closes the pair and points the
// link at a fresh pair, which is how a test unplugs and plugs a device in
// again.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace velmora::test {

class PseudoTerminal {
public:
  using Bytes = std::vector<uint8_t>;
  static constexpr std::chrono::seconds kWaitLimit{20};

  // A pair; with `link` given, a symbolic link at that path to the slave.
  explicit PseudoTerminal(std::filesystem::path link = {});
  ~PseudoTerminal();
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  // The slave's path (/dev/pts/N), or the link when there is one.
  std::wstring Device() const;
  std::string SlavePath() const { return slave_; }
  int MasterFd() const { return master_; }

  // Writes all bytes to the master (the port receives them). False when the
  // slave side hung up before they all went (its last opener closed it and
  // the master's buffer is full): the rest is dropped.
  bool Send(const Bytes& bytes);
  // Reads from the master until `count` bytes came (what the port wrote);
  // fewer when the wait limit passes or the slave side is gone.
  Bytes Receive(size_t count, std::chrono::milliseconds limit = kWaitLimit);
  // Whatever the master can read within `limit` (0: only what is there now).
  Bytes ReceiveAvailable(std::chrono::milliseconds limit = std::chrono::milliseconds(0));
  // Closes the master: the slave side hangs up.
  void CloseMaster();
  // Closes the master and opens a fresh pair behind the same link.
  void Replace();

private:
  void open();

  std::filesystem::path link_;
  std::string slave_;
  int master_ = -1;
};

}  // namespace velmora::test
