/*
 * Maps a stored power byte to one of three levels and back, and turns the radio page's texts into
 * a new record. The read checks each field the node's version uses before any refusal ends it, so
 * one pass marks and reports all bad fields together. The record is built only after that, from
 * the page's values plus the node's version and chip.
 */
#include "wx/expert/ExpertRadioRules.h"

#include "wx/novice/NoviceBlockPageRules.h"
#include "wx/sensor/GlobalSamplingRules.h"
#include "wx/sensor/SensorRateRules.h"

namespace {

// The first record version's power levels and the powers they send.
constexpr uint8_t kExpertRadioLowPower = 6;
constexpr uint8_t kExpertRadioMediumPower = 11;
constexpr uint8_t kExpertRadioHighPower = 255;
// These bounds are exclusive: 6 is level 0, 7 to 11 are level 1, and 12 upwards is level 2. Each
// power that LevelPower sends therefore reads back as the level it came from.
constexpr uint8_t kExpertRadioLowBelow = 7;
constexpr uint8_t kExpertRadioMediumBelow = 12;

FieldMark ExpertRadioMark(bool valid) { return valid ? FieldMark::Default : FieldMark::Rejected; }

}  // namespace

namespace expert_radio {

int PowerLevel(uint8_t power) {
  if (power < kExpertRadioLowBelow) return 0;
  if (power < kExpertRadioMediumBelow) return 1;
  return 2;
}

uint8_t LevelPower(int level) {
  switch (level) {
    case 0: return kExpertRadioLowPower;
    case 2: return kExpertRadioHighPower;
    default: return kExpertRadioMediumPower;
  }
}

PageRead ReadPage(const PageValues& values, const velmora::RadioConfig& node) {
  PageRead read;
  const std::optional<uint8_t> channel = global_sampling::ParseRadioChannel(values.channel);
  read.marks.channel = ExpertRadioMark(channel.has_value());
  if (!channel) read.lines += "Invalid radio channel!\n";
  const std::optional<unsigned> nodes = global_sampling::ParseNodeCount(values.nodes);
  read.marks.nodes = ExpertRadioMark(nodes.has_value());
  if (!nodes) read.lines += global_sampling::kInvalidNodeCountText;
  const std::optional<uint32_t> slot = CountInRange(ParseInt(values.slotFrequency), 1, 65535);
  read.marks.slotFrequency = ExpertRadioMark(slot.has_value());
  if (!slot) read.lines += "Invalid slot frequency!\n";
  // Version 0 carries neither: both go out as 0.
  int8_t dbm = 0;
  uint16_t rate = 0;
  // Stays true when the version is not 1, so the two unread fields cannot block the record.
  bool secondValid = true;
  if (node.radioConfigVersion == 1) {
    const std::optional<int64_t> typedDbm = ParseInt(values.powerDbm);
    // The range is tested on the 64-bit value, because the cast to int8_t would turn 200 into -56.
    const bool dbmValid = typedDbm && *typedDbm >= -128 && *typedDbm <= 127;
    read.marks.powerDbm = ExpertRadioMark(dbmValid);
    if (dbmValid) {
      dbm = static_cast<int8_t>(*typedDbm);
    } else {
      read.lines += "Invalid transmit power!\n";
    }
    const std::optional<uint32_t> typedRate =
        CountInRange(ParseInt(values.transmissionRate), 1, 65535);
    read.marks.transmissionRate = ExpertRadioMark(typedRate.has_value());
    if (typedRate) {
      rate = static_cast<uint16_t>(*typedRate);
    } else {
      read.lines += "Invalid transmission rate!\n";
    }
    secondValid = dbmValid && typedRate;
  }
  if (!channel || !nodes || !slot || !secondValid) return read;

  velmora::RadioConfig record;
  record.radioConfigVersion = node.radioConfigVersion;
  record.radioChip = node.radioChip;
  record.enableRadio = values.enableRadio;
  record.listenAllSlots = values.listenAllSlots;
  record.highGain = values.highGain;
  record.transmitPower = LevelPower(values.powerLevel);
  record.transmitPowerDbm = dbm;
  record.channel = *channel;
  // The record counts one slot more than the nodes: 63 nodes give 64 slots, which fits the byte.
  record.nSlots = static_cast<uint8_t>(*nodes + 1);
  record.slotFrequency = static_cast<uint16_t>(*slot);
  record.transmissionRate = rate;
  read.record = record;
  return read;
}

}  // namespace expert_radio
