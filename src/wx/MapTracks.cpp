/*
 * Keeps the GNSS points and dead-reckoning steps of each node and turns them into script calls for
 * the map page. Incoming data is stored as unsent and raises a changed flag; UpdateTracks later
 * sends what is new, marks it sent and widens the shared bounds that the automatic fit uses.
 * AddGPSSamples skips the flag and sends at once. The caller has to run the returned scripts in
 * order, because a point marked sent is not offered as new again until RedrawTracks clears the
 * marks.
 */
#include "wx/MapTracks.h"

#include <charconv>
#include <cmath>
#include <numbers>
#include <string>

#include "data/QuaternionMath.h"
#include "wx/common/NumberTexts.h"

using velmora::GPSsample;
using velmora::pdr::PDRStep;

namespace {

// In metres, so the offsets given to DestinationPoint are metres too.
constexpr double kMeanEarthRadius = 6371000.0;
constexpr double kRadiansPerDegree = std::numbers::pi / 180.0;

const char* ScriptBool(bool value) { return value ? "true" : "false"; }

wxString TipRow(const wxString& label, const wxString& value) {
  return "<tr><td><b>" + label + "</b></td><td>" + value + "</td></tr>";
}

// The arrays of a track call as bytes, turned into the toolkit's string
// once: its wide strings and formatting took 25 us a marker and sent a
// tool tip's whole text with each (bench_map_tracks, markers on).
class ScriptArray {
public:
  explicit ScriptArray(size_t entries, size_t perEntry) {
    // The size per entry is only an estimate; a longer entry just makes the string grow. The 2 is
    // for the brackets.
    text_.reserve(2 + entries * perEntry);
    text_ += '[';
  }
  // DoubleToString's text; null for a value the page cannot hold.
  ScriptArray& Number(double value) {
    if (!std::isfinite(value)) return Raw("null");
    // The longest fixed text of a double has a sign, 309 digits, a point and 8 decimals, 319
    // characters in all.
    char digits[330];
    const auto [end, error] =
        std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 8);
    if (error != std::errc()) return Raw("null");
    size_t length = static_cast<size_t>(end - digits);
    // Drops trailing zeros, and the point too when no decimals are left: "11.50000000" becomes
    // "11.5" and "100.00000000" becomes "100". Stopping at the point keeps the zeros of the whole
    // part.
    while (length > 1 && digits[length - 1] == '0') {
      --length;
      const char last = digits[length - 1];
      if (!((last >= '0' && last <= '9') || last == '+' || last == '-')) {
        --length;
        break;
      }
    }
    text_.append(digits, length);
    return *this;
  }
  ScriptArray& Integer(long long value) {
    char digits[24];
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
    text_.append(digits, error == std::errc() ? end : digits);
    return *this;
  }
  ScriptArray& Raw(const char* text) {
    text_ += text;
    return *this;
  }
  ScriptArray& Next() {
    text_ += ',';
    return *this;
  }
  // Closes the array (its trailing separator dropped).
  const std::string& Close() {
    // An array without entries ends in its bracket, so nothing is dropped and "[]" results. Each
    // call appends a bracket, so close an array once; the returned reference lives as long as the
    // array.
    if (text_.back() == ',') text_.pop_back();
    text_ += ']';
    return text_;
  }

private:
  std::string text_;
};

// "name(node, a, b, ...);" from byte arrays, as one string for the page.
void AppendTrackCall(MapScripts& out, const char* name, uint32_t node,
                     std::initializer_list<const std::string*> args) {
  std::string call = name;
  // The 16 covers the brackets, the semicolon and a node number of up to 10 digits; each argument
  // adds 2 for its separator.
  size_t length = call.size() + 16;
  for (const std::string* arg : args) length += arg->size() + 2;
  call.reserve(length);
  call += '(';
  call += std::to_string(node);
  for (const std::string* arg : args) {
    call += ", ";
    call += *arg;
  }
  call += ");";
  out.reserve(out.size() + 4);  // room for this call and an auto-fit without a copy
  out.push_back(wxString::FromAscii(call.data(), call.size()));
}

// The result already carries its single quotes and goes into the call as a finished script string,
// so the title must not contain a quote.
wxString TrackSummary(const char* title, uint32_t node, size_t count) {
  return wxString::Format("'<p><b>%s</b></p><table>", title) +
         TipRow("nodeID", wxString::Format("%u", node)) +
         TipRow("points", wxString::Format("%u", static_cast<unsigned>(count))) + "</table>'";
}

}  // namespace

// Moves a point given in degrees by dx to the east and dy to the north along a great circle of a
// spherical Earth, and returns latitude and longitude in degrees.
std::pair<double, double> DestinationPoint(double lat1, double lon1, double dx, double dy) {
  const double d = std::sqrt(dx * dx + dy * dy);
  // Turns the offset into a bearing clockwise from north: dx 1, dy 0 gives 270 + 180 = 450, so 90
  // degrees. The difference stays between 90 and 450, so the remainder is not negative.
  const double theta =
      std::fmod(270.0 - std::atan2(-dy, -dx) / kRadiansPerDegree, 360.0) * kRadiansPerDegree;
  const double delta = d / kMeanEarthRadius;
  const double phi1 = lat1 * kRadiansPerDegree;
  const double sinPhi2 =
      std::cos(phi1) * std::sin(delta) * std::cos(theta) + std::sin(phi1) * std::cos(delta);
  const double lat2 = std::asin(sinPhi2) / kRadiansPerDegree;
  const double dLambda = std::atan2(std::sin(theta) * std::sin(delta) * std::cos(phi1),
                                    std::cos(delta) - std::sin(phi1) * sinPhi2);
  // Wraps the longitude into -180 to 180: 190 + 540 = 730, remainder 10, result -170.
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
  // Only a node's first sample or a change of its validity produces a script.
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
    // An unknown filter value keeps no point.
    default: return false;
  }
}

void MapTracks::StoreGPS(uint32_t node, const GPSsample& gps, MapScripts& out) {
  // Runs before the filter, so a sample that is not stored can still change the node's fix marker.
  FixMarker(node, gps, out);
  if (!FilterKeeps(gps)) return;
  // Must be tested before the push below, which creates the track: the colour goes out ahead of a
  // node's first point.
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
  // The track only grows when the filter kept the sample. Comparing sizes avoids a send for
  // samples that were dropped; fix and colour scripts are returned at once either way.
  if (after != gpsTracks_.end() && after->second.size() > before) gpsChanged_ = true;
  return out;
}

// Takes samples without a port check and sends them at once, whether or not the map is shown.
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
  // Tested before the push creates the track, so that the colour is sent once, ahead of the first
  // step.
  if (pdrTracks_.find(node) == pdrTracks_.end()) out = SendNodeColour(node);
  pdrTracks_[node].push_back({step, false});
  pdrChanged_ = true;
  return out;
}

MapScripts MapTracks::SendNodeColour(uint32_t node) {
  // The host's colour wins, then the last one used for this node, then the default. The result is
  // remembered so that the node keeps its colour when the host no longer knows one.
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
  // The changed flags stay set while the map is hidden, so the collected points go out with the
  // first update after it is shown.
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

void MapTracks::SendGPSTracks(MapScripts& out) {
  // Points skipped here stay unsent and go out with a later send, although UpdateTracks clears its
  // flag all the same.
  if (!settings_.showGPStracks || settings_.mapSelection >= 2) return;
  for (auto& [node, points] : gpsTracks_) {
    if (settings_.showGPSmarkers) {
      // Newest first, down to the newest point sent before (flag 0: it joins
      // the new ones to the line the page has). Each marker's tool tip goes
      // as a row of its numbers (index, time, date, course, altitude, speed,
      // satellites); the page writes the text when it is shown.
      size_t walked = 0;
      for (auto point = points.rbegin(); point != points.rend(); ++point) {
        ++walked;
        if (point->sent) break;
      }
      ScriptArray positions(walked, 30), headings(walked, 10), rows(walked, 64), flags(walked, 2);
      // With points 0 to 4 of which 0 to 2 were sent, this emits 4 and 3 with flag 1, then 2 with
      // flag 0, and stops.
      for (size_t k = 1; k <= points.size(); ++k) {
        StoredPoint& point = points[points.size() - k];
        const GPSsample& gps = point.gps;
        // A point the page could not place is never sent and never stops the walk.
        if (!std::isfinite(gps.latitude) || !std::isfinite(gps.longitude)) continue;
        ExtendTrackBounds(gps.latitude, gps.longitude);
        positions.Raw("[").Number(gps.latitude).Next().Number(gps.longitude).Raw("]").Next();
        // A missing course still takes its place in the array, so that headings, rows and flags
        // keep the same index as the positions.
        if (gps.velValid && std::isfinite(gps.courseOverGround))
          headings.Number(gps.courseOverGround).Next();
        else
          headings.Raw("undefined").Next();
        rows.Raw("[")
            .Integer(static_cast<long long>(points.size() - k))
            .Next()
            .Integer(gps.hour)
            .Next()
            .Integer(gps.minute)
            .Next()
            .Number(gps.second)
            .Next()
            .Integer(gps.day)
            .Next()
            .Integer(gps.month)
            .Next()
            .Integer(gps.year)
            .Next()
            .Number(gps.courseOverGround)
            .Next()
            .Number(gps.altitudeMSL)
            .Next()
            .Number(gps.speedOverGround)
            .Next()
            .Integer(gps.numberSvsInFix)
            .Raw("]")
            .Next();
        // The flag has to be written before the point is marked as sent below.
        flags.Raw(point.sent ? "0" : "1").Next();
        if (point.sent) break;
        point.sent = true;
      }
      const std::string own = std::to_string(host_.ownNodeID(node));
      AppendTrackCall(out, "appendGPSTrack", node,
                      {&positions.Close(), &headings.Close(), &rows.Close(), &flags.Close(), &own});
    } else {
      // The page keeps the line: the whole track once, then only the points
      // added since (newest first, as the whole one).
      const bool extend = !points.empty() && points.front().sent;
      size_t fresh = 0;
      for (auto point = points.rbegin(); point != points.rend() && !point->sent; ++point) ++fresh;
      ScriptArray positions(fresh, 30);
      for (auto point = points.rbegin(); point != points.rend(); ++point) {
        if (point->sent) break;
        // Marked even when the position is skipped below. The choice between setting and extending
        // goes by the first point's mark; if an unplaceable first point stayed unsent, the next
        // call would send only the newest points as the whole track.
        point->sent = true;
        const GPSsample& gps = point->gps;
        if (!std::isfinite(gps.latitude) || !std::isfinite(gps.longitude)) continue;
        ExtendTrackBounds(gps.latitude, gps.longitude);
        positions.Raw("[").Number(gps.latitude).Next().Number(gps.longitude).Raw("]").Next();
      }
      // Sent with each call, since the point count in it changes.
      const std::string summary = TrackSummary("GNSS Track", node, points.size()).utf8_string();
      AppendTrackCall(out, extend ? "extendGPSTrack" : "setGPSTrack", node,
                      {&positions.Close(), &summary});
    }
  }
  // After the loop, so that the fit covers the new points of all nodes.
  AutoFitTracks(out);
}

void MapTracks::SendPDRTracks(MapScripts& out) {
  if (!settings_.showPDRtracks || settings_.mapSelection >= 2) return;
  // The world map and the image each have their own start point and heading.
  const bool world = settings_.mapSelection == 0;
  const double startX = world ? settings_.pdrStartCoordX : settings_.imgPDRstartCoordX;
  const double startY = world ? settings_.pdrStartCoordY : settings_.imgPDRstartCoordY;
  const double startH = world ? settings_.pdrStartHeading : settings_.imgPDRstartHeading;
  // The angle that turns the recorded path from its initial yaw to the chosen start heading.
  const double a = (startH - settings_.initialYaw) * kRadiansPerDegree;
  // The same turn as a quaternion about the vertical axis, which takes half the angle, so that
  // marker headings rotate together with the positions.
  const velmora::utils::MathQuaternion qa(std::cos(a / 2), 0, 0, std::sin(a / 2));
  for (auto& [node, steps] : pdrTracks_) {
    const bool markers = settings_.showPDRmarkers;
    // Without markers the page keeps the line: the whole track once, then
    // only the steps added since.
    const bool extend = !markers && !steps.empty() && steps.front().sent;
    // Steps are sent oldest first, so the unsent ones are the newest: the
    // walks start at the newest sent step (bench_map_tracks, one new step).
    size_t start = steps.size();
    while (start > 0 && !steps[start - 1].sent) --start;
    // Steps back onto the newest sent step: with 0 to 2 of five steps sent, the walk starts at 2.
    // With markers that step is repeated with flag 0 to join the line; when the line is extended
    // without markers it is skipped.
    if (start > 0) --start;
    // Counts with the same skip tests as the loop below, only to reserve space; keep the two
    // alike.
    size_t emitted = 0;
    for (size_t i = start; i < steps.size(); ++i)
      emitted += !(markers && steps[i].sent && i + 1 < steps.size() && steps[i + 1].sent) &&
                 !(extend && steps[i].sent);
    // Each marker's tool tip goes as a row of its numbers (index, time,
    // heading, height); the page writes the text when it is shown.
    ScriptArray positions(emitted, 30), headings(markers ? emitted : 0, 10),
        rows(markers ? emitted : 0, 40), flags(markers ? emitted : 0, 2);
    for (size_t i = start; i < steps.size(); ++i) {
      StoredStep& stored = steps[i];
      if (markers && stored.sent && i + 1 < steps.size() && steps[i + 1].sent) continue;
      if (extend && stored.sent) continue;
      // Without markers a step is marked before its position is checked, because the first step's
      // mark tells later calls that the page has the line.
      if (!markers) stored.sent = true;
      const velmora::Vector3& p = stored.step.location;
      // Rotates counterclockwise by a: at 90 degrees the offset (1, 0) becomes (0, 1).
      const double xr = p.x * std::cos(a) - p.y * std::sin(a);
      const double yr = p.x * std::sin(a) + p.y * std::cos(a);
      double first = 0, second = 0;
      if (world) {
        // The start X serves as latitude and the start Y as longitude here.
        std::tie(first, second) = DestinationPoint(startX, startY, xr, yr);
      } else {
        // On an image the pair is y, then x, the order initImage takes its bounds in.
        first = yr + startY;
        second = xr + startX;
      }
      // A step the page could not place is never sent.
      if (!std::isfinite(first) || !std::isfinite(second)) continue;
      ExtendTrackBounds(first, second);
      positions.Raw("[").Number(first).Next().Number(second).Raw("]").Next();
      if (!markers) continue;
      const auto euler =
          velmora::utils::quat2euler(qa * velmora::utils::iqtobq(stored.step.quaternion));
      // Turns a counterclockwise angle from the x axis into a heading clockwise from north: 0
      // gives 90, 90 gives 0 and 180 gives 270.
      const double h = std::fmod(90.0 - euler[2] + 360.0, 360.0);
      // The offset only turns the drawn marker; the tool tip row gets the heading without it.
      const double shown = h + settings_.pdrMarkerHeadingOffset;
      if (std::isfinite(shown))
        headings.Number(shown).Next();
      else
        headings.Raw("undefined").Next();
      rows.Raw("[")
          .Integer(static_cast<long long>(i))
          .Next()
          .Number(stored.step.timestamp)
          .Next()
          .Number(h)
          .Next()
          .Number(p.z)
          .Raw("]")
          .Next();
      flags.Raw(stored.sent ? "0" : "1").Next();
      // Set only once the step was written, so an unplaceable step stays unsent in marker mode.
      stored.sent = true;
    }
    if (markers) {
      const std::string own = std::to_string(host_.ownNodeID(node));
      const std::string onWorld = ScriptBool(world);
      AppendTrackCall(
          out, "appendPDRTrack", node,
          {&positions.Close(), &headings.Close(), &rows.Close(), &flags.Close(), &own, &onWorld});
    } else {
      const std::string summary = TrackSummary("PDR Track", node, steps.size()).utf8_string();
      AppendTrackCall(out, extend ? "extendPDRTrack" : "setPDRTrack", node,
                      {&positions.Close(), &summary});
    }
  }
  AutoFitTracks(out);
}

void MapTracks::ExtendTrackBounds(double first, double second) {
  if (!bounds_.valid) {
    // The first point becomes both corners. Callers pass finite values only, as the fit script is
    // built from these numbers.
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
  // At most one fit every four seconds in whole-second time: after a fit at 100 the next is
  // possible at 104. Resetting lastAutoFit_ to 0 lifts the wait.
  if (now <= lastAutoFit_ + 3) return;
  lastAutoFit_ = now;
  const MapScripts fit = FitTracks();
  out.insert(out.end(), fit.begin(), fit.end());
}

// Clears the sent marks, repeats colours and fix markers and then sends both kinds of track in
// full, whether or not the changed flags are set.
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
  // The sends below rebuild the bounds from the points they emit, so tracks that are switched off
  // no longer count.
  bounds_.valid = false;
  lastAutoFit_ = 0;
  SendPDRTracks(out);
  // Reset again because the fit after the steps would otherwise block the one after the GNSS
  // points, which covers both.
  lastAutoFit_ = 0;
  SendGPSTracks(out);
  return out;
}

void MapTracks::ForceNextFit() {
  lastAutoFit_ = 0;
  // The flags make the next shown update run both sends even without new data, since the fit
  // happens at their end.
  gpsChanged_ = true;
  pdrChanged_ = true;
}

MapScripts MapTracks::ClearTracks() {
  bounds_.valid = false;
  pdrTracks_.clear();
  gpsTracks_.clear();
  // With the states gone, each node's next sample sends its marker again. The colours are kept as
  // the fallback for SendNodeColour.
  fixStates_.clear();
  return {"clearTracks();"};
}
