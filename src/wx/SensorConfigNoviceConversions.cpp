// The conversion factors the data-acquisition channel page keeps in a node's
// GUI settings, turned into the node's custom channels.

#include <bit>

#include "data/VelmoraConfig.h"
#include "data/config/ConfigChannel.h"
#include "wx/NodeInfo.h"
#include "wx/SensorConfigFrame.h"
#include "wx/SensorConfigNoviceDialog.h"
#include "wx/VelmoraStudioConfig.h"
#include "wx/ZuvoChannelRules.h"

// Brings a node's custom channels in line with the conversion factors in its settings. It builds
// the wanted layouts from the received channel map, leaves custom channels that already match,
// removes the other ones of the same sensor, and adds what remains. Removal comes before adding,
// so a changed layout replaces the old one under its number. Without a received set nothing is
// wanted.
void SensorConfigNoviceDialog::UpdateConversionChannels(const wxString& port, uint32_t node) {
  const velmora::DeviceInfo device = Frame().GetDeviceInfo(port, node);
  const NodeInfo& info = Frame().GetSettings().GetNodeInfo(device.GetNodeID(), device.serialNr);
  auto& receivedSets = Store().Received(port);
  const auto received = receivedSets.find(node);
  velmora::ChannelMap wanted;
  if (received != receivedSets.end()) {
    const velmora::ChannelMap channels = received->second.GetChannelMap();
    for (const auto& [index, factor] : info.zuvoConversion) {
      if (index >= 8) continue;
      for (const auto& [number, channel] : channels) {
        if (channel.configType != velmora::ConfigType::SingleAxisConfig ||
            channel.sensorID != kZuvoChannelSensorID || !(channel.instanceMask & (1u << index)))
          continue;
        // The first factor for a channel copies its received layout; later factors find that entry
        // and extend it.
        velmora::Channel& layout = wanted.try_emplace(number, channel).first->second;
        // The factor's place among the channel's values: its instances below.
        const auto position = static_cast<size_t>(
            std::popcount(unsigned{channel.instanceMask} & ((1u << index) - 1)));
        // With instance mask 0b1011 and index 3, two set bits lie below, so the position is 2 and
        // the list needs three entries. Places without a factor are filled with 1.0.
        if (layout.conversionFactors.size() <= position)
          layout.conversionFactors.resize(position + 1, 1.0);
        layout.conversionFactors[position] = factor;
      }
    }
  }
  for (const auto& [number, custom] : GetCustomChannels(node)) {
    const auto same = wanted.find(number);
    if (same != wanted.end() && same->second == custom) {
      // The node already has this exact channel, so it is neither removed nor added again.
      wanted.erase(same);
    } else if (custom.configType == velmora::ConfigType::SingleAxisConfig &&
               custom.sensorID == kZuvoChannelSensorID) {
      RemoveCustomChannel(node, static_cast<int32_t>(number), port);
    }
  }
  for (const auto& [number, layout] : wanted)
    AddCustomChannel(node, static_cast<int32_t>(number), layout, port);
}
