// What the calibration dialog uses of the window that made it: the node
// services of its base and the sensor configuration dialog that takes a
// result into the node's sensor record.
//
// GUI thread only.
#pragma once

#include "wx/DialogFrame.h"

class SensorConfigDialog;

class CalibrationFrame : public NodeDialogFrame {
public:
  // Null while there is no sensor configuration dialog.
  virtual SensorConfigDialog* SensorDialog() = 0;
};
