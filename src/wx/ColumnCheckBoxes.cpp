/*
 * Moves column flags between a LogColumns and a dialog's check boxes by position. Find collects
 * the controls in the order of the mapper's Boxes(), so index i means the same column in the
 * controls, the checks and the mapper's list. A control that cannot be found ends Load and Save
 * before either changes or returns anything.
 */
#include "wx/ColumnCheckBoxes.h"

#include <wx/checkbox.h>

#include "wx/ControlLookup.h"

ColumnCheckBoxes::ColumnCheckBoxes(const wxWindow* dialog, ColumnDialog which,
                                   std::string_view object)
    : dialog_(dialog), mapper_(which), object_(object) {}

XrcControl ColumnCheckBoxes::Control(const ColumnBox& box) const {
  return {box.name, "wxCheckBox", object_};
}

std::vector<wxCheckBox*> ColumnCheckBoxes::Find(ControlLookup& look) const {
  std::vector<wxCheckBox*> boxes;
  for (const ColumnBox& box : mapper_.Boxes()) boxes.push_back(look.Find<wxCheckBox>(Control(box)));
  return boxes;
}

bool ColumnCheckBoxes::Load(ControlLookup& look, const velmora::LogColumns& columns,
                            const char* operation) const {
  const std::vector<wxCheckBox*> boxes = Find(look);
  // Tested before the first SetValue, so an incomplete layout is not half loaded.
  if (!look.Complete(operation)) return false;
  const std::vector<bool> checks = mapper_.Load(columns);
  for (size_t i = 0; i < boxes.size(); ++i) boxes[i]->SetValue(checks[i]);
  return true;
}

std::optional<velmora::LogColumns> ColumnCheckBoxes::Save(ControlLookup& look,
                                                          const velmora::LogColumns& columns,
                                                          const char* operation) const {
  const std::vector<wxCheckBox*> boxes = Find(look);
  if (!look.Complete(operation)) return std::nullopt;
  std::vector<bool> checks;
  for (const wxCheckBox* box : boxes) checks.push_back(box->GetValue());
  return mapper_.Save(columns, checks);
}

void ColumnCheckBoxes::FindExpertOnly(ControlLookup& look) const {
  // The found controls are dropped: the lookup notes a missing one, and the caller's Complete
  // reports it.
  for (const ColumnBox& box : mapper_.Boxes())
    if (box.expertOnly) look.Find<wxCheckBox>(Control(box));
}

void ColumnCheckBoxes::ShowExpertOnly(bool expert) const {
  for (const ColumnBox& box : mapper_.Boxes()) {
    if (!box.expertOnly) continue;
    // Goes past the lookup, so a missing box is skipped here without a report.
    if (auto* check = FindLayoutControl<wxCheckBox>(dialog_, Control(box))) check->Show(expert);
  }
}

void ColumnCheckBoxes::AddTooltips(ControlLookup& look,
                                   std::vector<std::pair<wxWindow*, wxString>>& tips) const {
  // The timestamp box is asked for apart from Boxes(), the list that Load and Save walk.
  tips.emplace_back(look.Find<wxCheckBox>(Control(mapper_.Timestamp())),
                    mapper_.Timestamp().tooltip);
  for (const ColumnBox& box : mapper_.Boxes())
    tips.emplace_back(look.Find<wxCheckBox>(Control(box)), box.tooltip);
}
