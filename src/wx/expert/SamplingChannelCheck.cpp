/*
 * Turns the answer of SensorSamplingChannel into the channel, message lines and mark a page needs,
 * leaving the channel unset on a refusal and the mark at its default when the entry stands.
 */
#include "wx/expert/SamplingChannelCheck.h"

#include "data/config/ConfigChannel.h"

SamplingChannelResult CheckSamplingChannel(uint8_t channel,
                                           const std::map<uint32_t, velmora::Channel>* channels,
                                           const ChannelOwner& owner) {
  SamplingChannelResult result;
  if (!channels) {
    result.channel = channel;
    return result;
  }
  const std::optional<uint8_t> used = SensorSamplingChannel(*channels, channel, owner);
  // An empty optional equals no number, so a search without a result also goes on to the message.
  if (used == channel) {
    result.channel = channel;
    return result;
  }
  result.lines = wxString::Format("Channel %ld is in use:", static_cast<long>(channel));
  if (used) {
    result.lines += wxString::Format(" using channel %ld.\n", static_cast<long>(*used));
    result.channel = used;
    result.mark = FieldMark::Adjusted;
  } else {
    result.lines += " no free channel available!\n";
    result.mark = FieldMark::Rejected;
  }
  return result;
}
