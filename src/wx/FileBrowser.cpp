/*
 * Shows files and folders on the desktop. Each public call first makes its path absolute, then
 * hands it to the seam if one is set; otherwise it goes to the desktop. Showing a file tries the
 * file manager over D-Bus and falls back to opening the folder, while the other two calls launch
 * the default application directly.
 */
#include "wx/FileBrowser.h"

#include <systemd/sd-bus.h>
#include <wx/filename.h>
#include <wx/utils.h>

#include <cstring>
#include <string>
#include <utility>

#include "data/TextEscape.h"
#include "dll/DebugLog.h"

namespace {

// A relative path is resolved against the current working directory, because the process that
// receives it may run in another one.
wxString BrowserAbsolutePath(const wxString& path) {
  wxFileName file(path);
  file.MakeAbsolute();
  return file.GetFullPath();
}

// Asks the desktop's file manager to show the file selected; false when none
// answers on the session bus.
bool ShowItemOverBus(const wxString& path) {
  // Starts as null because the cleanup below also runs when opening the bus fails; the sd-bus
  // release functions accept null.
  sd_bus* bus = nullptr;
  sd_bus_error error = SD_BUS_ERROR_NULL;
  std::string failure;
  int result = sd_bus_open_user(&bus);
  if (result < 0) {
    failure = std::string("no session bus: ") + std::strerror(-result);
  } else {
    const std::string uri = wxFileName::FileNameToURL(wxFileName(path)).utf8_string();
    const char* uris[] = {uri.c_str(), nullptr};
    sd_bus_message* call = nullptr;
    result = sd_bus_message_new_method_call(bus, &call, "org.freedesktop.FileManager1",
                                            "/org/freedesktop/FileManager1",
                                            "org.freedesktop.FileManager1", "ShowItems");
    // Each step runs only if the one before succeeded, so the first error code reaches the failure
    // text.
    if (result >= 0) result = sd_bus_message_append_strv(call, const_cast<char**>(uris));
    if (result >= 0) result = sd_bus_message_append(call, "s", "");
    // The call blocks until the reply; a timeout of 0 selects sd-bus's default.
    if (result >= 0) result = sd_bus_call(bus, call, 0, &error, nullptr);
    if (result < 0) failure = error.message ? error.message : std::strerror(-result);
    sd_bus_message_unref(call);
  }
  if (!failure.empty()) {
    VM_LOG(2,
           L"FileBrowser: no file manager shows the file: " << velmora::utils::textForLog(failure));
  }
  sd_bus_error_free(&error);
  sd_bus_flush_close_unref(bus);
  return failure.empty();
}

}  // namespace

FileBrowser::Seam& FileBrowser::Current() {
  static Seam seam;
  return seam;
}

FileBrowser::Seam FileBrowser::SetSeam(Seam seam) { return std::exchange(Current(), seam); }

void FileBrowser::Launch(const wxString& path) {
  if (!wxLaunchDefaultApplication(path))
    VM_LOG(1, L"FileBrowser: no application opens " << path.ToStdWstring());
}

void FileBrowser::ShowFile(const wxString& path) {
  const wxString absolute = BrowserAbsolutePath(path);
  // An empty std::function tests false, which means the real desktop is used.
  if (const Seam& seam = Current()) return seam(Action::ShowFile, absolute);
  // For /home/u/out/a.csv the fallback opens /home/u/out.
  if (!ShowItemOverBus(absolute)) Launch(wxFileName(absolute).GetPath());
}

void FileBrowser::OpenFolder(const wxString& folder) {
  const wxString absolute = BrowserAbsolutePath(folder);
  if (const Seam& seam = Current()) return seam(Action::OpenFolder, absolute);
  Launch(absolute);
}

void FileBrowser::OpenFile(const wxString& path) {
  const wxString absolute = BrowserAbsolutePath(path);
  if (const Seam& seam = Current()) return seam(Action::OpenFile, absolute);
  Launch(absolute);
}
