/*
 * Collects failed control lookups into one status line that names the owner and the operation.
 */
#include "wx/ControlLookup.h"

#include <utility>

ControlLookup::ControlLookup(const wxWindow* dialog, wxString prefix, StatusPost post)
    : dialog_(dialog), prefix_(std::move(prefix)), post_(std::move(post)) {}

wxString MissingControlText(const wxString& owner, const wxString& operation) {
  const wxString text = operation + " resource unavailable";
  return owner.empty() ? text : owner + ": " + text;
}

// Clears the flag before posting, so the next group of lookups starts afresh.
bool ControlLookup::Complete(const wxString& operation) {
  const bool complete = !missing_;
  missing_ = false;
  if (!complete && post_) post_(4, MissingControlText(prefix_, operation));
  return complete;
}
