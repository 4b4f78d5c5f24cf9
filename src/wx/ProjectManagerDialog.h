// The project manager dialog as the main window reaches it: the operations the window calls,
// through the dialog registry's getter. The dialog's window implements them;
// the main window raises it as the top-level window it is.
#pragma once

#include "wx/DialogEvents.h"

class ProjectManagerDialog : public DialogEvents {
public:
  virtual ~ProjectManagerDialog() = default;
  // Shows the dialog modally.
  virtual void ShowManager() = 0;
  // Rebuilds the dialog's toolbar for the toolbar settings.
  virtual void InitToolbar() = 0;
  // The events of the main window it follows.
  void ToolbarRebuilt() override { InitToolbar(); }
};
