// Native logs from arbitrary bytes: the bytes as a file read by the native log
// reader as a native log, a raw serial capture and a node configuration file,
// every record parsed by the record parser, and the bytes as one record on
// their own, with the invariants the mutation test checks
// (tests/data/VmlogMutationTest.cpp uses the same entry). Nothing may throw.
#include <cstddef>
#include <cstdint>

#include "../tests/support/VmlogInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  velmora::test::FeedVmlogInput(data, size);
  return 0;
}
