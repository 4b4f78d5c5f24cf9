#pragma once
// One entry for outside bytes into the native log reading, shared by the
// mutation test and the fuzz target: the bytes as a file read record by
// record by the native log reader (as a native log, a raw serial capture and
// a node configuration file), every record parsed by the record parser, and
// the bytes as one record on their own (without and with a length field). It
// checks what must hold for any input and aborts with a message when
// something does not, so both a test run and a fuzzer stop on it.
// Header-only and free of the test framework.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "data/BinaryReader.h"
#include "data/FlashFile.h"
#include "data/LogRecord.h"
#include "data/Utils.h"
#include "support/FakeFlashFileTransform.h"

namespace velmora::test {

namespace vmlog_input {

[[noreturn]] inline void fail(const char* what) {
  std::fprintf(stderr, "native log input check failed: %s\n", what);
  std::abort();
}

inline void expect(bool condition, const char* what) {
  if (!condition) fail(what);
}

// A directory of this process for the input files, removed at exit.
class Scratch {
public:
  Scratch()
      : dir_(std::filesystem::temp_directory_path() /
             ("velmora-vmlog-input-" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(dir_);
  }
  ~Scratch() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  std::filesystem::path File(const char* name) const { return dir_ / name; }

private:
  std::filesystem::path dir_;
};

inline const Scratch& scratch() {
  static const Scratch s;
  return s;
}

// What a parse of one record found: nothing outside it, every result
// present.
inline void checkParsed(const FlashFile& f, const std::vector<uint8_t>& record,
                        uint64_t typeOffset) {
  expect(f.samples && f.configs && f.commands, "a result vector is missing");
  expect(f.payloadOffset >= 0 && static_cast<uint64_t>(f.payloadOffset) <= record.size(),
         "payload offset outside the record");
  expect(f.payloadOffset == 0 || static_cast<uint64_t>(f.payloadOffset) > typeOffset,
         "payload offset before the type byte");
}

// The parser on one record.
inline void parseRecord(const std::vector<uint8_t>& record, uint64_t typeOffset,
                        FakeFlashFileTransform& transform, uint32_t& node) {
  const FlashFile f(record, typeOffset, transform, node);
  checkParsed(f, record, typeOffset);
  node = f.nodeID;
}

// One parser kept from record to record (a conversion's), which must find
// in each record what a new parser finds.
inline void parseNextRecord(FlashFile& kept, const std::vector<uint8_t>& record,
                            uint64_t typeOffset, FakeFlashFileTransform& transform,
                            uint32_t& node) {
  kept.Parse(record, typeOffset, node);
  checkParsed(kept, record, typeOffset);
  const FlashFile fresh(record, typeOffset, transform, node);
  expect(kept.nodeID == fresh.nodeID && kept.sn == fresh.sn &&
             kept.payloadOffset == fresh.payloadOffset,
         "a kept parser read a record's node, number or payload otherwise");
  expect(kept.samples->size() == fresh.samples->size() &&
             kept.configs->size() == fresh.configs->size() &&
             kept.commands->size() == fresh.commands->size(),
         "a kept parser found other results in a record");
  expect((kept.sourceInfo == nullptr) == (fresh.sourceInfo == nullptr),
         "a kept parser kept an earlier record's source information");
  node = kept.nodeID;
}

}  // namespace vmlog_input

// Reads `name` (written with the bytes) record by record and parses each
// record. Returns the number of records.
inline size_t CheckLogFile(const uint8_t* data, size_t size, const char* name, bool withLength) {
  using namespace vmlog_input;
  const std::filesystem::path path = scratch().File(name);
  {
    // A new file each time: rewriting a truncated file makes some file
    // systems write it out at every close, which takes far longer.
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  BinaryReader reader(utils::str2wstr(path.string()), false);
  FakeFlashFileTransform transform;
  std::vector<uint8_t> record;
  uint64_t skipped = 0;
  uint32_t node = 0;
  size_t records = 0;
  FlashFile parser(transform);
  while (reader.ReadSegment(record, withLength, skipped)) {
    expect(++records <= size + 1, "more records than input bytes");
    expect(skipped <= reader.GetSize(), "more bytes skipped than the input holds");
    expect(!record.empty(), "an empty record handed out");
    const uint64_t typeOffset = withLength ? reader.GetLengthBytes() : 0;
    parseNextRecord(parser, record, typeOffset, transform, node);
  }
  expect(skipped <= reader.GetSize(), "more bytes skipped than the input holds");
  return records;
}

inline void FeedVmlogInput(const uint8_t* data, size_t size) {
  using namespace vmlog_input;
  // The same bytes as each kind of input the reader knows.
  CheckLogFile(data, size, "input.vmlog", (size & 1) != 0);
  CheckLogFile(data, size, "input.dump", (size & 2) != 0);
  CheckLogFile(data, size, "CONFIG.CFG", (size & 4) != 0);

  // The bytes as one record, as a reader would hand it out.
  const std::vector<uint8_t> record(data, data + size);
  FakeFlashFileTransform transform;
  uint32_t node = 0;
  parseRecord(record, 0, transform, node);
  parseRecord(record, 4, transform, node);
  parseRecord(record, 1, transform, node);
}

}  // namespace velmora::test
