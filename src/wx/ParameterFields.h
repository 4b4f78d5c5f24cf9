// What the parameter dialogs' base (ParameterDialog) does with the rows'
// controls: find them, fill them from a record, read and colour them, set
// their tool tips. One template over the record.
#pragma once

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/textctrl.h>

#include <span>
#include <vector>

#include "wx/ControlLookup.h"
#include "wx/preferences/ParameterRules.h"

template <class Settings>
struct ParameterFields {
  std::vector<wxTextCtrl*> numbers;   // one per number row
  std::vector<wxCheckBox*> switches;  // one per switch row

  ParameterFields(ControlLookup& look, std::span<const parameter_rules::NumberRow<Settings>> rows,
                  std::span<const parameter_rules::SwitchRow<Settings>> switchRows) {
    for (const auto& row : rows) numbers.push_back(look.Find<wxTextCtrl>(row.control));
    for (const auto& row : switchRows) switches.push_back(look.Find<wxCheckBox>(row.control));
  }

  // Without text-change events: loading is not typing.
  void Fill(std::span<const parameter_rules::NumberRow<Settings>> rows,
            std::span<const parameter_rules::SwitchRow<Settings>> switchRows, Settings settings) {
    for (size_t i = 0; i < rows.size(); ++i)
      numbers[i]->ChangeValue(parameter_rules::FormatNumber(rows[i].field(settings)));
    for (size_t i = 0; i < switchRows.size(); ++i)
      switches[i]->SetValue(switchRows[i].field(settings));
  }

  // Every field checked and coloured, also after the first invalid one.
  parameter_rules::Reading<Settings> Read(
      std::span<const parameter_rules::NumberRow<Settings>> rows,
      std::span<const parameter_rules::SwitchRow<Settings>> switchRows, Settings start) {
    std::vector<wxString> texts;
    for (wxTextCtrl* text : numbers) texts.push_back(text->GetValue());
    auto reading =
        parameter_rules::ReadNumbers(rows, std::span<const wxString>(texts), std::move(start));
    for (size_t i = 0; i < numbers.size(); ++i) {
      numbers[i]->SetBackgroundColour(reading.valid[i] ? wxNullColour
                                                       : wxColour(255, 0, 0, wxALPHA_OPAQUE));
      numbers[i]->Refresh();
    }
    for (size_t i = 0; i < switchRows.size(); ++i)
      switchRows[i].field(reading.settings) = switches[i]->GetValue();
    return reading;
  }
};

// Sets the tool tips of the rows and buttons; false (none set) when a control
// is missing.
template <class Settings>
bool SetParameterTooltips(ControlLookup& look,
                          std::span<const parameter_rules::NumberRow<Settings>> rows,
                          std::span<const parameter_rules::SwitchRow<Settings>> switchRows,
                          std::span<const parameter_rules::ButtonRow> buttons,
                          const wxString& operation) {
  std::vector<std::pair<wxWindow*, const char*>> tips;
  for (const auto& row : rows) tips.emplace_back(look.Find<wxTextCtrl>(row.control), row.tooltip);
  for (const auto& row : switchRows)
    tips.emplace_back(look.Find<wxCheckBox>(row.control), row.tooltip);
  for (const auto& row : buttons) tips.emplace_back(look.Find<wxButton>(row.control), row.tooltip);
  if (!look.Complete(operation)) return false;
  for (const auto& [control, tip] : tips) control->SetToolTip(wxString::FromUTF8(tip));
  return true;
}
