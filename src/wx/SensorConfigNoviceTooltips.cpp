/*
 * Sets the dialog's tooltips from UTF-8 texts, directly on the node list if it exists and by
 * control name for every table row.
 */
#include <wx/tooltip.h>

#include "wx/SensorSettingsDialog.h"
#include "wx/controls/wxCheckedListCtrl.h"
#include "wx/novice/NoviceTooltips.h"

void SensorConfigNoviceDialog::SetTooltips() {
  if (nodeList_)
    nodeList_->SetToolTip(
        wxString::FromUTF8(novice_tooltips::kNodeList.data(), novice_tooltips::kNodeList.size()));
  for (const auto& [name, text] : novice_tooltips::Rows())
    SetTooltip(wxString::FromUTF8(name), wxString::FromUTF8(text.data(), text.size()));
}
