#pragma once
// A file system for the conversion rules' tests, as a FileSystemProbe sees
// it: the files and folders it holds, the folders that refuse new files, and
// a working directory. A folder of a listed file is listed with it.

#include <wx/filename.h>
#include <wx/string.h>

#include <set>

#include "wx/convert/FileSystemProbe.h"

namespace velmora::convert_test {

struct TestDisk {
  std::set<wxString> files;
  std::set<wxString> folders{"/data", "/work"};
  std::set<wxString> readOnly;
  wxString workingDirectory = "/work";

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
    probe.workingDirectory = [this] { return workingDirectory; };
    return probe;
  }
};

}  // namespace velmora::convert_test
