// What the axis range dialog holds and how its apply button reads the two
// rows (lock check box and value text each): which ends to lock at which
// values, which fields are bad, and the texts the fields then show.
// Window-free; the dialog copies the controls in and the outcome out.
//
// A field whose text is still the one the form wrote stands for the stored
// value rather than for its rounded text, so opening the dialog and applying
// changes nothing (a lock at 0.004 shows "0.00" but stays 0.004).
#pragma once

#include <wx/string.h>

class AxisRangeForm {
public:
  struct Row {
    bool locked = false;
    wxString text;
  };
  struct Outcome {
    bool minBad = false;
    bool maxBad = false;
    // Nothing is applied when a locked row does not parse; the dialog then
    // stays open with the bad fields marked.
    bool applied = false;
    wxString minText;  // the texts the fields show afterwards
    wxString maxText;
  };

  // Fills the form as the dialog opens; returns nothing, the texts are read
  // through MinText and MaxText.
  void Fill(bool minLocked, double min, bool maxLocked, double max);
  Outcome Apply(const Row& min, const Row& max);

  bool IsMinLocked() const { return minLocked_; }
  bool IsMaxLocked() const { return maxLocked_; }
  double GetMin() const { return min_; }
  double GetMax() const { return max_; }
  const wxString& MinText() const { return minText_; }
  const wxString& MaxText() const { return maxText_; }

  // "%.2f" without regard to the user's locale.
  static wxString Format(double value);

private:
  // The row's value: the stored one while the text is what the form wrote,
  // else the whole text parsed; false when it does not parse.
  static bool Read(const Row& row, const wxString& written, double stored, double& value);

  bool minLocked_ = false;
  bool maxLocked_ = false;
  double min_ = -2.0;
  double max_ = 2.0;
  wxString minText_ = Format(-2.0);
  wxString maxText_ = Format(2.0);
};
