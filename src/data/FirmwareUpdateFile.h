#pragma once
// The firmware package (".fwu"): everything needed to update one kind of node,
// read into memory. After the 9-byte magic "DravikFWU" comes a big-endian
// header (package version, format version, hardware type, revision mask, and
// from format 1.4.0 a kind byte, from 1.5.0 a firmware ID), a target count and
// the targets. A target carries four fixed fields, a name (format 1.7.0 on),
// a loader image, a firmware image and a data file for the node's flash
// (format 1.8.0 on). An image is an id and a list of segments, each a kind,
// an address and its bytes.
//
// The file comes from the user's disk, so every length and count in it is
// hostile until checked: each one is compared with what remains of the bytes
// (written `length <= remaining`, which cannot wrap the way `position +
// length` can on a 32-bit build), and no memory is reserved from a count read
// from the file. A list grows one parsed element at a time, and every element
// takes at least one byte, so a count can never make the parser allocate or
// loop beyond the size of the file.
//
// The Parse functions never throw and write no log: they give false when an
// element runs past the end of the bytes. The position then stays where the
// read that did not fit began; what was read before it stays read and what
// parsed stays in the model (the package keeps the targets before the failing
// one). A caller that wants a package or nothing uses
// FirmwareUpdateFile::FromFileBytes.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace velmora {

class ByteReader;

// One segment of an image, as the record kinds of the Intel HEX format: 0 data,
// 3 and 5 start address.
struct HexSegment {
  uint8_t kind = 0;
  uint32_t address = 0;
  std::vector<uint8_t> data;

  // 1 byte kind, 4 bytes address, 4 bytes length L, L bytes.
  bool Parse(ByteReader& reader);
  bool Parse(std::span<const uint8_t> bytes, size_t& position);

  bool operator==(const HexSegment&) const = default;
};

// A loader or firmware image: an id (carried, not used) and its segments in
// file order.
struct HexFile {
  uint32_t id = 0;
  std::vector<HexSegment> segments;

  // The i-th segment, or nullptr when i is out of range.
  const HexSegment* GetSegment(size_t i) const;

  // 4 bytes id, 4 bytes segment count S, S segments. Segments are read while
  // fewer than S are read and all so far parsed; one that fails is not kept.
  bool Parse(ByteReader& reader);
  bool Parse(std::span<const uint8_t> bytes, size_t& position);

  bool operator==(const HexFile&) const = default;
};

// A file for the node's flash storage.
struct BinaryFile {
  std::string name;  // UTF-8 as stored
  std::vector<uint8_t> data;

  // 4 bytes name length n, n bytes, 4 bytes data length m, m bytes.
  bool Parse(ByteReader& reader);
  bool Parse(std::span<const uint8_t> bytes, size_t& position);

  bool operator==(const BinaryFile&) const = default;
};

// One component of the package; its index in FirmwareUpdateFile::targets
// identifies it everywhere.
struct TargetComponent {
  uint32_t version = 0;  // 0x00MMmmpp
  uint32_t pca = 0;      // PCA number of the board; the low 24 bits are used
  uint32_t target = 0;   // target number on the node; the low byte is sent, 0 is the main target
  HexFile loaderImage;
  HexFile firmwareImage;
  uint32_t updateTime = 0;  // seconds the node needs to apply the component
  std::string name;         // UTF-8 as stored; empty when the format has no names
  std::optional<BinaryFile> dataFile;

  // The fields the format version `formatVersion` gives a target. Both images
  // are always attempted (the second even when the first failed); the target
  // fails when either does.
  bool Parse(ByteReader& reader, uint32_t formatVersion);
  bool Parse(std::span<const uint8_t> bytes, size_t& position, uint32_t formatVersion);

  bool operator==(const TargetComponent&) const = default;
};

struct FirmwareUpdateFile {
  // The file's first bytes.
  static constexpr char kMagic[] = "DravikFWU";
  static constexpr size_t kMagicSize = sizeof(kMagic) - 1;

  // Format versions from which optional fields are present. Versions compare
  // as plain numbers 0x00MMmmpp (0x10400 is 1.4.0); a file whose format
  // version is 0 has none of them, whatever its package version.
  static constexpr uint32_t kFormatPackageKind = 0x10400;
  static constexpr uint32_t kFormatFirmwareID = 0x10500;
  static constexpr uint32_t kFormatTargetName = 0x10700;
  static constexpr uint32_t kFormatDataFile = 0x10800;

  uint32_t packageVersion = 0;  // 0x00MMmmpp
  uint32_t formatVersion = 0;   // 0 in old files
  uint32_t hardwareType = 0;    // hardware ID; a legacy model code 1-7 in packages up to 1.4.0
  uint32_t firmwareID = 0;      // 0xFFFFFFFF fits any; 0 when absent
  uint32_t revisionMask = 0;    // bit k: hardware revision k fits; 0xFFFFFFFF: all
  uint8_t packageKind = 0;      // reported as is; 0 when absent
  std::vector<TargetComponent> targets;  // file order

  // Parses the body that follows the magic: `position` is normally
  // kMagicSize and is advanced past everything read. Bytes after the last
  // target are not read. Fills this model as it goes, so call it on a fresh
  // object.
  bool Parse(ByteReader& reader);
  bool Parse(std::span<const uint8_t> bytes, size_t& position);

  // A whole package file's bytes: the magic, then a body that parses. Anything
  // else throws std::runtime_error "Invalid fwu file." (written to the
  // diagnostics log with where reading stopped) and gives no package at all;
  // the targets a failed body held before its failure are never handed out.
  static FirmwareUpdateFile FromFileBytes(std::span<const uint8_t> fileBytes);

  bool operator==(const FirmwareUpdateFile&) const = default;
};

}  // namespace velmora
