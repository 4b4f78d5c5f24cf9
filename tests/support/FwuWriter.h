#pragma once
// A small writer of the firmware package layout, for tests: golden packages
// built from a model, with the offset of every field recorded so that a test
// can patch a count or a length and see what the parser makes of it.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "data/FirmwareUpdateFile.h"

namespace velmora::test {

struct FwuImage {
  std::vector<uint8_t> bytes;
  // Offset of the first byte of each field, by name: "packageVersion",
  // "formatVersion", "hardwareType", "revisionMask", "packageKind",
  // "firmwareID", "count"; per target i "t<i>" (its first byte), "t<i>.name"
  // (the length field); per image "t<i>.loader" / "t<i>.firmware" (the id),
  // "<image>.count", per segment j "<image>.s<j>" (the kind) and
  // "<image>.s<j>.length"; "t<i>.data" (the name length) and
  // "t<i>.data.length"; "end" just after the last target.
  std::map<std::string, size_t> offsets;

  // Throws std::out_of_range for a field the package does not have.
  size_t Offset(const std::string& field) const { return offsets.at(field); }
  // Overwrites the 4-byte big-endian field at `field`'s offset.
  void PatchU32(const std::string& field, uint32_t value);
};

// Writes `package` as a file (with the magic unless `withMagic` is false).
// The optional fields that package.formatVersion does not carry are left
// out, whatever the model holds in them; AsCarried gives the model a parser
// reads back.
FwuImage WriteFwu(const FirmwareUpdateFile& package, bool withMagic = true);

// `package` with the fields its formatVersion does not carry set as a parser
// leaves them: packageKind and firmwareID 0, names empty, no data files.
FirmwareUpdateFile AsCarried(FirmwareUpdateFile package);

}  // namespace velmora::test
