// The lost-sample filling dialog as the main window reaches it: the operations
// the window calls, through the dialog registry's getter. The dialog's window
// implements them.
#pragma once

#include <wx/string.h>

#include <cstdint>

#include "wx/DialogEvents.h"

class FillLossDialog : public DialogEvents {
public:
  virtual ~FillLossDialog() = default;
  virtual void OnSerialUpdate(const wxString& port, bool open, bool statusChange) = 0;
  // Types 1 and 2 update a job's pieces and progress, type 3 its result.
  virtual void OnProgressUpdate(const wxString& port, uint32_t node, int type, int value,
                                const wxString& text) = 0;
  // Whether a filling job exists for the port (an empty port: any job).
  virtual bool IsFillLossActive(const wxString& port) = 0;
  // A recording to a native log file ended: offers to fill the file's lost
  // samples (then to convert it, when asked).
  virtual void CreateFillLossItem(const wxString& file, const wxString& port, bool convert) = 0;
  // The conversion dialog's word on an export handed over by this dialog
  // ("Exporting finished."): shown while no file is being filled.
  virtual void UpdateFillLossText(const wxString& text) = 0;
  // The events of the main window it follows.
  void PortUpdated(const wxString& port, bool open, bool statusChange) override {
    OnSerialUpdate(port, open, statusChange);
  }
  void ProgressArrived(const wxString& port, uint32_t node, velmora::ProgressUpdateType type,
                       int value, const wxString& text) override {
    OnProgressUpdate(port, node, static_cast<int>(type), value, text);
  }
};
