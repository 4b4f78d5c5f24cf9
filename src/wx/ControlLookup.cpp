#include "wx/ControlLookup.h"

#include <utility>

ControlLookup::ControlLookup(const wxWindow* dialog, wxString prefix, StatusPost post)
    : dialog_(dialog), prefix_(std::move(prefix)), post_(std::move(post)) {}

bool ControlLookup::Complete(const wxString& operation) {
  const bool complete = !missing_;
  missing_ = false;
  if (!complete && post_) post_(4, prefix_ + ": " + operation + " resource unavailable");
  return complete;
}
