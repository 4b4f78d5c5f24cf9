#include "data/FirmwareUpdateFile.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "data/ByteCodec.h"
#include "dll/DebugLog.h"

namespace velmora {

namespace {

// Every length and fixed part is checked this way before it is read: the
// length against what remains, never a position plus the length, which a
// length near 2^32 wraps on a 32-bit build.
bool fits(const ByteReader& reader, uint64_t length) { return length <= reader.Remaining(); }

// A length-prefixed UTF-8 text: 4 bytes n, then n bytes.
bool parseText(ByteReader& reader, std::string& out) {
  if (!fits(reader, 4)) {
    return false;
  }
  const uint32_t length = reader.U32();
  if (!fits(reader, length)) {
    return false;
  }
  out.assign(length, '\0');
  reader.Read(reinterpret_cast<uint8_t*>(out.data()), length);
  return true;
}

// The position-based form of each Parse: a reader over all the bytes, placed
// at `position`, and the position written back wherever reading stopped.
template <class Element, class... Args>
bool parseAt(Element& element, const char* owner, std::span<const uint8_t> bytes, size_t& position,
             Args... args) {
  if (position > bytes.size()) {
    return false;
  }
  ByteReader reader(bytes.data(), bytes.size(), owner);
  reader.Seek(position);
  const bool ok = element.Parse(reader, args...);
  position = reader.Position();
  return ok;
}

}  // namespace

bool HexSegment::Parse(ByteReader& reader) {
  *this = HexSegment{};
  if (!fits(reader, 9)) {
    return false;
  }
  kind = reader.U8();
  address = reader.U32();
  const uint32_t length = reader.U32();
  if (!fits(reader, length)) {
    return false;
  }
  data = reader.Bytes(length);
  return true;
}

bool HexSegment::Parse(std::span<const uint8_t> bytes, size_t& position) {
  return parseAt(*this, "HexSegment", bytes, position);
}

const HexSegment* HexFile::GetSegment(size_t i) const {
  return i < segments.size() ? &segments[i] : nullptr;
}

bool HexFile::Parse(ByteReader& reader) {
  *this = HexFile{};
  if (!fits(reader, 8)) {
    return false;
  }
  id = reader.U32();
  const uint32_t count = reader.U32();
  // No reserve from the count: every segment takes at least 9 bytes, so the
  // loop ends at the first segment the bytes cannot hold.
  for (uint32_t i = 0; i < count; ++i) {
    HexSegment segment;
    if (!segment.Parse(reader)) {
      return false;
    }
    segments.push_back(std::move(segment));
  }
  return true;
}

bool HexFile::Parse(std::span<const uint8_t> bytes, size_t& position) {
  return parseAt(*this, "HexFile", bytes, position);
}

bool BinaryFile::Parse(ByteReader& reader) {
  *this = BinaryFile{};
  if (!parseText(reader, name)) {
    return false;
  }
  if (!fits(reader, 4)) {
    return false;
  }
  const uint32_t length = reader.U32();
  if (!fits(reader, length)) {
    return false;
  }
  data = reader.Bytes(length);
  return true;
}

bool BinaryFile::Parse(std::span<const uint8_t> bytes, size_t& position) {
  return parseAt(*this, "BinaryFile", bytes, position);
}

bool TargetComponent::Parse(ByteReader& reader, uint32_t formatVersion) {
  *this = TargetComponent{};
  if (!fits(reader, 16)) {
    return false;
  }
  version = reader.U32();
  pca = reader.U32();
  target = reader.U32();
  updateTime = reader.U32();
  if (formatVersion >= FirmwareUpdateFile::kFormatTargetName && !parseText(reader, name)) {
    return false;
  }
  // The firmware image is read even when the loader image failed; the target
  // fails either way.
  const bool loaderParsed = loaderImage.Parse(reader);
  const bool firmwareParsed = firmwareImage.Parse(reader);
  if (!loaderParsed || !firmwareParsed) {
    return false;
  }
  if (formatVersion >= FirmwareUpdateFile::kFormatDataFile) {
    BinaryFile file;
    if (!file.Parse(reader)) {
      return false;
    }
    dataFile = std::move(file);
  }
  return true;
}

bool TargetComponent::Parse(std::span<const uint8_t> bytes, size_t& position,
                            uint32_t formatVersion) {
  return parseAt(*this, "TargetComponent", bytes, position, formatVersion);
}

bool FirmwareUpdateFile::Parse(ByteReader& reader) {
  *this = FirmwareUpdateFile{};
  // The fixed header and the target count.
  if (!fits(reader, 20)) {
    return false;
  }
  packageVersion = reader.U32();
  formatVersion = reader.U32();
  hardwareType = reader.U32();
  revisionMask = reader.U32();
  // Each optional field is checked together with the count still behind it.
  if (formatVersion >= kFormatPackageKind) {
    if (!fits(reader, 5)) {
      return false;
    }
    packageKind = reader.U8();
  }
  if (formatVersion >= kFormatFirmwareID) {
    if (!fits(reader, 8)) {
      return false;
    }
    firmwareID = reader.U32();
  }
  const uint32_t count = reader.U32();
  // No reserve from the count: every target takes at least 32 bytes, so the
  // loop ends at the first target the bytes cannot hold.
  for (uint32_t i = 0; i < count; ++i) {
    TargetComponent target;
    if (!target.Parse(reader, formatVersion)) {
      return false;
    }
    targets.push_back(std::move(target));
  }
  return true;
}

bool FirmwareUpdateFile::Parse(std::span<const uint8_t> bytes, size_t& position) {
  return parseAt(*this, "FirmwareUpdateFile", bytes, position);
}

FirmwareUpdateFile FirmwareUpdateFile::FromFileBytes(std::span<const uint8_t> fileBytes) {
  static constexpr const char* kInvalid = "Invalid fwu file.";
  if (fileBytes.size() < kMagicSize ||
      !std::equal(fileBytes.begin(), fileBytes.begin() + kMagicSize, kMagic)) {
    VM_LOG(0, kInvalid << " The file does not start with \"" << kMagic << "\" (" << fileBytes.size()
                       << " bytes)");
    throw std::runtime_error(kInvalid);
  }
  // Parsed into a local: a body that fails hands out nothing, not even the
  // targets it held before the failure.
  FirmwareUpdateFile package;
  size_t position = kMagicSize;
  if (!package.Parse(fileBytes, position)) {
    VM_LOG(0, kInvalid << " Reading stopped at byte " << position << " of " << fileBytes.size()
                       << ", after " << package.targets.size() << " complete target(s)");
    throw std::runtime_error(kInvalid);
  }
  return package;
}

}  // namespace velmora
