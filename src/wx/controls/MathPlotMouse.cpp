// How the user works a plot window: a dragged box zooms, a right drag pans,
// info boxes such as the legend are dragged, and the context menu fits,
// zooms, locks axes, scales y automatically and exports.
#include "wx/DipScaling.h"
#include "wx/MinMaxPopup.h"
#include "wx/ResourceImages.h"
#include "wx/controls/MathPlot.h"
#include "wx/controls/mpLayer.h"
#include "wx/controls/mpScaleX.h"

#include <wx/image.h>

#include <cstdlib>
#include <utility>

// Runs once, from the constructor. The ids kept here let ShowLocks, SetAutoScaleY and the
// right-click handler reach their items later.
void mpWindow::BuildContextMenu() {
  const auto add = [this](const wxString& text, const wxString& help, wxItemKind kind,
                          void (mpWindow::*handler)(wxCommandEvent&)) {
    // wxID_ANY makes the toolkit pick a fresh id, and binding to that id ties the handler to this
    // one item.
    wxMenuItem* item = contextMenu_.Append(wxID_ANY, text, help, kind);
    Bind(wxEVT_MENU, handler, this, item->GetId());
    return item->GetId();
  };
  add("Fit", "Set plot view to show all items", wxITEM_NORMAL, &mpWindow::OnFit);
  add("Zoom In", "Zoom in plot view.", wxITEM_NORMAL, &mpWindow::OnZoomIn);
  add("Zoom Out", "Zoom out plot view.", wxITEM_NORMAL, &mpWindow::OnZoomOut);
  lockXId_ = add("Lock X-axis...", "Lock the X-axis to provided values.", wxITEM_CHECK,
                 &mpWindow::OnLockX);
  // Stays disabled until a right click finds an x scale whose label mode allows locking.
  contextMenu_.Enable(lockXId_, false);
  lockYId_ = add("Lock Y-axis...", "Lock the Y-axis to provided values.", wxITEM_CHECK,
                 &mpWindow::OnLockY);
  autoScaleId_ = add("Auto-Scale Y-axis", "Automatically scale the Y-axis to show all data.",
                     wxITEM_CHECK, &mpWindow::OnAutoScale);
  contextMenu_.Check(autoScaleId_, view_.GetAutoScaleY());
  saveAsId_ = add("Save as SVG...", "Save plot as SVG.", wxITEM_NORMAL, &mpWindow::OnSaveAs);
}

// While the mouse is captured, events also arrive with positions outside the client area, hence
// the test.
bool mpWindow::IsInside(const wxPoint& point) const { return HitTest(point) == wxHT_WINDOW_INSIDE; }

// Called on nearly every mouse move, so an unchanged kind returns before touching the toolkit. The
// zoom cursor is built on first use; if that fails it stays invalid and is tried again at the next
// change to it.
void mpWindow::SetCursorKind(int id) {
  if (id == cursorKind_) return;
  if (id == wxCURSOR_MAGNIFIER) {
    if (!zoomCursor_.IsOk()) CreateZoomCursor();
    SetCursor(zoomCursor_);
  } else {
    SetCursor(wxCursor(static_cast<wxStockCursor>(id)));
  }
  cursorKind_ = id;
}

void mpWindow::CreateZoomCursor() {
  const wxBitmap bitmap = ResourceImages::GetBitmap("zoom_cursor", wxSize(128, 128));
  if (!bitmap.IsOk()) return;
  wxImage image = bitmap.ConvertToImage();
  if (!image.IsOk()) return;
  const int side = ScaleFromDIP(this, 32);
  image.Rescale(side, side, wxIMAGE_QUALITY_NORMAL);
  // The hot spot lies a quarter of the way in from the left and top: 12 pixels for a side of 48.
  const int hotSpot = image.GetWidth() * 25 / 100;
  image.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_X, hotSpot);
  image.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_Y, hotSpot);
  // The picture's shape in the plot's foreground colour; alpha is kept.
  unsigned char* rgb = image.GetData();
  const std::size_t pixels = static_cast<std::size_t>(image.GetWidth()) * image.GetHeight();
  // wxImage keeps three colour bytes per pixel and the alpha in a separate array, so overwriting
  // every byte here leaves the shape intact.
  for (std::size_t i = 0; i < pixels; ++i) {
    rgb[3 * i] = fgColour_.Red();
    rgb[3 * i + 1] = fgColour_.Green();
    rgb[3 * i + 2] = fgColour_.Blue();
  }
  zoomCursor_ = wxCursor(image);
}

void mpWindow::OnMouseLeftDown(wxMouseEvent& event) {
  // The capture brings the release here even when the pointer has left the window. Both buttons
  // share it, so it is not taken twice.
  if (!HasCapture()) CaptureMouse();
  leftDown_ = true;
  mouseDown_ = event.GetPosition();
  grabbed_ = GetInfoLayerAt(mouseDown_);
  if (grabbed_) grabbedStart_ = grabbed_->GetPosition();
  SetCursorKind(grabbed_ ? wxCURSOR_SIZING : wxCURSOR_MAGNIFIER);
  event.Skip();
}

// The right button is tested first, so with both held the view pans. Any move with it down counts
// as a drag and suppresses the menu on release.
void mpWindow::OnMouseMove(wxMouseEvent& event) {
  const wxPoint at = event.GetPosition();
  if (event.RightIsDown()) {
    if (!viewDragged_) SetCursorKind(wxCURSOR_SIZING);
    viewDragged_ = true;
    const wxPoint d = at - rightClick_;
    // Each pan covers only the step since the last event: from (100, 50) to (110, 45) it is (10,
    // -5), and the next one starts at (110, 45).
    rightClick_ = at;
    view_.Pan(d.x, d.y);
    SetDirty();
    TellXView();
  } else if (event.LeftIsDown()) {
    if (leftDown_ && grabbed_) {
      if (IsInside(at)) {
        SetCursorKind(wxCURSOR_SIZING);
        // Computed from the press, not from the last move, so no error builds up: a box at (20,
        // 20) pressed at (30, 30) is at (40, 25) when the pointer reaches (50, 35).
        grabbed_->SetPosition(grabbedStart_ + (at - mouseDown_));
      } else {
        SetCursorKind(wxCURSOR_NO_ENTRY);
        // Outside the window the box jumps back to where it was grabbed.
        grabbed_->SetPosition(grabbedStart_);
      }
      SetDirty();
    } else {
      // The zoom box is drawn over the bitmap by the paint handler: only
      // shown again, nothing rendered.
      Refresh(false);
    }
  } else if (hasInfoLayers_) {
    SetCursorKind(GetInfoLayerAt(at) ? wxCURSOR_HAND : wxCURSOR_ARROW);
  }
  event.Skip();
}

void mpWindow::OnMouseLeftUp(wxMouseEvent& event) {
  if (HasCapture()) ReleaseMouse();
  SetCursorKind(wxCURSOR_ARROW);
  const wxPoint at = event.GetPosition();
  // leftDown_ is false after a lost capture, so a late release neither moves a box nor zooms.
  if (leftDown_ && IsInside(at)) {
    if (grabbed_) {
      grabbed_->SetPosition(grabbedStart_ + (at - mouseDown_));
      grabbed_ = nullptr;
      SetDirty();
    } else if (std::abs(at.x - mouseDown_.x) >= 3 || std::abs(at.y - mouseDown_.y) >= 3) {
      // Reached only after a move of at least 3 pixels in one direction, so a shaky click does not
      // zoom: (50, 50) to (52, 51) is ignored, to (53, 50) zooms.
      ZoomRect(mouseDown_, at);
      TellXView();
    }
  }
  leftDown_ = false;
  event.Skip();
}

void mpWindow::OnMouseRightDown(wxMouseEvent& event) {
  if (!HasCapture()) CaptureMouse();
  rightClick_ = event.GetPosition();
  event.Skip();
}

void mpWindow::OnMouseRightUp(wxMouseEvent& event) {
  if (HasCapture()) ReleaseMouse();
  SetCursorKind(wxCURSOR_ARROW);
  if (!viewDragged_) {
    using End = PlotView::AxisEnd;
    const mpScaleX* scaleX = GetScaleX();
    // The menu state is read from the view and the scale just before showing, as either may have
    // changed since the last time.
    contextMenu_.Enable(lockXId_, scaleX && scaleX->GetLabelMode() <= 1);
    contextMenu_.Check(lockXId_, view_.IsLocked(End::XMin) || view_.IsLocked(End::XMax));
    contextMenu_.Check(lockYId_, view_.IsLocked(End::YMin) || view_.IsLocked(End::YMax));
    contextMenu_.Check(autoScaleId_, view_.GetAutoScaleY());
    if (menuPopup_)
      menuPopup_(contextMenu_, event.GetPosition());
    else
      PopupMenu(&contextMenu_, event.GetPosition());
  }
  viewDragged_ = false;
  event.Skip();
}

// The toolkit requires this handler of a window that captures the mouse. The capture is already
// gone, so the drag is dropped without releasing it.
void mpWindow::OnMouseCaptureLost(wxMouseCaptureLostEvent&) {
  leftDown_ = false;
  viewDragged_ = false;
  grabbed_ = nullptr;
  SetCursorKind(wxCURSOR_ARROW);
}

void mpWindow::OnMouseWheel(wxMouseEvent& event) {
  const int delta = event.GetWheelDelta();
  // Events not used here are skipped on to other handlers. Requiring a positive delta also keeps
  // the division below from a zero divisor.
  if (event.GetWheelAxis() != wxMOUSE_WHEEL_VERTICAL || delta <= 0 ||
      event.GetWheelRotation() == 0) {
    event.Skip();
    return;
  }
  // Away from the user zooms in, as in a map or a browser.
  ZoomXAt(event.GetPosition().x, static_cast<double>(event.GetWheelRotation()) / delta);
  TellXView();
}

void mpWindow::OnFit(wxCommandEvent&) {
  Fit();
  TellXView();
}

void mpWindow::OnZoomIn(wxCommandEvent&) {
  // rightClick_ still holds the place where the menu was opened, so the zoom centres there and not
  // on the menu item.
  ZoomIn(rightClick_);
  TellXView();
}

void mpWindow::OnZoomOut(wxCommandEvent&) {
  ZoomOut(rightClick_);
  TellXView();
}
void mpWindow::OnLockX(wxCommandEvent&) { OpenAxisRange(true); }
void mpWindow::OnLockY(wxCommandEvent&) { OpenAxisRange(false); }
// The toolkit has toggled the check mark before the event arrives, so IsChecked is the new state.
void mpWindow::OnAutoScale(wxCommandEvent& event) { SetAutoScaleY(event.IsChecked()); }

// One dialog serves both axes: it is made and centred on first use and filled with the axis's
// current locks and values at each opening. No lock is set here.
void mpWindow::OpenAxisRange(bool x) {
  if (!minMaxPopup_) {
    minMaxPopup_ = std::make_shared<MinMaxPopup>(this);
    minMaxPopup_->CentreOnParent(wxBOTH);
  }
  using End = PlotView::AxisEnd;
  const End lo = x ? End::XMin : End::YMin;
  const End hi = x ? End::XMax : End::YMax;
  minMaxPopup_->SetRange(view_.IsLocked(lo), view_.GetLockValue(lo), view_.IsLocked(hi),
                         view_.GetLockValue(hi), x, x ? "X-Axis Range" : "Y-Axis Range");
  minMaxPopup_->Show();
  minMaxPopup_->SetFocus();
}
