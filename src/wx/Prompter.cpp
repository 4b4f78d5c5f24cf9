#include "wx/Prompter.h"

#include <wx/msgdlg.h>

#include <utility>

Prompter::Script& Prompter::Current() {
  static Script script;
  return script;
}

int Prompter::Ask(const wxString& message, const wxString& caption, long style) {
  if (const Script& script = Current()) return script(message, caption, style);
  return wxMessageBox(message, caption, style, nullptr);
}

Prompter::Script Prompter::SetScript(Script script) { return std::exchange(Current(), script); }
