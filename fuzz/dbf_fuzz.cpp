// The variable-length bit field that opens configuration messages.
//
// Input: byte 0 chooses the first byte's bit count (0 to 7); the rest is the
// field.
//
// Properties: parsing never reads past the input and consumes whole bytes up
// to the first without the continuation flag; the field holds firstLen bits
// plus seven per further byte; it writes EncodedSize bytes that parse back to
// the same field and write the same bytes; its text reads back to the same
// field.
// Differences the format specifies, and so left out of the comparison: bits
// of the first byte above firstLen (the configuration message's marker) are
// not part of the field, so the first write may clear them.

#include <stdexcept>

#include "data/ByteCodec.h"
#include "data/DBF.h"
#include "support/FuzzSupport.h"

using namespace velmora;
using namespace velmora::fuzz;

namespace {

Bytes Write(const DBF& d) {
  Bytes out(d.EncodedSize());
  const uint32_t n = d.GetBytes(out.data());
  Check(n == out.size(), "bit field writes EncodedSize bytes");
  return out;
}

SeedList Seeds() {
  SeedList seeds;
  for (uint32_t firstLen : {5u, 7u, 0u}) {
    DBF d(firstLen);
    d.Set(0, true);
    d.Set(14, true);
    d.Set(24, true);
    seeds.push_back(WithSelector(static_cast<uint8_t>(firstLen), Write(d)));
  }
  return seeds;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) { return Setup(argc, argv, Seeds); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint32_t firstLen = data[0] % 8;
  const Bytes field(data + 1, data + size);
  DBF d(firstLen);
  uint32_t used = 0;
  try {
    used = d.Parse(field.data(), field.size());
  } catch (const std::runtime_error&) {
    // Every byte carried the continuation flag.
    for (uint8_t b : field) Check((b & 1) != 0, "field refused only when it never ends");
    return 0;
  }
  Check(used >= 1 && used <= field.size(), "field consumed within the input");
  for (uint32_t i = 0; i + 1 < used; ++i)
    Check((field[i] & 1) != 0, "continuation flags up to the last byte");
  Check((field[used - 1] & 1) == 0, "field ends at the first byte without continuation");
  Check(d.Size() == firstLen + 7 * (used - 1),
        "field holds firstLen bits plus seven per further byte");

  const Bytes written = Write(d);
  Check(written.size() == used, "field writes as many bytes as it read");
  DBF back(firstLen);
  Check(back.Parse(written.data(), written.size()) == used, "written field parses whole");
  Check(back == d, "written field parses to the same bits");
  SameBytes(written, Write(back), "field read back from its bytes");
  const DBF fromText(d.ToString());
  Check(fromText == d, "field read back from its text");
  return 0;
}
