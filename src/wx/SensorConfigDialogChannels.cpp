// The sensor dialogs' custom channels and the sampling channel of a new
// analog-input group and the record it joins (SensorSettingsBase.h).
#include <wx/msgdlg.h>

#include <memory>
#include <optional>
#include <utility>

#include "data/VelmoraConfig.h"
#include "data/config/ADC2Config.h"
#include "data/config/ConfigChannel.h"
#include "data/config/KRynBoardConfig.h"
#include "dll/VelmoraLongOps.h"
#include "wx/NodeInfo.h"
#include "wx/Prompter.h"
#include "wx/SensorSettingsBase.h"
#include "wx/VelmoraStudioConfig.h"
#include "wx/sensor/ADC2Rebuild.h"
#include "wx/sensor/SensorChannelRules.h"
#include "wx/sensor/SensorConfigFrame.h"

namespace {

constexpr int32_t kSensorDialogAllChannels = -1;
// Channels 0 to 255 are kept in the program's settings; others reach only the library.
constexpr int32_t kSensorDialogLastKeptChannel = 255;

bool SensorDialogKeptChannel(int32_t channel) {
  return channel >= 0 && channel <= kSensorDialogLastKeptChannel;
}

}  // namespace

// Writes the layout to two places: the node's settings record, and the library, which takes it by
// serial number. An empty port means the selected one. Channel 300, for example, skips the
// settings but is still passed to the library.
void SensorConfigDialog::AddCustomChannel(uint32_t node, int32_t channel,
                                          const velmora::Channel& layout, const wxString& port) {
  const velmora::DeviceInfo device =
      Frame().GetDeviceInfo(port.empty() ? Frame().GetSelectedPort() : port, node);
  // Without a serial number the library keeps nothing either: no settings
  // record is made for such a node.
  if (device.serialNr != 0 && SensorDialogKeptChannel(channel)) {
    NodeInfo& info = Frame().GetSettings().GetNodeInfo(device.GetNodeID(), device.serialNr);
    // Replaces a layout already kept for the channel. The cast cannot wrap, as the range check has
    // ruled out negative numbers.
    info.customChannel.insert_or_assign(static_cast<uint32_t>(channel), layout);
  }
  velmora::CustomChannelAdd(device.serialNr, channel, layout);
}

// Mirrors AddCustomChannel, so both places have to be updated here too. Channel -1 clears all of
// the node's kept channels; a number such as 300 leaves the settings alone and goes to the library
// only.
void SensorConfigDialog::RemoveCustomChannel(uint32_t node, int32_t channel, const wxString& port) {
  const velmora::DeviceInfo device =
      Frame().GetDeviceInfo(port.empty() ? Frame().GetSelectedPort() : port, node);
  if (device.serialNr != 0 &&
      (channel == kSensorDialogAllChannels || SensorDialogKeptChannel(channel))) {
    NodeInfo& info = Frame().GetSettings().GetNodeInfo(device.GetNodeID(), device.serialNr);
    if (channel == kSensorDialogAllChannels) {
      info.customChannel.clear();
    } else {
      info.customChannel.erase(static_cast<uint32_t>(channel));
    }
  }
  velmora::CustomChannelRemove(device.serialNr, channel);
}

// Answers from the library, not from the settings record, and only for a node of the selected
// port.
std::map<uint32_t, velmora::Channel> SensorConfigDialog::GetCustomChannels(uint32_t node) {
  return velmora::CustomChannelGet(Frame().GetDeviceInfo(Frame().GetSelectedPort(), node).serialNr);
}

// Returns -1 when no node is selected or when the node lacks either a current or a received
// configuration, since the allocation takes both.
int32_t SensorConfigDialog::AllocateADC2Channel(velmora::ADC2Config& target, bool enableSampling,
                                                bool enableTransmit, bool enableLogging,
                                                uint16_t mod, uint8_t wordSize) {
  uint32_t node = 0;
  if (!GetSelectedNode(node)) return -1;
  const wxString port = Frame().GetSelectedPort();
  auto& current = Store().Current(port);
  auto& received = Store().Received(port);
  // Uses find rather than the index operator, so that asking about an unknown node adds no empty
  // configuration for it.
  const auto currentSet = current.find(node);
  const auto receivedSet = received.find(node);
  if (currentSet == current.end() || receivedSet == received.end()) return -1;
  const AnalogChannelAllocation allocation =
      ::AllocateADC2Channel(currentSet->second, receivedSet->second, target,
                            {enableSampling, enableTransmit, enableLogging, mod, wordSize});
  // The user is told, and the channel from the allocation is still returned to the caller.
  if (allocation.exhausted) {
    Prompter::Ask("No more sampling channel positions available!", "Message", wxOK);
  }
  return allocation.channel;
}

// Builds a new record from the one in the set, which is const here and stays as it is; the caller
// has to store the result. Null means the rebuild gave no record.
std::shared_ptr<velmora::ADC2Config> SensorConfigDialog::RebuildADC2FromPage(
    const velmora::VelmoraConfig& set, int input, const velmora::ADCGroupDescriptor& group,
    const ADC2InputEdit& edit) {
  const AnalogGroupSettings settings{group.enableSampling, group.enableTransmit,
                                     group.enableLogging, group.mod, group.wordSize};
  // Left empty when the set has no board record, which RebuildADC2 can thus tell apart from a
  // record with zero boards.
  std::optional<size_t> boards;
  if (set.HasConfig(velmora::ConfigType::KrynBoardConfig))
    boards = set.GetKrynBoardConfig().nonDiffBoard.size();
  // Lets the rebuild ask for a sampling channel without knowing the dialog. The callback holds
  // this, so it must not outlive the dialog, and calling it can bring up the message about
  // exhausted channels.
  const ADC2Allocate allocate = [this](velmora::ADC2Config& target,
                                       const AnalogGroupSettings& wanted) {
    return AllocateADC2Channel(target, wanted.enableSampling, wanted.enableTransmit,
                               wanted.enableLogging, wanted.mod, wanted.wordSize);
  };
  auto rebuilt = RebuildADC2(set.GetADC2Config(), input, edit, settings, boards, allocate);
  if (!rebuilt) return nullptr;
  return std::make_shared<velmora::ADC2Config>(std::move(*rebuilt));
}
