#include "data/BinaryReader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "data/JobStop.h"
#include "data/LogRecord.h"
#include "data/LookaheadInput.h"
#include "data/Utils.h"
#include "data/VmlogRecord.h"
#include "dll/DebugLog.h"

namespace velmora {

namespace {

constexpr size_t kMagicSize = sizeof kVmlogMagic;
constexpr size_t kCountBlock = 100;
// A resynchronisation window: 4-byte length, type byte, 4-byte serial number
// and the length byte of the record's first message.
constexpr size_t kWindow = 10;
// The smallest sample record holding one message: length byte of the message + 9.
constexpr uint32_t kSampleRecordOverhead = 9;
constexpr uint32_t kMaxSlidingLength = 2048;

uint32_t bigEndian32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

void appendBigEndian32(std::vector<uint8_t>& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value >> 24));
  out.push_back(static_cast<uint8_t>(value >> 16));
  out.push_back(static_cast<uint8_t>(value >> 8));
  out.push_back(static_cast<uint8_t>(value));
}

}  // namespace

BinaryReader::BinaryReader(const std::wstring& path, bool strict) {
  input = std::make_unique<LookaheadInput>(path);
  if (!Good()) {
    VM_LOG(0, "file \"" << path << "\" could not be opened");
    input.reset();
    return;
  }
  isDump = !strict && utils::hasSuffix(path, std::wstring(L".dump"));
  isConfigFile = !strict && utils::hasSuffix(path, std::wstring(L"CONFIG.CFG"));

  std::array<uint8_t, kMagicSize> magic{};
  ReadInto(magic.data(), magic.size());
  fileSize = kMagicSize;
  const bool hasMagic = std::memcmp(magic.data(), kVmlogMagic, kMagicSize) == 0;
  if (!hasMagic && strict) {
    input.reset();
    VM_LOG(0, "\"" << path << "\": No VMLOG file format.");
    throw std::runtime_error("No VMLOG file format.");
  }

  // A compressed file tells its decompressed size only by being read; the
  // count goes in whole blocks, so it ends above the real size: as many as
  // reading block after block takes, the one the end cuts short included.
  if (Good()) {
    const uint64_t rest = input->Drain();
    fileSize += kCountBlock * (rest / kCountBlock + 1);
  }

  input = std::make_unique<LookaheadInput>(path);
  if (!Good()) {
    VM_LOG(0, "file \"" << path << "\" could not be opened");
    input.reset();
    return;
  }
  if (hasMagic) {
    ReadInto(magic.data(), magic.size());
    filePointer = kMagicSize;
  }
}

BinaryReader::~BinaryReader() = default;

std::wstring BinaryReader::OpenProblem(const std::wstring& path) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::file_status status = fs::status(fs::path(utils::wstr2str(path)), error);
  if (error || !fs::exists(status)) return L"not found";
  // A directory or a device would read as nothing, or never end.
  if (!fs::is_regular_file(status)) return L"not a regular file";
  LookaheadInput input(path);
  if (!input.Good()) return L"cannot be read";
  if (utils::hasSuffix(path, std::wstring(L".dump")) ||
      utils::hasSuffix(path, std::wstring(L"CONFIG.CFG"))) {
    return {};
  }
  std::array<uint8_t, kMagicSize> magic{};
  input.Read(magic.data(), magic.size());
  if (!input.Good() || std::memcmp(magic.data(), kVmlogMagic, kMagicSize) != 0) {
    return L"not a Velmora log";
  }
  return {};
}

bool BinaryReader::Good() const { return input && input->Good(); }

void BinaryReader::ReadInto(uint8_t* out, size_t n) {
  if (input) {
    input->Read(out, n);
  } else {
    std::fill(out, out + n, uint8_t{0});
  }
}

void BinaryReader::AppendRead(std::vector<uint8_t>& record, uint64_t n) {
  if (input) {
    input->ReadAppend(record, static_cast<size_t>(n));
  } else {
    record.resize(record.size() + static_cast<size_t>(n), uint8_t{0});
  }
}

bool BinaryReader::ReadSegment(std::vector<uint8_t>& record, bool withLength, uint64_t& skipped) {
  std::span<const uint8_t> view;
  const bool read = ReadSegment(view, record, withLength, skipped);
  // A record held by the input is viewed in place; the others are in
  // `record` already.
  if (view.data() != record.data()) record.assign(view.begin(), view.end());
  return read;
}

bool BinaryReader::ReadSegment(std::span<const uint8_t>& record, std::vector<uint8_t>& storage,
                               bool withLength, uint64_t& skipped) {
  // The usual record of a native log, held whole by the input: taken here in
  // place, with no further call per record.
  if (!isDump && !isConfigFile && Good() && lengthBytes != 0) {
    const std::span<const uint8_t> held = input->Held();
    const uint32_t length = held.size() <= lengthBytes ? 0
                            : lengthBytes == 1         ? held[0]
                                                       : bigEndian32(held.data());
    // The general path takes the same record, byte for byte, where this one
    // declines: a length field that frames no record, a record not held
    // whole (with a byte to spare, as a read of held bytes wants), or one
    // running past the counted size (a file that grew since it was counted).
    if (length > lengthBytes && length - lengthBytes <= kLogRecordMaxBody && held.size() > length &&
        filePointer + length <= fileSize) {
      filePointer += lengthBytes;
      VM_LOG(1, "filePointer=" << filePointer << ", length=" << length);
      const size_t from = withLength ? 0 : lengthBytes;
      // Consuming leaves the bytes in place until the input reads again.
      input->Consume(length);
      filePointer += length - lengthBytes;
      lastType = held[lengthBytes];
      record = held.subspan(from, length - from);
      skipped = 0;
      return true;
    }
  }
  const bool read = ReadSegmentOther(storage, withLength, skipped);
  record = storage;
  return read;
}

bool BinaryReader::ReadSegmentOther(std::vector<uint8_t>& record, bool withLength,
                                    uint64_t& skipped) {
  if (isDump) {
    return ReadSegmentSerial(record, withLength, skipped);
  }
  if (isConfigFile) {
    return ReadSegmentConfig(record, withLength, skipped);
  }
  return ReadSegmentFlash(record, withLength, skipped);
}

bool BinaryReader::ReadSegmentFlash(std::vector<uint8_t>& record, bool withLength,
                                    uint64_t& skipped) {
  skipped = 0;
  if (!Good()) {
    return false;
  }
  // The first record decides the width of every length field: a native log
  // of 4-byte fields starts with 0, a 1-byte field is never 0.
  std::array<uint8_t, 4> field{};
  if (lengthBytes == 0) {
    lengthBytes = 1;
    ReadInto(field.data(), 1);
    if (field[0] == 0) {
      lengthBytes = 4;
      ReadInto(field.data() + 1, 3);
    }
  } else {
    ReadInto(field.data(), lengthBytes);
  }
  const uint32_t length = lengthBytes == 1 ? field[0] : bigEndian32(field.data());
  filePointer += lengthBytes;
  if (!Good()) {
    filePointer = fileSize;
    return false;
  }
  record.clear();

  if (lengthBytes < length && length - lengthBytes <= kLogRecordMaxBody) {
    VM_LOG(1, "filePointer=" << filePointer << ", length=" << length);
    uint64_t n = length - lengthBytes;
    if (filePointer + n > fileSize) {
      VM_LOG(-1, "filePointer (" << filePointer << ") + packetLen (" << n << ") > fileSize ("
                                 << fileSize << ")");
      n = fileSize > filePointer ? fileSize - filePointer : 0;
    }
    if (withLength) {
      record.insert(record.end(), field.begin(), field.begin() + lengthBytes);
    }
    AppendRead(record, n);
    filePointer += n;
    const size_t typeAt = withLength ? lengthBytes : 0;
    lastType = record.size() > typeAt ? record[typeAt] : -1;
    return true;
  }

  const uint64_t start = filePointer - lengthBytes;
  VM_LOG(0, "SDcard flash block size invalid, packetSize="
                << length << ", lengthBytes=" << lengthBytes << ", startFilePointer=" << start);
  if (lengthBytes == 1 || filePointer + kWindow >= fileSize) {
    // No resynchronisation for 1-byte length fields: the rest is given up.
    skipped = fileSize - start;
    return false;
  }

  // Resynchronise on the next place that looks like a record's head.
  std::array<uint8_t, kWindow> window{};
  ReadInto(window.data(), window.size());
  filePointer += kWindow;
  bool accepted = Resynchronises(window.data(), true);
  while (!accepted && filePointer < fileSize && Good()) {
    // A worker asked to stop leaves a long damaged stretch here.
    JobStop::Check();
    uint8_t next = 0;
    ReadInto(&next, 1);
    ++filePointer;
    std::memmove(window.data(), window.data() + 1, kWindow - 1);
    window[kWindow - 1] = next;
    accepted = Resynchronises(window.data(), false);
  }
  skipped = filePointer - start - kWindow;
  if (!accepted) {
    return false;
  }
  const uint64_t n = bigEndian32(window.data()) - kWindow;
  if (filePointer + n >= fileSize || !Good()) {
    return false;
  }
  if (withLength) {
    record.insert(record.end(), window.begin(), window.begin() + 4);
  }
  record.insert(record.end(), window.begin() + 4, window.end());
  AppendRead(record, n);
  filePointer += n;
  lastType = window[4];
  return Good();
}

bool BinaryReader::Resynchronises(const uint8_t* window, bool first) {
  const uint32_t length = bigEndian32(window);
  const uint8_t type = window[4];
  // A sample record carrying one message states that message's length byte
  // plus 9; one right behind the bad field must match exactly, a later one
  // may carry further messages. One stating 9 bytes (message length byte 0)
  // would name a record shorter than the window itself: it is not taken,
  // and nothing is read for it.
  const uint8_t message = window[kWindow - 1];
  const bool sampleHead = first ? length == message + kSampleRecordOverhead && length >= kWindow
                                : message != 0 && length >= message + kSampleRecordOverhead &&
                                      length < kMaxSlidingLength;
  if (IsNodeDataRecord(static_cast<uint8_t>(lastType))) {
    // Damage among a node's sample records: the next sample record's head.
    return sampleHead;
  }
  // Anywhere else (received messages above all) the bytes inside a damaged
  // record look like such a head all too often: a place is taken only where
  // a whole record of a known type starts and another one follows it. A
  // sample record found there must still look like one.
  if (IsNodeDataRecord(type) && !sampleHead) {
    return false;
  }
  return WholeRecordsAhead(window);
}

bool BinaryReader::WholeRecordsAhead(const uint8_t* window) {
  const uint32_t length = bigEndian32(window);
  if (!input || window[4] > kVmlogLastRecordType || length < kWindow ||
      length > kLogRecordMaxLength) {
    return false;
  }
  // The window's record continues for `rest` bytes; the next one follows.
  const size_t rest = length - kWindow;
  const size_t held = input->Available(rest + 4);
  if (held < rest) {
    return false;  // cut short by the end of the input
  }
  std::vector<uint8_t> bytes(window, window + kWindow);
  const auto restOfRecord = input->Ahead(0, rest);
  bytes.insert(bytes.end(), restOfRecord.begin(), restOfRecord.end());
  if (!LogRecordParses(bytes)) {
    return false;
  }
  if (held == rest) {
    return true;  // the input ends with this record
  }
  if (held < rest + 4) {
    return false;  // the next record's length field is cut short
  }
  const uint32_t nextLength = bigEndian32(input->Ahead(rest, 4).data());
  if (nextLength > kLogRecordMaxLength || input->Available(rest + nextLength) < rest + nextLength) {
    return false;
  }
  return LogRecordParses(input->Ahead(rest, nextLength));
}

bool BinaryReader::ReadSegmentSerial(std::vector<uint8_t>& record, bool withLength,
                                     uint64_t& skipped) {
  skipped = 0;
  if (!Good()) {
    filePointer = fileSize;
    return false;
  }
  record.clear();
  const auto readByte = [this] {
    uint8_t byte = 0;
    ReadInto(&byte, 1);
    ++filePointer;
    return byte;
  };
  while (filePointer + 5 < fileSize && Good()) {
    // 0x01 0x2F 0x04 opens a version-4 frame; a byte that breaks the pattern
    // is consumed and the scan restarts after it.
    if (readByte() != 0x01 || readByte() != 0x2F || readByte() != 0x04) {
      continue;
    }
    std::array<uint8_t, 2> size{};
    ReadInto(size.data(), size.size());
    filePointer += size.size();
    uint64_t n = (uint32_t{size[0]} << 8) | size[1];
    if (filePointer + n > fileSize) {
      VM_LOG(-1, "filePointer (" << filePointer << ") + packetLen (" << n << ") > fileSize ("
                                 << fileSize << ")");
      n = fileSize - filePointer;
    }
    record.clear();
    if (withLength) {
      appendBigEndian32(record, static_cast<uint32_t>(n + 5));
    }
    record.push_back(static_cast<uint8_t>(VmlogRecordType::Message));
    AppendRead(record, n);
    filePointer += n;
    // Two check-sum bytes (not checked) and the end byte.
    std::array<uint8_t, 3> tail{};
    ReadInto(tail.data(), tail.size());
    filePointer += tail.size();
    if (tail[2] == 0x03) {
      return true;
    }
    VM_LOG(1, "frame without end byte dropped before filePointer=" << filePointer);
    record.clear();
  }
  return false;
}

bool BinaryReader::ReadSegmentConfig(std::vector<uint8_t>& record, bool withLength,
                                     uint64_t& skipped) {
  skipped = 0;
  if (!Good()) {
    filePointer = fileSize;
    return false;
  }
  // Exactly the file's bytes: padding the content to the counted size would
  // make the zeros read as further (empty) configurations.
  std::vector<uint8_t> content;
  std::array<uint8_t, 4096> block{};
  while (Good()) {
    const size_t got = input->ReadSome(block.data(), block.size());
    content.insert(content.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(got));
  }
  record.clear();
  if (withLength) {
    appendBigEndian32(record, static_cast<uint32_t>(content.size() + 5));
  }
  record.push_back(static_cast<uint8_t>(VmlogRecordType::ConfigFile));
  record.insert(record.end(), content.begin(), content.end());
  // The counted size stays the progress denominator; the file is consumed.
  filePointer = fileSize;
  return true;
}

}  // namespace velmora
