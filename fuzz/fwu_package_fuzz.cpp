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
#include "support/FuzzSupport.h"
#include "support/FwuWriter.h"

namespace {

// Packages of the newest and an old format, written by the test-side writer
// of the layout.
velmora::fuzz::SeedList Seeds() {
  velmora::FirmwareUpdateFile package;
  package.hardwareType = 0x0E;
  velmora::TargetComponent main;
  main.version = 0x000D0001;
  main.target = 0x100;
  main.name = "main";
  main.loaderImage = {7, {{5, 0x08000000, {0xDE, 0xAD, 0xBE, 0xEF}}}};
  main.firmwareImage = {8, {{0, 0x08001000, std::vector<uint8_t>(40, 0x5A)}}};
  main.dataFile = velmora::BinaryFile{"CONFIG.CFG", {0xAA, 0xBB}};
  package.targets.push_back(main);
  velmora::fuzz::SeedList seeds;
  for (const uint32_t format : {0x01080000u, 0x01030000u}) {
    package.formatVersion = format;
    seeds.push_back(velmora::test::WriteFwu(package).bytes);
  }
  return seeds;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  return velmora::fuzz::Setup(argc, argv, Seeds);
}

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
