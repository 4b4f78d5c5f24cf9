#include "wx/Prompter.h"

#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/rearrangectrl.h>
#include <wx/textdlg.h>
#include <wx/valtext.h>

#include <utility>

#include "wx/LogFileControls.h"

Prompter::Script& Prompter::Current() {
  static Script script;
  return script;
}

int Prompter::Ask(const wxString& message, const wxString& caption, long style) {
  if (const Script& script = Current()) return script(message, caption, style);
  return wxMessageBox(message, caption, style, nullptr);
}

Prompter::Script Prompter::SetScript(Script script) { return std::exchange(Current(), script); }

Prompter::PathScript& Prompter::CurrentPath() {
  static PathScript script;
  return script;
}

wxString Prompter::AskSavePath(wxWindow* parent, const wxString& message,
                               const wxString& defaultDir, const wxString& defaultFile,
                               const wxString& wildcard, long style) {
  if (const PathScript& script = CurrentPath()) return script(message, defaultFile, wildcard);
  wxFileDialog dialog(parent, message, defaultDir, defaultFile, wildcard, style);
  SetFilterIndexFromPath(&dialog, defaultFile);
  if (dialog.ShowModal() != wxID_OK) return wxString();
  return dialog.GetPath();
}

wxString Prompter::AskOpenPath(wxWindow* parent, const wxString& message,
                               const wxString& defaultDir, const wxString& defaultFile,
                               const wxString& wildcard, long style) {
  if (const PathScript& script = CurrentPath()) return script(message, defaultFile, wildcard);
  wxFileDialog dialog(parent, message, defaultDir, defaultFile, wildcard, style);
  SetFilterIndexFromPath(&dialog, defaultFile);
  if (dialog.ShowModal() != wxID_OK) return wxString();
  return dialog.GetPath();
}

std::vector<wxString> Prompter::AskOpenPaths(wxWindow* parent, const wxString& message,
                                             const wxString& defaultDir,
                                             const wxString& defaultFile, const wxString& wildcard,
                                             long style) {
  std::vector<wxString> paths;
  if (const PathScript& script = CurrentPath()) {
    for (const wxString& path : wxSplit(script(message, defaultFile, wildcard), '\n', '\0')) {
      if (!path.empty()) paths.push_back(path);
    }
    return paths;
  }
  wxFileDialog dialog(parent, message, defaultDir, defaultFile, wildcard, style);
  SetFilterIndexFromPath(&dialog, defaultFile);
  if (dialog.ShowModal() != wxID_OK) return paths;
  wxArrayString chosen;
  dialog.GetPaths(chosen);
  paths.assign(chosen.begin(), chosen.end());
  return paths;
}

Prompter::PathScript Prompter::SetPathScript(PathScript script) {
  return std::exchange(CurrentPath(), script);
}

Prompter::ModalScript& Prompter::CurrentModal() {
  static ModalScript script;
  return script;
}

int Prompter::ShowModal(wxDialog& dialog) {
  if (const ModalScript& script = CurrentModal()) return script(dialog);
  return dialog.ShowModal();
}

Prompter::ModalScript Prompter::SetModalScript(ModalScript script) {
  return std::exchange(CurrentModal(), script);
}

Prompter::TextScript& Prompter::CurrentText() {
  static TextScript script;
  return script;
}

wxString Prompter::AskText(const wxString& message, const wxString& caption,
                           const wxString& defaultValue) {
  if (const TextScript& script = CurrentText()) return script(message, caption, defaultValue);
  return wxGetTextFromUser(message, caption, defaultValue, nullptr);
}

Prompter::TextScript Prompter::SetTextScript(TextScript script) {
  return std::exchange(CurrentText(), script);
}

Prompter::CheckedTextScript& Prompter::CurrentCheckedText() {
  static CheckedTextScript script;
  return script;
}

wxString Prompter::AskCheckedText(wxWindow* parent, const wxString& message,
                                  const wxString& caption, const wxString& defaultValue,
                                  const wxTextValidator& validator) {
  if (const CheckedTextScript& script = CurrentCheckedText()) {
    return script(message, caption, defaultValue, validator);
  }
  wxTextEntryDialog dialog(parent, message, caption, defaultValue, wxOK | wxCANCEL | wxCENTRE);
  dialog.SetTextValidator(validator);
  if (dialog.ShowModal() != wxID_OK) return wxString();
  return dialog.GetValue();
}

Prompter::CheckedTextScript Prompter::SetCheckedTextScript(CheckedTextScript script) {
  return std::exchange(CurrentCheckedText(), script);
}

Prompter::RearrangeScript& Prompter::CurrentRearrange() {
  static RearrangeScript script;
  return script;
}

bool Prompter::Rearrange(const wxString& title, std::vector<int>& order,
                         const wxArrayString& items) {
  if (const RearrangeScript& script = CurrentRearrange()) return script(title, order, items);
  wxArrayInt shown;
  for (int entry : order) shown.push_back(entry);
  wxRearrangeDialog dialog(nullptr, wxString(), title, shown, items, wxDefaultPosition,
                           "wxRearrangeDlg");
  if (dialog.ShowModal() != wxID_OK) return false;
  const wxArrayInt chosen = dialog.GetOrder();
  order.assign(chosen.begin(), chosen.end());
  return true;
}

Prompter::RearrangeScript Prompter::SetRearrangeScript(RearrangeScript script) {
  return std::exchange(CurrentRearrange(), script);
}
