// The main window's battery, charging and GNSS handling: status values reach
// the status dialog, the legend and the battery notices; GNSS parts reach
// the legend and the map.
#include <ctime>

#include "wx/MapDialog.h"
#include "wx/StatusDialog.h"
#include "wx/VelmoraStudio.h"
#include "wx/controls/LegendListCtrl.h"
#include "wx/shell/PlotAreaState.h"

void VelmoraStudio::HandleStatusSample(const std::wstring& port, uint32_t node,
                                       const velmora::Sample& sample) {
  // Status goes on only from the selected port; samples of other ports leave the batteries and the
  // legend untouched.
  if (port != selectedPort_.ToStdWstring() || sample.status.empty()) return;
  if (auto& status = GetStatusDialog())
    status->AddSample(node, static_cast<int64_t>(std::time(nullptr)), sample);
  // Held by reference, so Update changes the stored state of this node. It must come before the
  // legend and Notices, which read what it has just taken in.
  BatteryState& battery = plotArea_->batteries[node];
  battery.Update(sample.status);
  if (legend_) legend_->SetBattery(node, battery.GetLevel(), battery.IsCharging());
  const wxString name = port;
  BatteryState::Context context;
  // On a "log:" port the context carries no node name.
  context.replay = name.StartsWith("log:");
  context.expert = userMode_ > 1;
  if (!context.replay) context.name = GetNodeName(node, name, false);
  for (const BatteryNotice& notice : battery.Notices(GetDeviceInfo(name, node), context))
    AddStatusMessage(notice.level, notice.text);
}

void VelmoraStudio::HandleGpsSample(const std::wstring& port, uint32_t node,
                                    const velmora::Sample& sample) {
  if (sample.gps && port == selectedPort_.ToStdWstring()) {
    AddShowMenuNode(node);
    if (legend_) legend_->SetGNSS(node, sample.gps->navValid ? 1 : 0);
  }
  // Outside the check above: the map is handed samples of every port, with or without a GNSS part.
  if (auto& map = GetMapDialog()) map->AddGPSSample(port, node, sample);
}
