// SensorConfigStore: the one exit for configurations and requests, and the
// I/O configuration dialog's services built on it.
#include <wx/intl.h>

#include "data/config/GenericSensorConfig.h"
#include "data/config/IOConfigSettings.h"
#include "data/config/OtherAxisConfig.h"
#include "dll/Velmora.h"
#include "wx/VelmoraStudioConfig.h"
#include "wx/sensor/SensorConfigFrame.h"
#include "wx/sensor/SensorConfigStore.h"

using velmora::ConfigType;
using velmora::VelmoraConfig;

namespace {

// The sensor ID of the I/O record within OtherAxisConfig, the one SensorLabels.cpp labels
// Input/Output.
constexpr uint32_t kIOSensorID = 1;
const wxString kSendingReplayPrefix = "log:";

}  // namespace

bool SensorConfigStore::SendConfig(const wxString& port, const VelmoraConfig& config,
                                   uint32_t node) {
  // Tested before the port state, so that a replay port leaves no status row.
  if (port.StartsWith(kSendingReplayPrefix)) return false;
  if (port.empty()) {
    frame_.AddStatusMessage(0, "Port is empty.");
    return false;
  }
  if (frame_.GetPortState(port) != SensorConfigFrame::kPortStarted) {
    frame_.AddStatusMessage(0, "Port " + port + " is not started.");
    return false;
  }
  wxString announcement;
  // Reset is tested before request, so a set with both marks is announced as a reset. A plain
  // request leaves the announcement empty and gets no row.
  if (config.GetIsDefault()) {
    announcement = node == kAllNodes ? wxString("Resetting the configuration of all nodes.")
                                     : wxString::Format("Resetting the configuration of %s.",
                                                        frame_.GetNodeName(node, port, false));
  } else if (!config.GetIsRequest()) {
    announcement = node == kAllNodes ? wxString("Broadcasting the configuration to all nodes.")
                                     : wxString::Format("Sending configuration to %s.",
                                                        frame_.GetNodeName(node, port, false));
  }
  if (!announcement.empty()) frame_.AddStatusMessage(3, announcement);

  const bool sent = velmora::SendConfiguration(port.ToStdWstring(), config, node);
  // A reset that is also marked as a request is not plain, in line with the announcement above,
  // and may start the store countdown.
  const bool plainRequest = config.GetIsRequest() && !config.GetIsDefault();
  const VelmoraStudioConfig& settings = frame_.GetSettings();
  if (sent && !plainRequest && settings.autoStoreSettings) {
    frame_.StartStoreConfigTimer(port, node, settings.timeoutStoreConfig, true);
  }
  // A plain request that fails adds no row; the caller learns of it from the result alone.
  if (!sent && !announcement.empty()) {
    frame_.AddStatusMessage(0, "Not able to write config to port " + port);
  }
  return sent;
}

bool SensorConfigStore::SendIOConfiguration(const wxString& port, uint32_t node,
                                            std::shared_ptr<velmora::IOConfiguration> settings) {
  const VelmoraConfig* received = Find(received_, port, node);
  if (!settings || !received ||
      !received->HasConfig(ConfigType::OtherAxisConfig, kIOSensorID,
                           velmora::AxisConfigDescriptorType::Configuration)) {
    return false;
  }
  // Works on a copy of the received record: replacing the settings pointer there leaves the stored
  // record as the node last reported it.
  auto entry =
      std::make_shared<velmora::OtherAxisConfig>(received->GetOtherAxisConfig(kIOSensorID));
  entry->specificSensorSettings = std::move(settings);
  auto block = std::make_shared<velmora::GenericSensorConfig>(ConfigType::OtherAxisConfig);
  // The block is built from scratch and holds this one sensor, so the revision has to be carried
  // over from the node's own block.
  block->configRevision =
      received->GetGenericSensorConfig(ConfigType::OtherAxisConfig).configRevision;
  block->axisConfigs.push_back(std::move(entry));
  VelmoraConfig config;
  // Not being a request makes SendConfig announce the set and, if the settings ask for it, start
  // the store countdown.
  config.SetIsRequest(false);
  config.AddConfig(std::move(block));
  return SendConfig(port, config, node);
}

// Sent as a plain request, so neither an announcement nor a store countdown follows, and the
// result is dropped. Node 0 becomes 0xffff, the address for all nodes.
void SensorConfigStore::RequestIOCapability(const wxString& port, uint32_t node) {
  VelmoraConfig request;
  request.SetIsRequest(true);
  request.AddConfig(ConfigType::OtherAxisConfig, kIOSensorID,
                    velmora::AxisConfigDescriptorType::Capability);
  SendConfig(port, request, node == 0 ? kAllNodes : node);
}
