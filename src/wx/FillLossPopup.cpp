/*
 * Builds the question dialog from its layout and turns its two buttons and the close box into end
 * codes for the caller's ShowModal.
 */
#include "wx/FillLossPopup.h"

#include <wx/button.h>
#include <wx/statbmp.h>
#include <wx/xrc/xmlres.h>

#include "wx/ResourceImages.h"
#include "wx/fillloss/FillLossLayout.h"

namespace popup_layout = fill_loss_layout;

FillLossPopup::FillLossPopup(wxWindow* parent, const StatusPost& post) {
  // Without the layout an empty dialog is still created, so the lookup below has a real window to
  // search and reports the icon as missing.
  if (!wxXmlResource::Get()->LoadDialog(this, parent, popup_layout::kPopupObject))
    Create(parent, wxID_ANY, "Fill-in Lost Samples");
  ControlLookup look(this, "FillLossPopup", post);
  auto* icon = look.Find<wxStaticBitmap>(popup_layout::kPopupIcon);
  if (!look.Complete("Constructor")) return;
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { EndModal(0); });
  const auto end = [this](const XrcControl& control, int code) {
    const int id = wxXmlResource::GetXRCID(wxString(control.name.data(), control.name.size()));
    Bind(
        wxEVT_BUTTON, [this, code](wxCommandEvent&) { EndModal(code); }, id);
  };
  end(popup_layout::kPopupContinue, 1);
  end(popup_layout::kPopupCancel, 0);
  icon->SetBitmap(ResourceImages::GetBitmapBundle("node_info", wxSize(32, 32), false));
  Fit();
}
