// What the project dialogs use of the window that made them, beyond the base:
// the settings store the projects live in, the plot axis limits kept with a
// project, the title that names the current project, the layout wizard a new
// project starts with, and every step that re-applies a project's settings
// to the running windows.
//
// GUI thread only.
#pragma once

#include "wx/DialogFrame.h"

class wxConfigBase;

class ProjectFrame : public DialogFrame {
public:
  // The main settings store, one group per project.
  virtual wxConfigBase& Store() = 0;
  // The plots' axis limits into the settings record, before it is saved.
  virtual void StorePlotAxisLimits() = 0;
  virtual void UpdateTitle() = 0;
  // Queues the layout wizard's show on the main window.
  virtual void PostLayoutWizard() = 0;

  // The steps that re-apply the settings record to the running windows.
  // False when the main window lacks its container or toolbox panel.
  virtual bool HasMainPanels() = 0;
  virtual void RestorePlotAxisLimits(unsigned plot, bool reload) = 0;
  virtual void ShowPlot(unsigned plot, bool show) = 0;
  // The preferences dialog reloads its controls from the record.
  virtual void RevertPreferences() = 0;
  // The connection list refilled from the record, saved starts reopened.
  virtual void LoadConnections() = 0;
  // Inverts "toolbarShowIOButtons" and rebuilds the main toolbar.
  virtual void ToggleToolbarIOButtons() = 0;
  virtual void InitToolbar() = 0;
  virtual void RefreshNodeColours() = 0;
  virtual void ShowLegendAndLog(bool show) = 0;
  virtual void ShowRtc(bool show) = 0;
  virtual void ShowZoom(bool show) = 0;
  virtual void SetPlotGrid(bool xGrid, bool yGrid) = 0;
  virtual void SetPlotAxisModes(bool logFrequency, bool logMagnitude, bool seconds) = 0;
  virtual void SetGraphicsRenderer(int type, bool antiAliasing) = 0;
  virtual void SetPlotBackgroundWhite(bool white) = 0;
  virtual void SetAutoScaleY(bool on) = 0;
  virtual void ResetNodeData(bool clearAll) = 0;
  // Lays out the toolbox panel, the container panel and the main window.
  virtual void LayoutMainPanels() = 0;
};
