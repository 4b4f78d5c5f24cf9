#pragma once
// A file system for the conversion rules' tests, as a FileSystemProbe sees
// it: the files and folders it holds, the folders that refuse new files,
// links to files, and a working directory. A folder of a listed file is
// listed with it.

#include <wx/filename.h>
#include <wx/string.h>

#include <map>
#include <set>

#include "wx/convert/FileSystemProbe.h"

namespace velmora::convert_test {

struct TestDisk {
  std::set<wxString> files;
  std::set<wxString> folders{"/data", "/work"};
  std::set<wxString> readOnly;
  wxString workingDirectory = "/work";
  std::map<wxString, wxString> links;  // name → the file it leads to

  TestDisk& With(const wxString& file) {
    files.insert(file);
    folders.insert(wxFileName(file).GetPath());
    return *this;
  }
  FileSystemProbe Probe() const {
    FileSystemProbe probe;
    probe.fileExists = [this](const wxString& path) { return files.count(path) != 0; };
    probe.dirExists = [this](const wxString& path) { return folders.count(path) != 0; };
    probe.dirWritable = [this](const wxString& path) { return readOnly.count(path) == 0; };
    probe.sameFile = [this](const wxString& a, const wxString& b) {
      const wxString file = Resolved(a);
      return files.count(file) != 0 && file == Resolved(b);
    };
    probe.workingDirectory = [this] { return workingDirectory; };
    return probe;
  }
  wxString Resolved(const wxString& path) const {
    const auto link = links.find(path);
    return link == links.end() ? path : link->second;
  }
};

}  // namespace velmora::convert_test
