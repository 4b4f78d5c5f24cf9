// The GUI's persistent settings: every preference, window geometry, last-used
// file name and per-dialog choice, the graph labels and axis limits, the node
// records, the saved connections, the body model, the plot grid and the plot
// layouts. The main window owns one record; the dialogs read and change its
// fields in place; nothing reaches the store until SaveToConfig.
//
// The store is a wxConfigBase: one group per profile at the root, beside the
// root entries "portable", "rev" and "ProfilePath". SettingKeyTable.h lists
// every flat key with its type, default and field.
//
// Window-free (wxBase only); GUI thread only, no locking.
#pragma once

#include <wx/config.h>
#include <wx/string.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <source_location>
#include <vector>

#include "calc/pdr/PDR_API.h"
#include "dll/ConnectionSettings.h"
#include "dll/LogSettings.h"
#include "dll/OrientationSettings.h"
#include "wx/BodySettings.h"
#include "wx/GraphSpec.h"
#include "wx/NodeInfo.h"
#include "wx/PlotLayout.h"
#include "wx/RgbaColour.h"

class VelmoraStudioConfig {
public:
  // Revision from the library's version, user mode 0, then the defaults.
  // The tracker background defaults to the panel colour (the windows pass
  // the toolkit's; the window-free default is a light grey).
  explicit VelmoraStudioConfig(const RgbaColour& panelBackground = RgbaColour(240, 240, 240));

  // Every flat field to its default, the lists and maps emptied, the
  // default plot grid, portable false; user mode and revision stay.
  void SetDefaults();
  // 0 default mode, 2 expert mode; never stored.
  void SetUserMode(int32_t userMode) { userMode_ = userMode; }
  int32_t GetUserMode() const { return userMode_; }
  // major * 10000 + minor * 100 + update of the library's version.
  uint32_t GetRevision() const { return revision_; }
  const RgbaColour& PanelBackground() const { return panelBackground_; }

  // Fills the record from the store, each value over the record's current
  // one; an empty profile means the stored one. With rootOnly only "portable"
  // is read. Each flat value is checked against its key's range as it is
  // read (SettingKeyTable.h: one outside it gives the key its default).
  // Failures are logged, never raised.
  void LoadFromConfig(wxConfigBase& config, const wxString& profile, bool rootOnly);
  // Writes the root entries and rewrites the profile's group; an empty
  // profile means the stored one.
  void SaveToConfig(wxConfigBase& config, const wxString& profile);
  // The saved connections of the profile's group (kept in their own group).
  void LoadConnections(wxConfigBase& config);

  // The store: "config.ini" in the resource directory when its root entry
  // "portable" is true and the file and its folder are writable, else a
  // file in the user's configuration directory ($XDG_CONFIG_HOME, else
  // ~/.config). Reads "portable" into the record on the way. Environment
  // references in values are never expanded.
  std::shared_ptr<wxConfigBase> OpenStore(const wxString& resourceDirectory);
  // OpenStore, then the active profile loaded; with reset everything in the
  // store is deleted and the active profile, under its name, loaded once
  // more (the record keeps what it loaded); then saved. What the main window
  // does once at start-up, keeping the store it returns.
  std::shared_ptr<wxConfigBase> OpenSettings(const wxString& resourceDirectory, bool reset);
  // The file OpenStore uses when the portable file is not taken.
  static wxString UserStorePath();
  // A store on a settings file, as OpenStore makes them (for exported
  // profiles too).
  static std::shared_ptr<wxConfigBase> OpenStoreFile(const wxString& path);

  // Profiles: the root groups of the store.
  static wxString GetProfilePath(wxConfigBase& config);
  static std::vector<wxString> GetProfileNames(wxConfigBase& config);
  // Below 8320 every profile is deleted (the root entries stay).
  static void MigrateRevision(wxConfigBase& config, int32_t storedRevision);
  // Deletes a profile; deleting the active one restores the defaults.
  void DeleteProfile(wxConfigBase& config, const wxString& name);

  // The record of a node, created empty when new; a record made under the
  // bare node ID moves to the serial number once that is known. The
  // reference stays valid until a record is removed.
  NodeInfo& GetNodeInfo(uint32_t nodeID, uint64_t serialNumber);

  // The display label of a graph, unique among the cached labels.
  wxString GetGraphLabel(const GraphSpec& spec, bool recompute = false);
  // A custom label; false when another graph shows it or it is refused.
  bool SetGraphLabel(const GraphSpec& spec, const wxString& label);
  // The graph a label names (or a text form parsed).
  GraphSpec GetGraphSpec(const wxString& label) const;
  // The label cache: each graph's label, no two alike.
  const std::map<GraphSpec, wxString>& GraphLabels() const { return graphLabels_; }
  // Rows 0-2 accelerometer, compass and gyroscope X, Y, Z; row and column
  // 3 hidden and disabled.
  void SetDefaultPlotTable();

  bool portable = false;

  // Flat settings, by the families of the key table.

  // General behaviour, update check and dialogs.
  bool autoUpdate{};
  int32_t autoUpdateIgnoredVersion{};
  int64_t autoUpdateLastCheck{};
  wxString updateInformation{};
  bool registerFileExt{};
  bool showProjectManagerOnStartup{};
  bool showSaveSettingsInfoMessage{};
  bool autoStoreSettings{};
  int32_t timeoutStoreConfig{};
  int32_t syncRTCthreshold{};
  bool enableOrientation{};
  bool enableBVHformat{};
  bool ignoreMaxRate{};
  bool showAvailableSensorsOnly{};
  int32_t minAdcInputs{};
  int32_t layoutWizardPage{};
  bool infobarOnTop{};
  bool autoOpenExportWindow{};
  bool showFwDetails{};
  wxString fwuFile{};
  bool showNetworkAdapters{};
  wxString lastSelectedPort{};
  int32_t connectionSortCol{};
  bool connectionSortASC{};
  int32_t downloadSortCol{};
  bool downloadSortASC{};
  int32_t legendShowCol{};
  int32_t legendSortCol{};
  bool legendSortASC{};
  int32_t legendBitmapSize{};
  bool statuslogSortASC{};
  int32_t statsPeriod{};

  // Main window.
  int32_t windowX{};
  int32_t windowY{};
  int32_t windowWidth{};
  int32_t windowHeight{};
  bool windowMax{};
  int32_t splitterPosMain{};
  int32_t splitterPosLogLegend{};
  int32_t toolbarBitmapSize{};
  bool toolbarIconText{};
  bool toolbarShowIOButtons{};
  bool toolboxShowLegendAndLog{};
  bool toolboxShowRTC{};
  bool toolboxShowZoom{};
  bool visualizeData{};
  int32_t guiTimerInterval{};
  bool flashTimerEnabled{};
  int32_t flashTimerSeconds{};
  int32_t statusWidth{};
  int32_t statusHeight{};
  int32_t statusShowPlots{};

  // Plots and spectra.
  int32_t plotUpdateInterval{};
  int32_t paintInterval{};
  int32_t mapUpdateInterval{};
  int32_t plotUpdateFFTinterval{};
  int32_t plotHistorySeconds{};
  int32_t plotUpdateBuffer{};
  int32_t plotUpdateMaxFetch{};
  int32_t plotUpdateDownSampling{};
  int32_t zoomXms{};
  int32_t zoomXmsMax{};
  bool antiAliasing{};
  bool autoScaleY{};
  bool multithreadRendering{};
  int32_t graphicsRenderer{};
  bool plotBackgroundWhite{};
  bool plotLossAsGap{};
  bool plotXaxisSeconds{};
  bool xAxisGrid{};
  bool yAxisGrid{};
  int32_t plotUpdateFFTpower{};
  int32_t plotUpdateFFTaveraging{};
  int32_t plotUpdateFFTwindow{};
  bool plotUpdateFFTremoveDC{};
  bool plotUpdateFFTlogaritmic{};
  bool plotUpdateFFTlogaritmicFreq{};

  // 3D tracker view.
  bool showTrackerAngles{};
  bool showTrackerAxes{};
  bool showTrackerCustomObj{};
  bool showTrackerFrame{};
  bool showTrackerNodes{};
  RgbaColour trackerBackgroundColor{};
  wxString trackerObjName{};
  wxString trackerView{};
  int32_t trackerScaleFactor{};
  int32_t trackerZoom{};
  int32_t trackerX{};
  int32_t trackerY{};
  int32_t trackerWidth{};
  int32_t trackerHeight{};

  // Orientation.
  velmora::OrientationSettings orientationSettings{};

  // Calibration.
  bool calibrationAccelFilter{};
  bool calibrationCompassFilter{};
  bool calibrationGyroFilter{};
  bool calibrationShowGyro{};
  double calibrationAccelNorm{};
  double calibrationAccelThr{};
  double calibrationCompassNorm{};
  double calibrationCompassThr{};
  double calibrationGyroNorm{};
  double calibrationGyroThr{};
  wxString calibrationFile{};

  // Replay.
  wxString replayLogfile{};
  bool replayRewrite{};
  bool replayEnableAnalysisPlots{};
  bool replayShowGaps{};
  bool replayShowDuplicates{};
  bool replayShowRollbacks{};
  int32_t replayHardwareType{};
  int32_t replaySamplesPerSec{};
  int32_t replayNrOfNodes{};
  int32_t replaySamplingRate{};

  // File logging.
  wxString loggingDest{};
  wxString loggingDescription{};
  int32_t loggingCompression{};
  int32_t loggingExists{};
  bool loggingStartFlash{};
  bool loggingFillLoss{};
  bool loggingConvert{};
  bool loggingUseTimer{};
  int32_t loggingTimerSeconds{};
  bool loggingUseInterval{};
  int32_t loggingInterval{};
  int32_t loggingIntervalType{};

  // Flash download and upload.
  wxString downloadDest{};
  int32_t downloadExists{};
  bool downloadConvert{};
  bool downloadUseFlashDate{};
  wxString uploadFlashfile{};
  wxString uploadSourcefile{};

  // Conversion, lost-sample filling and merging.
  std::vector<wxString> convertSources{};
  int32_t convertExists{};
  int32_t convertCompression{};
  wxString convertFormat{};
  bool convertValidateHeader{};
  int32_t convertFlashNodeID{};
  int32_t convertFlashHardwareType{};
  std::vector<wxString> fillLossSources{};
  bool fillLossConvert{};
  int32_t fillLossRequestRetries{};
  bool fillLossBackup{};
  int32_t fillLossSlots{};
  int32_t fillLossMaxFlashDiff{};
  bool mergeEnable{};
  bool mergeUseSourceName{};
  wxString mergeFileName{};

  // Log format settings.
  velmora::LogWriterCSVSettings csvSettings{};
  velmora::LogWriterBVHSettings bvhSettings{};
  velmora::LogWriterMATSettings matSettings{};
  velmora::LogWriterV3DSettings v3dSettings{};
  velmora::LogWriterSourceInfo vmlogSettings{};

  // Map and dead reckoning.
  bool mapShowSettings{};
  int32_t mapSelection{};
  bool mapShowPDRtracks{};
  bool mapShowGPStracks{};
  bool mapShowPDRmarkers{};
  bool mapShowGPSmarkers{};
  bool mapShowOpenStreetMapHDLayers{};
  bool mapShowGoogleMapsLayers{};
  bool mapAutoFitTrack{};
  double mapPDRstartCoordX{};
  double mapPDRstartCoordY{};
  double mapPDRstartHeading{};
  double mapImgPDRstartCoordX{};
  double mapImgPDRstartCoordY{};
  double mapImgPDRstartHeading{};
  double mapPDRmarkerHeadingOffset{};
  wxString mapImageSource{};
  double mapImgBoundsX1{};
  double mapImgBoundsY1{};
  double mapImgBoundsX2{};
  double mapImgBoundsY2{};
  int32_t mapX{};
  int32_t mapY{};
  int32_t mapWidth{};
  int32_t mapHeight{};
  int32_t mapShowGPSFilter{};
  int32_t mapShowPlots{};
  int32_t mapShowPDRPlots{};
  bool pdrEnabled{};
  velmora::pdr::PDRSettings pdrSettings{};

  // Per-graph axis settings.
  std::map<GraphSpec, double> yMin;
  std::map<GraphSpec, double> yMax;
  std::map<GraphSpec, bool> yMinLocked;
  std::map<GraphSpec, bool> yMaxLocked;
  std::map<GraphSpec, double> xMin;
  std::map<GraphSpec, double> xMax;
  std::map<GraphSpec, bool> xMinLocked;
  std::map<GraphSpec, bool> xMaxLocked;
  // Node key (serial number, or node ID until that is known) -> record.
  std::map<uint64_t, NodeInfo> nodeInfo;
  // Port name -> 0 closed, 1 closing, 2 open, 3 opening (absent: closed).
  std::map<wxString, int32_t> portStates;
  // Port name -> saved connection.
  std::map<wxString, velmora::ConnectionSettings> connections;
  // Body-part number -> segment.
  std::map<uint32_t, BodySettings> bodyParts;
  // The 4 x 4 plot grid, cell r * 4 + c.
  std::vector<bool> plotHidden;
  std::vector<GraphSpec> plotSpecs;
  std::vector<PlotLayout> plotLayouts;

private:
  // The keyed groups: connections, node records, plots, graph labels and
  // axis limits, body parts, plot layouts.
  void LoadStoredLists(wxConfigBase& config);
  void SaveStoredLists(wxConfigBase& config, bool keepBody);
  // Logs its problems as coming from `where` (the load).
  void LoadOrientation(wxConfigBase& config, const std::source_location& where);

  // Caches `label` as the graph's, in both directions.
  void CacheGraphLabel(const GraphSpec& spec, const wxString& label);

  // The label cache, and the graph of each cached label (labels are unique,
  // so each names one): a label's owner is found at once, not by a walk of
  // every label (thousands of stored graphs took a minute to load:
  // bench_startup).
  std::map<GraphSpec, wxString> graphLabels_;
  std::map<wxString, GraphSpec> graphOfLabel_;
  int32_t userMode_ = 0;
  uint32_t revision_ = 0;
  RgbaColour panelBackground_;
};
