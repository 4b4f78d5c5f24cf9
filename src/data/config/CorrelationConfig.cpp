/*
 * Carries four one-byte correlation settings between a fixed 6-byte block, text and fields. Both
 * byte constructors wrap their input in a bounded block and hand it to Read, while text goes
 * through the shared option table. Read and Encode have to keep the same field order, since the
 * bytes carry no field names.
 */
#include "data/config/CorrelationConfig.h"

#include "data/RecordText.h"

namespace velmora {

const text::RecordText<CorrelationConfig>& CorrelationConfig::Options() {
  static const text::RecordText<CorrelationConfig> f = [] {
    text::RecordText<CorrelationConfig> f("CorrelationConfig allowed options");
    f.Named(L"CorrelationConfig", "CorrelationConfig exception: ", -1);
    // Add is given no limits here, so the ranges in these four entries serve as help text.
    f.Add<uint32_t>("windowSize", &CorrelationConfig::windowSize, 1u, "window size 1-24");
    f.Add<uint32_t>("windowOverlap", &CorrelationConfig::windowOverlap, 1u, "window overlap 1-24");
    f.Add<uint32_t>("history", &CorrelationConfig::history, 4u, "correlation history (N) 4..12");
    f.Add<uint32_t>("minimumHistory", &CorrelationConfig::minimumHistory, 1u,
                    "minimum history 1..N");
    return f;
  }();
  return f;
}

const boost::program_options::options_description& CorrelationConfig::GetOptionDescription() {
  return Options().Description();
}

CorrelationConfig::CorrelationConfig(const uint8_t* data) {
  Read(ByteReader(data, GetLength(), "CorrelationConfig"));
}

CorrelationConfig::CorrelationConfig(ByteReader& reader) {
  Read(TakeBlock(reader, GetLength(), "CorrelationConfig"));
}

CorrelationConfig::CorrelationConfig(const std::wstring& text) { Options().Parse(text, *this); }

// Fields are picked by fixed offset, and the two bytes after them are not looked at.
void CorrelationConfig::Read(const ByteReader& block) {
  windowSize = block.PeekU8(0);
  windowOverlap = block.PeekU8(1);
  history = block.PeekU8(2);
  minimumHistory = block.PeekU8(3);
}

void CorrelationConfig::Encode(ByteWriter& out) const {
  out.U8(windowSize);
  out.U8(windowOverlap);
  out.U8(history);
  out.U8(minimumHistory);
  // Four fields fill 4 bytes; the two zeros bring the block to the 6 that GetLength states.
  out.Zeros(2);
}

std::wstring CorrelationConfig::ToString() const { return Options().Text(*this); }

}  // namespace velmora
