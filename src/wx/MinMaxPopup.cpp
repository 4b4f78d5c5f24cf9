/*
 * Lets the user lock either end of one plot axis to a typed value. SetRange comes first: it
 * chooses the axis and copies the present range into the form and the controls. Clicks on a row
 * change its check box, which in turn enables or disables its value field. OnApply has the form
 * judge both fields, marks bad ones red, and only if the form accepts them passes the locks to the
 * plot and hides the dialog. Controls are found by their XRC names, and the methods that use them
 * do nothing when one they need is missing.
 */
#include "wx/MinMaxPopup.h"

#include "wx/controls/MathPlot.h"
#include "wx/plot/MinMaxPopupLayout.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

MinMaxPopup::MinMaxPopup(mpWindow* plot) : plot_(plot) {
  // Builds the XRC dialog into this object with the plot as parent; the lookups below find nothing
  // before this call.
  wxXmlResource::Get()->LoadDialog(this, plot, min_max_popup_layout::kObject);
  SetToolTips();
  auto* minPanel1 = XRCCTRL(*this, "minmax_min_panel1", wxPanel);
  auto* minPanel2 = XRCCTRL(*this, "minmax_min_panel2", wxPanel);
  auto* maxPanel1 = XRCCTRL(*this, "minmax_max_panel1", wxPanel);
  auto* maxPanel2 = XRCCTRL(*this, "minmax_max_panel2", wxPanel);
  auto* minText = XRCCTRL(*this, "minmax_min_text", wxStaticText);
  auto* maxText = XRCCTRL(*this, "minmax_max_text", wxStaticText);
  // Returns before anything is bound, so with a panel or label missing the dialog has no working
  // handlers.
  if (!minPanel1 || !minPanel2 || !maxPanel1 || !maxPanel2 || !minText || !maxText) return;
  Bind(wxEVT_BUTTON, &MinMaxPopup::OnApply, this, XRCID("minmax_apply"));
  Bind(
      wxEVT_CHECKBOX, [this](wxCommandEvent&) { UpdateEnableState(); }, XRCID("minmax_min_enable"));
  Bind(
      wxEVT_CHECKBOX, [this](wxCommandEvent&) { UpdateEnableState(); }, XRCID("minmax_max_enable"));
  // Mouse events do not travel to the parent: bound on the children.
  minPanel1->Bind(wxEVT_LEFT_UP, &MinMaxPopup::OnMinLabelClick, this);
  minText->Bind(wxEVT_LEFT_UP, &MinMaxPopup::OnMinLabelClick, this);
  // The panels around the value fields only switch a lock on, whereas the label side toggles it.
  minPanel2->Bind(wxEVT_LEFT_UP, &MinMaxPopup::OnMinValueClick, this);
  maxPanel1->Bind(wxEVT_LEFT_UP, &MinMaxPopup::OnMaxLabelClick, this);
  maxText->Bind(wxEVT_LEFT_UP, &MinMaxPopup::OnMaxLabelClick, this);
  maxPanel2->Bind(wxEVT_LEFT_UP, &MinMaxPopup::OnMaxValueClick, this);
}

MinMaxPopup::~MinMaxPopup() = default;

// This and the three getters below search by name at each call and may return null, so callers
// test the result first.
wxCheckBox* MinMaxPopup::MinEnable() const {
  return XRCCTRL(*this, "minmax_min_enable", wxCheckBox);
}
wxCheckBox* MinMaxPopup::MaxEnable() const {
  return XRCCTRL(*this, "minmax_max_enable", wxCheckBox);
}
wxTextCtrl* MinMaxPopup::MinField() const { return XRCCTRL(*this, "minmax_min", wxTextCtrl); }
wxTextCtrl* MinMaxPopup::MaxField() const { return XRCCTRL(*this, "minmax_max", wxTextCtrl); }

void MinMaxPopup::SetToolTips() {
  auto* apply = XRCCTRL(*this, "minmax_apply", wxButton);
  // All or none: one missing control leaves the whole dialog without tool tips.
  if (!MinEnable() || !MaxEnable() || !MinField() || !MaxField() || !apply) return;
  MinEnable()->SetToolTip("Enable a lock for the minimum value.");
  MaxEnable()->SetToolTip("Enable a lock for the maximum value.");
  MinField()->SetToolTip("The minimum value.");
  MaxField()->SetToolTip("The maximum value.");
  apply->SetToolTip("Lock the axis with the provided minimum and maximum values");
}

void MinMaxPopup::SetRange(bool minLocked, double min, bool maxLocked, double max, bool xAxis,
                           const wxString& title) {
  if (!MinEnable() || !MaxEnable() || !MinField() || !MaxField()) return;
  SetTitle(title);
  // The form is filled first because the texts shown below are its own rendering of the numbers.
  form_.Fill(minLocked, min, maxLocked, max);
  xAxis_ = xAxis;
  MinEnable()->SetValue(minLocked);
  MaxEnable()->SetValue(maxLocked);
  MinField()->ChangeValue(form_.MinText());
  MaxField()->ChangeValue(form_.MaxText());
  // The null colour restores the default background, removing a red mark left by an earlier
  // rejected Apply.
  MinField()->SetBackgroundColour(wxNullColour);
  MaxField()->SetBackgroundColour(wxNullColour);
  UpdateEnableState();
}

void MinMaxPopup::UpdateEnableState() {
  if (!MinEnable() || !MaxEnable() || !MinField() || !MaxField()) return;
  // A value can be edited only while its box is checked.
  MinField()->Enable(MinEnable()->GetValue());
  MaxField()->Enable(MaxEnable()->GetValue());
}

// With toggle set the box flips; without it the box ends up checked whatever it was. A checked
// minimum is thus cleared by a click on its label but stays checked after a click beside its
// value.
void MinMaxPopup::ClickRow(wxCheckBox* box, bool toggle, wxMouseEvent& event) {
  event.Skip();
  if (!box) return;
  box->SetValue(toggle ? !box->GetValue() : true);
  // SetValue sends no check box event, so the fields must be updated by hand.
  UpdateEnableState();
}

void MinMaxPopup::OnMinLabelClick(wxMouseEvent& event) { ClickRow(MinEnable(), true, event); }
void MinMaxPopup::OnMaxLabelClick(wxMouseEvent& event) { ClickRow(MaxEnable(), true, event); }
void MinMaxPopup::OnMinValueClick(wxMouseEvent& event) { ClickRow(MinEnable(), false, event); }
void MinMaxPopup::OnMaxValueClick(wxMouseEvent& event) { ClickRow(MaxEnable(), false, event); }

void MinMaxPopup::OnApply(wxCommandEvent&) {
  if (!MinEnable() || !MaxEnable() || !MinField() || !MaxField()) return;
  const AxisRangeForm::Outcome out = form_.Apply({MinEnable()->GetValue(), MinField()->GetValue()},
                                                 {MaxEnable()->GetValue(), MaxField()->GetValue()});
  // Colours are set on every attempt, so a corrected field loses its red mark even if the other is
  // still bad.
  MinField()->SetBackgroundColour(out.minBad ? wxColour(255, 0, 0) : wxNullColour);
  MaxField()->SetBackgroundColour(out.maxBad ? wxColour(255, 0, 0) : wxNullColour);
  Refresh(true);
  // A rejected input leaves the plot untouched and the dialog open for correction.
  if (!out.applied) return;
  MinField()->ChangeValue(out.minText);
  MaxField()->ChangeValue(out.maxText);
  // An unchecked end is unlocked and keeps its old lock value.
  using End = PlotView::AxisEnd;
  PlotView& view = plot_->GetView();
  if (xAxis_) {
    // The value is stored before the lock is switched on, so the lock never takes hold with the
    // previous value. With the minimum locked at 2 and the maximum unchecked, XMin gets 2 and is
    // locked, while XMax is only unlocked.
    if (form_.IsMinLocked()) view.SetLockValue(End::XMin, form_.GetMin());
    plot_->LockXMin(form_.IsMinLocked());
    if (form_.IsMaxLocked()) view.SetLockValue(End::XMax, form_.GetMax());
    plot_->LockXMax(form_.IsMaxLocked());
  } else {
    if (form_.IsMinLocked()) view.SetLockValue(End::YMin, form_.GetMin());
    plot_->LockYMin(form_.IsMinLocked());
    if (form_.IsMaxLocked()) view.SetLockValue(End::YMax, form_.GetMax());
    plot_->LockYMax(form_.IsMaxLocked());
  }
  // Hidden, not destroyed: the same dialog can be filled again by SetRange.
  Show(false);
}
