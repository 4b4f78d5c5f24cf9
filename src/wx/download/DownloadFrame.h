// What the flash download dialog uses of the window that made it, beyond a
// node dialog's base: sending commands to a node, formatting its flash, the
// images of its buttons, the export window (shown, and handed finished files)
// and the sensor dialog, which asks every node of the port for its
// configuration when no node is known.
#pragma once

#include <wx/bmpbndl.h>

#include <cstdint>

#include "wx/DialogFrame.h"

class ConvertDialog;
class SensorConfigDialog;
namespace velmora {
struct VelmoraCommands;
}

class DownloadFrame : public NodeDialogFrame {
public:
  // The refusal, empty when the library took the commands.
  virtual wxString SendCommand(const velmora::VelmoraCommands& commands, uint32_t node,
                               const wxString& port) = 0;
  // fileSystem: 2 FAT16, 3 FAT32; a refusal is reported by the window.
  virtual void SendFlashFormat(uint32_t node, const wxString& port, uint32_t fileSystem) = 0;
  virtual wxBitmapBundle GetBitmapBundle(const wxString& name, wxSize size, bool disabled) = 0;
  // Shows the export window (the main window's "Export" command).
  virtual void ShowConvertDialog() = 0;
  // Null while the dialog does not exist.
  virtual ConvertDialog* Convert() = 0;
  virtual SensorConfigDialog* SensorDialog() = 0;
};
