#include "io/logger/MATLogWriter.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <stdexcept>

#include <boost/iostreams/device/file_descriptor.hpp>
#include <boost/iostreams/filtering_streambuf.hpp>

#include "data/DeviceInfo.h"
#include "data/SensorInfo.h"
#include "data/Utils.h"
#include "data/VelmoraConfig.h"
#include "data/config/ConfigChannel.h"
#include "data/config/GPSConfigSettings.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/OtherAxisConfig.h"
#include "dll/DebugLog.h"
#include "io/logger/CompressedWriter.h"
#include "io/logger/CompressionType.h"
#include "io/logger/FileExists.h"
#include "io/platform/PhysicalMemory.h"

namespace velmora {

namespace {

constexpr double kUnknownRate = std::numeric_limits<double>::quiet_NaN();
constexpr uint32_t kGPSSensorID = 2;
// The first rows a growing matrix gets; it doubles from there.
constexpr uint64_t kFirstGrowthRows = 256;
// A one run told how much of its input it has read grows a matrix to its
// node's rows over the rest of the input at the rate since its first row,
// with this much spare (a node's rate wavers a little from record to
// record) ...
constexpr double kEstimateSpare = 1.03;
constexpr uint64_t kEstimateSpareRows = 64;
// ... by at least a quarter (so that a wrong estimate costs few growths)
// and at most this factor at once (a node whose rows all came early would
// otherwise be sized for far more than it gets).
constexpr uint64_t kMostGrowth = 64;

}  // namespace

MATLogWriter::MATLogWriter(const LogWriterSettings& settings, const std::wstring& source,
                           std::shared_ptr<const LogContext> context, LogOutput output)
    : LogWriter(settings, source, std::move(context), output),
      countOnly(settings.matSettings.sampleCount == 0),
      run_(Run::Live),
      growing_(settings.matSettings.sampleCount == 0),
      memoryLimit_(DefaultMemoryLimit()) {}

MATLogWriter::~MATLogWriter() {
  try {
    Close();
  } catch (const std::exception& e) {
    // A destructor must not throw; the owner releasing the writer learns of
    // the lost file only from the log.
    VM_LOG(0, "closing " << GetSourceName() << " failed: " << e);
  }
}

uint64_t MATLogWriter::DefaultMemoryLimit() {
  const uint64_t physical = platform::PhysicalMemoryBytes();
  // A system that does not tell its memory size gets no limit.
  return physical == 0 ? std::numeric_limits<uint64_t>::max() : physical / 2;
}

// ---------------------------------------------------------------------------
// Column vocabulary

const ColumnSet& MATLogWriter::Columns() const {
  if (countsUpdated_ && columns_) {
    // The selection is fixed from the first sample on, and the set was made
    // for it then: no comparison per batch.
    return *columns_;
  }
  if (!columns_ || !(columns_->Selection() == settings_.matSettings.columns)) {
    columns_ = std::make_unique<ColumnSet>(settings_.matSettings.columns);
  }
  return *columns_;
}

std::vector<std::string> MATLogWriter::GetColumnNames() const {
  std::vector<std::string> names{"timestamp"};
  for (const ColumnSet::Column& column : Columns().Columns()) names.push_back(column.matName);
  return names;
}

size_t MATLogWriter::GetColumnCount() const { return 1 + Columns().Size(); }

const std::vector<std::string>& MATLogWriter::GetGPSColumnNames() {
  static const std::vector<std::string> names{"timestamp",
                                              "navigationValid",
                                              "velocityValid",
                                              "year",
                                              "month",
                                              "day",
                                              "hour",
                                              "minute",
                                              "second",
                                              "latitude",
                                              "longitude",
                                              "altitudeEllipsoid",
                                              "altitudeMSL",
                                              "speedOverGround",
                                              "courseOverGround",
                                              "numberSvsInFix",
                                              "horDilutionOfPrecision",
                                              "horPosError",
                                              "vertPosError",
                                              "timeError",
                                              "horVelocityError"};
  return names;
}

const std::vector<std::string>& MATLogWriter::GetStatusColumnNames() {
  static const std::vector<std::string> names{
      "timestamp",         "batVoltage",        "socVoltage",       "tempInside",   "tempAmbient",
      "powerInputPresent", "powerInputVoltage", "powerConsumption", "chargeCurrent"};
  return names;
}

double MATLogWriter::GetColumnIndex(const std::string& name) const {
  const std::vector<std::string> names = GetColumnNames();
  const auto it = std::find(names.begin(), names.end(), name);
  return it == names.end() ? 0.0 : static_cast<double>(it - names.begin() + 1);
}

// ---------------------------------------------------------------------------
// Receiving

bool MATLogWriter::IsValid() {
  const uint64_t rowBytes = static_cast<uint64_t>(GetColumnCount()) * sizeof(double);
  return settings_.matSettings.sampleCount <= memoryLimit_ / rowBytes;
}

void MATLogWriter::SetInputIndex(int index) {
  if (index == kOnlyRun) {
    countOnly = false;
    run_ = Run::Only;
    growing_ = true;
    return;
  }
  countOnly = index == 0;
  run_ = countOnly ? Run::Counting : Run::Writing;
  growing_ = false;
}

DeviceInfo MATLogWriter::LookupDeviceInfo(uint32_t node) const { return Context().Device(node); }

void MATLogWriter::CreateFileOnFirstSample() {
  if (fileCreated_) {
    return;
  }
  if (!countsUpdated_) {
    // The counts of the ADC, IMA, I/O and custom groups follow the source's
    // nodes as they are at the first sample, once: every matrix is sized by
    // them, so they never change afterwards.
    ColumnSet::SizeToNodes(settings_.matSettings.columns, Context());
    // Counted with the sized selection, before Columns stops comparing it.
    columnCount_ = GetColumnCount();
    countsUpdated_ = true;
  }
  std::unique_lock lock(mutex, std::try_to_lock);
  if (!lock.owns_lock()) {
    // Only the naming and creation of the file wait for a later sample; the
    // sample itself is kept.
    return;
  }
  auto it = streams.find(0);
  if (it == streams.end() || !it->second) {
    Create(0, L"");
    it = streams.find(0);
  }
  // Only this writer's own Create and Close change the combined entry, so
  // once it holds a file the lock need not be tried again.
  fileCreated_ = it != streams.end() && it->second != nullptr;
}

uint64_t MATLogWriter::HeldBytes() const {
  uint64_t bytes = 0;
  for (const auto* table : {&nodeData, &gpsData, &statusData}) {
    for (const auto& [node, matrix] : *table) bytes += matrix.Bytes();
  }
  return bytes;
}

uint64_t MATLogWriter::RowsWithinLimit(const SampleMatrix& matrix) const {
  const uint64_t others = HeldBytes() - matrix.Bytes();
  if (matrix.columns == 0) {
    return std::numeric_limits<uint64_t>::max();
  }
  if (others >= memoryLimit_) {
    return 0;
  }
  return (memoryLimit_ - others) / (matrix.columns * sizeof(double));
}

MATLogWriter::NodeMatrices& MATLogWriter::MakeMatrices(uint32_t node) {
  if (node < directSlots_.size() && directSlots_[node] != 0) {
    return slots_[directSlots_[node] - 1].second;
  }
  const auto slot = std::lower_bound(
      slots_.begin(), slots_.end(), node,
      [](const std::pair<uint32_t, NodeMatrices>& s, uint32_t n) { return s.first < n; });
  if (slot != slots_.end() && slot->first == node) {
    return slot->second;
  }
  const uint64_t rows = run_ == Run::Live ? settings_.matSettings.sampleCount : 0;
  const LogColumns& c = settings_.matSettings.columns;
  auto make = [&](std::map<uint32_t, SampleMatrix>& table, uint64_t columns) {
    const auto [it, made] = table.try_emplace(node);
    SampleMatrix& matrix = it->second;
    if (!made) return &matrix;
    matrix.columns = columns;
    if (run_ == Run::Counting) {
      // Counted rows need no storage yet.
      matrix.rows = rows;
      return &matrix;
    }
    matrix.rows = std::min(rows, RowsWithinLimit(matrix));
    matrix.memoryLimited = matrix.rows < rows;
    matrix.Resize();
    return &matrix;
  };
  // Map elements stay where they are: the pointers hold until Close.
  NodeMatrices m;
  m.main = make(nodeData, columnCount_);
  if (c.gps) m.gps = make(gpsData, GetGPSColumnNames().size());
  if (c.statusRaw) m.status = make(statusData, GetStatusColumnNames().size());
  const auto made = slots_.emplace(slot, node, m);
  if (node < kDirectSlots) {
    // The places after the new entry moved up by one.
    directSlots_.resize(std::max<size_t>(directSlots_.size(), node + 1), 0);
    for (size_t i = 0; i < slots_.size(); ++i) {
      if (slots_[i].first < kDirectSlots)
        directSlots_[slots_[i].first] = static_cast<uint32_t>(i + 1);
    }
  }
  return made->second;
}

bool MATLogWriter::MakeRoomForRow(SampleMatrix& matrix, uint32_t node, const char* what) {
  if (matrix.count == 0 && matrix.data.size() != matrix.rows * matrix.columns) {
    // First sample of the writing run: the rows counted in the counting run
    // come into existence.
    const uint64_t counted = matrix.rows;
    matrix.rows = std::min(counted, RowsWithinLimit(matrix));
    matrix.memoryLimited = matrix.rows < counted;
    matrix.Resize();
  }
  if (!matrix.Full()) {
    return true;
  }
  if (growing_) {
    const uint64_t fit = RowsWithinLimit(matrix);
    const uint64_t wanted = std::max<uint64_t>(kFirstGrowthRows, matrix.rows * 2);
    const uint64_t newRows = std::min(wanted, fit);
    if (newRows > matrix.rows) {
      matrix.Grow(newRows);
      return true;
    }
    matrix.memoryLimited = true;
  }
  if (!matrix.dropReported) {
    matrix.dropReported = true;
    VM_LOG(0, "node " << node << ": " << what << " samples beyond " << matrix.rows
                      << " rows are dropped"
                      << (matrix.memoryLimited
                              ? " (memory limit of " + std::to_string(memoryLimit_) + " bytes)"
                              : std::string()));
  }
  return false;
}

uint64_t MATLogWriter::GrownRows(const SampleMatrix& matrix) const {
  const uint64_t rows = matrix.rows;
  const uint64_t first = matrix.firstRowInput;
  if (rows == 0 || InputRead() <= first || InputRead() >= InputTotal()) {
    return std::max<uint64_t>(kFirstGrowthRows, rows * 2);
  }
  // The rows over the input from the first row's position on.
  const double share =
      static_cast<double>(InputRead() - first) / static_cast<double>(InputTotal() - first);
  const double estimate = static_cast<double>(matrix.count) / share * kEstimateSpare +
                          static_cast<double>(kEstimateSpareRows);
  const uint64_t least = rows + std::max<uint64_t>(kFirstGrowthRows, rows / 4);
  const uint64_t most = rows * kMostGrowth;
  if (!(estimate < static_cast<double>(most))) return most;
  return std::max(least, static_cast<uint64_t>(estimate));
}

bool MATLogWriter::GrowForSample(const NodeMatrices& m, bool withGPS, bool withStatus) {
  const auto room = [this](SampleMatrix& matrix) {
    if (!matrix.Full()) return true;
    const uint64_t newRows = std::min(GrownRows(matrix), RowsWithinLimit(matrix));
    if (newRows <= matrix.rows) return false;
    if (matrix.rows == 0) matrix.firstRowInput = InputRead();
    matrix.Grow(newRows);
    return true;
  };
  return room(*m.main) && (!withGPS || room(*m.gps)) && (!withStatus || room(*m.status));
}

void MATLogWriter::TurnIntoCountingRun() {
  VM_LOG(1, "the rows of " << GetSourceName() << " reach the memory limit of " << memoryLimit_
                           << " bytes in one run: they are counted, and the input read again");
  for (auto* table : {&nodeData, &gpsData, &statusData}) {
    for (auto& [node, matrix] : *table) {
      matrix.rows = matrix.count;
      matrix.count = 0;
      matrix.data.Release();
      matrix.memoryLimited = false;
      matrix.dropReported = false;
    }
  }
  nodeInfo.clear();
  for (auto& [node, m] : slots_) m.nodeID = 0;
  run_ = Run::Counting;
  countOnly = true;
  growing_ = false;
}

void MATLogWriter::ReceivedSample(uint32_t node, const Sample& sample) {
  ReceivedSamples(node, std::span<const Sample>(&sample, 1));
}

void MATLogWriter::ReceivedSamples(uint32_t node, std::span<const Sample> samples) {
  if (samples.empty() || !IsValid() || closed) {
    return;
  }
  const bool sizing = !countsUpdated_;
  TakeContext();
  if (!fileCreated_) CreateFileOnFirstSample();
  if (sizing && !IsValid()) {
    // The columns sized to the nodes make sampleCount rows too large: the
    // first sample was admitted before, no later one is.
    samples = samples.first(1);
  }
  NodeMatrices& m = MakeMatrices(node);
  RowContext row;
  row.node = node;
  row.columns = &Columns();
  row.nodeIDKnown = m.nodeID != 0;
  row.nodeID = m.nodeID;
  row.cachedID = &m.nodeID;
  SampleMatrix& main = *m.main;
  // Without GNSS and status tables, a run that fills rows and has room in
  // a main matrix already begun takes each valid sample straight into its
  // row: what ReceiveOne does then, without its checks per sample.
  const bool mainOnly = m.gps == nullptr && m.status == nullptr;
  for (size_t i = 0; i < samples.size();) {
    if (mainOnly && run_ != Run::Counting && main.count != 0 && main.count < main.rows) {
      const size_t taken =
          static_cast<size_t>(std::min<uint64_t>(samples.size() - i, main.rows - main.count));
      FillMainRows(row, main, samples.subspan(i, taken));
      i += taken;
      continue;
    }
    ReceiveOne(row, m, samples[i]);
    ++i;
  }
}

void MATLogWriter::ReceiveOne(RowContext& row, const NodeMatrices& m, const Sample& sample) {
  if (!sample.timeValid) {
    return;
  }
  const bool withGPS = m.gps != nullptr && sample.gps != nullptr;
  const bool withStatus = m.status != nullptr && !sample.status.empty();

  if (run_ == Run::Only && !GrowForSample(m, withGPS, withStatus)) {
    TurnIntoCountingRun();
  }
  if (run_ == Run::Counting) {
    ++m.main->rows;
    if (withGPS) ++m.gps->rows;
    if (withStatus) ++m.status->rows;
    return;
  }

  SampleMatrix& main = *m.main;
  if (main.count == 0 && nodeInfo.count(row.node) == 0) {
    // The node's rates and its first configuration text exist before its
    // first row.
    HandleConfig(row.node, Context().Configuration(row.node));
  }
  if (RoomForRow(main, row.node, "main")) {
    FillMainRow(row, main, sample);
    ++main.count;
  }
  if (withGPS && RoomForRow(*m.gps, row.node, "GNSS")) {
    FillGPSRow(*m.gps, sample);
    ++m.gps->count;
  }
  if (withStatus && RoomForRow(*m.status, row.node, "status")) {
    FillStatusRow(*m.status, sample);
    ++m.status->count;
  }
}

void MATLogWriter::KnowNodeID(RowContext& row) {
  MATNodeInfo& info = nodeInfo[row.node];
  if (info.nodeID == 0) {
    info.nodeID = NodeDevice(row.node).GetNodeID();
  }
  row.nodeID = info.nodeID;
  row.nodeIDKnown = true;
  if (row.cachedID != nullptr) *row.cachedID = info.nodeID;
}

void MATLogWriter::FillMainRows(RowContext& row, SampleMatrix& m, std::span<const Sample> samples) {
  const ColumnSet& columns = *row.columns;
  if (columns.Size() == 0 || m.columns != columns.Size() + 1) {
    for (const Sample& s : samples) {
      if (!s.timeValid) continue;
      FillMainRow(row, m, s);
      ++m.count;
    }
    return;
  }
  // What FillMainRow decides per row, decided once: the node ID (the
  // matrix has rows, so the node's entry exists already) and whether custom
  // layouts can be wanted at all.
  const LogColumns& c = columns.Selection();
  if (c.nodeID && !row.nodeIDKnown) KnowNodeID(row);
  const bool withCustom = c.custom > 0;
  double* const data = m.data.data();
  const uint64_t rows = m.rows;
  uint64_t count = m.count;
  for (const Sample& s : samples) {
    if (!s.timeValid) continue;
    const std::map<uint32_t, Channel>* layouts = nullptr;
    if (withCustom && !s.custom.empty()) {
      if (row.layouts == nullptr) row.layouts = &NodeCustomChannels(row.node);
      layouts = row.layouts;
    }
    data[count] = s.timestamp;
    columns.PutColumns(data + rows + count, rows, s, row.nodeID, layouts);
    ++count;
  }
  m.count = count;
}

void MATLogWriter::FillMainRow(RowContext& row, SampleMatrix& m, const Sample& s) {
  const ColumnSet& columns = *row.columns;
  const LogColumns& c = columns.Selection();
  if (c.nodeID && !row.nodeIDKnown) KnowNodeID(row);
  // Each laid-out custom channel owns its columns in ascending channel
  // order; a channel without values in this sample leaves its columns NaN.
  const std::map<uint32_t, Channel>* layouts = nullptr;
  if (c.custom > 0 && !s.custom.empty()) {
    if (row.layouts == nullptr) row.layouts = &NodeCustomChannels(row.node);
    layouts = row.layouts;
  }
  if (columns.Size() > 0 && m.columns == columns.Size() + 1) {
    // The usual case: every column of the set has its place in the matrix,
    // so the values go there directly.
    m.Set(0, s.timestamp);
    columns.PutColumns(m.data.data() + m.rows + m.count, m.rows, s, row.nodeID, layouts);
    return;
  }
  columns.Fill(&s, row.nodeID, layouts, cells_);
  if (m.columns > 0) m.Set(0, s.timestamp);
  const uint64_t width = std::min<uint64_t>(m.columns, cells_.size() + 1);
  for (uint64_t col = 1; col < width; ++col) {
    const ColumnSet::Cell& cell = cells_[col - 1];
    if (cell.present) m.Set(col, cell.value);
  }
}

void MATLogWriter::FillGPSRow(SampleMatrix& m, const Sample& s) {
  const GPSsample& g = *s.gps;
  auto put = [&m](uint64_t column, bool present, double value) {
    if (present) m.Set(column, value);
  };
  put(0, true, s.timestamp);
  put(1, true, g.navValid ? 1.0 : 0.0);
  put(2, true, g.velValid ? 1.0 : 0.0);
  put(3, g.hasUtc, g.year);
  put(4, g.hasUtc, g.month);
  put(5, g.hasUtc, g.day);
  put(6, g.hasUtc, g.hour);
  put(7, g.hasUtc, g.minute);
  put(8, g.hasUtc, g.second);
  put(9, g.hasLatLon, g.latitude);
  put(10, g.hasLatLon, g.longitude);
  put(11, g.hasAltitudeEllipsoid, g.altitudeEllipsoid);
  put(12, g.hasAltitudeMSL, g.altitudeMSL);
  put(13, g.hasSpeedOverGround, g.speedOverGround);
  put(14, g.hasCourseOverGround, g.courseOverGround);
  put(15, g.hasNumberSvsInFix, g.numberSvsInFix);
  put(16, g.hasHdop, g.hdop);
  put(17, g.hasEhpe, g.ehpe);
  put(18, g.hasEvpe, g.evpe);
  put(19, g.hasEte, g.ete);
  put(20, g.hasEhve, g.ehve);
}

void MATLogWriter::FillStatusRow(SampleMatrix& m, const Sample& s) {
  m.Set(0, s.timestamp);
  for (int32_t id = 0; id <= 7; ++id) {
    const auto it = s.status.find(id);
    if (it != s.status.end()) m.Set(static_cast<uint64_t>(id) + 1, it->second.raw);
  }
}

void MATLogWriter::ReceivedConfig(uint32_t node, const VelmoraConfig& config) {
  if (run_ == Run::Counting || closed) {
    return;
  }
  TakeContext();
  HandleConfig(node, config);
}

void MATLogWriter::HandleConfig(uint32_t node, const VelmoraConfig& config) {
  const auto main = nodeData.find(node);
  const uint64_t row = main == nodeData.end() ? 0 : main->second.count;
  auto info = nodeInfo.find(node);
  if (info == nodeInfo.end()) {
    // The rates come from the first configuration handled and stay.
    MATNodeInfo made;
    made.samplingRate = kUnknownRate;
    made.gpsSamplingRate = kUnknownRate;
    if (config.HasConfig(ConfigType::GlobalSamplingConfig)) {
      made.samplingRate = config.GetGlobalSamplingConfig().freq;
    }
    if (config.HasConfig(ConfigType::OtherAxisConfig, kGPSSensorID)) {
      const auto& settings = config.GetOtherAxisConfig(kGPSSensorID).specificSensorSettings;
      if (const auto* gps = dynamic_cast<const GPSConfiguration*>(settings.get())) {
        made.gpsSamplingRate = made.samplingRate / static_cast<double>(gps->mod);
      }
    }
    info = nodeInfo.emplace(node, std::move(made)).first;
  }
  info->second.configurations[row] = config.ToString();
}

// ---------------------------------------------------------------------------
// Closing

void MATLogWriter::Close() {
  if (closed || !IsValid()) {
    return;
  }
  std::wstring name;
  {
    std::lock_guard lock(mutex);
    name = GetFileName();
  }
  LogWriter::Close();
  if (name.empty()) {
    return;
  }
  for (auto it = nodeData.begin(); it != nodeData.end();) {
    it = it->second.data.empty() ? nodeData.erase(it) : std::next(it);
  }
  if (run_ == Run::Counting) {
    // A conversion that never reached its writing run: nothing to keep.
    utils::removeFile(name);
    return;
  }
  if (growing_) {
    for (auto* table : {&nodeData, &gpsData, &statusData}) {
      for (auto& [node, matrix] : *table) matrix.Trim();
    }
  }

  const CompressionType compression = GetCompressionType(name);
  std::wstring target = name;
  if (compression != CompressionType::None) {
    for (uint64_t n = 0;; ++n) {
      target = name + L".temp" + std::to_wstring(n);
      if (!fileExists(target)) break;
    }
  }
  if (!CreateMatFile(target)) {
    utils::removeFile(target);
    utils::removeFile(name);
    VM_LOG(0, "Error writing MAT file " << name);
    throw std::runtime_error("Error writing MAT file");
  }
  if (compression != CompressionType::None) {
    try {
      CompressInto(target, name);
    } catch (const std::exception& e) {
      // The uncompressed file is complete: keep it, so the data survives.
      VM_LOG(0, "Error writing MAT file " << name << ": " << e << "; the uncompressed file "
                                          << target << " is kept");
      throw std::runtime_error("Error writing MAT file");
    }
    utils::removeFile(target);
  }
}

void MATLogWriter::CompressInto(const std::wstring& temporary, const std::wstring& name) const {
  namespace bio = boost::iostreams;
  std::ifstream in(utils::wstr2str(temporary), std::ios_base::in | std::ios_base::binary);
  if (!in) {
    throw std::runtime_error("cannot open " + utils::wstr2str(temporary));
  }
  bio::filtering_ostreambuf out;
  CompressedWriter::PushCompressor(out, GetCompressionType(name));
  out.push(bio::file_descriptor_sink(
      utils::wstr2str(name), std::ios_base::out | std::ios_base::trunc | std::ios_base::binary));
  std::vector<char> buffer(1 << 20);
  while (in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    const std::streamsize got = in.gcount();
    if (got > 0 && out.sputn(buffer.data(), got) != got) {
      throw std::runtime_error("writing " + utils::wstr2str(name) + " failed");
    }
  }
  if (in.bad()) {
    throw std::runtime_error("reading " + utils::wstr2str(temporary) + " failed");
  }
  if (out.pubsync() != 0) {
    throw std::runtime_error("writing " + utils::wstr2str(name) + " failed");
  }
  // Writes the compressor's trailer and closes the file; failures throw.
  out.reset();
}

}  // namespace velmora
