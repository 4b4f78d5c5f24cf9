// The conversion dialog as the main window reaches it: the operations the
// window calls, through the dialog registry's getter. The dialog's window
// implements them.
#pragma once

#include <wx/string.h>

#include "wx/DialogEvents.h"

class ConvertDialog : public DialogEvents {
public:
  virtual ~ConvertDialog() = default;
  // Progress of a conversion (type 4) or merging (type 6) job.
  virtual void OnProgressUpdate(const wxString& port, int type, int value,
                                const wxString& text) = 0;
  // Converts one file with the dialog's settings (an empty file: its source
  // list).
  virtual void StartConvert(const wxString& file, bool notifyFillLoss) = 0;
  // The events of the main window it follows.
  void ProgressArrived(const wxString& port, uint32_t, velmora::ProgressUpdateType type, int value,
                       const wxString& text) override {
    OnProgressUpdate(port, static_cast<int>(type), value, text);
  }
};
