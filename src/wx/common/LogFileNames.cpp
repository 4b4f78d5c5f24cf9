/*
 * Splits a typed path into name and directory, checks each and records the failures as flags,
 * which are turned into lines for the user separately. The checks look at the disk but create
 * nothing, so the answer holds only for that moment.
 */
#include "wx/common/LogFileNames.h"

#include <wx/filefn.h>
#include <wx/filename.h>

const wxString& ForbiddenFileNameChars() {
  static const wxString chars = wxFileName::GetForbiddenChars(wxPATH_DOS);
  return chars;
}

bool HasForbiddenFileNameChar(const wxString& name) {
  const wxString& forbidden = ForbiddenFileNameChars();
  for (const wxUniChar c : name) {
    if (forbidden.Find(c) != wxNOT_FOUND) return true;
  }
  return false;
}

wxString LogFileNameCheck::Messages() const {
  wxString lines;
  if (emptyName) lines += "Empty filename!\n";
  if (invalidChars) lines += "Invalid character(s) in filename!\n";
  // A missing directory hides the write-access line, so at most one line concerns the directory.
  if (directoryMissing) {
    lines += "Directory does not exist!\n";
  } else if (notWritable) {
    lines += "Velmora Studio has no write access to this directory!\n";
  }
  return lines;
}

LogFileNameCheck CheckLogFileName(const wxString& path) {
  const wxFileName file(path, wxPATH_NATIVE);
  const wxString name = file.GetFullName();
  // The base name is what stands before the last "."; a name of the form
  // ".vmlog" has none, whatever the path rules call hidden files.
  const int dot = name.Find('.', true);
  const wxString base = dot == wxNOT_FOUND ? name : name.Left(static_cast<size_t>(dot));
  LogFileNameCheck check;
  // "walk.csv" passes; "walk." and ".csv" count as empty.
  check.emptyName = name.empty() || base.empty() || (dot != wxNOT_FOUND && name.EndsWith("."));
  // Only the name is tested, since the directory part rightly contains separators from the
  // forbidden set.
  check.invalidChars = HasForbiddenFileNameChar(name);
  const wxString directory = file.GetPath(wxPATH_GET_VOLUME);
  if (directory.empty()) {
    check.notWritable = !wxFileName::IsDirWritable(wxGetCwd());
  } else if (!wxDirExists(directory)) {
    check.directoryMissing = true;
  } else {
    check.notWritable = !wxFileName::IsDirWritable(directory);
  }
  return check;
}
