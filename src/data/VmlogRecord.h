#pragma once
// The records of a native log (".vmlog"), declared once. A native log is the
// magic "VMLOG", then records back to back: a big-endian length counting the
// whole record (4 bytes in the files the library writes, 1 byte in some
// node logs), the type byte, the body. Every user of the format (the writer,
// the reader, the record parser, the check of a whole record, the
// conversions and merges) names the record kinds and their fixed fields
// from here.
//
// Each fixed part of a record is a struct whose Fields template lists its
// fields in file order, symmetric in the style of a serialization library:
// an archive visits them. VmlogOut appends them to bytes; VmlogIn reads them
// from a record, bounded, and stops at the first field the record cuts
// short, telling where that field began (the fields before it keep their
// values); VmlogCheck only checks that they fit. The variable parts (a
// header chain, a data payload, a configuration container) are read by
// their own parsers.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "data/ByteCodec.h"

namespace velmora {

struct LogWriterSourceInfo;

// The kinds of record, by their type byte.
enum class VmlogRecordType : uint8_t {
  // A node's own flash log: the node's u32 serial number, then a data
  // payload. 5 counts frames with the serial-number field.
  NodeData = 0,
  NodeDataToo = 1,
  // A received message: its header chain in log form, then its payload.
  Message = 2,
  // The log's source information (SourceInfoBlock).
  SourceInfo = 3,
  // A node's configuration file: a configuration container, optionally its
  // block version, the node ID and gyroscope bias blocks.
  ConfigFile = 4,
  NodeDataFrames = 5,
};

// The highest type a log holds.
inline constexpr uint8_t kVmlogLastRecordType =
    static_cast<uint8_t>(VmlogRecordType::NodeDataFrames);
inline constexpr char kVmlogMagic[5] = {'V', 'M', 'L', 'O', 'G'};

// Types 0, 1 and 5.
constexpr bool IsNodeDataRecord(uint8_t type) {
  return type == static_cast<uint8_t>(VmlogRecordType::NodeData) ||
         type == static_cast<uint8_t>(VmlogRecordType::NodeDataToo) ||
         type == static_cast<uint8_t>(VmlogRecordType::NodeDataFrames);
}

// ---- archives ----

// Appends the fields.
class VmlogOut {
public:
  explicit VmlogOut(std::vector<uint8_t>& out) : w_(out, "VmlogRecord") {}
  void U8(uint8_t& v) { w_.U8(v); }
  void U16(uint16_t& v) { w_.U16(v); }
  void U32(uint32_t& v) { w_.U32(v); }
  // A text: u32 length, then its bytes.
  void Text(std::string& v) {
    auto length = static_cast<uint32_t>(v.size());
    w_.U32(length);
    w_.Write(reinterpret_cast<const uint8_t*>(v.data()), v.size());
  }
  // Further flags bytes: none are written.
  void MoreFlags(uint8_t) {}
  static constexpr bool kReading = false;

private:
  ByteWriter w_;
};

// Reads the fields from `position` of `bytes`, never past its end. A field
// cut short leaves its value as it was and stops the archive: Stop() is
// where that field began (for a text whose bytes are cut short, where its
// bytes begin), and every later field is skipped.
class VmlogIn {
public:
  VmlogIn(std::span<const uint8_t> bytes, size_t position)
      : r_(bytes.data(), bytes.size(), "VmlogRecord") {
    r_.Seek(std::min(position, bytes.size()));
  }
  void U8(uint8_t& v) {
    if (Need(1)) v = r_.U8();
  }
  void U16(uint16_t& v) {
    if (Need(2)) v = r_.U16();
  }
  void U32(uint32_t& v) {
    if (Need(4)) v = r_.U32();
  }
  void Text(std::string& v) {
    uint32_t length = 0;
    U32(length);
    if (!Need(length)) return;
    const std::vector<uint8_t> bytes = r_.Bytes(length);
    v.assign(bytes.begin(), bytes.end());
  }
  // Bit 7 of a flags byte announces another; those carry nothing this
  // reader knows and are passed over.
  void MoreFlags(uint8_t flags) {
    for (uint8_t last = flags; ok_ && (last & 0x80) && !r_.AtEnd();) last = r_.U8();
  }
  static constexpr bool kReading = true;

  bool Ok() const { return ok_; }
  size_t Stop() const { return ok_ ? r_.Position() : stop_; }
  size_t Position() const { return r_.Position(); }
  bool AtEnd() const { return r_.AtEnd(); }
  size_t Remaining() const { return r_.Remaining(); }

private:
  bool Need(size_t n) {
    if (!ok_) return false;
    if (r_.Remaining() < n) {
      ok_ = false;
      stop_ = r_.Position();
      return false;
    }
    return true;
  }

  ByteReader r_;
  bool ok_ = true;
  size_t stop_ = 0;
};

// Checks that the fields fit, as VmlogIn reads them, with nothing of its
// own to keep. More flags bytes are required to be there.
class VmlogCheck : public VmlogIn {
public:
  using VmlogIn::VmlogIn;
  void MoreFlags(uint8_t flags) {
    uint8_t last = flags;
    while (Ok() && (last & 0x80)) {
      if (AtEnd()) {
        uint8_t missing = 0;
        U8(missing);  // fails: the announced byte is not there
        return;
      }
      U8(last);
    }
  }
};

// ---- the fixed parts ----

// The head of every record in the 4-byte form.
struct VmlogRecordHead {
  uint32_t length = 0;  // the whole record, these 5 bytes included
  uint8_t type = 0;

  static constexpr size_t kSize = 5;
  template <class Archive>
  void Fields(Archive& a) {
    a.U32(length);
    a.U8(type);
  }
};

// The head of a node data record's body (types 0, 1, 5).
struct NodeDataHead {
  uint32_t serialNumber = 0;

  static constexpr size_t kSize = 4;
  template <class Archive>
  void Fields(Archive& a) {
    a.U32(serialNumber);
  }
};

// The body of a source-information record: version 0, flags, then the
// fields the flags name in this order, each text a u32 length and the
// standard Base64 of its UTF-8 form. The date's high half is written for a
// date above 2^31 - 1 and for a negative one (whose low half alone would
// read back as another date). Empty information gives no block at all.
struct SourceInfoBlock {
  static constexpr uint8_t kCreateDate = 0x01;
  static constexpr uint8_t kDescription = 0x02;
  static constexpr uint8_t kVersionInfo = 0x04;
  static constexpr uint8_t kOriginalFilename = 0x08;
  static constexpr uint8_t kCreateDateHigh = 0x10;

  uint8_t version = 0;
  uint8_t flags = 0;
  uint32_t createDateLow = 0;
  std::string description;  // Base64
  std::string versionInfo;
  std::string originalFilename;
  uint32_t createDateHigh = 0;

  template <class Archive>
  void Fields(Archive& a) {
    a.U8(version);
    if (Archive::kReading && version != 0) return;  // a block of another version
    a.U8(flags);
    a.MoreFlags(flags);
    if (flags & kCreateDate) a.U32(createDateLow);
    if (flags & kDescription) a.Text(description);
    if (flags & kVersionInfo) a.Text(versionInfo);
    if (flags & kOriginalFilename) a.Text(originalFilename);
    if (flags & kCreateDateHigh) a.U32(createDateHigh);
  }

  // The block of an information, with its flags; and the information a
  // block read back holds (a text that is no Base64 stays empty, logged).
  static SourceInfoBlock Of(const LogWriterSourceInfo& info);
  void Into(LogWriterSourceInfo& info) const;
  bool Empty() const { return flags == 0; }
};

// The fields of a part, appended.
template <class Part>
std::vector<uint8_t> VmlogBytes(Part part) {
  std::vector<uint8_t> out;
  VmlogOut archive(out);
  part.Fields(archive);
  return out;
}

// A whole record of the 4-byte form: its head, then the body. Throws
// std::runtime_error for a body too long for the length field.
std::vector<uint8_t> MakeVmlogRecord(VmlogRecordType type, std::span<const uint8_t> body);

}  // namespace velmora
