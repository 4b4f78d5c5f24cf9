// Outside bytes into the protocol stack: the serial frame cutter (whole and in
// chunks) and the header chain parser, with the invariants the mutation test
// checks (tests/io/headers/ProtocolMutationTest.cpp uses the same entry).
#include <cstddef>
#include <cstdint>
#include <memory>

#include "../tests/support/ProtocolInput.h"
#include "io/headers/APHeader.h"
#include "io/headers/QDPHeader.h"
#include "io/headers/RTFPHeader.h"
#include "io/headers/SACPHeader.h"
#include "io/headers/SerialHeader.h"
#include "support/FuzzSupport.h"

using namespace velmora;
using namespace velmora::fuzz;

namespace {

std::shared_ptr<HeaderMap> mapOf(std::initializer_list<std::shared_ptr<SubProtocolHeader>> hs) {
  auto map = std::make_shared<HeaderMap>();
  for (const auto& h : hs) (*map)[h->type] = h;
  return map;
}

// Frames of both versions written by the library's own frame writer, and
// messages of several header kinds as the chain parser gets them.
SeedList Seeds() {
  const auto ap = std::make_shared<AddressingProtocolHeader>(5, 0, false);
  const auto data = std::make_shared<DataProtocolHeader>();
  SeedList seeds;
  seeds.push_back(SerialHeader::Create(mapOf({ap, data}), {0x01, 0x02}, 4, 4));
  seeds.push_back(SerialHeader::Create(mapOf({ap, data}), {0x03}, 0, 3));
  seeds.push_back(SerialHeader::Create(
      mapOf({ap, std::make_shared<ServiceProtocolHeader>(ServiceGroup::General, 1,
                                                         Bytes{0, 0, 0, 0, 0, 0, 0x30, 0x39}, 1,
                                                         ServiceVersion::V1)}),
      {}, 4, 4));
  seeds.push_back(SerialHeader::Create(
      mapOf({ap, std::make_shared<TransportProtocolHeader>(
                     TransportProtocolHeader::MakeData(true, true, 3, 40, 2, 0, 1))}),
      Bytes(20, 0xA5), 8, 3));
  seeds.push_back({0x02, 0x00, 0xFF, 0xFF, 0x00, 0x05, 0x06, 0x01, 0x02});
  return seeds;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) { return Setup(argc, argv, Seeds); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  velmora::test::FeedProtocolInput(data, size);
  return 0;
}
