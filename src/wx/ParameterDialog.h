// What both parameter dialogs share, over their settings record: the
// layout object with its Apply and Close buttons, number fields checked as
// the user types (an invalid one turns red and disables Apply), their tool
// tips, Apply storing what the fields read, and Close discarding unapplied
// edits (the title bar's close only hides, keeping them). Each dialog gives
// its tables, the record it edits and what Apply does with a valid reading.
//
// GUI thread only.
#pragma once

#include <wx/dialog.h>

#include <span>

#include "wx/preferences/ParameterRules.h"

class ControlLookup;
class DialogFrame;

template <class Settings>
class ParameterDialog : public wxDialog {
public:
  // The dialog's layout and rules.
  struct Tables {
    const char* object;  // the layout object
    const char* owner;   // the prefix of its missing-control reports
    const char* title;   // of the plain dialog made without the layout
    const XrcControl& apply;
    const XrcControl& close;
    std::span<const parameter_rules::NumberRow<Settings>> numbers;
    std::span<const parameter_rules::SwitchRow<Settings>> switches;
    std::span<const parameter_rules::ButtonRow> buttons;
  };

  // Fills the fields from `settings` (without text-change events) and
  // checks them.
  void LoadSettings(const Settings& settings);
  // Checks and colours every field and enables Apply by the outcome; with
  // `apply` and all valid, hands the reading to Store().
  void ValidateSettings(bool apply);
  void InitializeTooltips();

protected:
  // `frame` (the GUI settings, the status list) must outlive the dialog.
  ParameterDialog(DialogFrame& frame, const Tables& tables);
  // Loads the layout under `parent`, binds the buttons and fields and
  // loads the stored record: the derived dialog's constructor calls it, so
  // that its record and Store() are in place.
  void Open(wxWindow* parent);
  ControlLookup Lookup();

  // The record the GUI settings hold.
  virtual Settings& Stored() = 0;
  // The record a reading starts from: what the fields do not edit stays as
  // it is here.
  virtual Settings ReadingStart() = 0;
  // Applies a valid reading.
  virtual void Store(const Settings& reading) = 0;

  DialogFrame& frame_;

private:
  const Tables tables_;
};
