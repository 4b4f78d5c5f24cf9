// The firmware dialog's progress display: the library's reports filed into
// the device they concern, and a device's texts shown.
#include <wx/checkbox.h>
#include <wx/stattext.h>

#include <array>

#include "data/ServiceMessage.h"
#include "wx/ControlLookup.h"
#include "wx/FirmwareWindow.h"
#include "wx/Prompter.h"
#include "wx/VelmoraStudio.h"
#include "wx/firmware/FirmwareFrame.h"
#include "wx/firmware/FirmwareLayout.h"
#include "wx/firmware/FirmwareProgress.h"

// Drops responses that are not progress reports of the reprogramming group, files the rest into a
// device record and refreshes the display. A node that is not in the device list is filed under
// noDevice_, just like node 0.
void FirmwareWindow::ReceivedServiceResponse(const wxString& port, uint32_t node,
                                             std::shared_ptr<velmora::ServiceResponse> response) {
  if (!response || response->GetGroup() != velmora::ServiceGroup::Reprogramming ||
      response->GetType() != 1)
    return;
  const auto report = std::dynamic_pointer_cast<velmora::RRPProgress>(response);
  if (!report) return;
  // A package checked alone reports as node 0: it belongs to the record of
  // no device, never to whatever device is selected meanwhile.
  FirmwareDevice* found = node == 0 ? nullptr : devices_.Find(node);
  FirmwareDevice& device = found ? *found : noDevice_;
  const FirmwareReportEffect effect =
      FileFirmwareReport(device, static_cast<uint32_t>(report->type), report->success,
                         report->message, rules_->GetUserMode() < 2);
  // Filing only returns what should follow; the node list is changed here, after the report has
  // been stored in the record.
  if (effect.dropNode) rules_->UpdateNodeList(port, node, true, false);
  // The record of no device is shown only while no device is selected.
  if (found || GetSelectedNodeID() <= 0) ShowDeviceInfo(device, false);
  UpdateControlsState();
}

// Shows a device's record in up to three steps: the identity labels and component list when they
// need redrawing, the validate to reprogram lines on every call, and a reset notice when one is
// due. A record with a node number is shown only while that node is selected.
void FirmwareWindow::ShowDeviceInfo(FirmwareDevice& device, bool force) {
  namespace fw_layout = firmware_layout;
  ControlLookup look = Lookup();
  auto* reset = look.Find<wxCheckBox>(fw_layout::kResetFactory);
  // Labels share the numbering of infoTexts, so one index serves both. Texts that have no label in
  // the layout keep a null pointer here.
  std::array<wxStaticText*, FirmwareDevice::kInfoTexts> labels{};
  for (size_t i = 0; i < labels.size(); ++i) {
    if (fw_layout::kInfoLabels[i]) labels[i] = look.Find<wxStaticText>(*fw_layout::kInfoLabels[i]);
  }
  // The lookups are all made first and judged together, so nothing is half drawn when a control is
  // missing.
  if (!look.Complete("ShowDeviceInfo")) return;
  if (device.nodeID != 0 && static_cast<int>(device.nodeID) != GetSelectedNodeID()) return;
  if (FirmwareIdentityRedrawn(device, force)) {
    reset->SetValue(device.factoryReset);
    for (size_t i = FirmwareDevice::kDeviceHardware; i <= FirmwareDevice::kFormatVersion; ++i)
      labels[i]->SetLabel(device.infoTexts[i]);
    if (FirmwareComponentsRefilled(device, force)) FillComponentList(device);
    Layout();
  }
  for (size_t i = FirmwareDevice::kValidateLine; i <= FirmwareDevice::kReprogramLine; ++i)
    labels[i]->SetLabel(device.infoTexts[i]);
  // This comes after the lines above are written, because the notice may replace the validate line
  // that was just set from the record.
  const auto notice = FirmwareResetNoticeFor(device, force);
  if (!notice) return;
  const wxString name = frame_->GetNodeName(device.nodeID, GetDevicePort(device), false);
  frame_->AddStatusMessage(notice->level, wxString::Format(notice->status, name));
  if (notice->validateLine) labels[FirmwareDevice::kValidateLine]->SetLabel(*notice->validateLine);
  if (notice->askRestart) {
    Prompter::Ask("Please restart the device for the changes to take effect!", "Message",
                  wxOK | wxCENTRE);
  }
}
