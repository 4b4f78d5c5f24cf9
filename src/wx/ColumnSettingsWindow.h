// What the export settings dialogs with column boxes (CSV, MAT, V3D) share:
// the frame they work for, their layout object loaded under its window (a
// plain dialog with their title without it), the column boxes with the
// columns being edited (loaded from the stored ones, saved back by Apply),
// the tool tips of the boxes and of the dialog's own table, and the lookup
// that reports a missing control as the dialog's.
//
// GUI thread only.
#pragma once

#include <wx/dialog.h>
#include <wx/string.h>

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "dll/LogColumns.h"
#include "wx/ColumnCheckBoxes.h"
#include "wx/exportsettings/ExportSettingsFrame.h"

class ControlLookup;

class ColumnSettingsWindow : public wxDialog {
protected:
  struct Layout {
    const char* object;  // the layout object
    const char* owner;   // the prefix of its missing-control reports
    const char* title;   // of the plain dialog made without the layout
    ColumnDialog columns;
  };
  using Tooltips = std::vector<std::pair<XrcControl, wxString>>;

  ColumnSettingsWindow(std::unique_ptr<ExportSettingsFrame> frame, const Layout& layout);

  ControlLookup Lookup();
  bool IsExpert() const;
  // Edits `stored`: the boxes show it, the expert-only ones by user mode.
  void LoadColumns(const velmora::LogColumns& stored);
  // The boxes show the columns being edited.
  void LoadColumnSettings();
  // The columns being edited take the boxes' states; false when a box is
  // missing.
  bool SaveColumnSettings();
  // Sets the boxes' tool tips and `tips`; none when a control is missing.
  void SetTooltips(const Tooltips& tips);
  // The rows of a layout's tool tip table.
  template <class Tooltip, size_t N>
  static Tooltips TipsOf(const Tooltip (&table)[N]) {
    Tooltips tips;
    for (const Tooltip& tip : table) tips.emplace_back(tip.control, tip.text);
    return tips;
  }

  std::unique_ptr<ExportSettingsFrame> frame_;
  const ColumnCheckBoxes columnBoxes_;
  velmora::LogColumns columns_;

private:
  const char* owner_;
};
