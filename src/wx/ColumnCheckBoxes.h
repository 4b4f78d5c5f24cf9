// The column check boxes of an export settings dialog (CSV, MAT, V3D) as
// controls: the column mapper's boxes looked up under the dialog's layout
// object, loaded from and saved into a LogColumns, their tooltips, and the
// expert-only ones shown by user mode. GUI thread only.
#pragma once

#include <wx/string.h>

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "dll/LogColumns.h"
#include "wx/common/XrcControl.h"
#include "wx/exportsettings/ColumnMapper.h"

class ControlLookup;
class wxCheckBox;
class wxWindow;

class ColumnCheckBoxes {
public:
  ColumnCheckBoxes(const wxWindow* dialog, ColumnDialog which, std::string_view object);

  const ColumnMapper& Mapper() const { return mapper_; }
  // The box's layout row (the name lives as long as this object).
  XrcControl Control(const ColumnBox& box) const;

  // Checks the boxes as `columns` says; false, with the lookup's report for
  // `operation`, when a box is missing.
  bool Load(ControlLookup& look, const velmora::LogColumns& columns, const char* operation) const;
  // `columns` with the boxes' states; nothing (and the report) when a box is
  // missing.
  std::optional<velmora::LogColumns> Save(ControlLookup& look, const velmora::LogColumns& columns,
                                          const char* operation) const;
  // Looks the expert-only boxes up through `look` (for a constructor's check).
  void FindExpertOnly(ControlLookup& look) const;
  void ShowExpertOnly(bool expert) const;
  // The timestamp's and every box's tooltip, looked up through `look`.
  void AddTooltips(ControlLookup& look, std::vector<std::pair<wxWindow*, wxString>>& tips) const;

private:
  std::vector<wxCheckBox*> Find(ControlLookup& look) const;

  const wxWindow* dialog_;
  ColumnMapper mapper_;
  std::string_view object_;
};
