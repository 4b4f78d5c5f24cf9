// The modeless map window: the GNSS and dead-reckoning tracks of the selected
// port's nodes on a world map or an image drawn by a local page in a web view,
// or the nodes' GNSS or dead-reckoning plots, with a side panel of view
// choices, track options and the settings that place the dead-reckoning track.
//
// The page is driven only by script texts (`RunMapScript`; dropped until the
// page reports loaded, after which the view is set up again and every track
// redrawn) and answers only with the start coordinate on the "wx_msg"
// channel. The web view is made at the first show. What the tracks send is
// decided by `MapTracks`; this window runs its scripts.
//
// Closing hides it after saving its geometry; it lives as long as the main
// window. GUI thread only.
#pragma once

#include <wx/dialog.h>

#include <cstdint>
#include <memory>

#include "wx/MapDialog.h"
#include "wx/MapTracks.h"

class VelmoraStudio;
class wxCloseEvent;
class wxDPIChangedEvent;
class wxIconizeEvent;
class wxShowEvent;
class wxSizeEvent;
class wxWebView;
class wxWebViewEvent;

namespace velmora::pdr {
struct PDRStep;
}

// The web view engine behind the map page: none (no page can be shown) or
// WebKitGTK (scripts run asynchronously, the page's own context menu can be
// switched, zoom follows the display without a command).
enum class MapBackend { None, WebKit };

class MapWindow : public wxDialog, public MapDialog {
public:
  explicit MapWindow(VelmoraStudio* frame);
  ~MapWindow() override;

  // The main window's calls.
  void AddGPSSample(const wxString& port, uint32_t node, const velmora::Sample& sample) override;
  void AddGPSSamples(const std::map<uint32_t, std::vector<velmora::Sample>>& samples) override;
  void ClearTracks() override;
  void UpdateTracks() override;
  void AutoFitPDRPlot() override;
  void AddNodeLayers(int seriesIndex, uint32_t node) override;
  void RemoveNodeLayers() override;
  void SaveAxisLocks() override;
  void UpdateNodeVisibility() override;
  void RedrawTracks() override;
  void SaveGeometry() override;

  // A detected step of a node of `source` (posted to the GUI thread).
  void OnPDRStep(const wxString& source, uint32_t node, const velmora::pdr::PDRStep& step);
  void FitTracks();

  // Runs a script in the page; dropped while the page is not loaded.
  void RunMapScript(const wxString& script);

  MapBackend Backend() const { return backend_; }
  const wxString& GetMapURL() const { return mapUrl_; }
  bool IsPageLoaded() const { return pageLoaded_; }
  wxWebView* GetWebView() const { return webView_; }

private:
  void Unavailable(const wxString& operation);
  void HidePDRSettings();
  void InitializeTooltips();
  void InitializeMapURL();
  void SetBrowserZoom();
  void SyncTrackSettings();
  void RunMapScripts(const MapScripts& scripts);
  wxString ImageUrl() const;

  void OnShow(wxShowEvent& event);
  void OnClose(wxCloseEvent& event);
  void OnSize(wxSizeEvent& event);
  void OnIconize(wxIconizeEvent& event);
  void OnDPIChanged(wxDPIChangedEvent& event);
  void OnShowSettings(wxCommandEvent& event);
  void OnMapSelection(wxCommandEvent& event);
  void OnPdrGpsCheckBox(wxCommandEvent& event);
  void OnAutoFitTrack(wxCommandEvent& event);
  void OnShowGPSFilter(wxCommandEvent& event);
  void OnApply(wxCommandEvent& event);
  void OnReset(wxCommandEvent& event);
  void OnBrowseImage(wxCommandEvent& event);
  void OnReload(wxCommandEvent& event);
  void OnPageNavigating(wxWebViewEvent& event);
  void OnPageLoaded(wxWebViewEvent& event);
  void OnPageError(wxWebViewEvent& event);
  void OnSetStartCoord(wxWebViewEvent& event);

  // The map's plots and dead reckoning, which later work fills in; until then
  // each does nothing.
  void CreatePlots();
  void InitializePDR();
  void FitLayers();
  void SetPlotsMinimized(bool minimized);
  void AddGPSPlotSample(uint32_t node, const velmora::Sample& sample);
  void AddPDRPlotStep(uint32_t node, const velmora::pdr::PDRStep& step);
  void OnCheckAutoUpdatePlot(wxCommandEvent& event);
  void OnClearPlots(wxCommandEvent& event);
  void OnButtonGPSPlots(wxCommandEvent& event);
  void OnButtonPDRPlots(wxCommandEvent& event);
  void OnResetPDR(wxCommandEvent& event);
  void OnPDRSettings(wxCommandEvent& event);

  VelmoraStudio* frame_;
  MapBackend backend_ = MapBackend::None;
  MapTrackSettings trackSettings_;
  std::unique_ptr<MapTracks> tracks_;
  wxWebView* webView_ = nullptr;
  wxString mapUrl_;
  bool pageLoaded_ = false;
  bool firstShow_ = true;
  bool firstFit_ = true;
  bool iconized_ = false;
};
