/*
 * Defines a two-axis sensor record mostly as a table: Layout lists the members, option names and
 * help texts of each axis, and the AxisRecord base does the shared work from it. The constructors
 * differ in their source, being IDs, bytes or text, and pass the same config type to the base.
 * Settings text is accepted but only logged, never stored.
 */
#include "data/config/DualAxisConfig.h"

#include "data/RecordText.h"
#include "dll/DebugLog.h"

namespace velmora {

const AxisLayout<DualAxisConfig>& DualAxisConfig::Layout() {
  using D = DualAxisConfig;
  // X comes before Y here, and each entry ties an axis's flag, offset and scale to their option
  // names.
  static constexpr AxisFields<D> axes[] = {
      {&D::enable1, &D::offset1, &D::scale1, "enable1", "offset1", "scale1", "enable X axis",
       "offset X", "scale X"},
      {&D::enable2, &D::offset2, &D::scale2, "enable2", "offset2", "scale2", "enable Y axis",
       "offset Y", "scale Y"}};
  static const AxisLayout<D> layout{ConfigType::DualAxisConfig,
                                    "DualAxisConfig",
                                    L"DualAxisConfig",
                                    axes,
                                    AxisSettingsText::Hidden,
                                    false,
                                    nullptr};
  return layout;
}

DualAxisConfig::DualAxisConfig(uint8_t id, uint8_t headerRev, uint8_t sensorRev)
    : AxisRecord(ConfigType::DualAxisConfig, id, headerRev, sensorRev) {}

DualAxisConfig::DualAxisConfig(const uint8_t* data, uint32_t n)
    : DualAxisConfig(ByteReader(data, n, "DualAxisConfig")) {}

DualAxisConfig::DualAxisConfig(const ByteReader& descriptor)
    : AxisRecord(ConfigType::DualAxisConfig, descriptor) {
  // Called from the body, not from the base constructor, because enable1, scale1 and the other
  // members receive their defaults after the base is built and would erase values read earlier.
  ReadAxes(Body(descriptor));
}

DualAxisConfig::DualAxisConfig(const std::wstring& text)
    : AxisRecord(ConfigType::DualAxisConfig, text) {
  const auto parsed = Options().Parse(text, *this);
  // No settings kind exists for this record; the value is only reported.
  const std::wstring settings = parsed.Get<std::wstring>("specificSensorSettings");
  // An empty value logs nothing, so text without these settings stays quiet.
  if (!settings.empty()) {
    // Text from outside: one log line, control characters escaped.
    VM_LOG(-1, utils::textForLog(settings));
  }
}

ChannelPair DualAxisConfig::GetChannel() const { return AxisChannel(2, true); }

}  // namespace velmora
