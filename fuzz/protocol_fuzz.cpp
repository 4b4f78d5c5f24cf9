// Outside bytes into the protocol stack: the serial frame cutter (whole and in
// chunks) and the header chain parser, with the invariants the mutation test
// checks (tests/io/headers/ProtocolMutationTest.cpp uses the same entry).
#include <cstddef>
#include <cstdint>

#include "../tests/support/ProtocolInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  velmora::test::FeedProtocolInput(data, size);
  return 0;
}
