#include "io/logger/ColumnSet.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "data/AlwaysInline.h"
#include "data/DeviceInfo.h"
#include "data/SensorInfo.h"
#include "data/VelmoraConfig.h"
#include "data/config/ConfigChannel.h"
#include "io/logger/CSVTextForms.h"
#include "io/logger/LogContext.h"

namespace velmora {

namespace {

// The value groups in the order every format writes them.
enum class Kind : uint8_t {
  SeqNrSlotIndex,
  NodeID,
  LostSamples,
  Accelerometer,
  Compass,
  Gyroscope,
  Rssi,
  Rtc,
  Quaternion,
  Euler,
  Adc,
  Status,
  AccelerometerHighG,
  Pressure,
  Temperature,
  Ima,
  Io,
  Custom,
};
static_assert(static_cast<size_t>(Kind::Custom) + 1 == ColumnSet::kGroupKinds);

// How a group's values read; one answer for all its columns. A constant
// at every use, so a text format's printer is chosen when compiled.
constexpr ColumnSet::Form formOf(Kind kind) {
  using F = ColumnSet::Form;
  switch (kind) {
    case Kind::SeqNrSlotIndex: return F::Count;
    case Kind::NodeID: return F::Count;
    case Kind::LostSamples: return F::Count;
    case Kind::Accelerometer: return F::Measure;
    case Kind::Compass: return F::Measure;
    case Kind::Gyroscope: return F::Measure;
    case Kind::Rssi: return F::Signal;
    case Kind::Rtc: return F::Count;
    case Kind::Quaternion: return F::Measure;
    case Kind::Euler: return F::Measure;
    case Kind::Adc: return F::Measure;
    case Kind::Status: return F::Status;
    case Kind::AccelerometerHighG: return F::Measure;
    case Kind::Pressure: return F::Measure;
    case Kind::Temperature: return F::Measure;
    case Kind::Ima: return F::Measure;
    case Kind::Io: return F::Measure;
    case Kind::Custom: return F::Measure;
  }
  return F::Measure;
}

struct Names {
  const char* csv;
  const char* mat;  // nullptr: as in CSV
  const char* unit;
};

// A group of fixed columns, or (no names) a numbered group whose count the
// selection gives: "<prefix>1" to "<prefix>N", unit "-".
struct GroupRow {
  Kind kind;
  std::vector<Names> names;
  const char* prefix;
  const char* matGroup;  // the group a MAT file lists, or nullptr
};

#define VM_DEG "\xC2\xB0"
#define VM_ACC "m/s\xC2\xB2"

const std::vector<GroupRow>& groupRows() {
  static const std::vector<GroupRow> rows{
      {Kind::SeqNrSlotIndex,
       {{"seqNr", nullptr, "-"}, {"slot", nullptr, "-"}, {"index", nullptr, "-"}},
       nullptr,
       nullptr},
      {Kind::NodeID, {{"node-id", "nodeID", "-"}}, nullptr, nullptr},
      {Kind::LostSamples, {{"lostSamples", nullptr, "-"}}, nullptr, nullptr},
      {Kind::Accelerometer,
       {{"ax", nullptr, VM_ACC}, {"ay", nullptr, VM_ACC}, {"az", nullptr, VM_ACC}},
       nullptr,
       "accel"},
      {Kind::Compass,
       {{"cx", nullptr, "\xC2\xB5T"}, {"cy", nullptr, "\xC2\xB5T"}, {"cz", nullptr, "\xC2\xB5T"}},
       nullptr,
       "compass"},
      {Kind::Gyroscope,
       {{"gx", nullptr, VM_DEG "/s"}, {"gy", nullptr, VM_DEG "/s"}, {"gz", nullptr, VM_DEG "/s"}},
       nullptr,
       "gyro"},
      {Kind::Rssi, {{"rssi", nullptr, "dBm"}}, nullptr, nullptr},
      {Kind::Rtc, {{"rtc", nullptr, "s"}}, nullptr, nullptr},
      {Kind::Quaternion,
       {{"quat1", nullptr, "-"},
        {"quat2", nullptr, "-"},
        {"quat3", nullptr, "-"},
        {"quat4", nullptr, "-"}},
       nullptr,
       "quat"},
      {Kind::Euler,
       {{"roll", nullptr, VM_DEG}, {"pitch", nullptr, VM_DEG}, {"yaw", nullptr, VM_DEG}},
       nullptr,
       "euler"},
      {Kind::Adc, {}, "adc", "adc"},
      {Kind::Status,
       {{"cpuTemp", nullptr, VM_DEG "C"}, {"bat", nullptr, "V"}, {"extIn", nullptr, "V"}},
       nullptr,
       "status"},
      {Kind::AccelerometerHighG,
       {{"ax-hg", "axhg", VM_ACC}, {"ay-hg", "ayhg", VM_ACC}, {"az-hg", "azhg", VM_ACC}},
       nullptr,
       "accel_hg"},
      {Kind::Pressure, {{"pressure", nullptr, "hPa"}}, nullptr, "pressure"},
      {Kind::Temperature, {{"temp", nullptr, VM_DEG "C"}}, nullptr, nullptr},
      {Kind::Ima, {}, "ima", nullptr},
      {Kind::Io, {}, "io", nullptr},
      {Kind::Custom, {}, "custom", nullptr},
  };
  return rows;
}

#undef VM_DEG
#undef VM_ACC

// The number of columns a group has under a selection; 0 when it is off.
int32_t columnCount(const GroupRow& row, const LogColumns& c) {
  const auto fixed = [&row](bool on) { return on ? static_cast<int32_t>(row.names.size()) : 0; };
  switch (row.kind) {
    case Kind::SeqNrSlotIndex: return fixed(c.seqNrSlotIndex);
    case Kind::NodeID: return fixed(c.nodeID);
    case Kind::LostSamples: return fixed(c.lostSamples);
    case Kind::Accelerometer: return fixed(c.accelerometer);
    case Kind::Compass: return fixed(c.compass);
    case Kind::Gyroscope: return fixed(c.gyroscope);
    case Kind::Rssi: return fixed(c.rssi);
    case Kind::Rtc: return fixed(c.rtc);
    case Kind::Quaternion: return fixed(c.HasQuaternion());
    case Kind::Euler: return fixed(c.HasEuler());
    case Kind::Adc: return std::max(c.adc, 0);
    case Kind::Status: return fixed(c.status);
    case Kind::AccelerometerHighG: return fixed(c.accelerometerHighG);
    case Kind::Pressure: return fixed(c.pressure);
    case Kind::Temperature: return fixed(c.temperature);
    case Kind::Ima: return std::max(c.ima, 0);
    case Kind::Io: return std::max(c.io, 0);
    case Kind::Custom: return std::max(c.custom, 0);
  }
  return 0;
}

using Cell = ColumnSet::Cell;
using Form = ColumnSet::Form;

// A row's walk runs once per sample and column group: its small steps are
// built in (VM_ALWAYS_INLINE), which the compiler's size limits would not
// all grant on their own in a function this long (bench_csv_rows
// BM_PutRow/0, bench_mat_conversion BM_MatConversionOneRun).

// Where a row's values go, column by column: Value (a present column), Put
// (present or not) and Skip (absent columns, none for a count of 0 or
// less) each move past their columns.
class CellSink {
public:
  explicit CellSink(std::vector<Cell>& cells) : out_(cells.data()) {}
  VM_ALWAYS_INLINE void Value(double v, Form) { *out_++ = {v, true}; }
  VM_ALWAYS_INLINE void Put(double v, bool present, Form) { *out_++ = {v, present}; }
  VM_ALWAYS_INLINE void Skip(int64_t count) {
    for (; count > 0; --count) *out_++ = {0.0, false};
  }

private:
  Cell* out_;
};

// The columns into a column-major matrix's row: each column `stride` cells
// after the one before; an absent column's cell keeps what it holds.
class ColumnSink {
public:
  ColumnSink(double* first, uint64_t stride) : first_(first), stride_(stride) {}
  VM_ALWAYS_INLINE void Value(double v, Form) {
    first_[at_] = v;
    at_ += stride_;
  }
  VM_ALWAYS_INLINE void Put(double v, bool present, Form) {
    if (present) first_[at_] = v;
    at_ += stride_;
  }
  VM_ALWAYS_INLINE void Skip(int64_t count) {
    if (count > 0) at_ += static_cast<uint64_t>(count) * stride_;
  }

private:
  // An offset rather than a moving pointer: past the last column it points
  // beyond the matrix, where no pointer may go.
  double* first_;
  uint64_t stride_;
  uint64_t at_ = 0;
};

// The columns as text: a run of absent columns is its separators, copied
// sixteen at a time into the room of the columns they stand for. `Forms`
// prints a present value: Put(form, out, value) and kSeparator. Every call
// names its column's form as a constant, so forms known when compiled
// become direct calls to their printers.
template <class Forms>
class TextSink {
public:
  TextSink(char* out, const Forms& forms)
      : out_(out),
        forms_(forms),
        separators_(0x0101010101010101ULL * static_cast<uint8_t>(forms.Separator())) {}
  VM_ALWAYS_INLINE void Value(double v, Form form) {
    *out_++ = forms_.Separator();
    out_ = forms_.Put(form, out_, v);
  }
  VM_ALWAYS_INLINE void Put(double v, bool present, Form form) {
    if (present) {
      Value(v, form);
    } else {
      Skip(1);
    }
  }
  VM_ALWAYS_INLINE void Skip(int64_t count) {
    if (count <= 0) return;
    for (; count > 16; count -= 16) {
      std::memcpy(out_, &separators_, 8);
      std::memcpy(out_ + 8, &separators_, 8);
      out_ += 16;
    }
    std::memcpy(out_, &separators_, 8);
    std::memcpy(out_ + 8, &separators_, 8);
    out_ += count;
  }
  char* End() const { return out_; }

private:
  char* out_;
  const Forms& forms_;
  uint64_t separators_;
};

// The printers of a table handed in at run time (ColumnSet::TextForms).
class ColumnTableForms {
public:
  explicit ColumnTableForms(const ColumnSet::TextForms& table) : table_(table) {}
  char Separator() const { return table_.separator; }
  VM_ALWAYS_INLINE char* Put(Form form, char* out, double v) const {
    return table_.put[static_cast<size_t>(form)](out, v);
  }

private:
  const ColumnSet::TextForms& table_;
};

// The printers of a type's static members (ColumnSet::PutTextAs).
template <class Forms>
struct ColumnStaticForms {
  static constexpr char Separator() { return Forms::kSeparator; }
  VM_ALWAYS_INLINE static char* Put(Form form, char* out, double v) {
    return Forms::Put(form, out, v);
  }
};

template <class Sink>
VM_ALWAYS_INLINE void putTriple(Sink& sink, bool present, const Vector3& v, Form form) {
  if (!present) return sink.Skip(3);
  sink.Value(v.x, form);
  sink.Value(v.y, form);
  sink.Value(v.z, form);
}

// Channels first to first + count - 1 of a channel map, in channel order.
template <class Sink>
VM_ALWAYS_INLINE void putChannels(Sink& sink, const std::map<uint32_t, double>& values,
                                  uint32_t first, int32_t count, Form form) {
  if (values.empty()) return sink.Skip(count);  // no lookup in an empty map
  const int64_t end = int64_t{first} + count;
  int64_t next = first;
  for (auto it = values.lower_bound(first); it != values.end() && it->first < end; ++it) {
    sink.Skip(it->first - next);
    sink.Value(it->second, form);
    next = int64_t{it->first} + 1;
  }
  sink.Skip(end - next);
}

// Custom values walk the node's channel layouts in channel order: each
// channel takes its values and then absent cells up to its layout's value
// count, all within `count` cells; values of channels without a layout are
// not written.
template <class Sink>
void putCustom(Sink& sink, const Sample& s, int32_t count,
               const std::map<uint32_t, Channel>* layouts) {
  int64_t left = count;
  if (!s.custom.empty() && layouts != nullptr) {
    for (const auto& [channel, layout] : *layouts) {
      int64_t taken = 0;
      const auto values = s.custom.find(channel);
      if (values != s.custom.end()) {
        for (const double v : values->second) {
          if (left == 0) break;
          sink.Value(v, formOf(Kind::Custom));
          --left;
          ++taken;
        }
      }
      const int64_t pad = std::min(left, int64_t{layout.nValues} - taken);
      sink.Skip(pad);
      if (pad > 0) left -= pad;
    }
  }
  sink.Skip(left);
}

template <class Sink>
VM_ALWAYS_INLINE void putGroup(Sink& sink, Kind kind, int32_t count, const Sample& s,
                               uint32_t nodeID, const std::map<uint32_t, Channel>* custom) {
  switch (kind) {
    case Kind::SeqNrSlotIndex:
      sink.Value(static_cast<double>(s.seqNr), formOf(Kind::SeqNrSlotIndex));
      sink.Value(static_cast<double>(s.slot), formOf(Kind::SeqNrSlotIndex));
      sink.Value(static_cast<double>(s.index), formOf(Kind::SeqNrSlotIndex));
      return;
    case Kind::NodeID: return sink.Value(static_cast<double>(nodeID), formOf(Kind::NodeID));
    case Kind::LostSamples:
      return sink.Value(static_cast<double>(s.lostSamples), formOf(Kind::LostSamples));
    case Kind::Accelerometer:
      return putTriple(sink, s.hasAccelerometer, s.accelerometer, formOf(Kind::Accelerometer));
    case Kind::Compass: return putTriple(sink, s.hasCompass, s.compass, formOf(Kind::Compass));
    case Kind::Gyroscope:
      return putTriple(sink, s.hasGyroscope, s.gyroscope, formOf(Kind::Gyroscope));
    case Kind::Rssi: return sink.Put(s.rssi, s.hasRssi, formOf(Kind::Rssi));
    case Kind::Rtc: return sink.Put(static_cast<double>(s.rtc), s.hasRtc, formOf(Kind::Rtc));
    case Kind::Quaternion:
      if (!s.hasQuaternion) return sink.Skip(4);
      sink.Value(s.quaternion.w, formOf(Kind::Quaternion));
      sink.Value(s.quaternion.x, formOf(Kind::Quaternion));
      sink.Value(s.quaternion.y, formOf(Kind::Quaternion));
      sink.Value(s.quaternion.z, formOf(Kind::Quaternion));
      return;
    case Kind::Euler:
      if (!s.hasEuler) return sink.Skip(3);
      sink.Value(s.euler.roll, formOf(Kind::Euler));
      sink.Value(s.euler.pitch, formOf(Kind::Euler));
      sink.Value(s.euler.yaw, formOf(Kind::Euler));
      return;
    case Kind::Adc: return putChannels(sink, s.adc, 1, count, formOf(Kind::Adc));
    case Kind::Status:
      for (const int32_t id : {2, 0, 4}) {
        const auto it = s.status.find(id);
        if (it == s.status.end()) {
          sink.Skip(1);
        } else {
          sink.Value(it->second.value, formOf(Kind::Status));
        }
      }
      return;
    case Kind::AccelerometerHighG:
      return putTriple(sink, s.hasAccelerometerHighG, s.accelerometerHighG,
                       formOf(Kind::AccelerometerHighG));
    case Kind::Pressure: return sink.Put(s.pressure, s.hasPressure, formOf(Kind::Pressure));
    case Kind::Temperature:
      return sink.Put(s.temperature, s.hasTemperature, formOf(Kind::Temperature));
    case Kind::Ima: {
      const size_t taken = std::min(s.ima.size(), static_cast<size_t>(count));
      for (size_t k = 0; k < taken; ++k) sink.Value(s.ima[k], formOf(Kind::Ima));
      return sink.Skip(count - static_cast<int64_t>(taken));
    }
    case Kind::Io: return putChannels(sink, s.io, 0, count, formOf(Kind::Io));
    case Kind::Custom: return putCustom(sink, s, count, custom);
  }
}

// A group of the selection's set of kinds (bit k for kind k), written
// with its code for that kind alone; an unselected group writes nothing.
template <Kind kKind, class Sink>
VM_ALWAYS_INLINE void putIfSelected(Sink& sink, uint32_t kinds, const int32_t* counts,
                                    const Sample& s, uint32_t nodeID,
                                    const std::map<uint32_t, Channel>* custom) {
  constexpr auto k = static_cast<size_t>(kKind);
  if ((kinds & (uint32_t{1} << k)) != 0) putGroup(sink, kKind, counts[k], s, nodeID, custom);
}

// Groups kFirst + kKinds in the order of the formats, as a straight line of
// tests of one word: no loop over the selected groups and no choice of a
// group's code per row (bench_csv_rows BM_PutRow/0).
template <size_t kFirst, class Sink, size_t... kKinds>
VM_ALWAYS_INLINE void putSelected(Sink& sink, uint32_t kinds, const int32_t* counts,
                                  const Sample& s, uint32_t nodeID,
                                  const std::map<uint32_t, Channel>* custom,
                                  std::index_sequence<kKinds...>) {
  (putIfSelected<static_cast<Kind>(kFirst + kKinds)>(sink, kinds, counts, s, nodeID, custom), ...);
}

// The groups from the status values on are off in the default selection
// and seldom chosen: one test of all their bits passes over them together.
constexpr size_t kFirstSeldom = static_cast<size_t>(Kind::Status);
constexpr uint32_t kSeldomKinds = ~((uint32_t{1} << kFirstSeldom) - 1);

template <class Sink>
VM_ALWAYS_INLINE void putAllSelected(Sink& sink, uint32_t kinds, const int32_t* counts,
                                     const Sample& s, uint32_t nodeID,
                                     const std::map<uint32_t, Channel>* custom) {
  putSelected<0>(sink, kinds, counts, s, nodeID, custom, std::make_index_sequence<kFirstSeldom>());
  if ((kinds & kSeldomKinds) != 0) {
    putSelected<kFirstSeldom>(sink, kinds, counts, s, nodeID, custom,
                              std::make_index_sequence<ColumnSet::kGroupKinds - kFirstSeldom>());
  }
}

// The groups of the default selection (LogColumns' defaults, with ADC
// columns), which a file has unless its user chooses others: a text row's
// walk compiled for exactly this set has none of the tests of the groups.
constexpr uint32_t kDefaultKinds = [] {
  uint32_t kinds = 0;
  for (const Kind kind : {Kind::NodeID, Kind::LostSamples, Kind::Accelerometer, Kind::Compass,
                          Kind::Gyroscope, Kind::Rssi, Kind::Rtc, Kind::Quaternion, Kind::Adc}) {
    kinds |= uint32_t{1} << static_cast<size_t>(kind);
  }
  return kinds;
}();

}  // namespace

ColumnSet::ColumnSet(const LogColumns& selection) : selection_(selection) {
  for (const GroupRow& row : groupRows()) {
    const int32_t count = columnCount(row, selection_);
    if (count > 0) {
      selected_.push_back({static_cast<uint8_t>(row.kind), count});
      selectedKinds_ |= uint32_t{1} << static_cast<size_t>(row.kind);
      kindCounts_[static_cast<size_t>(row.kind)] = count;
    }
    if (row.prefix == nullptr) {
      if (count == 0) continue;
      for (const Names& n : row.names) {
        columns_.push_back({n.csv, n.mat ? n.mat : n.csv, n.unit, formOf(row.kind)});
      }
      continue;
    }
    for (int32_t k = 1; k <= count; ++k) {
      const std::string name = row.prefix + std::to_string(k);
      columns_.push_back({name, name, "-", formOf(row.kind)});
    }
  }
  for (const Column& column : columns_) forms_.push_back(column.form);
}

void ColumnSet::Fill(const Sample* sample, uint32_t nodeID,
                     const std::map<uint32_t, Channel>* custom, std::vector<Cell>& cells) const {
  cells.resize(columns_.size());
  Cell* out = cells.data();
  if (sample == nullptr) {
    // A row without a sample of the node still says whose columns these are.
    for (const Selected& group : selected_) {
      for (int32_t k = 0; k < group.count; ++k) {
        *out++ = {static_cast<double>(nodeID), static_cast<Kind>(group.kind) == Kind::NodeID};
      }
    }
    return;
  }
  CellSink sink(cells);
  for (const Selected& group : selected_) {
    putGroup(sink, static_cast<Kind>(group.kind), group.count, *sample, nodeID, custom);
  }
}

void ColumnSet::PutColumns(double* first, uint64_t stride, const Sample& sample, uint32_t nodeID,
                           const std::map<uint32_t, Channel>* custom) const {
  ColumnSink sink(first, stride);
  putAllSelected(sink, selectedKinds_, kindCounts_.data(), sample, nodeID, custom);
}

char* ColumnSet::PutText(char* out, const Sample& sample, uint32_t nodeID,
                         const std::map<uint32_t, Channel>* custom, const TextForms& forms) const {
  const ColumnTableForms table(forms);
  TextSink sink(out, table);
  putAllSelected(sink, selectedKinds_, kindCounts_.data(), sample, nodeID, custom);
  return sink.End();
}

template <class Forms>
char* ColumnSet::PutTextAs(char* out, const Sample& sample, uint32_t nodeID,
                           const std::map<uint32_t, Channel>* custom) const {
  const ColumnStaticForms<Forms> forms;
  TextSink sink(out, forms);
  if (selectedKinds_ == kDefaultKinds) {
    putAllSelected(sink, kDefaultKinds, kindCounts_.data(), sample, nodeID, custom);
  } else {
    putAllSelected(sink, selectedKinds_, kindCounts_.data(), sample, nodeID, custom);
  }
  return sink.End();
}

template char* ColumnSet::PutTextAs<CSVTextForms>(char*, const Sample&, uint32_t,
                                                  const std::map<uint32_t, Channel>*) const;

bool ColumnSet::HasOtherSelectedData(const Sample& s) const {
  const LogColumns& c = selection_;
  return (c.compass && s.hasCompass) || (c.gyroscope && s.hasGyroscope) ||
         (c.accelerometerHighG && s.hasAccelerometerHighG) || (c.pressure && s.hasPressure) ||
         (c.temperature && s.hasTemperature) || (c.rtc && s.hasRtc) ||
         (c.HasQuaternion() && s.hasQuaternion) || (c.HasEuler() && s.hasEuler) ||
         (c.adc > 0 && !s.adc.empty()) || (c.ima > 0 && !s.ima.empty()) ||
         (c.io > 0 && !s.io.empty()) || (c.custom > 0 && !s.custom.empty()) ||
         ((c.status || c.statusRaw) && !s.status.empty()) || (c.gps && s.gps != nullptr);
}

std::vector<ColumnSet::Group> ColumnSet::MatGroups() const {
  std::vector<Group> groups{{"time", {1.0}}};
  size_t column = 0;
  for (const GroupRow& row : groupRows()) {
    const auto count = static_cast<size_t>(columnCount(row, selection_));
    if (row.matGroup != nullptr && count > 0) {
      Group group{row.matGroup, {}};
      // Column numbers from 1, after the time.
      for (size_t k = 0; k < count; ++k) {
        group.columns.push_back(static_cast<double>(column + k + 2));
      }
      groups.push_back(std::move(group));
    }
    column += count;
  }
  return groups;
}

void ColumnSet::SizeToNodes(LogColumns& selection, const LogContext& context) {
  std::vector<LogColumns::NodeCounts> nodes;
  for (const uint32_t node : context.NodeIDs()) {
    const DeviceInfo device = context.Device(node);
    nodes.push_back(
        LogColumns::CountsOf(context.Configuration(node), context.CustomChannels(device.serialNr)));
  }
  selection.ApplyCounts(nodes);
}

}  // namespace velmora
