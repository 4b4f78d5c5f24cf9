// The CSV export settings dialog as the main window reaches it: the operations the window calls,
// through the dialog registry's getter. The dialog's window implements them;
// the main window raises it as the top-level window it is.
#pragma once

class CSVSettings {
public:
  virtual ~CSVSettings() = default;
};
