/*
 * Lets a test set and inspect a settings file as raw bytes, and opens the same path as a store.
 */
#include "SettingsStoreFile.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "wx/VelmoraStudioConfig.h"

namespace velmora::test {

void SettingsStoreFile::Write(const std::string& text) const {
  std::ofstream out(path_, std::ios::binary | std::ios::trunc);
  out << text;
  // A file that could not be opened also ends here, since its stream stays failed.
  if (!out) throw std::runtime_error("cannot write " + path_.string());
}

std::string SettingsStoreFile::Text() const {
  std::ifstream in(path_, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::shared_ptr<wxConfigBase> SettingsStoreFile::Open() const {
  return VelmoraStudioConfig::OpenStoreFile(wxString::FromUTF8(path_.string()));
}

}  // namespace velmora::test
