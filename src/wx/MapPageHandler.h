// Serves the web view's addresses of one scheme from the program's file
// system: "<scheme>:///<path>" is that file, "<scheme>:///<archive>;protocol=
// <kind>/<entry>" an entry of an archive the file system reads (the resource
// archive's map page and its scripts), with percent-escapes decoded as the
// web view hands the address over. Anything the address does not name, or
// that cannot be opened, is not found.
//
// The web engine keeps the first registration of a scheme for the whole
// process and asks through the web view that made it: one map web view per
// process (the map window lives as long as the main window).
//
// GUI thread only (the web view asks on it).
#pragma once

#include <wx/webview.h>

#include <memory>

class wxFileSystem;
class wxFSFile;

class MapPageHandler : public wxWebViewHandler {
public:
  explicit MapPageHandler(const wxString& scheme);
  ~MapPageHandler() override;

  // The file stays the handler's: the web view reads it whole at once and
  // leaves it (each request replaces the last).
  wxFSFile* GetFile(const wxString& uri) override;

  // The file-system location an address leads to; empty when it names none.
  static wxString Location(const wxString& uri);

private:
  std::unique_ptr<wxFileSystem> fileSystem_;
  std::unique_ptr<wxFSFile> served_;
};
