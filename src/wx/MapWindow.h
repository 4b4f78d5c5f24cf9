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
// Beside the map it offers 14 GNSS and 12 dead-reckoning plots, one plot
// window per value with one layer per node (indexed by the node's series
// index), fitted together to one time span per view. In expert mode it
// switches library dead reckoning from the settings and receives the steps
// through its listener (MyPDRListener), which posts them to this window.
//
// What it uses of the main window comes through its frame (MapFrame).
// Closing hides it after saving its geometry; it lives as long as the main
// window. GUI thread only; the step listener's posts are the only calls from
// other threads, and its removal (first in the destructor) ends them.
#pragma once

#include <wx/dialog.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "wx/GraphSpec.h"
#include "wx/MapDialog.h"
#include "wx/MapTracks.h"
#include "wx/MyPDRListener.h"
#include "wx/VelmoraStudioFrames.h"
#include "wx/map/MapFrame.h"
#include "wx/map/MapPlotRules.h"
#include "wx/map/MapSettingsForm.h"

class PdrCalls;
class PdrSwitch;
class VelmoraStudio;
class mpFXYVector;
class mpWindow;
class wxCloseEvent;
class wxMenu;
class wxDPIChangedEvent;
class wxIconizeEvent;
class wxShowEvent;
class wxTextCtrl;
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

class MapWindow : public wxDialog, public MapDialog, public PdrStepTarget {
public:
  // `pdrCalls`: where the dead-reckoning switch sends its calls (the
  // library's functions unless a test records them).
  explicit MapWindow(std::unique_ptr<MapFrame> frame, std::shared_ptr<PdrCalls> pdrCalls = nullptr);
  explicit MapWindow(VelmoraStudio* window, std::shared_ptr<PdrCalls> pdrCalls = nullptr)
      : MapWindow(MainWindowMapFrame(window), std::move(pdrCalls)) {}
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
  void UpdateAxisLabels() override;
  void InitializePDR() override;

  // A detected step of a node of `source`: the step listener's posted call
  // and its plain form. Steps of another port than the selected one are
  // dropped.
  void OnPDRStep(const wxString& source, uint32_t node,
                 const std::shared_ptr<velmora::pdr::PDRStep>& step) override;
  void OnPDRStep(const wxString& source, uint32_t node, const velmora::pdr::PDRStep& step);
  void FitTracks();

  // Fits the plots of the view shown (GNSS or PDR) to the time span their
  // data share; nothing while hidden or iconized.
  void FitLayers();
  // The plots of a kind, in index order; a plot's node layers by series index.
  const std::vector<mpWindow*>& GetPlots(MapPlotKind kind) const;
  mpFXYVector* GetNodeLayer(MapPlotKind kind, unsigned plot, size_t seriesIndex) const;
  wxMenu* GetPlotMenu(MapPlotKind kind) const;
  bool IsPdrListening() const;
  // How the plot menus pop up: the toolkit's pop-up unless replaced (tests
  // record the menu instead of waiting on a menu nobody clicks).
  using MenuPopup = std::function<void(wxMenu& menu, const wxPoint& at)>;
  void SetMenuPopup(MenuPopup popup) { menuPopup_ = std::move(popup); }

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
  // The dead-reckoning fields in map_settings_form's order; null for one the
  // layout lacks.
  std::array<wxTextCtrl*, map_settings_form::kFieldCount> PdrFields();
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

  // The plots.
  struct PlotSet {
    std::vector<GraphSpec> specs;
    std::vector<mpWindow*> plots;                   // owned by their panel
    std::vector<std::vector<mpFXYVector*>> layers;  // owned by their plot
    std::shared_ptr<wxMenu> menu;
  };
  PlotSet& Plots(MapPlotKind kind) { return kind == MapPlotKind::Gnss ? gnss_ : pdr_; }
  const PlotSet& Plots(MapPlotKind kind) const { return kind == MapPlotKind::Gnss ? gnss_ : pdr_; }
  void CreatePlots();
  void CreatePlotSet(MapPlotKind kind);
  void AddGraph(MapPlotKind kind, const GraphSpec& spec, const wxString& name);
  void ApplyAxisLocks(mpWindow* plot, const GraphSpec& spec);
  void FitPlotSet(MapPlotKind kind, bool autoUpdate);
  void SetPlotsMinimized(bool minimized);
  void AddGPSPlotSample(uint32_t node, const velmora::Sample& sample);
  void AddPDRPlotStep(uint32_t node, const velmora::pdr::PDRStep& step);
  void DeleteAllPlotLayers();
  void ShowPlotMenu(MapPlotKind kind, const char* operation);
  void OnCheckShowPlot(MapPlotKind kind, wxCommandEvent& event);
  void OnCheckAutoUpdatePlot(wxCommandEvent& event);
  void OnClearPlots(wxCommandEvent& event);
  void OnButtonGPSPlots(wxCommandEvent& event);
  void OnButtonPDRPlots(wxCommandEvent& event);
  void OnResetPDR(wxCommandEvent& event);
  void OnPDRSettings(wxCommandEvent& event);

  std::unique_ptr<MapFrame> frame_;
  MapBackend backend_ = MapBackend::None;
  MapTrackSettings trackSettings_;
  std::unique_ptr<MapTracks> tracks_;
  wxWebView* webView_ = nullptr;
  wxString mapUrl_;
  bool pageLoaded_ = false;
  // The web engine reports a failed load of the page as an error and then,
  // on a busy machine often after it, as loaded too: a page whose load
  // failed stays unloaded until it is loaded again.
  bool pageFailed_ = false;
  bool firstShow_ = true;
  bool firstFit_ = true;
  bool iconized_ = false;
  PlotSet gnss_;
  PlotSet pdr_;
  MenuPopup menuPopup_;
  // Declared last: its removal of the step listener comes first.
  std::unique_ptr<PdrSwitch> pdrSwitch_;
};
