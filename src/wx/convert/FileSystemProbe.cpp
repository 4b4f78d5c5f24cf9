#include "wx/convert/FileSystemProbe.h"

#include <wx/filefn.h>
#include <wx/filename.h>

FileSystemProbe FileSystemProbe::Real() {
  FileSystemProbe probe;
  probe.fileExists = [](const wxString& path) { return wxFileName::FileExists(path); };
  probe.dirExists = [](const wxString& path) { return wxFileName::DirExists(path); };
  probe.dirWritable = [](const wxString& path) { return wxFileName::IsDirWritable(path); };
  probe.workingDirectory = [] { return wxGetCwd(); };
  return probe;
}

wxString FileSystemProbe::Absolute(const wxString& path) const {
  if (path.empty()) return path;
  wxFileName name(path);
  name.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE, workingDirectory());
  return name.GetFullPath();
}
