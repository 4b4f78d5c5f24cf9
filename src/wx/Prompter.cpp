/*
 * Sends each modal question either to an installed script or to the real wxWidgets dialog. Every
 * asking method looks at the slot of its own kind first, and a script found there gives the answer
 * without a dialog being shown. The setters swap a slot's content and hand back what was there, so
 * a caller can restore it later. The slots are static, so a script stays in force until it is
 * replaced.
 */
#include "wx/Prompter.h"

#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/rearrangectrl.h>
#include <wx/textdlg.h>
#include <wx/valtext.h>

#include <utility>

#include "wx/LogFileControls.h"

namespace {

// The kinds of question a script may answer; two kinds may share a script
// type (a path and a text are both asked with three texts).
enum class Question { Message, Path, Modal, Text, CheckedText, Rearrange };

// The installed script of one kind; empty while the real dialog answers.
template <Question kind, class Script>
Script& Scripted() {
  // One slot per pair of kind and script type. PathScript and TextScript are the same
  // std::function type, so without the kind, installing one would also replace the other. The slot
  // starts empty, which tests as false, and is returned by reference so that the setters can
  // exchange it in place.
  static Script script;
  return script;
}

// One path from the path script or else a file dialog, its filter following
// the default file's extension; an empty path when the user cancelled.
wxString PrompterAskOnePath(wxWindow* parent, const wxString& message, const wxString& defaultDir,
                            const wxString& defaultFile, const wxString& wildcard, long style) {
  // The script sees neither the folder nor the style; saving and opening look alike to it except
  // for the message.
  if (const auto& script = Scripted<Question::Path, Prompter::PathScript>())
    return script(message, defaultFile, wildcard);
  wxFileDialog dialog(parent, message, defaultDir, defaultFile, wildcard, style);
  // The filter has to be chosen before the dialog is shown.
  SetFilterIndexFromPath(&dialog, defaultFile);
  if (dialog.ShowModal() != wxID_OK) return wxString();
  return dialog.GetPath();
}

}  // namespace

int Prompter::Ask(const wxString& message, const wxString& caption, long style) {
  if (const Script& script = Scripted<Question::Message, Script>())
    return script(message, caption, style);
  return wxMessageBox(message, caption, style, nullptr);
}

Prompter::Script Prompter::SetScript(Script script) {
  // On a fresh slot, installing a script returns an empty one; passing that back later removes the
  // script and returns it.
  return std::exchange(Scripted<Question::Message, Script>(), script);
}

wxString Prompter::AskSavePath(wxWindow* parent, const wxString& message,
                               const wxString& defaultDir, const wxString& defaultFile,
                               const wxString& wildcard, long style) {
  return PrompterAskOnePath(parent, message, defaultDir, defaultFile, wildcard, style);
}

wxString Prompter::AskOpenPath(wxWindow* parent, const wxString& message,
                               const wxString& defaultDir, const wxString& defaultFile,
                               const wxString& wildcard, long style) {
  return PrompterAskOnePath(parent, message, defaultDir, defaultFile, wildcard, style);
}

std::vector<wxString> Prompter::AskOpenPaths(wxWindow* parent, const wxString& message,
                                             const wxString& defaultDir,
                                             const wxString& defaultFile, const wxString& wildcard,
                                             long style) {
  std::vector<wxString> paths;
  if (const PathScript& script = Scripted<Question::Path, PathScript>()) {
    // The null character turns off wxSplit's escaping. With its default, a path ending in a
    // backslash would be joined to the next one at the line break.
    for (const wxString& path : wxSplit(script(message, defaultFile, wildcard), '\n', '\0')) {
      // Blank lines are dropped: two paths with an empty line between them give two entries, and
      // an empty answer gives none, just like a cancel.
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
  return std::exchange(Scripted<Question::Path, PathScript>(), script);
}

int Prompter::ShowModal(wxDialog& dialog) {
  // The script may work the dialog's controls, but the result is what the script returns, not the
  // return code set in the dialog. IsModal is false meanwhile, so code that ends a dialog must
  // allow for that.
  if (const ModalScript& script = Scripted<Question::Modal, ModalScript>()) return script(dialog);
  return dialog.ShowModal();
}

Prompter::ModalScript Prompter::SetModalScript(ModalScript script) {
  return std::exchange(Scripted<Question::Modal, ModalScript>(), script);
}

wxString Prompter::AskText(const wxString& message, const wxString& caption,
                           const wxString& defaultValue) {
  if (const TextScript& script = Scripted<Question::Text, TextScript>())
    return script(message, caption, defaultValue);
  return wxGetTextFromUser(message, caption, defaultValue, nullptr);
}

Prompter::TextScript Prompter::SetTextScript(TextScript script) {
  return std::exchange(Scripted<Question::Text, TextScript>(), script);
}

wxString Prompter::AskCheckedText(wxWindow* parent, const wxString& message,
                                  const wxString& caption, const wxString& defaultValue,
                                  const wxTextValidator& validator) {
  if (const CheckedTextScript& script = Scripted<Question::CheckedText, CheckedTextScript>()) {
    return script(message, caption, defaultValue, validator);
  }
  wxTextEntryDialog dialog(parent, message, caption, defaultValue, wxOK | wxCANCEL | wxCENTRE);
  // Attached before the show, since the dialog runs the validator when OK is pressed.
  dialog.SetTextValidator(validator);
  if (dialog.ShowModal() != wxID_OK) return wxString();
  return dialog.GetValue();
}

Prompter::CheckedTextScript Prompter::SetCheckedTextScript(CheckedTextScript script) {
  return std::exchange(Scripted<Question::CheckedText, CheckedTextScript>(), script);
}

bool Prompter::Rearrange(const wxString& title, std::vector<int>& order,
                         const wxArrayString& items) {
  if (const RearrangeScript& script = Scripted<Question::Rearrange, RearrangeScript>())
    return script(title, order, items);
  wxArrayInt shown;
  // Copied into wxWidgets' own array type, so the caller's order stays untouched if the user
  // cancels.
  for (int entry : order) shown.push_back(entry);
  wxRearrangeDialog dialog(nullptr, wxString(), title, shown, items, wxDefaultPosition,
                           "wxRearrangeDlg");
  if (dialog.ShowModal() != wxID_OK) return false;
  // Entries are positions in `items`, which is itself never reordered. With three items, {2, 0,
  // -2} puts the third first, then the first, and hides the second, as -2 is ~1.
  const wxArrayInt chosen = dialog.GetOrder();
  order.assign(chosen.begin(), chosen.end());
  return true;
}

Prompter::RearrangeScript Prompter::SetRearrangeScript(RearrangeScript script) {
  return std::exchange(Scripted<Question::Rearrange, RearrangeScript>(), script);
}
