// What the export settings dialogs' GUI tests share: the program started in
// a user mode, the dialogs' windows made on a frame of the test's own (its
// own settings record and user mode, its status lines kept), and the user's
// clicks, ticks, typing and choices as events.
#pragma once

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/textctrl.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "wx/LayoutLookup.h"
#include "wx/VelmoraStudio.h"
#include "wx/VelmoraStudioConfig.h"
#include "wx/exportsettings/ExportSettingsFrame.h"
#include "wx/gui/GuiShellFixture.h"

namespace velmora::export_settings_shell {

using Lines = std::vector<std::string>;

// A frame of the test's own: the dialog's parent is the main window, its
// settings and user mode the test's.
class TestExportFrame : public ExportSettingsFrame {
public:
  TestExportFrame(wxWindow* parent, VelmoraStudioConfig& settings, int mode, Lines& statuses)
      : parent_(parent), settings_(settings), mode_(mode), statuses_(statuses) {}
  wxWindow* Window() override { return parent_; }
  void AddStatusMessage(int level, const wxString& text) override {
    statuses_.push_back(std::to_string(level) + " " + text.utf8_string());
  }
  VelmoraStudioConfig& GetSettings() override { return settings_; }
  int GetUserMode() const override { return mode_; }
  ConvertDialog* Convert() override { return convert; }

  ConvertDialog* convert = nullptr;  // none unless a test hands one in

private:
  wxWindow* parent_;
  VelmoraStudioConfig& settings_;
  int mode_;
  Lines& statuses_;
};

class ExportSettingsShell : public gui_shell_fixture::GuiShell {
public:
  // A check box's row; its name is kept for the program's run, as the
  // tables' literals are.
  static XrcControl Box(const std::string& name, const char* object) {
    static std::set<std::string> names;
    return {*names.insert(name).first, "wxCheckBox", object};
  }

protected:
  void StartIn(int mode) {
    ASSERT_TRUE(StartStagedIn(mode));
    window = Window();
    ASSERT_NE(window, nullptr);
  }
  // A window of the dialog's class on a frame of the test's own.
  template <class Window>
  std::unique_ptr<Window> Make(int mode, ConvertDialog* convert = nullptr) {
    auto frame = std::make_unique<TestExportFrame>(window, settings, mode, statuses);
    frame->convert = convert;
    return std::make_unique<Window>(std::move(frame));
  }
  // The status lines of level 4 (missing controls, invalid selections).
  Lines Missing() const {
    Lines found;
    for (const auto& s : statuses)
      if (s.rfind("4 ", 0) == 0) found.push_back(s);
    return found;
  }

  template <class T>
  static T* Control(wxWindow* dialog, const XrcControl& control) {
    T* found = FindLayoutControl<T>(dialog, control);
    EXPECT_NE(found, nullptr) << control.name;
    return found;
  }
  static void Click(wxWindow* dialog, const XrcControl& control) {
    auto* button = Control<wxButton>(dialog, control);
    if (!button) return;
    ASSERT_TRUE(button->IsEnabled()) << control.name;
    wxCommandEvent event(wxEVT_BUTTON, button->GetId());
    event.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(event);
    Settle();
  }
  static void Tick(wxWindow* dialog, const XrcControl& control, bool checked) {
    auto* box = Control<wxCheckBox>(dialog, control);
    if (!box) return;
    box->SetValue(checked);
    wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
    event.SetEventObject(box);
    event.SetInt(checked);
    box->GetEventHandler()->ProcessEvent(event);
    Settle();
  }
  static bool Ticked(wxWindow* dialog, const XrcControl& control) {
    auto* box = Control<wxCheckBox>(dialog, control);
    return box && box->GetValue();
  }
  static bool Shown(wxWindow* dialog, const XrcControl& control) {
    auto* found = Control<wxWindow>(dialog, control);
    return found && found->IsShown();
  }
  static bool Enabled(wxWindow* dialog, const XrcControl& control) {
    auto* found = Control<wxWindow>(dialog, control);
    return found && found->IsEnabled();
  }
  // Types the whole text as one change.
  static void Type(wxWindow* dialog, const XrcControl& control, const wxString& text) {
    auto* field = Control<wxTextCtrl>(dialog, control);
    if (!field) return;
    field->ChangeValue(text);
    wxCommandEvent event(wxEVT_TEXT, field->GetId());
    event.SetEventObject(field);
    event.SetString(text);
    field->GetEventHandler()->ProcessEvent(event);
    Settle();
  }
  static wxString Text(wxWindow* dialog, const XrcControl& control) {
    auto* field = Control<wxTextCtrl>(dialog, control);
    return field ? field->GetValue() : wxString("<missing>");
  }
  static void Choose(wxWindow* dialog, const XrcControl& control, int entry) {
    auto* choice = Control<wxChoice>(dialog, control);
    if (!choice) return;
    choice->SetSelection(entry);
    wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
    event.SetEventObject(choice);
    event.SetInt(entry);
    choice->GetEventHandler()->ProcessEvent(event);
    Settle();
  }
  static int Chosen(wxWindow* dialog, const XrcControl& control) {
    auto* choice = Control<wxChoice>(dialog, control);
    return choice ? choice->GetSelection() : -2;
  }
  // "red" for a field marked invalid, "" for the default background, and
  // its tooltip.
  static std::string Mark(wxWindow* dialog, const XrcControl& control) {
    auto* field = Control<wxWindow>(dialog, control);
    if (!field) return "<missing>";
    return field->GetBackgroundColour() == wxColour(255, 0, 0) && field->UseBgCol() ? "red" : "";
  }
  static std::string Tooltip(wxWindow* dialog, const XrcControl& control) {
    auto* field = Control<wxWindow>(dialog, control);
    return field ? field->GetToolTipText().utf8_string() : "<missing>";
  }

  VelmoraStudio* window = nullptr;
  VelmoraStudioConfig settings;
  Lines statuses;
  gui_shell_fixture::StatusLines statusLines{statuses};
};

}  // namespace velmora::export_settings_shell
