#include "wx/SashRepaint.h"

#include <wx/dcclient.h>
#include <wx/region.h>
#include <wx/splitter.h>

void RepaintSashOnlyWhereDamaged(wxSplitterWindow* splitter) {
  if (!splitter) return;
  splitter->Bind(wxEVT_PAINT, [splitter](wxPaintEvent& event) {
    wxRegion outside = splitter->GetUpdateRegion();
    for (wxWindow* pane : {splitter->GetWindow1(), splitter->GetWindow2()}) {
      if (pane && pane->IsShown()) outside.Subtract(pane->GetRect());
    }
    if (!outside.IsEmpty()) {
      event.Skip();  // the splitter's own drawing
      return;
    }
    // A paint event is answered with a paint context, drawn or not.
    wxPaintDC dc(splitter);
  });
}
