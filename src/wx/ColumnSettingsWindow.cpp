/*
 * Keeps a working copy of the columns between the stored settings and a dialog's boxes.
 * LoadColumns fills the copy and shows it, and SaveColumnSettings reads the boxes back into it;
 * neither writes to the stored settings.
 */
#include "wx/ColumnSettingsWindow.h"

#include <wx/xrc/xmlres.h>

#include "wx/ControlLookup.h"

ColumnSettingsWindow::ColumnSettingsWindow(std::unique_ptr<ExportSettingsFrame> frame,
                                           const Layout& layout)
    : frame_(std::move(frame)),
      columnBoxes_(this, layout.columns, layout.object),
      owner_(layout.owner) {
  // The parameter is empty after the move, so the parent comes from the member.
  wxWindow* parent = frame_->Window();
  if (!wxXmlResource::Get()->LoadDialog(this, parent, layout.object))
    Create(parent, wxID_ANY, layout.title);
}

ControlLookup ColumnSettingsWindow::Lookup() {
  return ControlLookup(this, owner_, [this](int level, const wxString& text) {
    frame_->AddStatusMessage(level, text);
  });
}

// User mode 2 counts as expert, mode 1 does not.
bool ColumnSettingsWindow::IsExpert() const { return frame_->GetUserMode() > 1; }

void ColumnSettingsWindow::LoadColumns(const velmora::LogColumns& stored) {
  columns_ = stored;
  LoadColumnSettings();
  columnBoxes_.ShowExpertOnly(IsExpert());
}

void ColumnSettingsWindow::LoadColumnSettings() {
  ControlLookup look = Lookup();
  columnBoxes_.Load(look, columns_, "LoadColumnSettings");
}

bool ColumnSettingsWindow::SaveColumnSettings() {
  ControlLookup look = Lookup();
  const auto saved = columnBoxes_.Save(look, columns_, "SaveColumnSettings");
  // The copy keeps its earlier columns when a box is missing.
  if (!saved) return false;
  columns_ = *saved;
  return true;
}

void ColumnSettingsWindow::SetTooltips(const Tooltips& tips) {
  ControlLookup look = Lookup();
  std::vector<std::pair<wxWindow*, wxString>> windows;
  columnBoxes_.AddTooltips(look, windows);
  for (const auto& [control, text] : tips) windows.emplace_back(look.Find<wxWindow>(control), text);
  // Tips are set only once every control is found, so it is all or none.
  if (!look.Complete("InitializeTooltips")) return;
  for (const auto& [window, text] : windows) window->SetToolTip(text);
}
