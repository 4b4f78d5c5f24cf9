// The conversion dialog as the main window reaches it: the operations the
// window calls, through the dialog registry's getter. The dialog's window
// implements them.
#pragma once

#include <wx/string.h>

class ConvertDialog {
public:
  virtual ~ConvertDialog() = default;
  // Progress of a conversion (type 4) or merging (type 6) job.
  virtual void OnProgressUpdate(const wxString& port, int type, int value,
                                const wxString& text) = 0;
  // Converts one file with the dialog's settings (an empty file: its source
  // list).
  virtual void StartConvert(const wxString& file, bool notifyFillLoss) = 0;
};
