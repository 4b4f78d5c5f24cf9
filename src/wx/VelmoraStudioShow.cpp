// The main window's Show switch (plot updating on or off, and which nodes of
// the selected port the plots draw) and the expected sample intervals that
// the GUI timer checks a node's silence against.
#include <wx/aui/auibar.h>
#include <wx/menu.h>
#include <wx/xrc/xmlres.h>

#include "dll/Velmora.h"
#include "dll/VelmoraLongOps.h"
#include "wx/MapDialog.h"
#include "wx/StatusDialog.h"
#include "wx/VelmoraStudio.h"
#include "wx/controls/MathPlot.h"
#include "wx/controls/mpFXYVector.h"
#include "wx/shell/PlotAreaState.h"
#include "wx/shell/SampleIntervalRule.h"

namespace {

// "Check all", "Check none" and a separator come before the node items.
constexpr size_t kShowMenuNodesFrom = 3;

}  // namespace

// Handles three cases: the Show switch itself, an item of the Show menu, and an event of no item.
// The first two change the stored state; then in each case the curves, dialogs, tool and menu
// ticks are brought in line with that state.
void VelmoraStudio::OnShowData(wxCommandEvent& event) {
  const int id = event.GetId();
  // wxID_NONE is ruled out first, so the event from ApplyShowSwitch cannot flip the switch.
  const bool toggle = id != wxID_NONE && (id == wxXmlResource::GetXRCID("menu_view_show") ||
                                          id == GetToolId(kToolShow));
  PlotAreaState& area = *plotArea_;
  if (toggle) {
    settings_.visualizeData = !settings_.visualizeData;
    // Must follow the flip: RestartFFT reads visualizeData and starts no spectra while it is off.
    RestartFFT();
  } else if (!selectedPort_.empty() && showMenu_) {
    auto& shown = nodeShown_[selectedPort_];
    size_t position = 0;
    for (const wxMenuItem* item : showMenu_->GetMenuItems()) {
      if (item->GetId() == id) {
        // Position 0 turns the port's stored flags on and position 1 turns them off. The separator
        // at position 2 matches neither branch.
        if (position < kShowMenuNodesFrom - 1) {
          for (auto& flag : shown) flag.second = position == 0;
        } else if (position >= kShowMenuNodesFrom &&
                   position - kShowMenuNodesFrom < area.showList.size()) {
          // Node items follow the order of showList, so menu position 4 is showList[1]. wxWidgets
          // has already changed the tick when the event arrives.
          shown[area.showList[position - kShowMenuNodesFrom]] = item->IsChecked();
        }
        break;
      }
      ++position;
    }
  }
  // Visibility depends on the node alone, not on the switch: with updating off, curves already
  // drawn stay in view.
  for (const auto& [node, index] : area.seriesIndex) {
    for (unsigned i = 0; i < area.plots.size(); ++i) {
      if (mpFXYVector* layer = GetNodeLayer(i, node)) layer->SetVisible(IsNodeShown(node));
    }
  }
  for (mpWindow* plot : area.plots) plot->SetDirty();
  if (auto& status = GetStatusDialog()) status->UpdateColours();
  if (auto& map = GetMapDialog()) map->UpdateNodeVisibility();
  UpdateShowTool();
  CheckMenuEntry("View", "", "menu_view_show", settings_.visualizeData);
  if (selectedPort_.empty() || !showMenu_) return;
  size_t position = 0;
  // The ticks are set again from the node states, so "Check all" and "Check none" show on the node
  // items too.
  for (wxMenuItem* item : showMenu_->GetMenuItems()) {
    if (position >= kShowMenuNodesFrom && position - kShowMenuNodesFrom < area.showList.size())
      item->Check(IsNodeShown(area.showList[position - kShowMenuNodesFrom]));
    ++position;
  }
}

// No menu item matches, so neither the switch nor a node flag changes, and the spectra are not
// restarted.
void VelmoraStudio::ApplyShowSwitch() {
  // An event of no item: only the stored switch is applied.
  wxCommandEvent event(wxEVT_MENU, wxID_NONE);
  OnShowData(event);
}

// Redraws the tool from the switch and the selected port's node flags.
void VelmoraStudio::UpdateShowTool() {
  const int id = GetToolId(kToolShow);
  if (!toolbar_ || !toolbar_->FindTool(id)) return;
  // One node switched off is enough. A port without stored flags counts as having none hidden.
  bool hidden = false;
  if (const auto shown = nodeShown_.find(selectedPort_); shown != nodeShown_.end()) {
    for (const auto& [node, flag] : shown->second) hidden = hidden || !flag;
  }
  // The switched-off picture wins over the partly hidden one.
  const wxString image = !settings_.visualizeData ? "office-chart-line-hide"
                         : hidden                 ? "office-chart-line-some"
                                                  : "office-chart-line";
  // A stored size of 0 stands for 16 pixels.
  const int side = settings_.toolbarBitmapSize == 0 ? 16 : settings_.toolbarBitmapSize;
  toolbar_->SetToolBitmap(
      id, GetBitmapBundle(image, wxSize(side, side), !toolbar_->GetToolEnabled(id)));
  toolbar_->SetToolShortHelp(
      id, settings_.visualizeData ? "Disable updating the plots." : "Enable updating the plots.");
  toolbar_->SetToolLabel(id, settings_.visualizeData ? "Hide" : "Show");
  toolbar_->Refresh(true);
}

// Returns 0 when no interval is stored for the port or node, and the lookup adds no entry.
double VelmoraStudio::GetSampleInterval(const wxString& port, uint32_t node) const {
  const auto& intervals = plotArea_->sampleIntervals;
  const auto p = intervals.find(port);
  if (p == intervals.end()) return 0;
  const auto n = p->second.find(node);
  return n == p->second.end() ? 0 : n->second;
}

// Needs the node's configuration and device information to be in place, which is why
// ReceivedConfig posts it after a configuration has come in. The result is what RunSecondsWork
// uses to judge a node's silence.
void VelmoraStudio::UpdateSampleInterval(const wxString& port, uint32_t node) {
  const velmora::VelmoraConfig config = velmora::GetConfiguration(port.ToStdWstring(), node);
  const velmora::DeviceInfo info = GetDeviceInfo(port, node);
  SetSampleInterval(port, node,
                    ExpectedSampleInterval(config, info.GetConnectionType(),
                                           velmora::CustomChannelGet(info.serialNr)));
}
