// Outside bytes into sample decoding: one sample message for a legacy, a
// mapped and a motion node, timed and given battery state and signal
// strength, with the invariants the mutation test checks
// (tests/data/SampleDecodingTest.cpp uses the same entry).
#include <cstddef>
#include <cstdint>

#include "../tests/support/SampleDecodingInput.h"
#include "support/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  return velmora::fuzz::Setup(argc, argv, velmora::test::SampleDecodingSeeds);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  velmora::test::FeedSampleMessage(data, size);
  return 0;
}
