// The map window's tracks: what the main window and the step listener hand
// in goes to the track store, and the scripts it returns run in the page.
#include <wx/webview.h>

#include "wx/MapWindow.h"
#include "wx/VelmoraStudioConfig.h"

// Copies the settings that concern tracks into trackSettings_. It runs before each store call that
// adds, updates or redraws tracks, so a changed setting takes effect at the next of these;
// ClearTracks and FitTracks do without it. A new track setting needs its line here.
void MapWindow::SyncTrackSettings() {
  const VelmoraStudioConfig& s = frame_->GetSettings();
  trackSettings_.mapSelection = s.mapSelection;
  trackSettings_.showGPStracks = s.mapShowGPStracks;
  trackSettings_.showPDRtracks = s.mapShowPDRtracks;
  trackSettings_.showGPSmarkers = s.mapShowGPSmarkers;
  trackSettings_.showPDRmarkers = s.mapShowPDRmarkers;
  trackSettings_.autoFitTrack = s.mapAutoFitTrack;
  trackSettings_.showGPSFilter = s.mapShowGPSFilter;
  trackSettings_.pdrStartCoordX = s.mapPDRstartCoordX;
  trackSettings_.pdrStartCoordY = s.mapPDRstartCoordY;
  trackSettings_.pdrStartHeading = s.mapPDRstartHeading;
  trackSettings_.imgPDRstartCoordX = s.mapImgPDRstartCoordX;
  trackSettings_.imgPDRstartCoordY = s.mapImgPDRstartCoordY;
  trackSettings_.imgPDRstartHeading = s.mapImgPDRstartHeading;
  trackSettings_.pdrMarkerHeadingOffset = s.mapPDRmarkerHeadingOffset;
  trackSettings_.initialYaw = s.orientationSettings.initialYaw;
}

void MapWindow::RunMapScripts(const MapScripts& scripts) {
  // Run in the order the store returned them. While the page is not loaded, RunMapScript drops
  // each one, although the store has already taken in the data.
  for (const wxString& script : scripts) RunMapScript(script);
}

void MapWindow::AddGPSSample(const wxString& port, uint32_t node, const velmora::Sample& sample) {
  // Samples of other ports and samples without GPS data are dropped before they reach the track or
  // the plots.
  if (!tracks_ || !sample.gps || port != frame_->GetSelectedPort()) return;
  SyncTrackSettings();
  RunMapScripts(tracks_->AddGPSSample(port, node, *sample.gps));
  AddGPSPlotSample(node, sample);
}

// Takes many samples at once and hands them to the store in a single call. There is no port here
// to compare, so the caller must pass samples of the selected port.
void MapWindow::AddGPSSamples(const std::map<uint32_t, std::vector<velmora::Sample>>& samples) {
  if (!tracks_) return;
  SyncTrackSettings();
  std::map<uint32_t, std::vector<velmora::GPSsample>> parts;
  for (const auto& [node, list] : samples) {
    for (const velmora::Sample& sample : list) {
      if (!sample.gps) continue;
      AddGPSPlotSample(node, sample);
      // The node's entry is created by its first GPS sample, so nodes without any do not appear in
      // parts.
      parts[node].push_back(*sample.gps);
    }
  }
  const MapScripts scripts = tracks_->AddGPSSamples(parts);
  FitLayers();
  RunMapScripts(scripts);
}

void MapWindow::OnPDRStep(const wxString& source, uint32_t node,
                          const std::shared_ptr<velmora::pdr::PDRStep>& step) {
  // A null step is ignored; any other goes to the overload below.
  if (step) OnPDRStep(source, node, *step);
}

void MapWindow::OnPDRStep(const wxString& source, uint32_t node,
                          const velmora::pdr::PDRStep& step) {
  // Steps from a port other than the selected one reach neither plots nor tracks.
  if (!tracks_ || source != frame_->GetSelectedPort()) return;
  SyncTrackSettings();
  AddPDRPlotStep(node, step);
  RunMapScripts(tracks_->OnPDRStep(source, node, step));
}

void MapWindow::UpdateTracks() {
  if (!tracks_) return;
  SyncTrackSettings();
  // The store is told whether the window can be seen, by the same test FitLayers uses.
  RunMapScripts(tracks_->UpdateTracks(IsShown() && !iconized_));
}

// UpdateNodeVisibility calls this right after clearing the page, to bring back the tracks that are
// still shown.
void MapWindow::RedrawTracks() {
  if (!tracks_) return;
  SyncTrackSettings();
  RunMapScripts(tracks_->RedrawTracks());
}

void MapWindow::ClearTracks() {
  if (!tracks_) return;
  RunMapScripts(tracks_->ClearTracks());
}

void MapWindow::FitTracks() {
  if (!tracks_) return;
  RunMapScripts(tracks_->FitTracks());
}
