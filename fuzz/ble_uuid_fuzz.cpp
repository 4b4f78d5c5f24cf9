// The Bluetooth LE identifier text the BlueZ backend reads from the bus
// ("UUIDs" of a device, "UUID" of a service, characteristic or descriptor).
//
// Input: the text.
//
// Properties: any text is read or refused with a runtime error; what is read
// writes back as upper-case text that reads to the same identifier and
// equals the input apart from case.

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <string>

#include "io/BLESerialService.h"
#include "io/platform/BLEBackend.h"
#include "support/FuzzSupport.h"

using namespace velmora;
using namespace velmora::fuzz;

namespace {

SeedList Seeds() {
  SeedList seeds;
  for (const platform::BLEUuid* uuid : {&ble::kSerialService, &ble::kInfoChar, &ble::kRtsChar}) {
    const std::string text = uuid->ToString();
    seeds.emplace_back(text.begin(), text.end());
  }
  return seeds;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) { return Setup(argc, argv, Seeds); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  platform::BLEUuid uuid;
  try {
    uuid = platform::BLEUuid::Parse(text);
  } catch (const std::runtime_error&) {
    return 0;
  }
  const std::string written = uuid.ToString();
  Check(platform::BLEUuid::Parse(written) == uuid, "identifier reads back from its text", written);
  std::string upper = text;
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  Check(upper == written, "identifier text is the input apart from case", written);
  return 0;
}
