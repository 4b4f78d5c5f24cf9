// Native logs from arbitrary bytes: the bytes as a file read by the native log
// reader as a native log, a raw serial capture and a node configuration file,
// every record parsed by the record parser, and the bytes as one record on
// their own, with the invariants the mutation test checks
// (tests/data/VmlogMutationTest.cpp uses the same entry). Nothing may throw.
#include <cstddef>
#include <cstdint>

#include "../tests/support/VmlogInput.h"
#include "data/config/GlobalSamplingConfig.h"
#include "dll/LogSettings.h"
#include "io/headers/QDPHeader.h"
#include "io/logger/VmlogWriter.h"
#include "support/FuzzSupport.h"

using namespace velmora;
using namespace velmora::fuzz;

namespace {

void append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

// A native log with records of the common kinds, written by the log writer's
// own record functions.
SeedList Seeds() {
  Bytes log{'V', 'M', 'L', 'O', 'G'};
  LogWriterSourceInfo info(L"");
  info.createDate = 1700000000;
  info.description = L"seed";
  append(log, VmlogWriter::CreateRecord(DataProtocolHeader::encodeInfo(info), 3));
  Bytes sampling;
  ByteWriter w(sampling, "seed");
  GlobalSamplingConfig().Encode(w);
  append(log, VmlogWriter::CreateMessageRecord(3, 17, false, sampling));
  append(log, VmlogWriter::CreateRecord({0xAA, 0xBB}, 9));
  return {log, VmlogWriter::CreateMessageRecord(4, 2, true, {0x04, 0x10, 0x07, 0x08})};
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) { return Setup(argc, argv, Seeds); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  velmora::test::FeedVmlogInput(data, size);
  return 0;
}
