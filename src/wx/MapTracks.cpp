#include "wx/MapTracks.h"

#include <cmath>
#include <numbers>

#include "data/QuaternionMath.h"
#include "wx/common/NumberTexts.h"

using velmora::GPSsample;
using velmora::pdr::PDRStep;

namespace {

constexpr double kMeanEarthRadius = 6371000.0;
constexpr double kRadiansPerDegree = std::numbers::pi / 180.0;
const wxString kDegreeSignText = wxString::FromUTF8("\xC2\xB0");

const char* ScriptBool(bool value) { return value ? "true" : "false"; }

wxString ScriptHeading(double value) {
  return std::isfinite(value) ? DoubleToString(value) : wxString("undefined");
}

wxString TipRow(const wxString& label, const wxString& value) {
  return "<tr><td><b>" + label + "</b></td><td>" + value + "</td></tr>";
}

// Removes the trailing separator of each array text and closes them.
void CloseScriptArrays(std::initializer_list<wxString*> texts) {
  const bool trailing = texts.begin()[0]->EndsWith(",");
  for (wxString* text : texts) {
    if (trailing) text->RemoveLast();
    *text += "]";
  }
}

// Grows the array texts of a call once, for `count` entries of typical
// lengths: positions, headings, tool tips and flags.
void ReserveArrays(size_t count, std::initializer_list<wxString*> texts) {
  const size_t perEntry[] = {32, 12, 640, 2};
  size_t i = 0;
  for (wxString* text : texts) text->reserve(text->length() + count * perEntry[i++ % 4]);
}

// Appends "name(node, a, b, ...);" joined, not formatted: the toolkit's
// formatting passes over a text once for every doubling of its buffer, and
// a track's arrays run to megabytes. Built in place, as the toolkit's strings
// are copied, not moved.
void AppendTrackCall(MapScripts& out, const char* name, uint32_t node,
                     std::initializer_list<const wxString*> args) {
  size_t length = 32;
  for (const wxString* arg : args) length += arg->length() + 2;
  out.reserve(out.size() + 4);  // room for this call and an auto-fit without a copy
  wxString& call = out.emplace_back();
  call.reserve(length);
  call << name << '(' << node;
  for (const wxString* arg : args) call << ", " << *arg;
  call << ");";
}

wxString TrackSummary(const char* title, uint32_t node, size_t count) {
  return wxString::Format("'<p><b>%s</b></p><table>", title) +
         TipRow("nodeID", wxString::Format("%u", node)) +
         TipRow("points", wxString::Format("%u", static_cast<unsigned>(count))) + "</table>'";
}

}  // namespace

std::pair<double, double> DestinationPoint(double lat1, double lon1, double dx, double dy) {
  const double d = std::sqrt(dx * dx + dy * dy);
  const double theta =
      std::fmod(270.0 - std::atan2(-dy, -dx) / kRadiansPerDegree, 360.0) * kRadiansPerDegree;
  const double delta = d / kMeanEarthRadius;
  const double phi1 = lat1 * kRadiansPerDegree;
  const double sinPhi2 =
      std::cos(phi1) * std::sin(delta) * std::cos(theta) + std::sin(phi1) * std::cos(delta);
  const double lat2 = std::asin(sinPhi2) / kRadiansPerDegree;
  const double dLambda = std::atan2(std::sin(theta) * std::sin(delta) * std::cos(phi1),
                                    std::cos(delta) - std::sin(phi1) * sinPhi2);
  const double lon2 =
      std::fmod((lon1 * kRadiansPerDegree + dLambda) / kRadiansPerDegree + 540.0, 360.0) - 180.0;
  return {lat2, lon2};
}

wxString ColourText(const MapNodeColour& colour) {
  return wxString::Format("#%02X%02X%02X", colour.red, colour.green, colour.blue);
}

MapTracks::MapTracks(MapTrackHost host, const MapTrackSettings& settings)
    : host_(std::move(host)), settings_(settings) {}

void MapTracks::FixMarker(uint32_t node, const GPSsample& gps, MapScripts& out) {
  const auto stored = fixStates_.find(node);
  if (stored != fixStates_.end() && stored->second == gps.navValid) return;
  out.push_back(wxString::Format("setFix(%u, %s, %s);", node, ScriptBool(gps.navValid),
                                 wxString::Format("%u", host_.ownNodeID(node))));
  fixStates_[node] = gps.navValid;
}

bool MapTracks::FilterKeeps(const GPSsample& gps) const {
  switch (settings_.showGPSFilter) {
    case 0: return true;
    case 1: return gps.navValid;
    case 2: return gps.velValid;
    default: return false;
  }
}

void MapTracks::StoreGPS(uint32_t node, const GPSsample& gps, MapScripts& out) {
  FixMarker(node, gps, out);
  if (!FilterKeeps(gps)) return;
  if (gpsTracks_.find(node) == gpsTracks_.end()) {
    const MapScripts colour = SendNodeColour(node);
    out.insert(out.end(), colour.begin(), colour.end());
  }
  gpsTracks_[node].push_back({gps, false});
}

MapScripts MapTracks::AddGPSSample(const wxString& port, uint32_t node, const GPSsample& gps) {
  MapScripts out;
  if (port != host_.selectedPort()) return out;
  const auto track = gpsTracks_.find(node);
  const size_t before = track == gpsTracks_.end() ? 0 : track->second.size();
  StoreGPS(node, gps, out);
  const auto after = gpsTracks_.find(node);
  if (after != gpsTracks_.end() && after->second.size() > before) gpsChanged_ = true;
  return out;
}

MapScripts MapTracks::AddGPSSamples(const std::map<uint32_t, std::vector<GPSsample>>& samples) {
  MapScripts out;
  for (const auto& [node, parts] : samples)
    for (const GPSsample& gps : parts) StoreGPS(node, gps, out);
  SendGPSTracks(out);
  return out;
}

MapScripts MapTracks::OnPDRStep(const wxString& source, uint32_t node, const PDRStep& step) {
  MapScripts out;
  if (source != host_.selectedPort()) return out;
  if (pdrTracks_.find(node) == pdrTracks_.end()) out = SendNodeColour(node);
  pdrTracks_[node].push_back({step, false});
  pdrChanged_ = true;
  return out;
}

MapScripts MapTracks::SendNodeColour(uint32_t node) {
  std::optional<MapNodeColour> colour = host_.nodeColour(node);
  const auto stored = colours_.find(node);
  if (!colour && stored != colours_.end()) colour = stored->second;
  const MapNodeColour used = colour.value_or(MapNodeColour{});
  colours_[node] = used;
  return {wxString::Format("setNodeColour(%u, '%s', %s);", node, ColourText(used),
                           ScriptBool(host_.nodeShown(node)))};
}

MapScripts MapTracks::UpdateTracks(bool shown) {
  MapScripts out;
  if (!shown) return out;
  if (gpsChanged_) {
    SendGPSTracks(out);
    gpsChanged_ = false;
  }
  if (pdrChanged_) {
    SendPDRTracks(out);
    pdrChanged_ = false;
  }
  return out;
}

wxString MapTracks::GPSToolTip(uint32_t node, const GPSsample& gps, size_t index) const {
  wxString tip = "'<p><b>GNSS Track</b></p><table>";
  tip += TipRow("time (UTC)", wxString::Format("%02u:%02u:%06.3f", static_cast<unsigned>(gps.hour),
                                               static_cast<unsigned>(gps.minute), gps.second));
  tip += TipRow(
      "date", wxString::Format("%02u-%02u-%04u", static_cast<unsigned>(gps.day),
                               static_cast<unsigned>(gps.month), static_cast<unsigned>(gps.year)));
  tip += TipRow("nodeID", wxString::Format("%u", host_.ownNodeID(node)));
  tip += TipRow("index", wxString::Format("%u", static_cast<unsigned>(index)));
  tip += TipRow("heading", ScriptHeading(gps.courseOverGround) + kDegreeSignText);
  tip += TipRow("latitude", DoubleToString(gps.latitude) + kDegreeSignText);
  tip += TipRow("longitude", DoubleToString(gps.longitude) + kDegreeSignText);
  tip += TipRow("altitude (MSL)", DoubleToString(gps.altitudeMSL) + "m");
  tip += "<tr><td rowspan=\"2\"><b>speed</b></td><td>" + DoubleToString(gps.speedOverGround * 3.6) +
         " km/h</td></tr>";
  tip += "<tr><td>" + DoubleToString(gps.speedOverGround) + " m/s</td></tr>";
  tip += TipRow("satellites", wxString::Format("%u", static_cast<unsigned>(gps.numberSvsInFix)));
  return tip + "</table>'";
}

void MapTracks::SendGPSTracks(MapScripts& out) {
  if (!settings_.showGPStracks || settings_.mapSelection >= 2) return;
  for (auto& [node, points] : gpsTracks_) {
    wxString positions = "[";
    if (settings_.showGPSmarkers) {
      wxString headings = "[", tips = "[", flags = "[";
      // Room for what the walk below appends: a whole track runs to megabytes.
      size_t walked = 0;
      for (auto point = points.rbegin(); point != points.rend(); ++point) {
        ++walked;
        if (point->sent) break;
      }
      ReserveArrays(walked, {&positions, &headings, &tips, &flags});
      for (size_t k = 1; k <= points.size(); ++k) {
        StoredPoint& point = points[points.size() - k];
        const GPSsample& gps = point.gps;
        // A point the page could not place is never sent and never stops the walk.
        if (!std::isfinite(gps.latitude) || !std::isfinite(gps.longitude)) continue;
        ExtendTrackBounds(gps.latitude, gps.longitude);
        positions +=
            "[" + DoubleToString(gps.latitude) + "," + DoubleToString(gps.longitude) + "],";
        headings +=
            (gps.velValid ? ScriptHeading(gps.courseOverGround) : wxString("undefined")) + ",";
        tips += GPSToolTip(node, gps, points.size() - k) + ",";
        flags += point.sent ? "0," : "1,";
        if (point.sent) break;
        point.sent = true;
      }
      CloseScriptArrays({&positions, &headings, &tips, &flags});
      AppendTrackCall(out, "appendGPSTrack", node, {&positions, &headings, &tips, &flags});
    } else {
      // The page keeps the line: the whole track once, then only the points
      // added since (newest first, as the whole one).
      const bool extend = !points.empty() && points.front().sent;
      for (auto point = points.rbegin(); point != points.rend(); ++point) {
        if (point->sent) break;
        point->sent = true;
        const GPSsample& gps = point->gps;
        if (!std::isfinite(gps.latitude) || !std::isfinite(gps.longitude)) continue;
        ExtendTrackBounds(gps.latitude, gps.longitude);
        positions +=
            "[" + DoubleToString(gps.latitude) + "," + DoubleToString(gps.longitude) + "],";
      }
      CloseScriptArrays({&positions});
      const wxString summary = TrackSummary("GNSS Track", node, points.size());
      AppendTrackCall(out, extend ? "extendGPSTrack" : "setGPSTrack", node, {&positions, &summary});
    }
  }
  AutoFitTracks(out);
}

void MapTracks::SendPDRTracks(MapScripts& out) {
  if (!settings_.showPDRtracks || settings_.mapSelection >= 2) return;
  const bool world = settings_.mapSelection == 0;
  const double startX = world ? settings_.pdrStartCoordX : settings_.imgPDRstartCoordX;
  const double startY = world ? settings_.pdrStartCoordY : settings_.imgPDRstartCoordY;
  const double startH = world ? settings_.pdrStartHeading : settings_.imgPDRstartHeading;
  const double a = (startH - settings_.initialYaw) * kRadiansPerDegree;
  const velmora::utils::MathQuaternion qa(std::cos(a / 2), 0, 0, std::sin(a / 2));
  for (auto& [node, steps] : pdrTracks_) {
    wxString positions = "[", headings = "[", tips = "[", flags = "[";
    const bool markers = settings_.showPDRmarkers;
    // Without markers the page keeps the line: the whole track once, then
    // only the steps added since.
    const bool extend = !markers && !steps.empty() && steps.front().sent;
    size_t emitted = 0;
    for (size_t i = 0; i < steps.size(); ++i)
      emitted += !(markers && steps[i].sent && i + 1 < steps.size() && steps[i + 1].sent) &&
                 !(extend && steps[i].sent);
    if (markers) {
      ReserveArrays(emitted, {&positions, &headings, &tips, &flags});
    } else {
      positions.reserve(emitted * 32);
    }
    for (size_t i = 0; i < steps.size(); ++i) {
      StoredStep& stored = steps[i];
      if (markers && stored.sent && i + 1 < steps.size() && steps[i + 1].sent) continue;
      if (extend && stored.sent) continue;
      if (!markers) stored.sent = true;
      const velmora::Vector3& p = stored.step.location;
      const double xr = p.x * std::cos(a) - p.y * std::sin(a);
      const double yr = p.x * std::sin(a) + p.y * std::cos(a);
      double first = 0, second = 0;
      if (world) {
        std::tie(first, second) = DestinationPoint(startX, startY, xr, yr);
      } else {
        first = yr + startY;
        second = xr + startX;
      }
      // A step the page could not place is never sent.
      if (!std::isfinite(first) || !std::isfinite(second)) continue;
      ExtendTrackBounds(first, second);
      positions += "[" + DoubleToString(first) + "," + DoubleToString(second) + "],";
      if (!markers) continue;
      const auto euler =
          velmora::utils::quat2euler(qa * velmora::utils::iqtobq(stored.step.quaternion));
      const double h = std::fmod(90.0 - euler[2] + 360.0, 360.0);
      headings += ScriptHeading(h + settings_.pdrMarkerHeadingOffset) + ",";
      const wxString own = wxString::Format("%u", host_.ownNodeID(node));
      wxString tip = "'<p><b>PDR Track</b></p><table>" +
                     TipRow("timestamp", DoubleToString(stored.step.timestamp)) +
                     TipRow("nodeID", own) +
                     TipRow("index", wxString::Format("%u", static_cast<unsigned>(i))) +
                     TipRow("heading", ScriptHeading(h) + kDegreeSignText);
      if (world) {
        tip += TipRow("latitude", DoubleToString(first) + kDegreeSignText) +
               TipRow("longitude", DoubleToString(second) + kDegreeSignText) +
               TipRow("height", DoubleToString(p.z) + "m");
      } else {
        tip += TipRow("x coord", DoubleToString(second) + "m") +
               TipRow("y coord", DoubleToString(first) + "m") +
               TipRow("z coord", DoubleToString(p.z) + "m");
      }
      tips += tip + "</table>',";
      flags += stored.sent ? "0," : "1,";
      stored.sent = true;
    }
    if (markers) {
      CloseScriptArrays({&positions, &headings, &tips, &flags});
      AppendTrackCall(out, "appendPDRTrack", node, {&positions, &headings, &tips, &flags});
    } else {
      CloseScriptArrays({&positions});
      const wxString summary = TrackSummary("PDR Track", node, steps.size());
      AppendTrackCall(out, extend ? "extendPDRTrack" : "setPDRTrack", node, {&positions, &summary});
    }
  }
  AutoFitTracks(out);
}

void MapTracks::ExtendTrackBounds(double first, double second) {
  if (!bounds_.valid) {
    bounds_ = {first, second, first, second, true};
    return;
  }
  bounds_.min1 = std::min(bounds_.min1, first);
  bounds_.max1 = std::max(bounds_.max1, first);
  bounds_.min2 = std::min(bounds_.min2, second);
  bounds_.max2 = std::max(bounds_.max2, second);
}

MapScripts MapTracks::FitTracks() const {
  if (!bounds_.valid) return {};
  return {wxString::Format("fitBounds([[%s,%s],[%s,%s]]);", DoubleToString(bounds_.min1),
                           DoubleToString(bounds_.min2), DoubleToString(bounds_.max1),
                           DoubleToString(bounds_.max2))};
}

void MapTracks::AutoFitTracks(MapScripts& out) {
  if (!settings_.autoFitTrack) return;
  const int64_t now = host_.nowSeconds();
  if (now <= lastAutoFit_ + 3) return;
  lastAutoFit_ = now;
  const MapScripts fit = FitTracks();
  out.insert(out.end(), fit.begin(), fit.end());
}

MapScripts MapTracks::RedrawTracks() {
  MapScripts out;
  for (auto& [node, steps] : pdrTracks_) {
    for (StoredStep& step : steps) step.sent = false;
    const MapScripts colour = SendNodeColour(node);
    out.insert(out.end(), colour.begin(), colour.end());
  }
  for (const auto& [node, valid] : fixStates_)
    out.push_back(
        wxString::Format("setFix(%u, %s, %u);", node, ScriptBool(valid), host_.ownNodeID(node)));
  for (auto& [node, points] : gpsTracks_) {
    for (StoredPoint& point : points) point.sent = false;
    const MapScripts colour = SendNodeColour(node);
    out.insert(out.end(), colour.begin(), colour.end());
  }
  bounds_.valid = false;
  lastAutoFit_ = 0;
  SendPDRTracks(out);
  lastAutoFit_ = 0;
  SendGPSTracks(out);
  return out;
}

void MapTracks::ForceNextFit() {
  lastAutoFit_ = 0;
  gpsChanged_ = true;
  pdrChanged_ = true;
}

MapScripts MapTracks::ClearTracks() {
  bounds_.valid = false;
  pdrTracks_.clear();
  gpsTracks_.clear();
  fixStates_.clear();
  return {"clearTracks();"};
}
