// The plot layout dialog as the main window reaches it: the operations the window calls,
// through the dialog registry's getter. The dialog's window implements them;
// the main window raises it as the top-level window it is.
#pragma once

#include <wx/string.h>

class LayoutWizardDialog {
public:
  virtual ~LayoutWizardDialog() = default;
  // Applies the named plot layout to the main window's plots.
  virtual void ApplyPlotLayout(const wxString& name) = 0;
};
