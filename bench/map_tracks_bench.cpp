// The map's track update (MapTracks::UpdateTracks) for one node with a track
// of 100,000 GNSS points or dead-reckoning steps on the world map: the first
// update that sends the whole track, and each later update after one new
// point, with markers on (only new points and a joining one are sent) and
// off (only the new points: the page keeps the line). Counters: the bytes of script text one
// update hands to the page.
#include <benchmark/benchmark.h>

#include <wx/init.h>

#include <cmath>
#include <memory>

#include "wx/MapTracks.h"

namespace {

constexpr size_t kTrackPoints = 100000;
constexpr uint32_t kNode = 7;

MapTrackHost BenchHost() {
  return {[] { return wxString("/dev/ttyUSB0"); }, [](uint32_t node) { return node; },
          [](uint32_t) -> std::optional<MapNodeColour> {
            return MapNodeColour{47, 206, 85};
          },
          [](uint32_t) { return true; }, [] { return int64_t{1'700'000'000}; }};
}

velmora::GPSsample PointAt(size_t i) {
  velmora::GPSsample gps;
  gps.navValid = 1;
  gps.velValid = 1;
  gps.latitude = 52.0 + 1e-5 * static_cast<double>(i);
  gps.longitude = 6.0 + 1e-5 * std::sin(static_cast<double>(i) * 1e-3);
  gps.courseOverGround = static_cast<double>(i % 360);
  gps.speedOverGround = 1.4;
  gps.numberSvsInFix = 9;
  return gps;
}

velmora::pdr::PDRStep StepAt(size_t i) {
  velmora::pdr::PDRStep step;
  step.timestamp = 0.5 * static_cast<double>(i);
  step.location = {0.7 * std::cos(static_cast<double>(i) * 1e-3) * static_cast<double>(i) * 1e-2,
                   0.7 * static_cast<double>(i), 0};
  step.quaternion = velmora::Quaternion(1, 0, 0, 0);
  return step;
}

struct BenchTrack {
  MapTrackSettings settings;
  std::unique_ptr<MapTracks> tracks;
  size_t next = 0;

  BenchTrack(bool gnss, bool markers) {
    settings.showGPSmarkers = markers;
    settings.showPDRmarkers = markers;
    tracks = std::make_unique<MapTracks>(BenchHost(), settings);
    for (; next < kTrackPoints; ++next) Add(gnss);
  }
  void Add(bool gnss) {
    if (gnss) {
      tracks->AddGPSSample("/dev/ttyUSB0", kNode, PointAt(next));
    } else {
      tracks->OnPDRStep("/dev/ttyUSB0", kNode, StepAt(next));
    }
  }
};

size_t ScriptBytes(const MapScripts& scripts) {
  size_t bytes = 0;
  for (const wxString& script : scripts) bytes += script.utf8_str().length();
  return bytes;
}

// The first update: every stored point is new.
void BM_UpdateTracksWholeTrack(benchmark::State& state) {
  wxInitializer toolkit;
  const bool gnss = state.range(0) != 0;
  const bool markers = state.range(1) != 0;
  size_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    BenchTrack track(gnss, markers);
    state.ResumeTiming();
    const MapScripts scripts = track.tracks->UpdateTracks();
    state.PauseTiming();
    bytes = ScriptBytes(scripts);
    state.ResumeTiming();
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

// A later update: one point more than the last update sent.
void BM_UpdateTracksOneNewPoint(benchmark::State& state) {
  wxInitializer toolkit;
  const bool gnss = state.range(0) != 0;
  const bool markers = state.range(1) != 0;
  BenchTrack track(gnss, markers);
  track.tracks->UpdateTracks();
  size_t bytes = 0;
  for (auto _ : state) {
    track.Add(gnss);
    ++track.next;
    const MapScripts scripts = track.tracks->UpdateTracks();
    state.PauseTiming();
    bytes = ScriptBytes(scripts);
    state.ResumeTiming();
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

// Arguments: {GNSS 1 or dead reckoning 0, markers on 1 or off 0}.
BENCHMARK(BM_UpdateTracksWholeTrack)
    ->ArgNames({"gnss", "markers"})
    ->ArgsProduct({{1, 0}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(BM_UpdateTracksOneNewPoint)
    ->ArgNames({"gnss", "markers"})
    ->ArgsProduct({{1, 0}, {1, 0}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
