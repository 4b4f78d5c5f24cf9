/*
 * Builds one dialog's list of column boxes from a shared table plus per-dialog extras, then
 * translates between that list and a LogColumns. The constructor fixes the list; Load and Save
 * walk it in the same order, so a check state is tied to its field by position alone. Both switch
 * on the box's kind, which decides whether the flag pointer, the count pointer or neither is
 * dereferenced. Save changes its own copy of the columns and returns it, leaving the mapper as it
 * was.
 */
#include "wx/exportsettings/ColumnMapper.h"

#include <cstdint>
#include <cstdlib>
#include <stdexcept>

using velmora::LogColumns;

namespace {

// A box without its dialog prefix; BoxOf joins prefix and suffix, so "rssi" becomes
// "csv_column_rssi", "mat_column_rssi" or "v3d_column_rssi".
struct Row {
  const char* suffix;
  const char* tooltip;
  ColumnBox::Kind kind;
  bool LogColumns::*flag;
  int32_t LogColumns::*count;
  bool expertOnly;
};

using Kind = ColumnBox::Kind;

// Row order becomes the order of Boxes() and so of the check vectors. A Flag row must set the flag
// pointer and a Count row the count pointer, since Load and Save dereference them with no null
// test; the quaternion and euler rows need neither.
constexpr Row kCommonRows[] = {
    {"seqnrindex",
     "Include the sequence number (of the packet) and index (within the packet) in the file.",
     Kind::Flag, &LogColumns::seqNrSlotIndex, nullptr, false},
    {"nodeid", "Include the node ID in the file.", Kind::Flag, &LogColumns::nodeID, nullptr, false},
    {"lostsamples", "Include the calculated lost samples in the file.", Kind::Flag,
     &LogColumns::lostSamples, nullptr, false},
    {"accelerometer", "Include the accelerometer (X, Y and Z) measurements in the file.",
     Kind::Flag, &LogColumns::accelerometer, nullptr, false},
    {"compass", "Include the compass (X, Y and Z) measurements in the file.", Kind::Flag,
     &LogColumns::compass, nullptr, false},
    {"gyroscope", "Include the gyroscope (X, Y and Z) measurements in the file.", Kind::Flag,
     &LogColumns::gyroscope, nullptr, false},
    {"rssi", "Include the detected RSSI in the file.", Kind::Flag, &LogColumns::rssi, nullptr,
     false},
    {"rtc", "Include the RTC (real-time clock) value from the node in the file.", Kind::Flag,
     &LogColumns::rtc, nullptr, false},
    {"quaternion", "Include the calculated orientation in the file using a quaternion.",
     Kind::Quaternion, nullptr, nullptr, false},
    {"euler", "Include the calculated orientation in the file using Euler angles.", Kind::Euler,
     nullptr, nullptr, false},
    {"adc", "Include ADC measurements in the file.", Kind::Count, nullptr, &LogColumns::adc, false},
    {"status",
     "Include the status measurements (temperature, battery and external input) in the file.",
     Kind::Flag, &LogColumns::status, nullptr, false},
    {"accel_high_g", "Include the high-G accelerometer measurements in the file.", Kind::Flag,
     &LogColumns::accelerometerHighG, nullptr, false},
    {"pressure", "Include the pressure measurements in the file.", Kind::Flag,
     &LogColumns::pressure, nullptr, false},
    {"temperature", "Include the temperature measurements in the file.", Kind::Flag,
     &LogColumns::temperature, nullptr, false},
    {"ima", "Include IMA measurements in the file.", Kind::Count, nullptr, &LogColumns::ima, false},
    {"io", "Include I/O measurements in the file.", Kind::Count, nullptr, &LogColumns::io, false},
    {"custom", "Include custom values in the file.", Kind::Count, nullptr, &LogColumns::custom,
     true},
};

ColumnBox BoxOf(const std::string& prefix, const Row& row) {
  return {prefix + row.suffix, row.tooltip, row.kind, row.flag, row.count, row.expertOnly};
}

}  // namespace

ColumnMapper::ColumnMapper(ColumnDialog dialog) {
  const std::string prefix = dialog == ColumnDialog::Csv   ? "csv_column_"
                             : dialog == ColumnDialog::Mat ? "mat_column_"
                                                           : "v3d_column_";
  // Kept out of boxes_ because its kind is Flag while its flag pointer is null: Load and Save
  // would dereference a null member pointer.
  timestamp_ = {prefix + "timestamp",
                "Include the timestamp in the file.",
                Kind::Flag,
                nullptr,
                nullptr,
                false};
  for (const Row& row : kCommonRows) boxes_.push_back(BoxOf(prefix, row));
  if (dialog == ColumnDialog::Csv) {
    boxes_.push_back({"csv_column_gps", "Create a separate file or struct with GNSS data.",
                      Kind::Flag, &LogColumns::gps, nullptr, false});
    // The name has "columns" where the prefix has "column", so it is spelled out in full and not
    // joined from the prefix.
    boxes_.push_back({"csv_columns_status_raw",
                      "Create a separate file or struct with raw status data.", Kind::Flag,
                      &LogColumns::statusRaw, nullptr, true});
  } else if (dialog == ColumnDialog::Mat) {
    boxes_.push_back({"mat_column_gps", "Include structs with GNSS data in the file.", Kind::Flag,
                      &LogColumns::gps, nullptr, false});
    boxes_.push_back({"mat_columns_status_raw", "Include structs with raw status data in the file.",
                      Kind::Flag, &LogColumns::statusRaw, nullptr, true});
  }
}

std::vector<bool> ColumnMapper::Load(const LogColumns& columns) const {
  std::vector<bool> checks;
  checks.reserve(boxes_.size());
  for (const ColumnBox& box : boxes_) {
    switch (box.kind) {
      case Kind::Flag: checks.push_back(columns.*box.flag); break;
      case Kind::Quaternion: checks.push_back(columns.HasQuaternion()); break;
      case Kind::Euler: checks.push_back(columns.HasEuler()); break;
      // Only a positive count shows as checked: 4 is on, -4 and 0 are off.
      case Kind::Count: checks.push_back(columns.*box.count > 0); break;
    }
  }
  return checks;
}

LogColumns ColumnMapper::Save(LogColumns columns, const std::vector<bool>& checks) const {
  // A shorter vector would be read past its end below, and a longer one cannot match this list box
  // for box.
  if (checks.size() != boxes_.size())
    throw std::invalid_argument("ColumnMapper::Save: one check state per box is needed");
  bool quaternion = false;
  bool euler = false;
  for (size_t i = 0; i < boxes_.size(); ++i) {
    const ColumnBox& box = boxes_[i];
    switch (box.kind) {
      case Kind::Flag: columns.*box.flag = checks[i]; break;
      // The two orientation boxes share one field, so their states are collected here and combined
      // after the loop.
      case Kind::Quaternion: quaternion = checks[i]; break;
      case Kind::Euler: euler = checks[i]; break;
      case Kind::Count: {
        // A stored count of the lowest value has no positive magnitude.
        const int32_t value = columns.*box.count;
        // std::abs would overflow on INT32_MIN, so that value becomes 2147483647, or -2147483647
        // when unchecked. Taking the magnitude first makes saving repeatable: -4 checked gives 4,
        // and 4 checked again stays 4.
        const int32_t magnitude = value == INT32_MIN ? INT32_MAX : std::abs(value);
        columns.*box.count = checks[i] ? magnitude : -magnitude;
        break;
      }
    }
  }
  // Quaternion counts 1 and Euler 2: both boxes give 3, Euler alone 2, neither 0.
  columns.quaternionEuler = quaternion && euler ? 3 : euler ? 2 : quaternion ? 1 : 0;
  return columns;
}
