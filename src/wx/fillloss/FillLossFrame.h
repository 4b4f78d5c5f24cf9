// What the lost-sample filling window uses of the window that made it: the
// node services, the cached node identities of a filled file, the
// description of a connection for its choice entry, and the conversion
// dialog that exports the filled files.
//
// GUI thread only.
#pragma once

#include "wx/DialogFrame.h"

class ConvertDialog;

class FillLossFrame : public NodeDialogFrame {
public:
  // Forgets the node identities cached for a port or a filled file.
  virtual void RemovePortDeviceInfo(const wxString& port) = 0;
  // The connection dialog's description of a port; empty when there is
  // none (or no connection dialog).
  virtual wxString PortDescription(const wxString& port) = 0;
  // Null while there is no conversion dialog.
  virtual ConvertDialog* Convert() = 0;
};
