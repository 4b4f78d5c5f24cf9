/*
 * Answers the probe's questions from the running system and resolves paths; Absolute asks the
 * record's own workingDirectory, so a replaced answer changes its result too.
 */
#include "wx/convert/FileSystemProbe.h"

#include <wx/filefn.h>
#include <wx/filename.h>

#include <filesystem>
#include <system_error>

FileSystemProbe FileSystemProbe::Real() {
  FileSystemProbe probe;
  probe.fileExists = [](const wxString& path) { return wxFileName::FileExists(path); };
  probe.dirExists = [](const wxString& path) { return wxFileName::DirExists(path); };
  probe.dirWritable = [](const wxString& path) { return wxFileName::IsDirWritable(path); };
  probe.sameFile = [](const wxString& a, const wxString& b) {
    // With an error code, a missing file gives false instead of an exception.
    std::error_code error;
    // Named as wxWidgets names files to the system, like the checks above.
    return std::filesystem::equivalent(std::string(a.fn_str()), std::string(b.fn_str()), error) &&
           !error;
  };
  probe.workingDirectory = [] { return wxGetCwd(); };
  return probe;
}

wxString FileSystemProbe::Absolute(const wxString& path) const {
  // An empty path stays empty; normalizing it would name the working directory.
  if (path.empty()) return path;
  wxFileName name(path);
  name.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE, workingDirectory());
  return name.GetFullPath();
}
