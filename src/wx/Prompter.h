// The one way the GUI asks the user a modal question. The program shows a
// message box; tests install a script that answers instead, so no test waits
// on a window it cannot click.
#pragma once

#include <wx/arrstr.h>
#include <wx/string.h>

#include <functional>
#include <vector>

class wxDialog;
class wxTextValidator;
class wxWindow;

class Prompter {
public:
  // Answers one question: style as for wxMessageBox (wxYES_NO, icons), the
  // answer wxYES, wxNO, wxOK or wxCANCEL.
  using Script = std::function<int(const wxString& message, const wxString& caption, long style)>;

  static int Ask(const wxString& message, const wxString& caption, long style);
  // Replaces the message box (an empty script restores it); returns the
  // previous script.
  static Script SetScript(Script script);

  // Asks for a path to save to: a file dialog with these arguments (as for
  // wxFileDialog), its filter following the default file's extension; an
  // empty path when the user cancelled.
  using PathScript = std::function<wxString(const wxString& message, const wxString& defaultFile,
                                            const wxString& wildcard)>;
  static wxString AskSavePath(wxWindow* parent, const wxString& message, const wxString& defaultDir,
                              const wxString& defaultFile, const wxString& wildcard, long style);
  // Asks for an existing file to open: the same dialog (and script) with
  // its filter following the default file's extension.
  static wxString AskOpenPath(wxWindow* parent, const wxString& message, const wxString& defaultDir,
                              const wxString& defaultFile, const wxString& wildcard, long style);
  // Asks for existing files to open (the style has wxFD_MULTIPLE): the same
  // dialog and script, the script's answer split at line breaks; empty when
  // the user cancelled.
  static std::vector<wxString> AskOpenPaths(wxWindow* parent, const wxString& message,
                                            const wxString& defaultDir, const wxString& defaultFile,
                                            const wxString& wildcard, long style);
  // Replaces the file dialog (an empty script restores it); returns the
  // previous script.
  static PathScript SetPathScript(PathScript script);

  // Shows one of the program's own dialogs modally; its end code. The script
  // gets the dialog, unshown, and answers the code instead.
  using ModalScript = std::function<int(wxDialog& dialog)>;
  static int ShowModal(wxDialog& dialog);
  // Replaces the modal show (an empty script restores it); returns the
  // previous script.
  static ModalScript SetModalScript(ModalScript script);

  // Asks for a line of text in a text-entry box (no parent, centred); empty
  // when the user cancelled or entered nothing.
  using TextScript = std::function<wxString(const wxString& message, const wxString& caption,
                                            const wxString& defaultValue)>;
  static wxString AskText(const wxString& message, const wxString& caption,
                          const wxString& defaultValue);
  // Replaces the text-entry box (an empty script restores it); returns the
  // previous script.
  static TextScript SetTextScript(TextScript script);
  // Asks for a line of text in a text-entry box (parent, OK and Cancel,
  // centred) whose validator keeps the box open with its error text while
  // it refuses the text; empty when the user cancelled. The script stands in
  // for the box and may try the validator itself.
  using CheckedTextScript =
      std::function<wxString(const wxString& message, const wxString& caption,
                             const wxString& defaultValue, const wxTextValidator& validator)>;
  static wxString AskCheckedText(wxWindow* parent, const wxString& message, const wxString& caption,
                                 const wxString& defaultValue, const wxTextValidator& validator);
  // Replaces the text-entry box (an empty script restores it); returns the
  // previous script.
  static CheckedTextScript SetCheckedTextScript(CheckedTextScript script);
  // Lets the user sort and hide items: a rearrange dialog with this title;
  // `order` holds i for a shown item i and ~i for a hidden one, and is
  // replaced by the new order on OK. True on OK.
  using RearrangeScript = std::function<bool(const wxString& title, std::vector<int>& order,
                                             const wxArrayString& items)>;
  static bool Rearrange(const wxString& title, std::vector<int>& order, const wxArrayString& items);
  // Replaces the rearrange dialog (an empty script restores it); returns the
  // previous script.
  static RearrangeScript SetRearrangeScript(RearrangeScript script);
};
