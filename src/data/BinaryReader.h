#pragma once
// Reads a log file record by record, for conversion, merging, the analysis
// before lost samples are filled, and the replay of native logs. Three kinds
// of input come out in one shape, a native-log record (type byte and body,
// optionally behind its length field), so one record parser serves them all:
// - a native log: "VMLOG", then records with 4-byte (or, in some node logs,
//   1-byte) big-endian length fields; the first record tells which;
// - a raw serial capture (name ending ".dump"): version-4 serial frames,
//   each payload handed out as a type-2 record;
// - a node configuration file (name ending "CONFIG.CFG"): the whole file as
//   one type-4 record.
// Compressed files are read through the decompressing log input, so they
// read exactly like plain ones. Opening measures the decompressed size (the
// progress denominator); damaged stretches of a native log are skipped up to
// the next plausible record head and reported as skipped bytes. What is
// plausible depends on the record the damage follows: after a node's sample
// record, the head of a sample record (its first message's length byte fits
// the record); after any other record (a log of received messages, whose
// bytes often look like such a head), only a place where a record starts
// that parses whole as one of a known type and another such record follows
// it, or the input ends with it.
//
// Log processing lives beside the data model, but it reads through the log
// files' input stream, which only the look-ahead over it (LookaheadInput)
// includes.
//
// A reader belongs to one thread and starts none. Skipping a damaged stretch
// is a stop point of the job on that thread (JobStop), so a worker asked to
// stop leaves a long damaged stretch there (JobStopped).

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace velmora {

class LookaheadInput;

class BinaryReader {
public:
  // A file that cannot be opened logs one line and yields nothing (size 0).
  // With strict set, a file that does not begin with "VMLOG" throws
  // std::runtime_error("No VMLOG file format."), and names are not taken as
  // captures or configuration files.
  BinaryReader(const std::wstring& path, bool strict);
  ~BinaryReader();
  // Why a path a user names as a log cannot be one, read no further than its
  // first bytes: "not found", "not a regular file", "cannot be read", or, for
  // a name that is no capture or configuration file, "not a Velmora log"
  // when it (decompressed by its name) does not begin with "VMLOG". Empty
  // when it may be read.
  static std::wstring OpenProblem(const std::wstring& path);
  BinaryReader(const BinaryReader&) = delete;
  BinaryReader& operator=(const BinaryReader&) = delete;

  // The next record into `record` (emptied first unless the input had
  // already ended), with its length field when `withLength` is set. False at
  // the end of the input, after damage that cannot be resynchronised, or
  // when nothing could be opened. `skipped` is the number of bytes dropped by
  // this call (0 unless damage was met).
  bool ReadSegment(std::vector<uint8_t>& record, bool withLength, uint64_t& skipped);
  // The next record as ReadSegment gives it, without copying a record the
  // input holds whole: `record` then views the input's own bytes, valid until
  // the next call or the reader's end. Any other record (and what ReadSegment
  // leaves after a false return) is read into `storage`, which `record` then
  // views.
  bool ReadSegment(std::span<const uint8_t>& record, std::vector<uint8_t>& storage, bool withLength,
                   uint64_t& skipped);

  // Bytes consumed so far, magic included.
  uint64_t GetPosition() const { return filePointer; }
  // The size counted on opening: 5, plus 100 per block read after the magic
  // (so it exceeds the real size by 1 to 100); 0 when nothing opened.
  uint64_t GetSize() const { return fileSize; }
  // Width of the length field of a record as handed out: 1 or 4 for a native
  // log once its first record is read, 4 before that and for the other kinds.
  uint32_t GetLengthBytes() const { return lengthBytes == 0 ? 4 : lengthBytes; }

private:
  // A native log's record where ReadSegment declines: a record not held
  // whole, the first record (which sets the width of the length fields),
  // damage and the end of the input.
  bool ReadSegmentFlash(std::vector<uint8_t>& record, bool withLength, uint64_t& skipped);
  bool ReadSegmentSerial(std::vector<uint8_t>& record, bool withLength, uint64_t& skipped);
  bool ReadSegmentConfig(std::vector<uint8_t>& record, bool withLength, uint64_t& skipped);

  // Whether the record whose first bytes `window` holds (already read) may
  // be taken after damage; `first` for the window right behind the bad
  // length field.
  bool Resynchronises(const uint8_t* window, bool first);
  // ReadSegment where the input does not hold a well-framed record whole:
  // the other kinds of input, and the general path of a native log.
  bool ReadSegmentOther(std::vector<uint8_t>& record, bool withLength, uint64_t& skipped);
  // Whether the record whose first bytes `window` holds (already read), and
  // the record right after it, are whole records that parse as records of
  // known types (or the input ends where the first ends); looks ahead
  // without reading.
  bool WholeRecordsAhead(const uint8_t* window);

  // Reads up to n bytes into out; what the input no longer has reads as 0.
  void ReadInto(uint8_t* out, size_t n);
  // Appends n bytes read (zero where the input ended) to record.
  void AppendRead(std::vector<uint8_t>& record, uint64_t n);
  bool Good() const;

  bool isDump = false;
  bool isConfigFile = false;
  std::unique_ptr<LookaheadInput> input;
  uint32_t lengthBytes = 0;
  // Type byte of the last native-log record handed out; none before the first.
  int lastType = -1;
  uint64_t filePointer = 0;
  uint64_t fileSize = 0;
};

}  // namespace velmora
