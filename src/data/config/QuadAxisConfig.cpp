/*
 * Describes a four-axis sensor record through one table of member pointers, option keys and help
 * texts. Raw bytes are wrapped in a ByteReader and go through the descriptor constructor, which
 * hands the header to the base and then reads the axes from the body; text goes through Options
 * instead.
 */
#include "data/config/QuadAxisConfig.h"

#include "data/RecordText.h"
#include "dll/DebugLog.h"

namespace velmora {

const AxisLayout<QuadAxisConfig>& QuadAxisConfig::Layout() {
  using Q = QuadAxisConfig;
  // Each row ties one axis's members to their keys and help texts, so a member and its key must
  // stay in the same row.
  static constexpr AxisFields<Q> axes[] = {
      {&Q::enable1, &Q::offset1, &Q::scale1, "enable1", "offset1", "scale1", "enable 1st axis",
       "offset 1", "scale 1"},
      {&Q::enable2, &Q::offset2, &Q::scale2, "enable2", "offset2", "scale2", "enable 2nd axis",
       "offset 2", "scale 2"},
      {&Q::enable3, &Q::offset3, &Q::scale3, "enable3", "offset3", "scale3", "enable 3th axis",
       "offset 3", "scale 3"},
      {&Q::enable4, &Q::offset4, &Q::scale4, "enable4", "offset4", "scale4", "enable 4th axis",
       "offset 4", "scale 4"}};
  static const AxisLayout<Q> layout{ConfigType::QuadAxisConfig,
                                    "QuadAxisConfig",
                                    L"QuadAxisConfig",
                                    axes,
                                    AxisSettingsText::PresenceOnly,
                                    false,
                                    nullptr};
  return layout;
}

QuadAxisConfig::QuadAxisConfig(uint8_t id, uint8_t headerRev, uint8_t sensorRev)
    : AxisRecord(ConfigType::QuadAxisConfig, id, headerRev, sensorRev) {}

QuadAxisConfig::QuadAxisConfig(const uint8_t* data, uint32_t n)
    : QuadAxisConfig(ByteReader(data, n, "QuadAxisConfig")) {}

QuadAxisConfig::QuadAxisConfig(const ByteReader& descriptor)
    : AxisRecord(ConfigType::QuadAxisConfig, descriptor) {
  // Runs after the base and the members' own initializers, so those cannot overwrite the values
  // read.
  ReadAxes(Body(descriptor));
}

QuadAxisConfig::QuadAxisConfig(const std::wstring& text)
    : AxisRecord(ConfigType::QuadAxisConfig, text) {
  // The result is kept for the one key that is logged below rather than stored.
  const auto parsed = Options().Parse(text, *this);
  // No settings kind exists for this record; the value is only reported, as
  // text from outside: one log line, control characters escaped.
  VM_LOG(-1, utils::textForLog(parsed.Get<std::wstring>("specificSensorSettings")));
}

// The 4 matches the rows of the table in Layout but is a separate literal, not derived from it.
ChannelPair QuadAxisConfig::GetChannel() const { return AxisChannel(4, false); }

}  // namespace velmora
