// The track half of the map window without the window: GNSS points and
// dead-reckoning steps kept per node, and the page scripts that draw them.
// Every operation returns the scripts to run in the page, in order; the
// window runs them (and drops them while its page is not loaded).
//
// Points or steps whose placed coordinates are not finite are kept but never
// reach a script or the bounds; a heading that is not finite is "undefined".
//
// Window-free (wxBase only). GUI thread only.
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "calc/pdr/Step.h"
#include "data/GPSsample.h"

struct MapTrackSettings {
  int mapSelection = 0;  // 0 world map, 1 image, 2 and 3 plots (nothing sent)
  bool showGPStracks = true;
  bool showPDRtracks = true;
  bool showGPSmarkers = true;
  bool showPDRmarkers = true;
  bool autoFitTrack = true;
  int showGPSFilter = 0;  // 0 all, 1 navigation valid, 2 velocity valid
  double pdrStartCoordX = 0, pdrStartCoordY = 0, pdrStartHeading = 0;
  double imgPDRstartCoordX = 0, imgPDRstartCoordY = 0, imgPDRstartHeading = 0;
  double pdrMarkerHeadingOffset = 0;
  double initialYaw = 0;  // degrees
};

struct MapNodeColour {
  uint8_t red = 0, green = 0, blue = 0;
};

// What the main window knows about the nodes of the selected port.
struct MapTrackHost {
  std::function<wxString()> selectedPort;
  std::function<uint32_t(uint32_t node)> ownNodeID;
  std::function<std::optional<MapNodeColour>(uint32_t node)> nodeColour;  // none when unset
  std::function<bool(uint32_t node)> nodeShown;
  std::function<int64_t()> nowSeconds;
};

using MapScripts = std::vector<wxString>;

// (latitude, longitude) in degrees reached from a start point by metres east
// (dx) and north (dy) on a sphere of the earth's mean radius.
std::pair<double, double> DestinationPoint(double lat1, double lon1, double dx, double dy);

// "#RRGGBB" in upper-case hexadecimal.
wxString ColourText(const MapNodeColour& colour);

class MapTracks {
public:
  MapTracks(MapTrackHost host, const MapTrackSettings& settings);

  // A live GNSS part of a node of `port`; other ports are ignored.
  MapScripts AddGPSSample(const wxString& port, uint32_t node, const velmora::GPSsample& gps);
  // A replayed set, node by node in order; sends the GNSS tracks at once.
  MapScripts AddGPSSamples(const std::map<uint32_t, std::vector<velmora::GPSsample>>& samples);
  // A detected step of a node of `source`; other sources are ignored.
  MapScripts OnPDRStep(const wxString& source, uint32_t node, const velmora::pdr::PDRStep& step);

  // The changes since the last update (`shown` false: nothing, flags kept).
  MapScripts UpdateTracks(bool shown = true);
  // Everything stored, resent from scratch.
  MapScripts RedrawTracks();
  MapScripts ClearTracks();
  MapScripts FitTracks() const;
  MapScripts SendNodeColour(uint32_t node);
  // The next update resends both track kinds and may fit at once (auto-fit
  // switched on).
  void ForceNextFit();

private:
  struct StoredPoint {
    velmora::GPSsample gps;
    bool sent = false;
  };
  struct StoredStep {
    velmora::pdr::PDRStep step;
    bool sent = false;
  };
  struct Bounds {
    double min1 = 0, min2 = 0, max1 = 0, max2 = 0;
    bool valid = false;
  };

  void FixMarker(uint32_t node, const velmora::GPSsample& gps, MapScripts& out);
  bool FilterKeeps(const velmora::GPSsample& gps) const;
  void StoreGPS(uint32_t node, const velmora::GPSsample& gps, MapScripts& out);
  void SendGPSTracks(MapScripts& out);
  void SendPDRTracks(MapScripts& out);
  void AutoFitTracks(MapScripts& out);
  void ExtendTrackBounds(double first, double second);

  MapTrackHost host_;
  const MapTrackSettings& settings_;
  std::map<uint32_t, std::vector<StoredStep>> pdrTracks_;
  std::map<uint32_t, std::vector<StoredPoint>> gpsTracks_;
  std::map<uint32_t, bool> fixStates_;
  std::map<uint32_t, MapNodeColour> colours_;
  Bounds bounds_;
  bool gpsChanged_ = false;
  bool pdrChanged_ = false;
  int64_t lastAutoFit_ = 0;
};
