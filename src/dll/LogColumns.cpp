#include "dll/LogColumns.h"

#include <algorithm>
#include <memory>
#include <set>
#include <utility>

#include "data/DeviceInfo.h"
#include "data/VelmoraConfig.h"
#include "data/config/ADC2Config.h"
#include "data/config/IMAConfig.h"
#include "data/config/IOConfigSettings.h"
#include "data/config/OtherAxisCapability.h"
#include "data/config/OtherAxisConfig.h"
#include "dll/LogColumnsSource.h"

#include "dll/SettingsText.h"

namespace velmora {

namespace {
const text::RecordText<LogColumns>& columnFields() {
  using R = LogColumns;
  static const text::RecordText<R> f = [] {
    text::RecordText<R> f("Allowed LogColumns options");
    f.Add<bool>("seqNrSlotIndex", &R::seqNrSlotIndex, false,
                "enable logging of sequence/frame number and slot index.");
    f.Add<bool>("nodeID", &R::nodeID, true, "enable logging of nodeID");
    f.Add<bool>("lostSamples", &R::lostSamples, true, "enable logging of lost samples");
    f.Add<bool>("accelerometer", &R::accelerometer, true, "enable logging of accelerometer");
    f.Add<bool>("compass", &R::compass, true, "enable logging of compass");
    f.Add<bool>("gyroscope", &R::gyroscope, true, "enable logging of gyroscope");
    f.Add<bool>("rssi", &R::rssi, true, "enable logging of rssi");
    f.Add<bool>("rtc", &R::rtc, true, "enable logging of rtc");
    f.Add<int32_t>("quaternionEuler", &R::quaternionEuler, 1,
                   "enable logging of quaternions (1), Euler angles (2) or both (3). Negative or "
                   "0 to disable");
    f.Add<int32_t>("adc", &R::adc, 4, "number of adc inputs to log, 0 or negative to disable");
    f.Add<bool>("status", &R::status, false,
                "enable logging of status (battery, cpu temp, external input)");
    f.Add<bool>("accelerometerHighG", &R::accelerometerHighG, false,
                "enable logging of high-g accelerometer");
    f.Add<bool>("pressure", &R::pressure, false, "enable logging of pressure");
    f.Add<bool>("temperature", &R::temperature, false, "enable logging of temperature");
    f.Add<int32_t>("ima", &R::ima, -1, "number of ima inputs to log, 0 or negative to disable");
    f.Add<int32_t>("io", &R::io, -2, "number of io inputs to log, 0 or negative to disable");
    f.Add<int32_t>("custom", &R::custom, -1,
                   "number of custom inputs to log, 0 or negative to disable");
    f.Add<bool>("gps", &R::gps, false, "enable logging of gps data");
    f.Add<bool>("statusRaw", &R::statusRaw, false, "enable logging of raw status data");
    return f;
  }();
  return f;
}
}  // namespace

LogColumns::LogColumns(bool seqNrSlotIndex_, bool nodeID_, bool lostSamples_, bool accelerometer_,
                       bool compass_, bool gyroscope_, bool rssi_, bool rtc_,
                       int32_t quaternionEuler_, int32_t adc_, bool status_,
                       bool accelerometerHighG_, bool pressure_, bool temperature_, int32_t ima_,
                       int32_t io_, int32_t custom_, bool gps_)
    : seqNrSlotIndex(seqNrSlotIndex_),
      nodeID(nodeID_),
      lostSamples(lostSamples_),
      accelerometer(accelerometer_),
      compass(compass_),
      gyroscope(gyroscope_),
      rssi(rssi_),
      rtc(rtc_),
      quaternionEuler(quaternionEuler_),
      adc(adc_),
      status(status_),
      accelerometerHighG(accelerometerHighG_),
      pressure(pressure_),
      temperature(temperature_),
      ima(ima_),
      io(io_),
      custom(custom_),
      gps(gps_),
      statusRaw(false) {}

VM_SETTINGS_TEXT_FACES(LogColumns, columnFields, 0)

void LogColumns::SetIMUDefaults() {
  *this = LogColumns(false, true, true, true, true, true, true, false, 1, -4, false, true, true,
                     true, -1, -2, -1, false);
}

void LogColumns::SetAnalogDefaults() {
  *this = LogColumns(false, true, true, true, false, false, true, false, 0, 4, false, false, false,
                     false, -1, -2, -1, false);
}

void LogColumns::SetAllDefaults() {
  *this = LogColumns(true, true, true, true, true, true, true, true, 3, 4, true, true, true, true,
                     1, 2, -1, true);
}

namespace {

// No lock: the lookup is a seam of the current context (io/Context.h), set
// only as that context becomes current or ends, with no other call into the
// library in flight, and unchanged in between. Function-local, so the
// library's first context may set it while the library loads.
std::shared_ptr<const LogColumnsSource>& sourceSlot() {
  static std::shared_ptr<const LogColumnsSource> source;
  return source;
}

// Distinct port numbers of the I/O capability or configuration that the
// other-axis sensor 1 entries of a set carry; the larger of the two.
uint32_t countIOPorts(const VelmoraConfig& config) {
  constexpr uint32_t kIOSensor = 1;
  uint32_t count = 0;
  if (config.HasConfig(ConfigType::OtherAxisConfig, kIOSensor,
                       AxisConfigDescriptorType::Capability)) {
    const auto& entry = config.GetOtherAxisCapability(kIOSensor);
    if (const auto io = std::dynamic_pointer_cast<IOCapability>(entry.specificSensorSettings)) {
      std::set<uint32_t> ids;
      for (const auto& d : io->ioCapabilities) {
        if (d) ids.insert(d->ioID);
      }
      count = std::max(count, static_cast<uint32_t>(ids.size()));
    }
  }
  if (config.HasConfig(ConfigType::OtherAxisConfig, kIOSensor,
                       AxisConfigDescriptorType::Configuration)) {
    const auto& entry = config.GetOtherAxisConfig(kIOSensor);
    if (const auto io = std::dynamic_pointer_cast<IOConfiguration>(entry.specificSensorSettings)) {
      std::set<uint32_t> ids;
      for (const auto& d : io->ioConfigs) {
        // Common descriptors name no port.
        if (const auto port = std::dynamic_pointer_cast<IOConfigurationDescriptorSpecific>(d)) {
          ids.insert(port->ioID);
        }
      }
      count = std::max(count, static_cast<uint32_t>(ids.size()));
    }
  }
  return count;
}

uint32_t countADC(const VelmoraConfig& config) {
  constexpr uint32_t kAnalogSensor = 2;
  if (config.HasConfig(ConfigType::ADC2Config)) {
    return static_cast<uint32_t>(config.GetADC2Config().inputs.size());
  }
  if (config.HasConfig(ConfigType::ADCConfig)) {
    return 2;
  }
  if (config.HasConfig(ConfigType::SingleAxisConfig, kAnalogSensor,
                       AxisConfigDescriptorType::Configuration)) {
    return static_cast<uint32_t>(config
                                     .GetInstances(ConfigType::SingleAxisConfig, kAnalogSensor,
                                                   AxisConfigDescriptorType::Configuration)
                                     .size());
  }
  return 0;
}

// A field sized to a count: the magnitude becomes the count, the sign stays
// (0 counts as switched on); a count of 0 changes nothing.
void applyCount(int32_t& field, uint32_t count) {
  if (count == 0) {
    return;
  }
  const auto n = static_cast<int32_t>(std::min<uint32_t>(count, INT32_MAX));
  field = field < 0 ? -n : n;
}

}  // namespace

double LogColumnsSource::GetSamplingFrequency(const std::wstring&, uint32_t, ConfigType, int32_t,
                                              int32_t) const {
  return -1.0;
}

bool LogColumnsSource::ConvertFileIsActive(const std::wstring&) const { return false; }

std::optional<double> LogColumnsSource::GetLatestTimestamp(const std::wstring&) const {
  return std::nullopt;
}

void LogColumnsSource::SetDefault(std::shared_ptr<const LogColumnsSource> source) {
  sourceSlot() = std::move(source);
}

std::shared_ptr<const LogColumnsSource> LogColumnsSource::GetDefault() { return sourceSlot(); }

void LogColumns::UpdateCount(const std::wstring& port) {
  if (const auto source = LogColumnsSource::GetDefault()) {
    UpdateCount(port, *source);
  }
}

void LogColumns::UpdateCount(const std::wstring& port, const LogColumnsSource& source) {
  std::vector<NodeCounts> nodes;
  for (const uint32_t node : source.GetNodeIDs(port)) {
    const VelmoraConfig config = source.GetConfiguration(port, node);
    const DeviceInfo info = source.GetDeviceInfo(port, node);
    nodes.push_back(CountsOf(config, source.GetCustomChannels(info.serialNr)));
  }
  ApplyCounts(nodes);
}

LogColumns::NodeCounts LogColumns::CountsOf(const VelmoraConfig& config,
                                            const std::map<uint32_t, Channel>& customChannels) {
  NodeCounts counts;
  counts.adc = countADC(config);
  if (config.HasConfig(ConfigType::IMAConfig)) {
    counts.ima = config.GetIMAConfig().valuesPerMessage;
  }
  counts.io = countIOPorts(config);
  for (const auto& [number, ch] : customChannels) counts.custom += ch.nValues;
  return counts;
}

void LogColumns::ApplyCounts(const std::vector<NodeCounts>& nodes) {
  // Every rule takes the larger value, so the order of the nodes never
  // drops another node's columns.
  NodeCounts most;
  for (const NodeCounts& n : nodes) {
    most.adc = std::max(most.adc, n.adc);
    most.ima = std::max(most.ima, n.ima);
    most.io = std::max(most.io, n.io);
    most.custom = std::max(most.custom, n.custom);
  }
  applyCount(adc, most.adc);
  applyCount(ima, most.ima);
  applyCount(io, most.io);
  applyCount(custom, most.custom);
}

}  // namespace velmora
