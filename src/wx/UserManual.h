// The user manual: "UserManual.html" of the program's resources (a plain
// file of the resource folder, else the resource archive's entry, copied to
// the user's cache folder "VelmoraStudio"), opened in the browser through the
// toolkit. GUI thread only; the browser launch is a seam tests replace.
#pragma once

#include <wx/string.h>

#include <functional>

class UserManual {
public:
  static constexpr const char* kFileName = "UserManual.html";

  // Opens a file:// address in the browser; true when it was handed on.
  using Opener = std::function<bool(const wxString& url)>;
  // Replaces the browser launch (an empty opener restores it); returns the
  // previous one.
  static Opener SetOpener(Opener opener);

  // Opens the manual; false with the reason in `error` when the resources
  // hold none, it cannot be copied out of the archive or the browser cannot
  // be started.
  static bool Open(wxString& error);

private:
  static Opener& Current();
};
