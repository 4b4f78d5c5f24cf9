#include "data/config/ConfigChannel.h"

#include <bit>
#include <cwchar>

#include "data/TextForm.h"

namespace velmora {

Channel::Channel(uint8_t wordSize_, uint8_t nValues_, ConfigType configType_, uint8_t instanceMask_,
                 uint8_t sensorID_, uint8_t disabledAxes_)
    : wordSize(wordSize_),
      nValues(nValues_),
      configType(configType_),
      instanceMask(instanceMask_),
      sensorID(sensorID_),
      disabledAxes(disabledAxes_),
      conversionFactors(nValues_, 1.0) {}

namespace {
const text::OptionSet& channelOptions() {
  static const text::OptionSet options = [] {
    text::OptionSet o("Channel allowed options");
    o.Add<uint32_t>("wordSize", 16u, "");
    o.Add<uint32_t>("nValues", 1u, "");
    o.Add<uint32_t>("configType", 24u, "");
    o.Add<uint32_t>("instanceMask", 0u, "");
    o.Add<uint32_t>("sensorID", 0u, "");
    o.Add<uint32_t>("disabledAxes", 0u, "");
    o.Add<uint32_t>("modulo", 1u, "");
    o.Add<uint32_t>("dataType", 0u, "");
    o.Add<uint32_t>("fixedPointQ", 11u, "");
    o.Add("conversionFactors", L"", "");
    return o;
  }();
  return options;
}
}  // namespace

const boost::program_options::options_description& Channel::GetOptionDescription() {
  return channelOptions().Description();
}

Channel::Channel(const std::wstring& text) {
  const auto p = text::ParseRecord(text, GetOptionDescription(), "Channel exception: ", -1);
  wordSize = static_cast<uint8_t>(p.Get<uint32_t>("wordSize"));
  nValues = static_cast<uint8_t>(p.Get<uint32_t>("nValues"));
  configType = static_cast<ConfigType>(p.Get<uint32_t>("configType"));
  instanceMask = static_cast<uint8_t>(p.Get<uint32_t>("instanceMask"));
  sensorID = static_cast<uint8_t>(p.Get<uint32_t>("sensorID"));
  disabledAxes = static_cast<uint8_t>(p.Get<uint32_t>("disabledAxes"));
  modulo = p.Get<uint32_t>("modulo");
  dataType = p.Get<uint32_t>("dataType");
  fixedPointQ = static_cast<uint8_t>(p.Get<uint32_t>("fixedPointQ"));
  const std::wstring factors = p.Get<std::wstring>("conversionFactors");
  if (!factors.empty()) {
    for (const std::wstring& piece : utils::splitCommandLine(factors, L',')) {
      conversionFactors.push_back(std::wcstod(piece.c_str(), nullptr));
    }
  }
  while (conversionFactors.size() < nValues) {
    conversionFactors.push_back(1.0);
  }
}

int32_t Channel::Size() const {
  int32_t width = wordSize;
  if (wordSize == 0 && configType == ConfigType::OtherAxisConfig && sensorID == 2) {
    width = 8;  // GPS values are single bytes
  }
  const int32_t left = static_cast<int32_t>(std::popcount(disabledAxes));
  const int32_t count = nValues > left ? nValues - left : 0;
  const int32_t bits = width * count;
  int32_t bytes = bits / 8 + (bits % 8 != 0 ? 1 : 0);
  if (configType == ConfigType::IMAConfig) {
    bytes += 1;  // IMA channels carry one leading byte
  }
  return bytes;
}

std::wstring Channel::ToString() const {
  text::TextBuilder b(L"Channel");
  b.Add("wordSize", static_cast<uint32_t>(wordSize));
  b.Add("nValues", static_cast<uint32_t>(nValues));
  b.Add("configType", static_cast<uint32_t>(configType));
  b.Add("instanceMask", static_cast<uint32_t>(instanceMask));
  b.Add("sensorID", static_cast<uint32_t>(sensorID));
  b.Add("disabledAxes", static_cast<uint32_t>(disabledAxes));
  b.Add("modulo", modulo);
  b.Add("dataType", dataType);
  b.Add("fixedPointQ", fixedPointQ);
  std::wstring list;
  for (size_t i = 0; i < conversionFactors.size(); ++i) {
    if (i > 0) list += L',';
    list += text::FormatNumber(conversionFactors[i]);
  }
  b.AddNested("conversionFactors", list);
  return b.Str();
}

bool Channel::operator==(const Channel& o) const {
  return wordSize == o.wordSize && nValues == o.nValues && configType == o.configType &&
         instanceMask == o.instanceMask && sensorID == o.sensorID &&
         disabledAxes == o.disabledAxes && modulo == o.modulo && dataType == o.dataType &&
         fixedPointQ == o.fixedPointQ && conversionFactors == o.conversionFactors;
}

}  // namespace velmora
