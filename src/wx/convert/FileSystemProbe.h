// What the conversion rules ask of the file system, in one record so that a
// test can answer for a disk it cannot make (a folder that refuses the
// program while it runs as the superuser): whether a file or a folder
// exists, whether a folder takes new files, whether two paths are one file,
// and the working directory that names without a folder are taken against
// (the library opens them there).
//
// Window-free (wxBase only).
#pragma once

#include <wx/string.h>

#include <functional>

struct FileSystemProbe {
  std::function<bool(const wxString&)> fileExists;
  std::function<bool(const wxString&)> dirExists;
  std::function<bool(const wxString&)> dirWritable;
  // Both exist and are one file, however named (links followed).
  std::function<bool(const wxString&, const wxString&)> sameFile;
  std::function<wxString()> workingDirectory;

  // The running system's answers.
  static FileSystemProbe Real();

  // The path taken against the working directory when it is relative,
  // with "." and ".." resolved.
  wxString Absolute(const wxString& path) const;
};
