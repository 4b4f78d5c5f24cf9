// What the preferences window uses of the main window: the base services, the
// plot setters its Apply hands values to, the node colours, the file-type
// registration, and the map and tracker dialogs it updates. The parameter
// dialogs it opens take it as their plain DialogFrame.
//
// GUI thread only.
#pragma once

#include "wx/DialogFrame.h"

class MapDialog;
class TrackerDialog;

class PreferencesFrame : public DialogFrame {
public:
  // Each stores its settings and passes them to every plot.
  virtual void SetAutoScaleY(bool on) = 0;
  virtual void SetPlotAxisModes(bool logFrequency, bool logMagnitude, bool seconds) = 0;
  virtual void SetPlotBackgroundWhite(bool white) = 0;
  virtual void SetPlotGrid(bool xGrid, bool yGrid) = 0;
  virtual void SetPlotUpdateInterval(int intervalMs, bool threaded) = 0;
  virtual void SetGraphicsRenderer(int type, bool antiAliasing) = 0;
  // The plot buffers follow the history and down-sampling.
  virtual void UpdatePlotBufferSize() = 0;
  // The legend's icons follow the legend size and the node colours.
  virtual void RefreshNodeColours() = 0;
  // Associates the log and firmware file types with the program while the
  // "registerFileExt" setting is on.
  virtual void RegisterFileTypes() = 0;
  // The map dialog (made when there is none yet); null without a layout.
  virtual MapDialog* Map() = 0;
  // The tracker dialog, when there is one.
  virtual TrackerDialog* Tracker() = 0;
};
