#pragma once
// The flash file system of a simulated node: a few files in memory and the
// node's side of the file requests (open, read, create, write, close). A
// read is answered with the file streamed as read responses of a given
// block size, from the start, each carrying its position; a test can
// replace that stream (blocks out of order, repeated, hostile positions,
// short responses) or hold it back. Each request type can also be refused
// (a false result) or left unanswered.
//
// Thread-safe: the gateway thread answers, the test configures and reads.

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "data/VelmoraCommands.h"

namespace velmora::test {

class SimulatedFlash {
public:
  using Bytes = std::vector<uint8_t>;
  enum class Reply { Answer, Refuse, Silent };
  // The read responses' payloads (position and data, or anything else) for
  // a read of `readSize` bytes of `file`.
  using ReadPlan = std::function<std::vector<Bytes>(const Bytes& file, uint32_t readSize)>;

  struct Log {
    uint32_t opens = 0, creates = 0, reads = 0, closes = 0;
    std::vector<size_t> writes;  // each write's length, in order
    std::vector<uint32_t> readSizes;
    std::vector<std::wstring> names;  // every open and create, in order
  };

  void PutFile(const std::wstring& name, Bytes bytes);
  std::optional<Bytes> File(const std::wstring& name) const;
  void SetReply(uint8_t type, Reply reply);
  void SetBlockSize(size_t size);
  void SetReadPlan(ReadPlan plan);
  Log Snapshot() const;

  // The node's answers to one request (command containers to send, in
  // order); nothing when the request is not a file request of this system.
  std::vector<Bytes> Answer(const VelmoraCommands& request);

  // One read response container: position (big-endian) and data.
  static Bytes ReadResponse(uint32_t position, const Bytes& data);
  // A container of the flash group with this type and raw payload.
  static Bytes Container(uint8_t type, const Bytes& payload);

private:
  mutable std::mutex mutex_;
  std::map<std::wstring, Bytes> files_;
  std::map<uint8_t, Reply> replies_;
  size_t blockSize_ = 200;
  ReadPlan plan_;
  std::optional<std::wstring> open_;     // the file being read
  std::optional<std::wstring> writing_;  // the file being written
  Log log_;
};

}  // namespace velmora::test
