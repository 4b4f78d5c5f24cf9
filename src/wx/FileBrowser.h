// Showing files the program wrote: an exported file selected in the
// desktop's file manager (its folder opened by the default handler where no
// file manager answers on the session bus), a file or a folder opened with
// its default application. Paths are passed whole, as absolute paths, never
// through a shell command.
//
// Tests put a recording seam in place of the desktop.
#pragma once

#include <wx/string.h>

#include <functional>

class FileBrowser {
public:
  enum class Action { ShowFile, OpenFolder, OpenFile };
  static void ShowFile(const wxString& path);
  static void OpenFolder(const wxString& folder);
  static void OpenFile(const wxString& path);

  // Takes every action instead of the desktop (an empty seam restores it);
  // returns the previous seam.
  using Seam = std::function<void(Action action, const wxString& path)>;
  static Seam SetSeam(Seam seam);

private:
  static Seam& Current();
  static void Launch(const wxString& path);
};
