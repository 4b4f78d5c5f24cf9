/*
 * Maps the items of the two input choices to channels and back, and turns typed text into numbers
 * within the record's limits. The item functions give an answer for every argument, while the
 * parsers refuse with an empty optional. Nothing here keeps state, so the calls can come in any
 * order.
 */
#include "wx/sensor/ADCFieldRules.h"

#include "wx/sensor/SensorRateRules.h"

using velmora::ADCChannel;

namespace {

constexpr int kADCInputs = 8;
constexpr float kADCScaleLimit = 16.0f;
constexpr int64_t kADCOffsetLowest = -32768;
constexpr int64_t kADCOffsetHighest = 32767;
constexpr double kADC2ScaleLimit = 24;
constexpr int64_t kADC2OffsetLowest = -8388608;
constexpr int64_t kADC2OffsetHighest = 8388607;

}  // namespace

int ADCFirstChannelItem(ADCChannel channel) {
  const int number = static_cast<int>(channel);
  return number < kADCInputs ? number : kADCFirstChannelItems - 1;
}

// Items lie one below their input: input 7 is item 6. Input 0 shares item 0 with input 1, so
// reading that item back through ADCSecondChannelOfItem gives input 1.
int ADCSecondChannelItem(ADCChannel channel) {
  const int number = static_cast<int>(channel);
  if (number >= kADCInputs) return kADCSecondChannelItems - 1;
  return number < 1 ? 0 : number - 1;
}

ADCChannel ADCFirstChannelOfItem(int item) {
  if (item < 0 || item >= kADCInputs) return ADCChannel::None;
  return static_cast<ADCChannel>(item);
}

ADCChannel ADCSecondChannelOfItem(int item) {
  if (item < 0 || item + 1 >= kADCInputs) return ADCChannel::None;
  return static_cast<ADCChannel>(item + 1);
}

std::optional<int> ADCSecondChannelFollowing(int first, int second, int secondCount) {
  // Item `second` stands for input `second` + 1, so this compares inputs. With `first` 3 and
  // `second` 2 both choices mean input 3, and the result is item 3, which is input 4.
  if (first < second + 1) return std::nullopt;
  return first < secondCount ? first : secondCount - 1;
}

std::optional<float> ParseADCScale(const wxString& text) {
  const auto value = ParseReal(text);
  if (!value) return std::nullopt;
  const auto scale = static_cast<float>(*value);
  // Written as a negated range so that NaN, which fails both comparisons, is refused as well.
  if (!(scale > -kADCScaleLimit && scale < kADCScaleLimit)) return std::nullopt;
  return scale;
}

std::optional<int16_t> ParseADCOffset(const wxString& text) {
  const auto value = ParseInt(text);
  if (!value || *value < kADCOffsetLowest || *value > kADCOffsetHighest) return std::nullopt;
  return static_cast<int16_t>(*value);
}

std::optional<float> ParseADC2Scale(const wxString& text) {
  const auto value = ParseReal(text);
  if (!value || *value <= -kADC2ScaleLimit || *value >= kADC2ScaleLimit) return std::nullopt;
  return static_cast<float>(*value);
}

std::optional<int32_t> ParseADC2Offset(const wxString& text) {
  const auto value = ParseInt(text);
  if (!value || *value < kADC2OffsetLowest || *value > kADC2OffsetHighest) return std::nullopt;
  return static_cast<int32_t>(*value);
}
