#pragma once
// The flash file system of a simulated node: a few files in memory and the
// node's side of the file requests (open, read, create, write, close). A
// read is answered with the file streamed as read responses of a given
// block size, from the start, each carrying its position; a test can
// replace that stream (blocks out of order, repeated, hostile positions,
// short responses) or hold it back. Each request type can also be refused
// (a false result) or left unanswered.
//
// It also reports on itself as a node does: its status (an extended one:
// state OK, its file system, its memory and free memory, one file sequence
// per file), its files with their sizes and creation times in listing
// responses of a few files each, and a format that empties it.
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
    uint32_t statuses = 0, listings = 0, formats = 0;
  };
  // What the status reports; free memory below zero reads as 0.
  struct Storage {
    uint32_t fileSystem = 3;  // 1 Tarsyn FS, 2 FAT16, 3 FAT32
    uint64_t memorySize = uint64_t{4} << 30;
    // Unset: the memory less the files' bytes.
    std::optional<uint64_t> freeMemory;
  };

  void PutFile(const std::wstring& name, Bytes bytes);
  // The creation time the listing gives a file (seconds since 1970).
  void SetCreateTime(const std::wstring& name, uint32_t createTime);
  void SetStorage(Storage storage);
  // Files per listing response (at least 1).
  void SetListChunk(size_t files);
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
  std::map<std::wstring, uint32_t> createTimes_;
  Storage storage_;
  size_t listChunk_ = 4;
  size_t blockSize_ = 200;
  ReadPlan plan_;
  std::optional<std::wstring> open_;     // the file being read
  std::optional<std::wstring> writing_;  // the file being written
  Log log_;
};

}  // namespace velmora::test
