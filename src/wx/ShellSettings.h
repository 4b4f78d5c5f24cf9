// The settings the main window's shell reads, with their defaults, until the
// full GUI settings record and its store take their place. Kept in memory
// only: nothing is read from or written to a store yet.
#pragma once

#include <wx/string.h>

#include "dll/OrientationSettings.h"

struct ShellSettings {
  int userMode = 0;
  wxString profilePath;  // empty: "Default"

  int zoomXms = 20000;
  int zoomXmsMax = 60000;
  int windowX = 0;
  int windowY = 0;
  int windowWidth = 1024;
  int windowHeight = 768;
  bool windowMax = false;
  int splitterPosMain = 470;
  int splitterPosLogLegend = 600;

  int guiTimerInterval = 25;
  bool plotBackgroundWhite = false;
  bool visualizeData = true;
  bool toolbarShowIOButtons = false;
  bool toolboxShowLegendAndLog = true;
  bool toolboxShowRTC = false;
  bool toolboxShowZoom = false;
  bool statuslogSortASC = true;

  bool registerFileExt = true;
  bool showProjectManagerOnStartup = false;

  bool enableOrientation = true;
  velmora::OrientationSettings orientationSettings;
  int plotUpdateFFTpower = 12;
  int plotUpdateFFTinterval = 500;
  int plotUpdateFFTwindow = 0;
  bool plotUpdateFFTremoveDC = true;
};
