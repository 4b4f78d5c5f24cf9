/*
 * Reads the 2-byte heart-beat block through the base class's ReadSampling and offers the sampling
 * options under its own heading, adding no fields.
 */
#include "data/config/HeartBeatConfig.h"
#include "data/RecordText.h"

namespace velmora {

HeartBeatConfig::HeartBeatConfig(const uint8_t* data) {
  ReadSampling(ByteReader(data, GetLength(), "HeartBeatConfig"));
}

HeartBeatConfig::HeartBeatConfig(ByteReader& reader) {
  ReadSampling(TakeBlock(reader, GetLength(), "HeartBeatConfig"));
}

const boost::program_options::options_description& HeartBeatConfig::GetOptionDescription() {
  // Built once on first use; the returned description refers into this static, so it stays valid.
  static const text::OptionSet options = [] {
    text::OptionSet o("HeartBeatConfig allowed options");
    o.AddAll(SamplingConfig::GetOptionDescription());
    return o;
  }();
  return options.Description();
}

}  // namespace velmora
