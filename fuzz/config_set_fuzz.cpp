// The configuration set from a node's bytes, and everything built from it:
// channel map, readable text, deep copy, merge, the text form.
//
// Input: byte 0 bit 0 chooses the type field's first length (5 for data
// messages, 7 for the native log's records); the rest is the message from its
// length byte on.
//
// Properties: reading never throws; what was read writes back, and the
// written message reads back to the same bytes and the same text; a deep copy
// and a merge hold the same bytes; the text form of the set read back builds
// a set with the same text and bytes.
// Differences the formats specify, and so left out of the comparison:
// - what the first write changes (records the set could not read, flags of
//   types without a record, padding, values the wire cannot carry) is the
//   reader's normalisation: the set read back from it is the reference;
// - the text differences listed in support/TextRebuild.h: where one applies,
//   the text is only checked to be stable after one round trip, as where a
//   record holds a value outside the range its text option accepts (see
//   IsRangeRefusal in support/FuzzSupport.h);
// - numbers print with six significant digits (the text form's format), so
//   a value read from bytes can come back from its text rounded: bytes are
//   compared between text round trips, not with the bytes first read.

#include <stdexcept>

#include "data/config/AbstractConfig.h"
#include "support/FuzzSupport.h"
#include "support/Samples.h"
#include "support/TextRebuild.h"

using namespace velmora;
using namespace velmora::fuzz;

namespace {

SeedList Seeds() {
  SeedList seeds;
  for (const VelmoraConfig& set : SampleConfigSets()) {
    seeds.push_back(WithSelector(0, set.GetBytes()));
  }
  return seeds;
}

VelmoraConfig Read(const Bytes& message, uint32_t firstLen) {
  return VelmoraConfig(message.data(), static_cast<uint32_t>(message.size()), firstLen);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) { return Setup(argc, argv, Seeds); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint32_t firstLen = (data[0] & 1) != 0 ? 7 : 5;
  const Bytes message(data + 1, data + size);
  const VelmoraConfig set = Read(message, firstLen);

  (void)set.GetChannelMap();
  (void)set.GetLowestModulo();
  (void)set.ToReadableString(false);
  (void)set.ToReadableString(true);
  for (const auto& [type, record] : set.GetConfigs()) {
    (void)set.HasConfig(type, -1);
    (void)set.GetInstances(type, 0, AxisConfigDescriptorType::Configuration);
  }

  // Whatever the set read, it writes; the message it writes reads back whole.
  const Bytes written = set.GetBytes();
  const VelmoraConfig back = Read(written, firstLen);
  SameBytes(written, back.GetBytes(), "written set read back and written again");
  Check(back.GetConfigs().size() == set.GetConfigs().size(),
        "written set read back holds every record");
  const std::wstring text = back.ToString();
  SameText(text, Read(back.GetBytes(), firstLen).ToString(), "text of the set read back again");

  const VelmoraConfig copy = set.GetDeepCopy();
  SameBytes(written, copy.GetBytes(), "deep copy");
  Check(copy.GetChannelMap() == back.GetChannelMap(), "deep copy's channel map");

  VelmoraConfig merged;
  merged.Merge(set);
  for (const auto& [type, record] : set.GetConfigs()) {
    SameBytes(BytesOf(*record), BytesOf(*merged.GetConfig(type)), "merged record");
  }

  const uint64_t refusals = RangeRefusalsLogged();
  const VelmoraConfig fromText(text);
  const bool narrowed = RangeRefusalsLogged() != refusals;
  if (TextRebuilds(back) && !narrowed)
    SameText(text, fromText.ToString(), "set read back from its text");
  const VelmoraConfig again(fromText.ToString());
  SameText(fromText.ToString(), again.ToString(), "text of the set stable after a round trip");
  SameBytes(fromText.GetBytes(), again.GetBytes(),
            "bytes of the set stable after a text round trip");
  return 0;
}
