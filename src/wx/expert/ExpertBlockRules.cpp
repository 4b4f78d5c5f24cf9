/*
 * Reads the texts of the IMA and status pages into configuration records and settles conflicts
 * over sampling channels. Both readers check field after field, set a mark for each and gather
 * message lines, so one pass reports several mistakes. A record is filled only once the needed
 * values are there: the IMA reader writes into the caller's record, the status reader returns a
 * new one. Both pass a valid channel through MoveSamplingChannel, whose mark and channel then
 * replace their own.
 */
#include "wx/expert/ExpertBlockRules.h"

#include <algorithm>

#include "wx/novice/NoviceBlockPageRules.h"
#include "wx/sensor/SensorRateRules.h"

using velmora::ConfigType;

namespace {

constexpr uint32_t kExpertBlockHighestIntervalSeconds = 60;

FieldMark ExpertBlockMark(bool valid) { return valid ? FieldMark::Default : FieldMark::Rejected; }

}  // namespace

namespace expert_blocks {

ChannelMove MoveSamplingChannel(const velmora::ChannelMap& held, uint32_t typed, ConfigType owner,
                                uint32_t highest) {
  ChannelMove move;
  const auto entry = held.find(typed);
  // A channel held by the same configuration type is no conflict, so a page can keep the channel
  // its own record already uses.
  if (entry == held.end() || entry->second.configType == owner) {
    move.channel = typed;
    return move;
  }
  move.lines = wxString::Format("Channel %ld is in use:", static_cast<long>(typed));
  // The typed channel is another record's, so the search finds another one
  // or none.
  if (const auto free = ReassignSamplingChannel(held, typed, {owner, std::nullopt}, highest)) {
    move.lines += wxString::Format(" using channel %ld.\n", static_cast<long>(*free));
    move.channel = *free;
    move.mark = FieldMark::Adjusted;
  } else {
    move.lines += " no free channel available!\n";
    // move.channel is not assigned on this path and keeps its default, which the callers then copy
    // over the typed channel.
    move.mark = FieldMark::Rejected;
  }
  return move;
}

ImaRead ReadImaPage(const ImaValues& values, const velmora::IMAConfig* node,
                    const velmora::ChannelMap& held, velmora::IMAConfig& record) {
  ImaRead read;
  const uint32_t version = node ? node->imaVersion : 0;
  // Both channels start as a present 0, not as none. With version 0 or no node their texts are not
  // read, and these zeros let the validity test below pass.
  std::optional<uint32_t> channel = 0;
  std::optional<uint32_t> subscribed = 0;
  if (version >= 1) {
    channel = CountInRange(ParseInt(values.samplingChannel), 0, kImaHighestChannel);
    read.marks.samplingChannel = ExpertBlockMark(channel.has_value());
    if (!channel) {
      read.lines += "Invalid channel value!\n";
    } else {
      const ChannelMove move =
          MoveSamplingChannel(held, *channel, ConfigType::IMAConfig, kImaHighestChannel);
      read.lines += move.lines;
      read.marks.samplingChannel = move.mark;
      channel = move.channel;
    }
    subscribed = CountInRange(ParseInt(values.subscribedChannel), 0, kImaHighestChannel);
    read.marks.subscribedChannel = ExpertBlockMark(subscribed.has_value());
    if (!subscribed) read.lines += "Invalid subscribed channel value!\n";
  }
  const std::optional<uint32_t> interval = CountInRange(ParseInt(values.interval), 1, 65535);
  read.marks.interval = ExpertBlockMark(interval.has_value());
  if (!interval) read.lines += "Invalid IMA sampling interval!\n";
  const std::optional<uint32_t> count = CountInRange(ParseInt(values.valuesPerMessage), 1, 255);
  read.marks.valuesPerMessage = ExpertBlockMark(count.has_value());
  if (!count) read.lines += "Invalid number of values per message!\n";
  // This tests whether the values are present, not whether they are nonzero, so channel 0 is
  // valid.
  read.valid = channel && subscribed && interval && count;
  // The caller's record is still untouched here, so a refused page leaves it as it was.
  if (!read.valid) return read;

  // The node takes over a new interval or count only when told to.
  const uint32_t nodeInterval = node ? node->interval : 0;
  // Without a node both comparison values are 0. Accepted numbers start at 1, so both adopt flags
  // then come out true; with a node interval of 100, typing 100 gives false and 200 gives true.
  const uint32_t nodeCount = node ? node->valuesPerMessage : 0;
  record.adoptInterval = *interval != nodeInterval;
  record.interval = static_cast<uint16_t>(*interval);
  record.adoptValuesPerMessage = *count != nodeCount;
  record.valuesPerMessage = static_cast<uint8_t>(*count);
  record.imaVersion = version;
  record.samplingChannel = static_cast<uint8_t>(*channel);
  record.subscribedChannel = static_cast<uint8_t>(*subscribed);
  return read;
}

// A history of 0 gives 1, and 7 stays 7. The explicit int is needed because uint8_t and int would
// not deduce to one type.
int MinimumHistoryMaximum(uint8_t history) { return std::max<int>(history, 1); }

StatusRead ReadStatusPage(const StatusValues& values, const velmora::VelmoraConfig* node) {
  StatusRead read;
  const std::optional<uint32_t> interval =
      CountInRange(ParseInt(values.interval), 1, kExpertBlockHighestIntervalSeconds);
  read.intervalMark = ExpertBlockMark(interval.has_value());
  if (!interval) read.lines += "Invalid status interval (1s <= interval <= 60s)!\n";
  std::optional<uint32_t> channel =
      CountInRange(ParseInt(values.channel), 0, kHighestSamplingChannel);
  read.channelMark = ExpertBlockMark(channel.has_value());
  if (!channel) read.lines += "Invalid channel value!\n";
  // Stays empty without a node or without its status configuration. No record is then returned,
  // however good the typed values are, but marks and lines are still filled.
  std::optional<uint8_t> version;
  if (node && node->HasConfig(ConfigType::StatusConfig)) {
    version = node->GetStatusConfig().statusVersion;
  } else if (node) {
    read.lines += kUnknownStatusVersionText;
  }
  // The conflict check needs the node's channel map, so without a node the typed channel keeps its
  // range mark alone.
  if (node && channel) {
    const ChannelMove move = MoveSamplingChannel(node->GetChannelMap(), *channel,
                                                 ConfigType::StatusConfig, kHighestSamplingChannel);
    read.lines += move.lines;
    read.channelMark = move.mark;
    channel = move.channel;
  }
  if (!interval || !channel || !version) return read;

  velmora::StatusConfig record;
  // Version 0 has one switch for the whole report, kept in the battery flag.
  record.enableBattery = *version == 0 ? values.enable : values.battery;
  record.enableTemperature = values.temperature;
  record.enablePowerInput = values.powerInput;
  record.enablePowerConsumption = values.powerConsumption;
  // The accepted interval is at most 60, so the narrowing loses nothing.
  record.interval = static_cast<uint16_t>(*interval);
  record.samplingChannel = static_cast<uint8_t>(*channel);
  record.statusVersion = *version;
  read.record = record;
  return read;
}

}  // namespace expert_blocks
