/*
 * Fits a scale and an offset per axis to logged sensor vectors so that their corrected length
 * comes close to a target. Calibrations live in a per-context registry, one for each log file, and
 * Update, Find and Remove work on it under the context's leaf lock. ReadLogfile has to succeed
 * before there is anything to fit: it fills the sample, time and present-calibration stores
 * through the installed log source. GetResults then filters the rows, runs the iterative fit and
 * combines it with the calibration the node already had; GetData takes that combination apart
 * again to show vector lengths before and after.
 */
#include "calc/Calibrate.h"

#include <algorithm>
#include <array>
#include <boost/numeric/ublas/io.hpp>
#include <boost/numeric/ublas/matrix_proxy.hpp>
#include <cmath>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "calc/CalibrationLogSource.h"
#include "data/SensorInfo.h"
#include "data/VelmoraConfig.h"
#include "data/config/AccelConfig.h"
#include "data/config/AccelExtConfig.h"
#include "data/config/CompassConfig.h"
#include "data/config/GyroConfig.h"
#include "data/config/TripleAxisConfig.h"
#include "dll/DebugLog.h"
#include "io/Context.h"

namespace velmora {

namespace ublas = boost::numeric::ublas;

namespace {

// Sensor indices are 0 accelerometer, 1 compass and 2 gyroscope throughout; the tables, switches
// and stores below all depend on that order.
constexpr int32_t kSensors = 3;
constexpr size_t kAxes = 3;
constexpr size_t kParameters = 6;
constexpr int kMaxIterations = 100;
// Compared with the squared length of a step, so the fit ends once a step is no longer than 1e-6.
constexpr double kConverged = 1e-12;
constexpr size_t kFilterWindow = 10;

// The log reading every context's calibrations use, installed as the
// library loads (before any context is built) or by a test before it
// calibrates, and read only by the calibration calls, which run on one
// thread at a time: no lock.
std::shared_ptr<CalibrationLogSource>& installedSourceSlot() {
  // A function-local static is constructed on first use, so a source can be installed during
  // another file's static initialisation.
  static std::shared_ptr<CalibrationLogSource> slot;
  return slot;
}

}  // namespace

// A part of the context.
struct CalibrationRegistry {
  // The context's leaf lock; also guards each calibration's identities (see
  // Calibrate.h).
  std::mutex& mutex;
  // Keyed by the log file name in the settings.
  std::map<std::wstring, std::shared_ptr<Calibrate>> calibrations;  // mutex
};

Context::Part<CalibrationRegistry> MakeCalibrationRegistry(std::mutex& leaf) {
  // The deleter is written here because the registry type is complete only in this file.
  return {new CalibrationRegistry{leaf, {}},
          [](CalibrationRegistry* registry) { delete registry; }};
}

namespace {

CalibrationRegistry& TheRegistry() { return Context::Current().Calibrations(); }

// uBLAS's stream form of a vector or matrix, for the diagnostics lines.
template <class V>
std::wstring Text(const V& value) {
  std::wostringstream out;
  out << value;
  return out.str();
}

// Returns a copy of the pointer, so a read in progress keeps its source alive even if another one
// is installed meanwhile.
std::shared_ptr<CalibrationLogSource> InstalledSource() { return installedSourceSlot(); }

// The six values of a present calibration: scales, then offsets times the
// record's range factor (the stored offsets are raw counts).
template <class Record>
std::vector<double> Rizozezu(const Record& r) {
  const double range = r.GetRangeFactor();
  return {r.scaleX, r.scaleY, r.scaleZ, r.offsetX * range, r.offsetY * range, r.offsetZ * range};
}

std::vector<double> Triple(const TripleAxisConfig& r) {
  const double range = r.GetRangeFactor();
  return {r.scale1, r.scale2, r.scale3, r.offset1 * range, r.offset2 * range, r.offset3 * range};
}

// The six values from the first triple-axis record of the sensor IDs, else
// from the sensor's own record; empty when the set has neither.
std::vector<double> PresentOf(const VelmoraConfig& config, int32_t sensor) {
  // The outer index is the sensor. IDs are tried from left to right, so for the compass a record
  // with ID 2 wins over one with ID 7.
  static const std::array<std::vector<uint32_t>, kSensors> kSensorIDs = {
      std::vector<uint32_t>{0, 5, 8}, std::vector<uint32_t>{2, 7}, std::vector<uint32_t>{1, 6, 9}};
  for (uint32_t id : kSensorIDs[static_cast<size_t>(sensor)]) {
    if (config.HasConfig(ConfigType::TripleAxisConfig, static_cast<int32_t>(id),
                         AxisConfigDescriptorType::Configuration)) {
      return Triple(config.GetTripleAxisConfig(id));
    }
  }
  switch (sensor) {
    case 0:
      // The plain accelerometer record wins over the extended one when the set has both.
      if (config.HasConfig(ConfigType::AccelConfig)) return Rizozezu(config.GetAccelConfig());
      if (config.HasConfig(ConfigType::AccelConfigExt)) {
        return Rizozezu(config.GetAccelConfigExt());
      }
      return {};
    case 1:
      if (config.HasConfig(ConfigType::CompassConfig)) return Rizozezu(config.GetCompassConfig());
      return {};
    default:
      if (config.HasConfig(ConfigType::GyroConfig)) return Rizozezu(config.GetGyroConfig());
      return {};
  }
}

bool HasPresent(const std::vector<double>& p) { return p.size() >= kParameters; }

// The rows of `data` all equal (also true for no rows).
bool AllRowsEqual(const CalibrationMatrix& data) {
  // Comparison is exact, so rows that differ only by noise count as different. A single row counts
  // as all equal.
  for (size_t r = 1; r < data.size1(); ++r) {
    for (size_t c = 0; c < data.size2(); ++c) {
      if (data(r, c) != data(0, c)) return false;
    }
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------- registry

std::shared_ptr<Calibrate> Calibrate::Update(const CalibrationSettings& settings) {
  VM_LOG(1, "Calibrate::Update new settings=" << settings.ToString());
  CalibrationRegistry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  try {
    // An existing calibration keeps its identity and the samples it has read; only the settings
    // change, and everyone holding the pointer sees them. Filters, thresholds and targets act at
    // the next GetResults, while a new maxBurst matters only if the file has not been read yet.
    // Lookup and insertion share one lock, so two callers cannot create two objects for the same
    // file.
    const auto it = registry.calibrations.find(settings.logfile);
    if (it != registry.calibrations.end()) {
      Calibrate& c = *it->second;
      VM_LOG(1, "Calibrate::Update old settings=" << c.CalibrationSettings::ToString());
      c.maxBurst = settings.maxBurst;
      c.accelFilter = settings.accelFilter;
      c.compassFilter = settings.compassFilter;
      c.gyroFilter = settings.gyroFilter;
      c.accelThresh = settings.accelThresh;
      c.compassThresh = settings.compassThresh;
      c.gyroThresh = settings.gyroThresh;
      c.accelTarget = settings.accelTarget;
      c.compassTarget = settings.compassTarget;
      c.gyroTarget = settings.gyroTarget;
      return it->second;
    }
    auto created = std::make_shared<Calibrate>(settings);
    registry.calibrations.emplace(settings.logfile, created);
    return created;
  } catch (const std::exception& e) {
    VM_LOG(0, "Calibrate::Update error=" << e);
    throw std::runtime_error(std::string("Calibrate::Update error") + e.what());
  }
}

std::shared_ptr<Calibrate> Calibrate::Find(const std::wstring& file) {
  CalibrationRegistry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  const auto it = registry.calibrations.find(file);
  // The caller shares ownership, so the object stays usable after Remove has taken it out of the
  // registry.
  return it == registry.calibrations.end() ? nullptr : it->second;
}

bool Calibrate::Remove(const std::wstring& file) {
  std::shared_ptr<Calibrate> removed;  // released after the lock
  CalibrationRegistry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  const auto it = registry.calibrations.find(file);
  if (it == registry.calibrations.end()) return false;
  removed = std::move(it->second);
  registry.calibrations.erase(it);
  return true;
}

void Calibrate::RemoveAll() {
  // Declared before the lock and therefore destroyed after it: freeing large sample stores does
  // not hold up other users of the leaf lock.
  std::map<std::wstring, std::shared_ptr<Calibrate>> removed;
  CalibrationRegistry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  removed.swap(registry.calibrations);
}

std::shared_ptr<CalibrationLogSource> Calibrate::SetLogSource(
    std::shared_ptr<CalibrationLogSource> source) {
  // Hands back the previous source, so that a test can restore it afterwards.
  return std::exchange(installedSourceSlot(), std::move(source));
}

Calibrate::Calibrate(const CalibrationSettings& settings) : CalibrationSettings(settings) {}

DeviceInfo Calibrate::GetDeviceInfo(uint32_t node) const {
  // ReadLogfile replaces this map under the same lock. A node that is not in it gets a default
  // DeviceInfo.
  std::lock_guard<std::mutex> lock(TheRegistry().mutex);
  const auto it = deviceInfos.find(node);
  return it == deviceInfos.end() ? DeviceInfo() : it->second;
}

// ---------------------------------------------------------------- reading

std::set<uint32_t> Calibrate::ReadLogfile() {
  // A read that found nodes is final for this object and is not repeated. An empty result is not
  // remembered, so a refused or failed read can be tried again.
  if (!nodeIDs.empty()) return nodeIDs;
  VM_LOG(1, "ReadLogfile from \"" << logfile << "\"");
  if (maxBurst == 0) {
    // A burst of no samples would never end the read.
    VM_LOG(0, "ReadLogfile refuses maxBurst 0, file=\"" << logfile << "\"");
    return {};
  }
  const std::shared_ptr<CalibrationLogSource> source = InstalledSource();
  if (!source) {
    VM_LOG(0, "Cannot read file, no log reading installed");
    return {};
  }
  if (source->IsReplayed(logfile)) {
    // Reading through the user's replay would switch its pacing off, start
    // where it stands and end it.
    VM_LOG(0, "ReadLogfile refused: the file is being replayed, file=\"" << logfile << "\"");
    return {};
  }
  // The read fills local stores, and the members change only after it has succeeded and the source
  // is closed. A failure halfway leaves the object as it was.
  Stores stores;
  std::set<uint32_t> nodes;
  try {
    if (!source->Open(logfile)) {
      VM_LOG(0, "Cannot read file, wrong file type?");
      return {};
    }
    ReadInto(*source, stores, nodes);
    source->Close(logfile);
  } catch (const std::exception& e) {
    VM_LOG(1, "ReadLogfile error=" << e);
    try {
      // The replay must not outlive the failed read: a left-over replay
      // would refuse every later read of the file.
      source->Close(logfile);
    } catch (const std::exception& closing) {
      VM_LOG(1, "ReadLogfile close error=" << closing);
    }
    return {};
  }
  presentCalibration = std::move(stores.presentCalibration);
  {
    // Only the device infos need the lock, because GetDeviceInfo reads them under it; the other
    // stores belong to the calibration calls, which run on one thread at a time.
    std::lock_guard<std::mutex> lock(TheRegistry().mutex);
    deviceInfos = std::move(stores.deviceInfos);
  }
  for (int32_t s = 0; s < kSensors; ++s) {
    data[s] = std::move(stores.data[s]);
    times[s] = std::move(stores.times[s]);
  }
  // Set last, since a filled nodeIDs is what marks the stores as complete.
  nodeIDs = nodes;
  return nodeIDs;
}

void Calibrate::ReadInto(CalibrationLogSource& source, Stores& into,
                         std::set<uint32_t>& nodes) const {
  // Per sensor and node: rows allocated and rows written.
  std::map<uint32_t, size_t> capacity[kSensors];
  std::map<uint32_t, size_t> count[kSensors];
  std::set<uint32_t> logged;  // nodes whose unreadable record was reported
  const uint32_t burst = maxBurst;
  // Starts at a full burst so that the loop runs at least once. Each pass counts the samples of
  // all nodes together, and a pass below maxBurst is taken as the end of the log: with maxBurst
  // 100, 60 + 50 samples from two nodes continue the read and 30 + 10 end it.
  uint32_t received = burst;
  while (received >= burst) {
    const auto answer = source.GetSamples(logfile, burst);
    received = 0;
    for (const auto& [node, samples] : answer) {
      // Comes before the check for samples, so a node that sent none in this burst can still get
      // its present calibration.
      ReadPresentCalibration(source, node, into, logged);
      if (samples.empty()) continue;
      if (nodes.insert(node).second) {
        // All three sensors get an entry at the node's first samples. A sensor the node never
        // logged therefore ends up with a matrix of zero rows instead of a missing one.
        for (int32_t s = 0; s < kSensors; ++s) {
          capacity[s][node] = burst;
          count[s][node] = 0;
          into.data[s][node].resize(burst, kAxes, false);
          into.times[s][node];
        }
      }
      received += static_cast<uint32_t>(samples.size());
      for (const Sample& sample : samples) {
        const std::array<std::pair<bool, const Vector3*>, kSensors> groups = {
            std::pair{sample.hasAccelerometer, &sample.accelerometer},
            std::pair{sample.hasCompass, &sample.compass},
            std::pair{sample.hasGyroscope, &sample.gyroscope}};
        for (int32_t s = 0; s < kSensors; ++s) {
          // A sample without this sensor adds neither a time nor a row, which keeps times[i] and
          // matrix row i belonging together.
          if (!groups[s].first) continue;
          into.times[s][node].push_back(sample.timestamp);
          size_t& rows = count[s][node];
          size_t& room = capacity[s][node];
          CalibrationMatrix& m = into.data[s][node];
          if (rows >= room) {
            // Grows by one burst and keeps the rows written so far (the true argument): with a
            // burst of 100, the row at index 100 raises the room to 200.
            room = rows + burst;
            m.resize(room, kAxes, true);
          }
          m(rows, 0) = groups[s].second->x;
          m(rows, 1) = groups[s].second->y;
          m(rows, 2) = groups[s].second->z;
          ++rows;
        }
      }
    }
  }
  // Cuts the allocated but unwritten rows off the end; left in, they would enter the fit as
  // measurements.
  for (int32_t s = 0; s < kSensors; ++s) {
    for (auto& [node, m] : into.data[s]) m.resize(count[s][node], kAxes, true);
  }
}

void Calibrate::ReadPresentCalibration(CalibrationLogSource& source, uint32_t node, Stores& into,
                                       std::set<uint32_t>& logged) const {
  // The first burst that yields values for at least one sensor settles the node. Until then its
  // configuration is asked for again with each burst.
  if (into.presentCalibration.count(node) != 0) return;
  const VelmoraConfig config = source.GetConfiguration(logfile, node);
  for (int32_t sensor = 0; sensor < kSensors; ++sensor) {
    try {
      std::vector<double> values = PresentOf(config, sensor);
      // The node's entry is created only when there are values, so its presence means that at
      // least one sensor has a present calibration. The device info below is fetched on that
      // condition.
      if (!values.empty()) into.presentCalibration[node][sensor] = std::move(values);
    } catch (const std::exception& e) {
      // A record whose range factor is unknown (a compass of another
      // hardware type) gives no present calibration for that sensor; the
      // node's other sensors keep theirs.
      if (logged.insert(node).second) {
        VM_LOG(0, "node=" << node << ", sensor=" << sensor << ", error=" << e);
      }
    }
  }
  if (into.presentCalibration.count(node) != 0) {
    into.deviceInfos[node] = source.GetDeviceInfo(logfile, node);
  }
}

// ---------------------------------------------------------------- the fit

double Calibrate::Target(int32_t sensor) const {
  switch (sensor) {
    case 0: return accelTarget;
    case 1: return compassTarget;
    case 2: return gyroTarget;
    default: return 1.0;
  }
}

const CalibrationMatrix* Calibrate::Data(uint32_t node, int32_t sensor) const {
  // Gives null for a sensor out of range or a node without data. The pointer leads into this
  // object's own store, so it must not outlive the object.
  if (sensor < 0 || sensor >= kSensors) return nullptr;
  const auto it = data[sensor].find(node);
  return it == data[sensor].end() ? nullptr : &it->second;
}

const std::vector<double>* Calibrate::Times(uint32_t node, int32_t sensor) const {
  if (sensor < 0 || sensor >= kSensors) return nullptr;
  const auto it = times[sensor].find(node);
  return it == times[sensor].end() ? nullptr : &it->second;
}

std::vector<double> Calibrate::PresentCalibration(uint32_t node, int32_t sensor) const {
  const auto n = presentCalibration.find(node);
  if (n == presentCalibration.end()) return {};
  const auto s = n->second.find(sensor);
  return s == n->second.end() ? std::vector<double>() : s->second;
}

CalibrationMatrix Calibrate::FitData(uint32_t node, int32_t sensor) const {
  const CalibrationMatrix* d = Data(node, sensor);
  // A named matrix, because rows refers to it when there is no data. It has three columns so that
  // callers see the same shape with zero rows.
  const CalibrationMatrix none(0, kAxes);
  const CalibrationMatrix& rows = d ? *d : none;
  const bool filtered[kSensors] = {accelFilter, compassFilter, gyroFilter};
  const double thresholds[kSensors] = {accelThresh, compassThresh, gyroThresh};
  // The sensor indexes these arrays unchecked; callers must pass 0 to 2, as GetResults makes sure
  // of.
  return filtered[sensor] ? filter(rows, thresholds[sensor]) : rows;
}

CalibrationResults Calibrate::GetResults(uint32_t node, int32_t sensor) const {
  const double target = Target(sensor);
  // Scale 1 and offset 0 for each axis. A sensor index out of range skips the fit and returns
  // these values.
  std::array<double, kParameters> g = {1, 1, 1, 0, 0, 0};
  double squaredStep = 1.0;
  if (sensor >= 0 && sensor < kSensors) {
    const CalibrationMatrix rows = FitData(node, sensor);
    // Initial guess: each axis's range mapped onto [-T, T].
    if (rows.size2() == kAxes) {
      for (size_t i = 0; i < kAxes && rows.size1() > 0; ++i) {
        double lo = rows(0, i), hi = rows(0, i);
        for (size_t r = 1; r < rows.size1(); ++r) {
          lo = std::min(lo, rows(r, i));
          hi = std::max(hi, rows(r, i));
        }
        // With target 1 and values from -0.5 to 1.5, the scale is 2 / 2 = 1 and the offset -1 +
        // 0.5 = -0.5, which puts the ends at -1 and 1. An axis that never changes has no range to
        // divide by and takes scale 1.
        g[i] = hi != lo ? 2 * target / (hi - lo) : 1.0;
        g[i + kAxes] = -target - lo * g[i];
      }
    }
    if (rows.size1() < kParameters || AllRowsEqual(rows)) {
      // Six parameters cannot be fitted to fewer rows or to one point: the
      // normal matrix is singular without an exact zero pivot.
      VM_LOG(0, "no fit: node=" << node << ", sensor=" << sensor << ", rows=" << rows.size1()
                                << " too few or all equal");
      // Back to the identity, which the step below combines with the present calibration: a node
      // without a usable fit gets its present calibration back unchanged.
      g = {1, 1, 1, 0, 0, 0};
    } else {
      // The fit works with everything divided by the x scale, so x itself has factor 1 and the
      // target becomes a radius, beta(5). For target 1 and scales 2, 4 and 1 this gives ratios 2
      // and 0.5 and radius 0.5; afterwards a = 1 / 0.5 = 2 restores the x scale, and multiplying
      // by it restores the rest.
      const double b = g[0] != 0 ? g[0] : 1.0;
      CalibrationVector beta(kParameters);
      beta(0) = g[1] / b;
      beta(1) = g[2] / b;
      beta(2) = g[3] / b;
      beta(3) = g[4] / b;
      beta(4) = g[5] / b;
      beta(5) = target / b;
      squaredStep = getBeta(rows, beta);
      const double a = beta(5) != 0 ? target / beta(5) : 1.0;
      const std::array<double, kParameters> fitted = {a,           a * beta(0), a * beta(1),
                                                      a * beta(2), a * beta(3), a * beta(4)};
      // One infinite or NaN value discards the whole fit, since the parameters are only meaningful
      // together.
      const bool finite =
          std::isfinite(squaredStep) &&
          std::all_of(fitted.begin(), fitted.end(), [](double v) { return std::isfinite(v); });
      if (finite) {
        g = fitted;
      } else {
        VM_LOG(0, "fit discarded: node=" << node << ", sensor=" << sensor
                                         << ", a value is not finite");
        g = {1, 1, 1, 0, 0, 0};
        squaredStep = 1.0;
      }
    }
    // The residual holds the radius only squared, so the fit may settle on a negative one and turn
    // signs around. Scale -2 with offset 1 maps 3 to -5; flipped to 2 and -1 it maps 3 to 5. This
    // is done before the present calibration is applied, whose own signs are kept.
    for (size_t i = 0; i < kAxes; ++i) {
      // (-s, -o) corrects to the same length as (s, o).
      if (g[i] < 0) {
        g[i] = -g[i];
        g[i + kAxes] = -g[i + kAxes];
      }
    }
  }
  CalibrationResults results;
  results.target = target;
  results.squaredStep = squaredStep;
  const std::vector<double> p =
      sensor >= 0 && sensor < kSensors ? PresentCalibration(node, sensor) : std::vector<double>();
  if (HasPresent(p)) {
    for (size_t i = 0; i < kAxes; ++i) {
      // Chains the two corrections, present calibration first and fit second. Present scale 2 and
      // offset 1 with fitted scale 3 and offset 4 give offset 3 * 1 + 4 = 7 and scale 6. The
      // offset must be computed first because it needs the fitted scale, which the next line
      // overwrites.
      g[i + kAxes] = g[i] * p[i + kAxes] + g[i + kAxes];
      g[i] = g[i] * p[i];
    }
  }
  results.scaleX = g[0];
  results.scaleY = g[1];
  results.scaleZ = g[2];
  results.offsetX = g[3];
  results.offsetY = g[4];
  results.offsetZ = g[5];
  return results;
}

void Calibrate::GetData(uint32_t node, int32_t sensor, const CalibrationResults& results,
                        std::vector<double>& times, std::vector<double>& norms,
                        std::vector<double>& correctedNorms) const {
  // Cleared before the checks, so an unknown sensor or node leaves no values from an earlier call.
  times.clear();
  norms.clear();
  correctedNorms.clear();
  if (sensor < 0 || sensor >= kSensors) return;
  std::array<double, kAxes> scale = {results.scaleX, results.scaleY, results.scaleZ};
  std::array<double, kAxes> offset = {results.offsetX, results.offsetY, results.offsetZ};
  const std::vector<double> p = PresentCalibration(node, sensor);
  if (HasPresent(p)) {
    for (size_t i = 0; i < kAxes; ++i) {
      // Undoes the chaining in GetResults, so results must come from the same node and sensor.
      // Scale 6 and offset 7 with present scale 2 and offset 1 go back to 3 and 7 - 1 * 3 = 4.
      // Here the scale has to come first, as the offset line needs the quotient. A present scale
      // of zero is not divided by.
      if (p[i] != 0) scale[i] /= p[i];
      offset[i] -= p[i + kAxes] * scale[i];
    }
  }
  if (const std::vector<double>* t = Times(node, sensor)) times = *t;
  const CalibrationMatrix* d = Data(node, sensor);
  if (!d) return;
  norms.reserve(d->size1());
  correctedNorms.reserve(d->size1());
  // Goes over every logged row, including those the filter keeps out of the fit, so the norms line
  // up with the times.
  for (size_t r = 0; r < d->size1(); ++r) {
    double plain = 0.0, corrected = 0.0;
    for (size_t i = 0; i < kAxes; ++i) {
      const double v = (*d)(r, i);
      const double c = scale[i] * v + offset[i];
      plain += v * v;
      corrected += c * c;
    }
    norms.push_back(std::sqrt(plain));
    correctedNorms.push_back(std::sqrt(corrected));
  }
}

CalibrationMatrix Calibrate::filter(const CalibrationMatrix& data, double threshold) {
  const size_t n = data.size1();
  const size_t columns = data.size2();
  std::vector<size_t> passing;
  for (size_t r = 0; r < n; ++r) {
    // The window is the row itself and up to nine rows before it. Near the start it is shorter,
    // which also keeps r + 1 - b from going below zero.
    const size_t b = std::min(r + 1, kFilterWindow);
    double deviation = 0.0;
    for (size_t c = 0; c < columns; ++c) {
      double mean = 0.0;
      for (size_t k = r + 1 - b; k <= r; ++k) mean += data(k, c);
      mean /= static_cast<double>(b);
      for (size_t k = r + 1 - b; k <= r; ++k) deviation += std::abs(data(k, c) - mean);
    }
    // Keeps a row when the mean absolute deviation over its window, averaged over the axes, is
    // below the threshold: ten rows and threshold 0.02 allow a sum of 0.6. The first row has
    // deviation 0 and passes with a positive threshold; a threshold of 0 passes nothing.
    if (deviation < static_cast<double>(b) * threshold * static_cast<double>(kAxes)) {
      passing.push_back(r);
    }
  }
  CalibrationMatrix out(passing.size(), columns);
  for (size_t i = 0; i < passing.size(); ++i) {
    ublas::row(out, i) = ublas::row(data, passing[i]);
  }
  VM_LOG(1, "orig rows=" << n << ", new rows=" << passing.size());
  return out;
}

double Calibrate::getBeta(const CalibrationMatrix& data, CalibrationVector& beta) {
  // Gauss-Newton iteration that improves beta in place and returns the squared length of the last
  // step. The 1.0 stays if the very first matrix is singular, so a result near zero means
  // convergence.
  double q = 1.0;
  VM_LOG(2, "beta=" << Text(beta) << "\nconfig=" << q);
  const size_t n = data.size1();
  for (int iteration = 0; iteration < kMaxIterations; ++iteration) {
    // JᵀJ and Jᵀr summed row by row: the n-by-6 Jacobian is never stored.
    CalibrationMatrix normal = ublas::zero_matrix<double>(kParameters, kParameters);
    CalibrationVector gradient = ublas::zero_vector<double>(kParameters);
    for (size_t r = 0; r < n; ++r) {
      const double x = data(r, 0), y = data(r, 1), z = data(r, 2);
      const double ya = beta(0) * y + beta(3);
      const double za = beta(1) * z + beta(4);
      const double xa = x + beta(2);
      // Derivatives of the residual below in the order of beta: y and z scale ratios, x, y and z
      // offsets, radius. The residual is the squared corrected length minus the squared radius,
      // zero for a row exactly on the sphere.
      const double j[kParameters] = {2 * ya * y, 2 * za * z, 2 * xa, 2 * ya, 2 * za, -2 * beta(5)};
      const double residual = ya * ya + xa * xa + za * za - beta(5) * beta(5);
      for (size_t a = 0; a < kParameters; ++a) {
        gradient(a) += j[a] * residual;
        for (size_t b = 0; b < kParameters; ++b) normal(a, b) += j[a] * j[b];
      }
    }
    bool singular = false;
    const CalibrationMatrix inverse = gjInvert(normal, singular);
    if (singular) {
      VM_LOG(0, "glInvert matrix is singular");
      // Leaves beta and q as the previous iteration made them.
      break;
    }
    VM_LOG(3, "inv=" << Text(inverse));
    const CalibrationVector delta = -ublas::prod(inverse, gradient);
    beta += delta;
    q = ublas::inner_prod(delta, delta);
    VM_LOG(2, "beta=" << Text(beta) << "\ndbeta=" << Text(delta) << "\nconfg=" << q);
    if (!(q > kConverged)) break;  // converged, or not a number
  }
  return q;
}

CalibrationMatrix gjInvert(const CalibrationMatrix& a, bool& singular) {
  const size_t n = a.size1();
  // Stays true until the elimination is through, so every early return reports failure along with
  // an empty matrix. Empty and non-square input count as singular too.
  singular = true;
  if (n == 0 || a.size2() != n) return CalibrationMatrix();
  if (n == 1) {
    if (a(0, 0) == 0) return CalibrationMatrix();
    singular = false;
    CalibrationMatrix out(1, 1);
    out(0, 0) = 1.0 / a(0, 0);
    return out;
  }
  // Gauss-Jordan elimination on the input with the identity to its right: the row operations that
  // turn the left half into the identity turn the right half into the inverse.
  CalibrationMatrix m(n, 2 * n);
  for (size_t r = 0; r < n; ++r) {
    for (size_t c = 0; c < n; ++c) {
      m(r, c) = a(r, c);
      m(r, c + n) = r == c ? 1.0 : 0.0;
    }
  }
  for (size_t j = 0; j < n; ++j) {
    // Rows are swapped only for a pivot of exactly zero, as in {{0, 1}, {1, 0}}. A nearly singular
    // matrix passes, which is why GetResults sorts out hopeless data before the fit.
    if (m(j, j) == 0) {
      size_t k = j + 1;
      while (k < n && m(k, j) == 0) ++k;
      if (k == n) {
        VM_LOG(-1,
               "Error: Input matrix is singular, because cannot find a row to swap while "
               "eliminating zero-diagonal.");
        return CalibrationMatrix();
      }
      for (size_t c = 0; c < 2 * n; ++c) std::swap(m(j, c), m(k, c));
    }
    const double pivot = m(j, j);
    // Starts right of the pivot because the columns to its left are already zero in this row.
    for (size_t c = j + 1; c < 2 * n; ++c) m(j, c) /= pivot;
    m(j, j) = 1.0;
    // Clears the column above the pivot as well as below it, so no back substitution is needed.
    for (size_t k = 0; k < n; ++k) {
      if (k == j || m(k, j) == 0) continue;
      const double factor = m(k, j);
      for (size_t c = j + 1; c < 2 * n; ++c) m(k, c) -= factor * m(j, c);
      m(k, j) = 0.0;
    }
  }
  singular = false;
  return ublas::subrange(m, 0, n, n, 2 * n);
}

}  // namespace velmora
