/*
 * Supports dialogs with control lookup, an info bar and a fit at first show. A caller runs its
 * Find calls, then asks Complete before using the pointers. CreateInfoBar may return null, which
 * ShowInfoMessage accepts and ignores.
 */
#include "wx/NodeDialogHelpers.h"

#include <wx/infobar.h>
#include <wx/sizer.h>
#include <wx/window.h>

#include <memory>
#include <utility>

NodeDialogLookup::NodeDialogLookup(const wxWindow* dialog, wxString prefix, StatusPost post)
    : dialog_(dialog), prefix_(std::move(prefix)), post_(std::move(post)) {}

bool NodeDialogLookup::Complete(const wxString& operation) {
  const bool complete = !missing_;
  // Clearing the flag lets the same lookup serve the next operation.
  missing_ = false;
  if (!complete && post_) post_(4, prefix_ + ": " + operation + " resource unavailable");
  return complete;
}

wxInfoBarGeneric* CreateInfoBar(wxWindow* dialog, wxWindow* topPlaceholder,
                                wxWindow* bottomPlaceholder, bool onTop,
                                std::function<void()> onHide) {
  wxWindow* placeholder = onTop ? topPlaceholder : bottomPlaceholder;
  wxSizer* sizer = dialog ? dialog->GetSizer() : nullptr;
  if (!placeholder || !sizer || !sizer->GetItem(placeholder, false)) return nullptr;
  auto* bar = new wxInfoBarGeneric(dialog);
  bar->SetShowHideEffects(wxSHOW_EFFECT_NONE, wxSHOW_EFFECT_NONE);
  bar->AddButton(wxID_CLOSE, "Hide");
  bar->Bind(
      wxEVT_BUTTON,
      [bar, dialog, onHide = std::move(onHide)](wxCommandEvent&) {
        if (onHide) {
          // A given onHide replaces the default completely, so hiding the bar and refitting are
          // then its job.
          onHide();
        } else if (bar->IsShown()) {
          bar->Dismiss();
          dialog->Fit();
        }
      },
      wxID_CLOSE);
  sizer->Replace(placeholder, bar, false);
  // Pointers to this placeholder are invalid from here on.
  placeholder->Destroy();
  dialog->Layout();
  return bar;
}

void ShowInfoMessage(wxInfoBarGeneric* bar, wxWindow* dialog, const wxString& message, int flags) {
  if (!bar) return;
  wxString text = message;
  // "Done\n" shows as "Done"; a lone line break becomes empty and shows nothing.
  if (text.EndsWith("\n")) text.RemoveLast();
  if (text.empty()) return;
  bar->ShowMessage(text, flags);
  bar->Layout();
  if (dialog) dialog->Fit();
}

void BindFirstShowFit(wxWindow* dialog, std::function<void()> then) {
  // Captures are const inside the handler, so the flag sits behind a pointer to stay changeable
  // between shows. A hide event does not use it up.
  auto pending = std::make_shared<bool>(true);
  dialog->Bind(wxEVT_SHOW, [dialog, pending, then = std::move(then)](wxShowEvent& event) {
    event.Skip();
    if (!event.IsShown() || !*pending) return;
    *pending = false;
    dialog->CallAfter([dialog, then] {
      dialog->Fit();
      dialog->SetMinSize(dialog->GetSize());
      if (then) then();
    });
  });
}
