// SensorConfigExpertDialog: the controls' help texts (ExpertTooltips.h), set
// once as the dialog is built.
#include "wx/SensorSettingsExpertDialog.h"
#include "wx/controls/wxCheckedListCtrl.h"
#include "wx/expert/ExpertTooltips.h"

void SensorConfigExpertDialog::InitializeTooltips() {
  if (nodeList_)
    nodeList_->SetToolTip(
        wxString::FromUTF8(expert_tooltips::kNodeList.data(), expert_tooltips::kNodeList.size()));
  // A name the layout lacks costs its one status line; the other rows are
  // still set.
  for (const auto& row : expert_tooltips::Rows())
    SetTooltip(wxString::FromUTF8(row.name), wxString::FromUTF8(row.text.data(), row.text.size()));
  Refresh();
}
