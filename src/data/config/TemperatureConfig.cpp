/*
 * Reads the two-byte block through the inherited ReadSampling and lists the sampling options under
 * a caption of its own.
 */
#include "data/config/TemperatureConfig.h"
#include "data/RecordText.h"

namespace velmora {

TemperatureConfig::TemperatureConfig(const uint8_t* data) {
  ReadSampling(ByteReader(data, GetLength(), "TemperatureConfig"));
}

TemperatureConfig::TemperatureConfig(ByteReader& reader) {
  ReadSampling(TakeBlock(reader, GetLength(), "TemperatureConfig"));
}

const boost::program_options::options_description& TemperatureConfig::GetOptionDescription() {
  static const text::OptionSet options = [] {
    text::OptionSet o("TemperatureConfig allowed options");
    // No option is added here, so the list follows SamplingConfig when that changes.
    o.AddAll(SamplingConfig::GetOptionDescription());
    return o;
  }();
  return options.Description();
}

}  // namespace velmora
