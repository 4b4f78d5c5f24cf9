// The Visual3D export settings dialog as the main window reaches it: the operations the window
// calls, through the dialog registry's getter. The dialog's window implements them; the main window
// raises it as the top-level window it is.
#pragma once

class V3DSettings {
public:
  virtual ~V3DSettings() = default;
};
