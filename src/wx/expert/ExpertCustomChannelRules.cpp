/*
 * Translates a custom channel's layout into the page's texts and choice indexes and back again.
 * ShowCustomChannel fills the texts; ReadCustomChannel parses each one, marks and explains every
 * refused field, and builds the channel only when none was refused. Both directions go through one
 * type table, whose positions are the indexes of the config-type choice. The checks append to one
 * shared string, so the order of the calls is the order of the lines shown.
 */
#include "wx/expert/ExpertCustomChannelRules.h"

#include <array>
#include <charconv>
#include <limits>
#include <optional>

#include "wx/sensor/SensorRateRules.h"

using velmora::ConfigType;

namespace {

// The position is the choice index, so a reordering must also change CustomChannelUsesSensor and
// kCustomGroupIndex. Custom stays first because index 0 is the fallback in both directions.
constexpr std::array<ConfigType, 9> kCustomChannelTypes{
    ConfigType::Custom,           ConfigType::SingleAxisConfig, ConfigType::DualAxisConfig,
    ConfigType::TripleAxisConfig, ConfigType::QuadAxisConfig,   ConfigType::StatusConfig,
    ConfigType::IMAConfig,        ConfigType::RTCConfig,        ConfigType::ADC2Config,
};
constexpr int64_t kLargestCustomByte = 255;
constexpr int64_t kLargestCustomModulo = std::numeric_limits<uint32_t>::max();

// A whole number within the bounds, or none after marking the field refused
// and adding its line.
std::optional<int64_t> CustomNumber(const wxString& text, int64_t lowest, int64_t largest,
                                    FieldMark& mark, wxString& lines, const wxString& line) {
  const auto value = ParseInt(text);
  if (!value || *value < lowest || *value > largest) {
    mark = FieldMark::Rejected;
    lines += line;
    return std::nullopt;
  }
  return value;
}

}  // namespace

ConfigType CustomChannelType(int index) {
  if (index < 0 || static_cast<size_t>(index) >= kCustomChannelTypes.size())
    return ConfigType::Custom;
  return kCustomChannelTypes[static_cast<size_t>(index)];
}

// A type outside the table shows as index 0, so reading the page back builds a Custom channel.
int CustomChannelTypeIndex(ConfigType type) {
  for (size_t i = 0; i < kCustomChannelTypes.size(); ++i) {
    if (kCustomChannelTypes[i] == type) return static_cast<int>(i);
  }
  return 0;
}

bool CustomChannelUsesSensor(int index) {
  return (index >= 1 && index <= 4) || index == kCustomGroupIndex;
}

wxString CustomFactorText(double factor) {
  // Without a precision the conversion writes the shortest digits that read
  // back as the same double.
  std::array<char, 32> text{};
  // to_chars ignores the locale and writes no terminating null, so the length comes from the end
  // pointer.
  const auto [end, error] = std::to_chars(text.data(), text.data() + text.size(), factor);
  if (error != std::errc()) return wxString();
  return wxString(text.data(), static_cast<size_t>(end - text.data()));
}

CustomChannelTexts ShowCustomChannel(uint32_t number, const velmora::Channel& channel) {
  CustomChannelTexts texts;
  texts.channel = wxString::Format("%u", number);
  texts.wordSize = wxString::Format("%u", unsigned{channel.wordSize});
  texts.values = wxString::Format("%u", unsigned{channel.nValues});
  texts.fixedPointQ = wxString::Format("%u", channel.fixedPointQ);
  // The page has room for one factor only, and reading it back gives that factor to all values.
  texts.conversion =
      CustomFactorText(channel.conversionFactors.empty() ? 1.0 : channel.conversionFactors[0]);
  texts.dataType = static_cast<int>(channel.dataType);
  texts.modulo = wxString::Format("%u", channel.modulo);
  texts.configType = CustomChannelTypeIndex(channel.configType);
  texts.sensorID = wxString::Format(
      "%u", unsigned{channel.configType == ConfigType::ADC2Config ? channel.instanceMask
                                                                  : channel.sensorID});
  return texts;
}

CustomChannelRead ReadCustomChannel(const CustomChannelTexts& texts) {
  CustomChannelRead read;
  wxString& lines = read.lines;
  const auto number = CustomNumber(texts.channel, 0, kLargestCustomByte, read.channelMark, lines,
                                   "Invalid sampling channel (0-255 allowed).\n");
  // Parsed a second time without the word-size rule, to bound Q. With a word size of 12 and a Q of
  // 10, only the word size is refused; text that is no number gives -1 below, which refuses any Q.
  const auto typedWordSize = ParseInt(texts.wordSize);
  const std::optional<uint8_t> wordSize = ParseWordSize(texts.wordSize);
  if (!wordSize) {
    read.wordSizeMark = FieldMark::Rejected;
    lines += "Invalid word size (8, 16, 24 and 32 allowed).\n";
  }
  const auto values = CustomNumber(texts.values, 1, kLargestCustomByte, read.valuesMark, lines,
                                   "Invalid number of values (at least one).\n");
  // Starts at 0 rather than empty, so that an unchecked Q does not fail the test for `valid`; the
  // sensor below does the same.
  std::optional<int64_t> q = 0;
  if (texts.dataType == kCustomFixedPointType) {
    // Against the word size as typed, even one refused above.
    q = CustomNumber(texts.fixedPointQ, 0, typedWordSize.value_or(-1), read.fixedPointQMark, lines,
                     "Invalid Q value (0-wordSize allowed).\n");
  }
  const std::optional<double> factor = ParseReal(texts.conversion);
  if (!factor) {
    read.conversionMark = FieldMark::Rejected;
    lines += "Invalid conversion factor.\n";
  }
  const bool group = texts.configType == kCustomGroupIndex;
  std::optional<int64_t> sensor = 0;
  if (CustomChannelUsesSensor(texts.configType)) {
    sensor = CustomNumber(
        texts.sensorID, 0, kLargestCustomByte, read.sensorIDMark, lines,
        wxString("Invalid ") + (group ? "group" : "sensorID") + " (0 - 255 allowed).\n");
  }
  const auto modulo = CustomNumber(texts.modulo, 1, kLargestCustomModulo, read.moduloMark, lines,
                                   "Invalid modulo.\n");
  // Tests whether each value is present, not whether it is nonzero: a channel, Q, factor or sensor
  // of 0 passes.
  read.valid = number && wordSize && values && q && factor && sensor && modulo;
  if (!read.valid) return read;

  read.number = static_cast<uint32_t>(*number);
  const auto count = static_cast<uint8_t>(*values);
  const auto id = static_cast<uint8_t>(*sensor);
  // The number typed in the sensor field goes into one of two arguments, with 0 in the other:
  // groups use the first, matching the instance mask ShowCustomChannel reads for them.
  read.channel = velmora::Channel(*wordSize, count, CustomChannelType(texts.configType),
                                  group ? id : uint8_t{0}, group ? uint8_t{0} : id, 0);
  // A negative index, as wxWidgets reports for no selection, becomes 0; cast directly it would
  // wrap to a huge type.
  read.channel.dataType = static_cast<uint32_t>(texts.dataType < 0 ? 0 : texts.dataType);
  read.channel.fixedPointQ = static_cast<uint32_t>(*q);
  // One factor per value: 3 values with 0.5 store 0.5 three times.
  read.channel.conversionFactors.assign(count, *factor);
  read.channel.modulo = static_cast<uint32_t>(*modulo);
  return read;
}
