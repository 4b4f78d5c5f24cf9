// The conversion dialog as the main window reaches it: the operations the
// window calls, through the dialog registry's getter. The dialog's window
// implements them.
#pragma once

#include <wx/string.h>

#include <vector>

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
  // Lists a log file opened from the command line or handed over by a
  // second instance, and raises the dialog.
  virtual void AddSourceFile(const wxString& path) = 0;
  // Whether any export job is queued or running (asked before closing).
  virtual bool IsConvertActive() = 0;
  // The files the dialog would export, in order.
  virtual std::vector<wxString> GetSourceFiles() = 0;
  // Follows settings another dialog changed: the buttons and the
  // destination preview.
  virtual void UpdateConvertGUIItems() = 0;
  // The events of the main window it follows.
  void ProgressArrived(const wxString& port, uint32_t, velmora::ProgressUpdateType type, int value,
                       const wxString& text) override {
    OnProgressUpdate(port, static_cast<int>(type), value, text);
  }
};
