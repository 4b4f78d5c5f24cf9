#include "wx/GuiHelpers.h"

#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/stdpaths.h>
#include <wx/window.h>

#include "wx/common/LogFileTexts.h"

void SetFilterIndexFromPath(wxFileDialog* dialog, const wxString& path) {
  if (!dialog) return;
  if (const auto index = FilterIndexForPath(dialog->GetWildcard(), path))
    dialog->SetFilterIndex(*index);
}

int GetExistBehaviour(const wxChoice* choice) {
  return choice ? ExistBehaviourFromText(choice->GetStringSelection()) : 2;
}

void SetExistBehaviour(wxChoice* choice, int value) {
  if (!choice) return;
  const int entry = ExistBehaviourEntry(value, choice->GetStrings());
  if (entry < static_cast<int>(choice->GetCount())) choice->SetSelection(entry);
}

wxSize ScaleSizeFromDIP(const wxWindow* window, const wxSize& size) {
  return window ? window->FromDIP(size) : size;
}

wxSize ScaleSizeToDIP(const wxWindow* window, const wxSize& size) {
  return window ? window->ToDIP(size) : size;
}

int ScaleFromDIP(const wxWindow* window, int length) {
  return ScaleSizeFromDIP(window, wxSize(length, length)).y;
}

int ScaleToDIP(const wxWindow* window, int length) {
  return ScaleSizeToDIP(window, wxSize(length, length)).y;
}

wxString GetResourceDirectory() {
  static wxString found;
  if (!found.empty()) return found;
  const wxString separator = wxFileName::GetPathSeparator();
  if (wxFileName::DirExists("resource")) {
    found = "resource" + separator;
    return found;
  }
  for (const wxString& dir : {wxFileName(wxStandardPaths::Get().GetExecutablePath()).GetPath(),
                              wxStandardPaths::Get().GetResourcesDir()}) {
    if (wxFileName::FileExists(dir + separator + "velmora.xrs")) {
      found = dir + separator;
      return found;
    }
  }
  return wxString();
}
