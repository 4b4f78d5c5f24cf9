/*
 * Describes one sampling channel, converts that description to and from text, and computes the
 * room its values take in a message. A single option table serves parsing, printing and the help
 * description. Conversion factors need their own handlers there because they form a list whose
 * length depends on nValues. Size works from the word width, the value count and the mask of
 * omitted positions, with special cases for two record types.
 */
#include "data/config/ConfigChannel.h"

#include <bit>
#include <cwchar>

#include "data/RecordText.h"

namespace velmora {

// The parentheses on conversionFactors choose the count-and-value constructor: nValues_ of 3 gives
// three factors of 1.0, and 0 gives an empty list.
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
const text::RecordText<Channel>& configChannelText() {
  using C = Channel;
  static const text::RecordText<C> f = [] {
    text::RecordText<C> f("Channel allowed options");
    f.Named(L"Channel", "Channel exception: ", -1);
    f.Add<uint32_t>("wordSize", &C::wordSize, 16u, "");
    f.Add<uint32_t>("nValues", &C::nValues, 1u, "");
    f.Add<uint32_t>("configType", &C::configType, 24u, "");
    f.Add<uint32_t>("instanceMask", &C::instanceMask, 0u, "");
    f.Add<uint32_t>("sensorID", &C::sensorID, 0u, "");
    f.Add<uint32_t>("disabledAxes", &C::disabledAxes, 0u, "");
    f.Add<uint32_t>("modulo", &C::modulo, 1u, "");
    f.Add<uint32_t>("dataType", &C::dataType, 0u, "");
    // Kept to the byte the wire gives it.
    f.AddAdjusted<uint32_t>(
        "fixedPointQ", &C::fixedPointQ, 11u, [](uint32_t q) { return q & 0xFFu; }, "");
    f.AddCustom(
        "conversionFactors", [](text::OptionSet& o) { o.Add("conversionFactors", L"", ""); },
        [](const text::ParsedText& p, C& c) {
          // The text constructor starts with an empty list, so the pieces are simply appended. A
          // piece that does not begin with a number counts as 0.0.
          const std::wstring factors = p.Get<std::wstring>("conversionFactors");
          if (!factors.empty()) {
            for (const std::wstring& piece : utils::splitCommandLine(factors, L',')) {
              c.conversionFactors.push_back(std::wcstod(piece.c_str(), nullptr));
            }
          }
          // Missing factors are filled with 1.0, so nValues 3 with the text "2" gives 2, 1, 1; a
          // longer list is kept whole. This needs nValues to be set before the handler runs.
          while (c.conversionFactors.size() < c.nValues) {
            c.conversionFactors.push_back(1.0);
          }
        },
        [](text::TextBuilder& b, const C& c) {
          std::wstring list;
          for (size_t i = 0; i < c.conversionFactors.size(); ++i) {
            if (i > 0) list += L',';
            list += text::FormatNumber(c.conversionFactors[i]);
          }
          b.AddNested("conversionFactors", list);
        });
    return f;
  }();
  return f;
}
}  // namespace

const boost::program_options::options_description& Channel::GetOptionDescription() {
  return configChannelText().Description();
}

Channel::Channel(const std::wstring& text) { configChannelText().Parse(text, *this); }

// Each set bit in disabledAxes removes one value. With 16-bit words, three values and mask 0b010,
// two values remain and take 32 bits, or 4 bytes.
int32_t Channel::Size() const {
  int32_t width = wordSize;
  if (wordSize == 0 && configType == ConfigType::OtherAxisConfig && sensorID == 2) {
    width = 8;  // GPS values are single bytes
  }
  const int32_t left = static_cast<int32_t>(std::popcount(disabledAxes));
  const int32_t count = nValues > left ? nValues - left : 0;
  const int32_t bits = width * count;
  // A partly used byte counts as a whole one: three 12-bit values make 36 bits and take 5 bytes.
  int32_t bytes = bits / 8 + (bits % 8 != 0 ? 1 : 0);
  if (configType == ConfigType::IMAConfig) {
    bytes += 1;  // IMA channels carry one leading byte
  }
  return bytes;
}

std::wstring Channel::ToString() const { return configChannelText().Text(*this); }

// Compares every field, so a new one has to be added here too. Factors must match exactly and in
// number: a list padded with 1.0 differs from a shorter one.
bool Channel::operator==(const Channel& o) const {
  return wordSize == o.wordSize && nValues == o.nValues && configType == o.configType &&
         instanceMask == o.instanceMask && sensorID == o.sensorID &&
         disabledAxes == o.disabledAxes && modulo == o.modulo && dataType == o.dataType &&
         fixedPointQ == o.fixedPointQ && conversionFactors == o.conversionFactors;
}

}  // namespace velmora
