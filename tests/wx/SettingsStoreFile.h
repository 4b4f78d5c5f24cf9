#pragma once
// A settings file in a fresh directory for one test: written as text before
// the store opens it, read back as text after the store flushed it.

#include <wx/config.h>

#include <memory>
#include <string>

#include "support/TempDir.h"

namespace velmora::test {

class SettingsStoreFile {
public:
  SettingsStoreFile() : path_(dir_.Path() / "settings.ini") {}

  std::string Path() const { return path_.string(); }
  // Replaces the file's content.
  void Write(const std::string& text) const;
  std::string Text() const;
  // A store on the file, as the program opens its settings files.
  std::shared_ptr<wxConfigBase> Open() const;

private:
  TempDir dir_;
  std::filesystem::path path_;
};

}  // namespace velmora::test
