/*
 * Finds the manual as a file the browser can read and hands its URL to the launcher. Open prefers
 * the plain file in the resource folder; failing that, it reads the archive entry into memory,
 * writes it to the cache folder and opens that copy. The opener is a single shared slot that,
 * while set, takes the place of the toolkit's browser launch.
 */
#include "wx/UserManual.h"

#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/filesys.h>
#include <wx/stream.h>
#include <wx/utils.h>

#include <memory>
#include <string>
#include <utility>

#include "wx/GuiHelpers.h"

namespace {

// The user's cache folder for the program ($XDG_CACHE_HOME, else ~/.cache).
wxString UserManualCacheFolder() {
  wxString cache;
  // An empty variable counts as unset. With HOME as /home/u the result is
  // /home/u/.cache/VelmoraStudio.
  if (!wxGetEnv("XDG_CACHE_HOME", &cache) || cache.empty()) {
    wxGetEnv("HOME", &cache);
    cache += "/.cache";
  }
  return cache + "/VelmoraStudio";
}

// The manual's bytes from the resource archive; false when it holds none.
bool UserManualFromArchive(const wxString& folder, std::string& bytes) {
  const wxString archive = folder + "velmora.xrs";
  if (!wxFileName::FileExists(archive)) return false;
  wxFileSystem files;
  std::unique_ptr<wxFSFile> entry(
      files.OpenFile(archive + "#zip:/" + UserManual::kFileName, wxFS_READ));
  if (!entry || !entry->GetStream()) return false;
  wxInputStream& in = *entry->GetStream();
  char buffer[4096];
  while (!in.Eof()) {
    in.Read(buffer, sizeof buffer);
    const size_t got = in.LastRead();
    // Ends the loop when a read yields nothing, even without end of file, so a failing stream
    // cannot keep it spinning.
    if (got == 0) break;
    bytes.append(buffer, got);
  }
  return !bytes.empty();
}

}  // namespace

UserManual::Opener& UserManual::Current() {
  static Opener opener;
  return opener;
}

UserManual::Opener UserManual::SetOpener(Opener opener) {
  return std::exchange(Current(), std::move(opener));
}

bool UserManual::Open(wxString& error) {
  const wxString folder = GetResourceDirectory();
  wxFileName manual(folder + kFileName);
  if (folder.empty() || !manual.FileExists()) {
    // Out of the archive into the cache, where the browser can read it.
    std::string bytes;
    if (folder.empty() || !UserManualFromArchive(folder, bytes)) {
      error = "the program's resources hold no user manual";
      return false;
    }
    const wxString cache = UserManualCacheFolder();
    manual = wxFileName(cache, kFileName);
    wxFFile out;
    // Close is checked as well, because buffered bytes may fail to reach the disk only then.
    if (!wxFileName::Mkdir(cache, 0700, wxPATH_MKDIR_FULL) ||
        !out.Open(manual.GetFullPath(), "wb") ||
        out.Write(bytes.data(), bytes.size()) != bytes.size() || !out.Close()) {
      error = "cannot write " + manual.GetFullPath();
      return false;
    }
  }
  manual.MakeAbsolute();
  const wxString url = wxFileName::FileNameToURL(manual);
  const bool opened = Current() ? Current()(url) : wxLaunchDefaultBrowser(url);
  if (!opened) error = "no browser opened " + url;
  return opened;
}
