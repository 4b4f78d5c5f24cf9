// The checks every log file name the dialogs write to passes before a writer
// gets it: a name at all, no character that file names may not hold, and a
// directory that exists and takes new files. Logs travel between systems, so
// the forbidden characters are the strictest set ( \ / : * ? " < > | ), not
// only what this system's own file names refuse.
//
// Window-free (wxBase only).
#pragma once

#include <wx/string.h>

// The characters a log file's name may not hold.
const wxString& ForbiddenFileNameChars();
bool HasForbiddenFileNameChar(const wxString& name);

struct LogFileNameCheck {
  // No name, no base name before the extension, or a "." with nothing after it.
  bool emptyName = false;
  bool invalidChars = false;
  bool directoryMissing = false;
  // Only set for a directory that exists.
  bool notWritable = false;

  bool Failed() const { return emptyName || invalidChars || directoryMissing || notWritable; }
  // One line per failed check, in this order: "Empty filename!\n", "Invalid
  // character(s) in filename!\n", "Directory does not exist!\n" or "Velmora
  // Studio has no write access to this directory!\n".
  wxString Messages() const;
};

// Checks a path as the user typed it (this system's path rules). A name
// without directory goes to the working directory, as the writers open it
// there: that is the directory checked.
LogFileNameCheck CheckLogFileName(const wxString& path);
