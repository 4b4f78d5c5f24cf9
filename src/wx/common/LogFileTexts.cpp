/*
 * Maps between file names, dialog texts and the numbers that stand for them. Log types and file
 * filters are both found from the extension, looking through one compression ending to the one
 * before it. The behaviours for an existing file are numbered by their place in one fixed list,
 * which the lookups in both directions share.
 */
#include "wx/common/LogFileTexts.h"

#include <wx/arrstr.h>
#include <wx/tokenzr.h>

#include <array>

namespace {

// Expects lower case, as NameExtension returns it.
bool IsCompressionExtension(const wxString& extension) {
  return extension == "gz" || extension == "bz2" || extension == "z";
}

// The name without its last "."-part.
wxString WithoutLastExtension(const wxString& name) {
  const int dot = name.Find('.', true);
  return dot == wxNOT_FOUND ? name : name.Left(static_cast<size_t>(dot));
}

}  // namespace

wxString NameExtension(const wxString& name) {
  const int dot = name.Find('.', true);
  // A name without a dot is returned whole, so "csv" counts as a CSV log.
  return (dot == wxNOT_FOUND ? name : name.Mid(static_cast<size_t>(dot) + 1)).Lower();
}

int GetLogFileType(const wxString& name) {
  wxString extension = NameExtension(name);
  // "walk.csv.gz" gives "gz", then "csv" from "walk.csv", so type 2.
  if (IsCompressionExtension(extension)) extension = NameExtension(WithoutLastExtension(name));
  if (extension == "vmlog") return 1;
  if (extension == "csv") return 2;
  if (extension == "bvh") return 3;
  if (extension == "mat") return 4;
  if (extension == "v3d" || extension == "visual3d") return 5;
  return 0;
}

std::optional<int> FilterIndexForPath(const wxString& wildcard, const wxString& path) {
  if (path.empty()) return 0;
  wxString extension = NameExtension(path);
  if (IsCompressionExtension(extension)) {
    const wxString inner = NameExtension(WithoutLastExtension(path));
    // With nothing before the compression ending, as in ".gz", that ending itself is looked up.
    if (!inner.empty()) extension = inner;
  }
  // Description and pattern texts alternate; the patterns of one filter are
  // separated by ";".
  const wxArrayString parts = wxStringTokenize(wildcard, "|", wxTOKEN_RET_EMPTY_ALL);
  // Patterns stand at odd places, so i = 3 is filter 1. Empty parts are kept because dropping one
  // would shift the rest.
  for (size_t i = 1; i < parts.size(); i += 2) {
    for (const wxString& pattern : wxStringTokenize(parts[i], ";", wxTOKEN_RET_EMPTY_ALL)) {
      const int dot = pattern.Find('.');
      const wxString taken =
          dot == wxNOT_FOUND ? wxString() : pattern.Mid(static_cast<size_t>(dot) + 1).Lower();
      // "*.*" takes any path, so the first matching filter wins and a catch-all belongs last.
      if (taken == "*" || (!extension.empty() && taken == extension)) {
        return static_cast<int>(i / 2);
      }
    }
  }
  return std::nullopt;
}

const std::array<wxString, 5>& ExistBehaviourTexts() {
  // A text's place is its number; reordering would change the meaning of existing numbers.
  static const std::array<wxString, 5> texts = {"Overwrite", "Append to File", "Auto-Number",
                                                "Date (local) in Filename",
                                                "Date (UTC) in Filename"};
  return texts;
}

int ExistBehaviourFromText(const wxString& text) {
  const auto& texts = ExistBehaviourTexts();
  for (size_t i = 0; i < texts.size(); ++i) {
    if (texts[i] == text) return static_cast<int>(i);
  }
  // An unknown text counts as "Auto-Number".
  return 2;
}

// Searches by text, ignoring case, because the entries may be fewer or ordered differently;
// without a match the first entry is chosen.
int ExistBehaviourEntry(int value, const wxArrayString& entries) {
  if (value < 0 || value >= static_cast<int>(ExistBehaviourTexts().size())) return 0;
  const wxString& wanted = ExistBehaviourTexts()[static_cast<size_t>(value)];
  for (size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].IsSameAs(wanted, false)) return static_cast<int>(i);
  }
  return 0;
}
