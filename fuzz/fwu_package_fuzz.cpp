// Firmware package files (".fwu") from arbitrary bytes: the whole-file reader
// (magic, then body) and the body parser on its own, so that inputs without
// the magic still reach every element of the body.
//
// Properties: the body parser never throws and never leaves its position
// outside the bytes; the whole-file reader either gives a package or throws
// std::runtime_error.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <stdexcept>

#include "data/FirmwareUpdateFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);

  velmora::FirmwareUpdateFile body;
  size_t position = 0;
  body.Parse(bytes, position);
  if (position > size) {
    std::abort();
  }

  try {
    velmora::FirmwareUpdateFile::FromFileBytes(bytes);
  } catch (const std::runtime_error&) {
    // A package that does not read is rejected as a whole: expected.
  }
  return 0;
}
