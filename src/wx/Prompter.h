// The one way the GUI asks the user a modal question. The program shows a
// message box; tests install a script that answers instead, so no test waits
// on a window it cannot click.
#pragma once

#include <wx/string.h>

#include <functional>

class Prompter {
public:
  // Answers one question: style as for wxMessageBox (wxYES_NO, icons), the
  // answer wxYES, wxNO, wxOK or wxCANCEL.
  using Script = std::function<int(const wxString& message, const wxString& caption, long style)>;

  static int Ask(const wxString& message, const wxString& caption, long style);
  // Replaces the message box (an empty script restores it); returns the
  // previous script.
  static Script SetScript(Script script);

private:
  static Script& Current();
};
