// The vmlog export settings dialog as the main window reaches it: the operations the window calls,
// through the dialog registry's getter. The dialog's window implements them;
// the main window raises it as the top-level window it is.
#pragma once

class VmlogSettings {
public:
  virtual ~VmlogSettings() = default;
  // Whether the next native export writes the stored source information in
  // place of its source's.
  virtual bool ReplaceSourceInfo() = 0;
  // Takes that choice back: the conversion dialog's settings changed since.
  virtual void ResetReplaceSourceInfo() = 0;
};
