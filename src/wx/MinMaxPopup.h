// The small modeless dialog with which the user locks the lower and/or upper
// end of one axis of a plot window to typed values. Its layout is the XRC
// object "MinMaxPopup"; its reading of the fields is AxisRangeForm's.
#pragma once

#include "wx/plot/AxisRangeForm.h"

#include <wx/dialog.h>

class mpWindow;
class wxCheckBox;
class wxMouseEvent;
class wxTextCtrl;

class MinMaxPopup : public wxDialog {
public:
  explicit MinMaxPopup(mpWindow* plot);
  ~MinMaxPopup() override;

  // Fills the dialog for one axis; nothing when a check box or value field
  // is missing.
  void SetRange(bool minLocked, double min, bool maxLocked, double max, bool xAxis,
                const wxString& title);
  const AxisRangeForm& GetForm() const { return form_; }
  bool IsXAxis() const { return xAxis_; }

private:
  void SetToolTips();
  void UpdateEnableState();
  void OnApply(wxCommandEvent& event);
  void OnMinLabelClick(wxMouseEvent& event);
  void OnMaxLabelClick(wxMouseEvent& event);
  void OnMinValueClick(wxMouseEvent& event);
  void OnMaxValueClick(wxMouseEvent& event);
  void ClickRow(wxCheckBox* box, bool toggle, wxMouseEvent& event);

  wxCheckBox* MinEnable() const;
  wxCheckBox* MaxEnable() const;
  wxTextCtrl* MinField() const;
  wxTextCtrl* MaxField() const;

  mpWindow* plot_;
  AxisRangeForm form_;
  bool xAxis_ = false;
};
