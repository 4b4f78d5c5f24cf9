#include "wx/DialogFit.h"

#include <wx/display.h>
#include <wx/panel.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/window.h>
#include <wx/xrc/xmlres.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

wxSize LargestOpeningSize(const wxWindow* dialog) {
  // The smallest screen less a title bar and a desktop panel.
  constexpr int kSmallestScreenWidth = 1280;
  constexpr int kSmallestScreenHeight = 800 - 70;
  const int index = dialog ? wxDisplay::GetFromWindow(dialog) : wxNOT_FOUND;
  const wxRect area =
      wxDisplay(index == wxNOT_FOUND ? 0u : static_cast<unsigned>(index)).GetClientArea();
  return {std::min(area.width, kSmallestScreenWidth), std::min(area.height, kSmallestScreenHeight)};
}

namespace {

void DialogFitScrolledParts(wxWindow* window, std::vector<wxScrolledWindow*>& found) {
  for (wxWindow* child : window->GetChildren()) {
    if (child->IsTopLevel()) continue;
    if (auto* scrolled = dynamic_cast<wxScrolledWindow*>(child); scrolled && scrolled->GetSizer())
      found.push_back(scrolled);
    DialogFitScrolledParts(child, found);
  }
}

}  // namespace

void KeepOnScreen(wxWindow* dialog) {
  if (!dialog) return;
  const int index = wxDisplay::GetFromWindow(dialog);
  const wxRect area =
      wxDisplay(index == wxNOT_FOUND ? 0u : static_cast<unsigned>(index)).GetClientArea();
  const wxRect rect = dialog->GetRect();
  if (area.Contains(rect)) return;
  dialog->Move(std::clamp(rect.x, area.x, std::max(area.x, area.GetRight() + 1 - rect.width)),
               std::clamp(rect.y, area.y, std::max(area.y, area.GetBottom() + 1 - rect.height)));
}

void FitToScreen(wxWindow* window) {
  if (!window) return;
  int display = wxDisplay::GetFromWindow(window);
  if (display == wxNOT_FOUND) {
    window->Centre(wxBOTH);
    display = 0;
  }
  const wxRect area = wxDisplay(static_cast<unsigned>(display)).GetClientArea();
  const wxSize size = window->GetSize();
  if (size.x > area.width || size.y > area.height) window->SetSize(area);
}

void FitWithinScreen(wxWindow* dialog) {
  if (!dialog) return;
  // The scrolled parts ask for all their content first, so the dialog opens
  // showing all of it where the screen has room; a scrolled window's own
  // best size is a guess well below that.
  std::vector<wxScrolledWindow*> scrolled;
  DialogFitScrolledParts(dialog, scrolled);
  for (wxScrolledWindow* part : scrolled) part->SetMinSize(part->GetSizer()->GetMinSize());
  // The minimum a layout set when it was loaded (its whole height) would
  // keep the dialog from shrinking to the screen.
  if (!scrolled.empty()) dialog->SetMinSize(wxDefaultSize);
  dialog->Fit();
  const wxSize fitted = dialog->GetSize();
  const wxSize largest = LargestOpeningSize(dialog);
  // Then they may shrink to a few rows: the sizers share out what the
  // screen leaves, and the parts scroll the rest.
  constexpr int kFewRows = 120;
  for (wxScrolledWindow* part : scrolled) {
    const wxSize content = part->GetSizer()->GetMinSize();
    part->SetMinSize({content.x, std::min(content.y, kFewRows)});
  }
  if (fitted.x > largest.x || fitted.y > largest.y)
    dialog->SetSize(std::min(fitted.x, largest.x), std::min(fitted.y, largest.y));
  // A shown dialog moved onto the screen where its new size took part of
  // it off.
  if (dialog->IsShown()) KeepOnScreen(dialog);
  dialog->Layout();
  for (wxScrolledWindow* part : scrolled) part->FitInside();
}

wxScrolledWindow* LoadScrolledPage(wxWindow* book, const wxString& name) {
  auto* scroller = new wxScrolledWindow(book, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                        wxVSCROLL | wxHSCROLL | wxTAB_TRAVERSAL, name);
  wxPanel* page = wxXmlResource::Get()->LoadPanel(scroller, name);
  if (!page) {
    scroller->Destroy();
    return nullptr;
  }
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(page, 1, wxEXPAND);
  scroller->SetSizer(sizer);
  scroller->SetScrollRate(10, 10);
  return scroller;
}

void LayoutPage(wxWindow* page) {
  if (!page) return;
  auto* scroller = dynamic_cast<wxScrolledWindow*>(page);
  if (scroller) {
    for (wxWindow* child : scroller->GetChildren()) child->Layout();
    // Wider than shown (its controls changed since the dialog was fitted):
    // the dialog grows, within the screen, so no column hides to the right.
    wxWindow* dialog = wxGetTopLevelParent(page);
    const int wider = scroller->GetSizer()
                          ? scroller->GetSizer()->GetMinSize().x - scroller->GetClientSize().x
                          : 0;
    if (dialog && wider > 0) {
      const wxSize size = dialog->GetSize();
      dialog->SetSize(std::min(size.x + wider, LargestOpeningSize(dialog).x), size.y);
      dialog->Layout();
    }
    scroller->FitInside();
  }
  page->Layout();
}

void BindFirstShowFit(wxWindow* dialog, std::function<void()> then) {
  // Within the screen from the start, before a first show fits it again.
  FitWithinScreen(dialog);
  auto pending = std::make_shared<bool>(true);
  dialog->Bind(wxEVT_SHOW, [dialog, pending, then = std::move(then)](wxShowEvent& event) {
    event.Skip();
    if (!event.IsShown() || !*pending) return;
    *pending = false;
    dialog->CallAfter([dialog, then] {
      FitWithinScreen(dialog);
      dialog->SetMinSize(dialog->GetSize());
      if (then) then();
    });
  });
}
