// The flash upload dialog's rules that need no window: which names a file may
// have on a node's flash (the short 8.3 form), how the library's progress
// text of an upload reads, and what its states say in the status list.
//
// Window-free (wxBase only).
#pragma once

#include <wx/string.h>

#include <optional>

// A name of at most 8 characters before its first "." and 3 after it, with
// no second ".", no blank and only characters from 0x21 to 0x7F; none of
// / \ : * ? " < > | either, which would name a folder on the node or break
// the progress text. An empty base or extension passes.
bool IsShortFlashName(const wxString& name);

// A progress text: the flash name up to the first ":", the state up to the
// next ":", the local file after it (its own ":" included).
struct UploadProgressText {
  wxString flashName;
  wxString state;
  wxString localFile;
};
UploadProgressText SplitUploadProgress(const wxString& text);

// The status line of a state that starts with "Starting", "Error",
// "Finished" or "Aborted" (level 3 information or 0 error), the node named
// by `nodeName`; none for the states between.
struct UploadStateMessage {
  int level = 0;
  wxString text;
};
std::optional<UploadStateMessage> UploadStateMessageFor(const UploadProgressText& progress,
                                                        const wxString& nodeName);
