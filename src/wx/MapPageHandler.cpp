/*
 * Answers the web view's requests by turning each address into a wxFileSystem location and opening
 * it. GetFile gets the location from Location and keeps the opened file in served_ until the next
 * request.
 */
#include "wx/MapPageHandler.h"

#include <wx/filename.h>
#include <wx/filesys.h>

#include "data/TextEscape.h"
#include "dll/DebugLog.h"
#include "wx/map/MapPageTexts.h"

MapPageHandler::MapPageHandler(const wxString& scheme)
    : wxWebViewHandler(scheme), fileSystem_(std::make_unique<wxFileSystem>()) {}

// Defined here because the header only declares the two wx classes, and unique_ptr needs their
// full types to delete them.
MapPageHandler::~MapPageHandler() = default;

wxString MapPageHandler::Location(const wxString& uri) {
  const auto target = map_page_texts::ReadFileSystemUrl(uri.utf8_string());
  if (!target) return wxString();
  const wxString file = wxString::FromUTF8(target->file);
  // Bytes that are not UTF-8 name no file this program wrote an address for.
  if (file.empty()) return wxString();
  wxString location = wxFileSystem::FileNameToURL(wxFileName(file));
  // An archive entry is appended as "#kind:entry": kind "zip" and entry "map.html" add
  // "#zip:map.html".
  if (!target->archiveKind.empty())
    location +=
        "#" + wxString::FromUTF8(target->archiveKind) + ":" + wxString::FromUTF8(target->entry);
  return location;
}

wxFSFile* MapPageHandler::GetFile(const wxString& uri) {
  const wxString location = Location(uri);
  served_.reset();
  if (location.empty()) {
    VM_LOG(1, L"Map page: no file for " << velmora::utils::textForLog(uri.ToStdWstring()));
    return nullptr;
  }
  served_.reset(fileSystem_->OpenFile(location));
  return served_.get();
}
