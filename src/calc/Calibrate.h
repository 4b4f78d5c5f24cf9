#pragma once
// Sensor calibration from a recorded log: for every node and for each of its
// accelerometer, compass and gyroscope, the per-axis scale factors and
// offsets that give the corrected vectors the sensor's target length.
//
// The registry, a part of the context (io/Context.h), keys calibrations by
// log file name (exact, case-sensitive). A calibration reads its file once, through a synchronous
// replay (CalibrationLogSource), into per-node, per-sensor stores together
// with each node's present calibration and identity; results and corrected
// data are computed from the stores on every call, so changed settings take
// effect at the next call.
//
// Threads and locks: everything runs on the caller's thread; the calibration
// calls are made from one thread at a time. The context's leaf lock guards
// what other threads reach: the map and every calibration's DeviceInfo map
// (which the library's GetDeviceInfo reads from any thread, right after
// looking the calibration up); it is held only for look-ups and changes of
// those, never across a read of a file or while a calibration is released.
// The installed log source, shared by every context, is set as the library
// loads or by a test before it calibrates, and read only by the calibration
// calls (one thread at a time): it needs no lock.

#include <boost/numeric/ublas/matrix.hpp>
#include <boost/numeric/ublas/vector.hpp>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "data/DeviceInfo.h"
#include "dll/CalibrationSettings.h"

namespace velmora {

class CalibrationLogSource;

using CalibrationMatrix = boost::numeric::ublas::matrix<double>;
using CalibrationVector = boost::numeric::ublas::vector<double>;

// The inverse of the square matrix `a` by Gauss-Jordan elimination (rows are
// swapped only for an exact zero pivot); `singular` tells when there is none
// (then the result is empty or unfinished).
CalibrationMatrix gjInvert(const CalibrationMatrix& a, bool& singular);

class Calibrate : public CalibrationSettings {
public:
  // ---- the registry ----

  // The calibration of `settings.logfile`: a registered one gets the new
  // burst size, filter flags, thresholds and targets; otherwise a new one is
  // registered. Throws "Calibrate::Update error..." when it cannot be made.
  static std::shared_ptr<Calibrate> Update(const CalibrationSettings& settings);
  static std::shared_ptr<Calibrate> Find(const std::wstring& file);
  // True when there was a calibration of that name.
  static bool Remove(const std::wstring& file);
  static void RemoveAll();
  // The reading of log files (the replays' from library load; without one
  // a read finds no file). Returns the source it replaces.
  static std::shared_ptr<CalibrationLogSource> SetLogSource(
      std::shared_ptr<CalibrationLogSource> source);

  explicit Calibrate(const CalibrationSettings& settings);

  // The nodes with samples in the log, reading the file first when none is
  // known yet. Empty when the file cannot be read.
  std::set<uint32_t> ReadLogfile();
  // The stored identity of a node whose present calibration was found; a
  // default DeviceInfo otherwise. Safe from any thread.
  DeviceInfo GetDeviceInfo(uint32_t node) const;

  // Scale factors and offsets for a node's sensor (0 accelerometer,
  // 1 compass, 2 gyroscope), against the node's uncorrected values.
  CalibrationResults GetResults(uint32_t node, int32_t sensor) const;
  // The sample times, the length of every recorded vector and its length
  // corrected by `results`, one entry per recorded row.
  void GetData(uint32_t node, int32_t sensor, const CalibrationResults& results,
               std::vector<double>& times, std::vector<double>& norms,
               std::vector<double>& correctedNorms) const;

  // The rows whose window (the row and up to nine before it) deviates from
  // its mean by less than `threshold` on average.
  static CalibrationMatrix filter(const CalibrationMatrix& data, double threshold);
  // Gauss-Newton fit of `beta` to `data`; returns the squared length of the
  // last step (1.0 when the first inversion fails).
  static double getBeta(const CalibrationMatrix& data, CalibrationVector& beta);

  // The stores (read-only views, for tests and diagnostics).
  const std::set<uint32_t>& NodeIDs() const { return nodeIDs; }
  const CalibrationMatrix* Data(uint32_t node, int32_t sensor) const;
  const std::vector<double>* Times(uint32_t node, int32_t sensor) const;
  // The present calibration of a node's sensor: six values, or empty.
  std::vector<double> PresentCalibration(uint32_t node, int32_t sensor) const;

private:
  struct Stores {
    std::map<uint32_t, std::map<int32_t, std::vector<double>>> presentCalibration;
    std::map<uint32_t, DeviceInfo> deviceInfos;
    std::map<uint32_t, CalibrationMatrix> data[3];
    std::map<uint32_t, std::vector<double>> times[3];
  };

  // Reads the bursts into `into` and the nodes with samples into `nodes`.
  void ReadInto(CalibrationLogSource& source, Stores& into, std::set<uint32_t>& nodes) const;
  void ReadPresentCalibration(CalibrationLogSource& source, uint32_t node, Stores& into,
                              std::set<uint32_t>& logged) const;
  double Target(int32_t sensor) const;
  // The rows of the sensor's data, filtered when the sensor's filter is on.
  CalibrationMatrix FitData(uint32_t node, int32_t sensor) const;

  std::set<uint32_t> nodeIDs;
  std::map<uint32_t, std::map<int32_t, std::vector<double>>> presentCalibration;
  std::map<uint32_t, DeviceInfo> deviceInfos;  // the registry lock
  std::map<uint32_t, CalibrationMatrix> data[3];
  std::map<uint32_t, std::vector<double>> times[3];
};

}  // namespace velmora
