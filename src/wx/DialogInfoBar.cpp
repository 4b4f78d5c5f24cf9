/*
 * Swaps a dialog's placeholder for an info bar and shows messages in it, fitting the dialog again
 * when a message appears or the default "Hide" dismisses the bar.
 */
#include "wx/DialogInfoBar.h"

#include <wx/infobar.h>
#include <wx/sizer.h>
#include <wx/window.h>

#include <utility>

#include "wx/DialogFit.h"

wxInfoBarGeneric* CreateInfoBar(wxWindow* dialog, wxWindow* topPlaceholder,
                                wxWindow* bottomPlaceholder, bool onTop,
                                std::function<void()> onHide) {
  wxWindow* placeholder = onTop ? topPlaceholder : bottomPlaceholder;
  wxSizer* sizer = dialog ? dialog->GetSizer() : nullptr;
  // Checked before the bar is made, so a refusal leaves the dialog as it was; false keeps the
  // search out of nested sizers, as in Replace below.
  if (!placeholder || !sizer || !sizer->GetItem(placeholder, false)) return nullptr;
  auto* bar = new wxInfoBarGeneric(dialog);
  bar->SetShowHideEffects(wxSHOW_EFFECT_NONE, wxSHOW_EFFECT_NONE);
  bar->AddButton(wxID_CLOSE, "Hide");
  bar->Bind(
      wxEVT_BUTTON,
      [bar, dialog, onHide = std::move(onHide)](wxCommandEvent&) {
        if (onHide) {
          onHide();
        } else if (bar->IsShown()) {
          bar->Dismiss();
          FitWithinScreen(dialog);
        }
      },
      wxID_CLOSE);
  sizer->Replace(placeholder, bar, false);
  // Replace takes the placeholder out of the sizer only; it is still the dialog's child and has to
  // be destroyed.
  placeholder->Destroy();
  dialog->Layout();
  return bar;
}

void ShowInfoMessage(wxInfoBarGeneric* bar, wxWindow* dialog, const wxString& message, int flags) {
  if (!bar) return;
  wxString text = message;
  if (text.EndsWith("\n")) text.RemoveLast();
  if (text.empty()) return;
  bar->ShowMessage(text, flags);
  bar->Layout();
  if (dialog) FitWithinScreen(dialog);
}
