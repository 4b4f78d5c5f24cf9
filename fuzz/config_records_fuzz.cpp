// Every configuration record and every axis descriptor kind from bytes.
//
// Input: a selector byte, then the record's or descriptor's bytes. Selectors
// 0-22 read the record class of that configuration type (the axis types read
// their generic block), the next ones read one axis descriptor class for one
// block type.
//
// Properties: a record or descriptor the class accepts writes back; its
// bytes read back and write the same bytes again, with the same text; its
// text builds it again with the same text and bytes.
// Differences the formats specify, and so left out of the comparison:
// - the first write may differ from the input (padding the reader skipped,
//   header length fields the writer stamps afresh, fields the reader ignores,
//   values the wire cannot carry such as a scale of 1.0 in a two-axis
//   record's one-byte scale): the object read back from it is the reference;
// - the text differences listed in support/TextRebuild.h: where one applies,
//   the text is only checked to be stable after one round trip, as where a
//   record holds a value outside the range its text option accepts (see
//   IsRangeRefusal in support/FuzzSupport.h);
// - numbers print with six significant digits (the text form's format), so
//   a value read from bytes can come back from its text rounded: bytes are
//   compared between text round trips, not with the bytes first read.

#include <stdexcept>
#include <string>

#include "data/ConfigRecordTable.h"
#include "data/config/AbstractConfig.h"
#include "data/config/DualAxisConfig.h"
#include "data/config/OtherAxisCapability.h"
#include "data/config/OtherAxisConfig.h"
#include "data/config/QuadAxisConfig.h"
#include "data/config/SingleAxisCapability.h"
#include "data/config/SingleAxisConfig.h"
#include "data/config/TripleAxisConfig.h"
#include "support/FuzzSupport.h"
#include "support/Samples.h"
#include "support/TextRebuild.h"

using namespace velmora;
using namespace velmora::fuzz;

namespace {

constexpr uint8_t kDescriptorBase = 32;

Bytes Write(const AxisConfig& d) {
  Bytes out;
  ByteWriter w(out, "fuzz");
  d.Encode(w);
  Bytes room(AxisConfig::kOutputRoom);
  Check(d.GetBytes(room.data()) == out.size(), "descriptor reports the length it wrote");
  return out;
}

Bytes WriteRecord(const AbstractConfig& r) {
  Bytes out;
  ByteWriter w(out, "fuzz");
  r.Encode(w);
  return out;
}

template <class D>
void DescriptorRoundTrip(const Bytes& input) {
  std::unique_ptr<D> first;
  try {
    first = std::make_unique<D>(ByteReader(input, "fuzz"));
  } catch (const std::runtime_error&) {
    return;  // refused: the class's error
  }
  (void)first->ToSimpleString(100);
  (void)first->GetInstanceMask();
  const Bytes written = Write(*first);
  const D second{ByteReader(written, "fuzz")};
  SameBytes(written, Write(second), "descriptor read back from its bytes");
  const std::wstring text = second.ToString();
  SameText(text, D{ByteReader(Write(second), "fuzz")}.ToString(),
           "text of the descriptor read back from its bytes");
  const uint64_t refusals = RangeRefusalsLogged();
  std::unique_ptr<D> read;
  try {
    read = std::make_unique<D>(text);
  } catch (const std::runtime_error& e) {
    Check(IsRangeRefusal(e), "text of a descriptor read from bytes refused", e.what());
    return;
  }
  const D& fromText = *read;
  const bool narrowed = RangeRefusalsLogged() != refusals;
  if (TextRebuilds(second) && !narrowed)
    SameText(text, fromText.ToString(), "descriptor read back from its text");
  const D again(fromText.ToString());
  SameText(fromText.ToString(), again.ToString(),
           "text of the descriptor stable after a round trip");
  SameBytes(Write(fromText), Write(again),
            "bytes of the descriptor stable after a text round trip");
}

// The unmodelled-kind header, read for one block type.
struct Header : AxisConfigHeader {
  explicit Header(const ByteReader& r) : AxisConfigHeader(ConfigType::SingleAxisConfig, r) {}
  explicit Header(const std::wstring& t) : AxisConfigHeader(ConfigType::SingleAxisConfig, t) {}
};

void RecordRoundTrip(ConfigType type, const Bytes& input) {
  const ConfigRecordKind* kind = FindConfigRecordKind(type);
  if (kind == nullptr) return;
  (void)ConfigRecordLength(*kind, ByteReader(input, "fuzz"));
  std::shared_ptr<AbstractConfig> first;
  try {
    first = kind->fromBytes(type, ByteReader(input, "fuzz"));
  } catch (const std::runtime_error&) {
    return;
  }
  Check(first != nullptr, "record class returned a record");
  Check(first->GetConfigType() == type, "record of its own type");
  const Bytes written = WriteRecord(*first);
  const auto second = kind->fromBytes(type, ByteReader(written, "fuzz"));
  SameBytes(written, WriteRecord(*second), "record read back from its bytes");
  const std::wstring text = second->ToString();
  SameText(text, kind->fromBytes(type, ByteReader(WriteRecord(*second), "fuzz"))->ToString(),
           "text of the record read back from its bytes");
  const uint64_t refusals = RangeRefusalsLogged();
  std::shared_ptr<AbstractConfig> fromText;
  try {
    fromText = kind->fromText(type, text);
  } catch (const std::runtime_error& e) {
    Check(IsRangeRefusal(e), "text of a record read from bytes refused", e.what());
    return;
  }
  const bool narrowed = RangeRefusalsLogged() != refusals;
  if (TextRebuilds(*second) && !narrowed)
    SameText(text, fromText->ToString(), "record read back from its text");
  const auto again = kind->fromText(type, fromText->ToString());
  SameText(fromText->ToString(), again->ToString(), "text of the record stable after a round trip");
  SameBytes(WriteRecord(*fromText), WriteRecord(*again),
            "bytes of the record stable after a text round trip");
}

SeedList Seeds() {
  SeedList seeds;
  for (const auto& record : SampleRecords()) {
    seeds.push_back(WithSelector(static_cast<uint8_t>(record->GetConfigType()), BytesOf(*record)));
  }
  for (const auto& block : SampleAxisBlocks()) {
    for (const auto& d : block->axisConfigs) {
      // Each descriptor under every descriptor selector: the classes read each other's bytes too.
      for (uint8_t s = kDescriptorBase; s < kDescriptorBase + 8; ++s)
        seeds.push_back(WithSelector(s, Write(*d)));
    }
  }
  return seeds;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) { return Setup(argc, argv, Seeds); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t selector = data[0];
  const Bytes input(data + 1, data + size);
  if (selector < kDescriptorBase) {
    RecordRoundTrip(static_cast<ConfigType>(selector), input);
    return 0;
  }
  switch (selector - kDescriptorBase) {
    case 0: DescriptorRoundTrip<TripleAxisConfig>(input); break;
    case 1: DescriptorRoundTrip<SingleAxisConfig>(input); break;
    case 2: DescriptorRoundTrip<SingleAxisCapability>(input); break;
    case 3: DescriptorRoundTrip<QuadAxisConfig>(input); break;
    case 4: DescriptorRoundTrip<DualAxisConfig>(input); break;
    case 5: DescriptorRoundTrip<OtherAxisConfig>(input); break;
    case 6: DescriptorRoundTrip<OtherAxisCapability>(input); break;
    case 7: DescriptorRoundTrip<Header>(input); break;
    default: break;
  }
  return 0;
}
