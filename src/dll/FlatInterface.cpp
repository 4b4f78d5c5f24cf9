// The flat function interface: C entry points over the facade. Every entry
// point catches everything: an exception must never unwind into a C caller,
// so it is logged (threshold 0) and the function gives its neutral answer.
//
// State: the current listener, what it kept, and the last merged IMU and
// status sample per port and node, in one object under one lock
// (FlatState, dll/FlatListener.h), held only while they are touched, never
// while a reader waits for samples.
//
// The first call from the program's main thread arms FlatExitGuard: when
// main returns, the library is torn down as Destruct does before the
// process's static objects are destroyed.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <thread>

#include "data/Utils.h"
#include "data/config/GenericSensorConfig.h"
#include "data/config/OtherAxisConfig.h"
#include "data/config/PowerManagementSettings.h"
#include "data/config/SingleAxisConfig.h"
#include "data/config/ZuvoDAQSettings.h"
#include "dll/DebugLog.h"
#include "dll/FirmwareUpdate.h"
#include "dll/FlatExitGuard.h"
#include "dll/FlatListener.h"
#include "dll/Velmora.h"
#include "dll/VelmoraFlat.h"

namespace velmora {
namespace {

constexpr uint32_t kImuColumns = 18;
constexpr uint32_t kStatusColumns = 5;
constexpr double kEmptyCell = std::numeric_limits<double>::quiet_NaN();

FlatState& State() { return FlatState::Interface(); }

uint64_t NowMs() {
  const auto [clock, context] = State().Clock();
  if (clock) return clock(context);
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

void Fill(double* row, uint32_t width) {
  for (uint32_t c = 0; c < width; ++c) row[c] = kEmptyCell;
}

void Put(double* row, uint32_t at, const Vector3& v) {
  row[at] = v.x;
  row[at + 1] = v.y;
  row[at + 2] = v.z;
}

// The IMU row of a merged sample; false (row left NaN) without a valid time.
bool ImuRow(const Sample& s, double* row) {
  Fill(row, kImuColumns);
  if (!s.timeValid) return false;
  row[0] = s.timestamp;
  if (s.hasAccelerometer) Put(row, 1, s.accelerometer);
  if (s.hasCompass) Put(row, 4, s.compass);
  if (s.hasGyroscope) Put(row, 7, s.gyroscope);
  if (s.hasAccelerometerHighG) Put(row, 10, s.accelerometerHighG);
  if (s.hasQuaternion) {
    row[13] = s.quaternion.w;
    row[14] = s.quaternion.x;
    row[15] = s.quaternion.y;
    row[16] = s.quaternion.z;
  }
  if (s.hasPressure) row[17] = s.pressure;
  return true;
}

bool AdcRow(const Sample& s, double* row, uint32_t width) {
  Fill(row, width);
  if (!s.timeValid) return false;
  row[0] = s.timestamp;
  for (const auto& [channel, value] : s.adc) {
    if (channel >= 1 && channel < width) row[channel] = value;
  }
  return true;
}

bool StatusRow(const Sample& s, double* row) {
  Fill(row, kStatusColumns);
  if (!s.timeValid) return false;
  row[0] = s.timestamp;
  const int32_t keys[] = {0, 2, 4};
  for (uint32_t i = 0; i < 3; ++i) {
    const auto it = s.status.find(keys[i]);
    if (it != s.status.end()) row[1 + i] = it->second.value;
  }
  if (s.hasRssi) row[4] = s.rssi;
  return true;
}

// Pulls the node's newest samples until `count` rows are written or the
// timeout (0: none) has passed. `prepare` turns the samples pulled into the
// samples of the rows, `makeRow` builds the row of one of them and tells
// whether it wrote one; a sample without a valid time writes none, and the
// next one takes its row.
template <class Prepare, class MakeRow>
uint32_t Poll(const std::wstring& port, uint32_t node, double* values, uint32_t count,
              uint32_t width, uint32_t timeoutMs, Prepare prepare, MakeRow makeRow) {
  const uint64_t start = NowMs();
  uint32_t rows = 0;
  while (rows < count) {
    const auto samples = prepare(DataGetSamples(port, node, count - rows, true));
    for (const auto& sample : samples) {
      if (rows < count && makeRow(sample, values + static_cast<size_t>(rows) * width)) ++rows;
    }
    if (rows >= count) break;
    if (timeoutMs != 0 && NowMs() - start > timeoutMs) break;
    // Nothing new: give the connection a moment instead of spinning.
    if (samples.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return rows;
}

template <class Item>
std::shared_ptr<Item> ItemOf(ZuvoDAQSettings& settings, ZuvoDAQDescriptorID id) {
  auto& items = settings.channelConfigs;
  for (const auto& item : items) {
    if (item && item->GetDescrID() == id) {
      if (auto typed = std::dynamic_pointer_cast<Item>(item)) return typed;
    }
  }
  auto fresh = std::make_shared<Item>();
  auto at = items.begin();
  while (at != items.end() && *at && (*at)->GetDescrID() <= id) ++at;
  items.insert(at, fresh);
  return fresh;
}

bool UpdateZuvo(const std::wstring& port, uint32_t node, int32_t channel, int32_t instanceMask,
                bool enableSampling, uint16_t gain, float bias, float supplyVoltage0,
                float supplyVoltage1, float current, bool selectACDC, int32_t mode) {
  const VelmoraConfig stored = GetConfiguration(port, node);
  const auto instances =
      stored.GetInstances(ConfigType::SingleAxisConfig, 2, AxisConfigDescriptorType::Configuration);
  if (channel <= 0 || std::find(instances.begin(), instances.end(),
                                static_cast<uint32_t>(channel)) == instances.end()) {
    VM_LOG(1, "updateZuvoSettings: node " << node << " has no channel " << channel);
    return false;
  }
  // Both records are checked before anything is sent: a node that would get
  // only the first configuration is left half rewritten.
  if (!stored.HasConfig(ConfigType::OtherAxisConfig, 0)) {
    VM_LOG(1, "updateZuvoSettings: node " << node << " has no power management");
    return false;
  }
  SingleAxisConfig entry = stored.GetSingleAxisConfig(2, channel);
  if (!entry.specificSensorSettings) {
    VM_LOG(1, "updateZuvoSettings: channel " << channel << " has no channel items");
    return false;
  }
  const auto settings = std::make_shared<ZuvoDAQSettings>(entry.specificSensorSettings->ToString());
  if (settings->channelConfigs.empty()) {
    VM_LOG(1, "updateZuvoSettings: channel " << channel << " has no channel items");
    return false;
  }
  OtherAxisConfig power = stored.GetOtherAxisConfig(0);
  if (!power.specificSensorSettings) {
    VM_LOG(1, "updateZuvoSettings: node " << node << " has no power management");
    return false;
  }

  auto source =
      ItemOf<ZuvoDAQChannelConfigCurrentSource>(*settings, ZuvoDAQDescriptorID::CurrentSource);
  source->enableCurrentSource = false;
  auto input = ItemOf<ZuvoDAQChannelConfigInputStage>(*settings, ZuvoDAQDescriptorID::InputStage);
  auto sehv =
      ItemOf<ZuvoDAQChannelConfigSEHVFrontEnd>(*settings, ZuvoDAQDescriptorID::SEHVFrontEnd);
  switch (mode) {
    case 0:
      input->selectACDC = selectACDC;
      input->activeFrontEndSelect = 2;
      break;
    case 1:
      input->selectACDC = selectACDC;
      input->activeFrontEndSelect = 1;
      sehv->enable200InputImp = false;
      break;
    case 2:
      input->selectACDC = true;
      input->activeFrontEndSelect = 1;
      sehv->enable200InputImp = false;
      source->enableCurrentSource = true;
      source->current = current / 1000.0f;
      break;
    case 3:
      input->selectACDC = false;
      input->activeFrontEndSelect = 3;
      break;
    case 4:
      input->selectACDC = false;
      input->activeFrontEndSelect = 1;
      sehv->enable200InputImp = true;
      break;
    default: break;
  }
  ItemOf<ZuvoDAQChannelConfigHardwareGain>(*settings, ZuvoDAQDescriptorID::HardwareGain)->gain =
      gain;
  ItemOf<ZuvoDAQChannelConfigHardwareBias>(*settings, ZuvoDAQDescriptorID::HardwareBias)->bias =
      bias;
  entry.specificSensorSettings = settings;
  entry.enableSampling = enableSampling;
  if (instanceMask != 0) entry.instanceMask = static_cast<uint8_t>(instanceMask & 0xFF);

  VelmoraConfig channelSet;
  channelSet.SetIsRequest(false);
  auto channelBlock = std::make_shared<GenericSensorConfig>(ConfigType::SingleAxisConfig);
  channelBlock->configRevision =
      stored.GetGenericSensorConfig(ConfigType::SingleAxisConfig).configRevision;
  channelBlock->axisConfigs.push_back(std::make_shared<SingleAxisConfig>(entry));
  channelSet.AddConfig(channelBlock);
  const bool channelSent = SendConfiguration(port, channelSet, node);

  const auto powerSettings =
      std::make_shared<PowerManagementSettings>(power.specificSensorSettings->ToString());
  for (const auto& item : powerSettings->powerConfigs) {
    if (!item || item->descrID != PowerManagementDescriptorID::BiPolar || item->instance > 1)
      continue;
    if (auto bipolar = std::dynamic_pointer_cast<PowerManagementConfigBiPolar>(item)) {
      const float v = item->instance == 0 ? supplyVoltage0 : supplyVoltage1;
      bipolar->posOutputVoltage = v;
      bipolar->negOutputVoltage = -v;
    }
  }
  power.specificSensorSettings = powerSettings;
  VelmoraConfig powerSet;
  powerSet.SetIsRequest(false);
  auto powerBlock = std::make_shared<GenericSensorConfig>(ConfigType::OtherAxisConfig);
  powerBlock->configRevision =
      stored.GetGenericSensorConfig(ConfigType::OtherAxisConfig).configRevision;
  powerBlock->axisConfigs.push_back(std::make_shared<OtherAxisConfig>(power));
  powerSet.AddConfig(powerBlock);
  const bool powerSent = SendConfiguration(port, powerSet, node);
  return channelSent && powerSent;
}

// Runs `body`; any exception is logged and `neutral` returned instead, so
// nothing unwinds into the C caller. The exit guard is armed first: a C
// program ends by returning from main, and the library's threads must stop
// before its process-wide objects go.
template <class Result, class Body>
Result Guarded(const char* function, Result neutral, Body body) {
  try {
    FlatExitGuard::Arm();
    return body();
  } catch (const std::exception& e) {
    VM_LOG(0, function << " error=" << e);
  } catch (...) {
    VM_LOG(0, function << " unknown error");
  }
  return neutral;
}

bool Absent(const char* text) { return text == nullptr || *text == '\0'; }

}  // namespace
}  // namespace velmora

using namespace velmora;

extern "C" {

bool setConnection(const char* port, bool connect) {
  return Guarded("setConnection", false, [&] {
    if (port == nullptr) return false;
    const std::wstring name = utils::str2wstr(port);
    if (connect) {
      const auto [listener, previous] = State().Connect();
      // One listener at a time: a reconnect must not leave the previous one
      // registered for every port.
      if (previous) ConnectionRemoveListener(previous, L"");
      ConnectionSettings settings;
      settings.link =
          SerialSettings(name, 460800, FlowControl::Hardware, L"", ProtocolVersion::None);
      const bool opened = ConnectionUpdate(settings);
      if (opened) ConnectionAddListener(listener, L"");
      return opened;
    }
    const bool removed = ConnectionRemove(name);
    if (const auto previous = State().Disconnect(name)) {
      ConnectionRemoveListener(previous, L"");
    }
    return removed;
  });
}

int32_t getImuColumns(void) { return static_cast<int32_t>(kImuColumns); }

int32_t getStatusColumns(void) { return static_cast<int32_t>(kStatusColumns); }

uint32_t getImuSamples(const char* port, uint32_t node, double* values, uint32_t count,
                       uint32_t timeoutMs) {
  return Guarded("getImuSamples", 0u, [&] {
    if (count == 0 || values == nullptr || Absent(port)) return 0u;
    const std::wstring name = utils::str2wstr(port);
    return Poll(
        name, node, values, count, kImuColumns, timeoutMs,
        [&](const std::vector<Sample>& samples) { return State().MergeImu(name, node, samples); },
        ImuRow);
  });
}

uint32_t getADCSamples(const char* port, uint32_t node, double* values, uint32_t count,
                       uint32_t width, uint32_t timeoutMs) {
  return Guarded("getADCSamples", 0u, [&] {
    if (count == 0 || width == 0 || values == nullptr || Absent(port)) return 0u;
    const std::wstring name = utils::str2wstr(port);
    return Poll(
        name, node, values, count, width, timeoutMs,
        [](std::vector<Sample> samples) { return samples; },
        [&](const Sample& sample, double* row) { return AdcRow(sample, row, width); });
  });
}

uint32_t getStatusSamples(const char* port, uint32_t node, double* values, uint32_t count) {
  return Guarded("getStatusSamples", 0u, [&] {
    if (count == 0 || values == nullptr || Absent(port)) return 0u;
    uint32_t rows = 0;
    for (const Sample& sample : State().TakeStatus(utils::str2wstr(port), node, count)) {
      if (StatusRow(sample, values + static_cast<size_t>(rows) * kStatusColumns)) ++rows;
    }
    return rows;
  });
}

bool resetOrientationAlgorithm(const char* port) {
  return Guarded("resetOrientationAlgorithm", false, [&] {
    if (Absent(port)) return false;
    const std::wstring name = utils::str2wstr(port);
    for (const uint32_t node : GetNodeIDs(name)) OrientationUpdate(name, node);
    return true;
  });
}

bool setOrientationSettings(bool enable, bool useCompass, bool enableBiasEstimation,
                            bool resetInRest) {
  return Guarded("setOrientationSettings", false, [&] {
    OrientationSettings settings;
    settings.useCompass = useCompass;
    settings.resetInRest = resetInRest;
    settings.biasSettings.enableBiasEstimation = enableBiasEstimation;
    OrientationEnable(enable);
    OrientationUpdateSettings(settings);
    return true;
  });
}

bool updateZuvoSettings(const char* port, uint32_t node, int32_t channel, int32_t instanceMask,
                        bool enableSampling, uint16_t gain, float bias, float supplyVoltage0,
                        float supplyVoltage1, float current, bool selectACDC, int32_t mode) {
  return Guarded("updateZuvoSettings", false, [&] {
    if (Absent(port)) return false;
    return UpdateZuvo(utils::str2wstr(port), node, channel, instanceMask, enableSampling, gain,
                      bias, supplyVoltage0, supplyVoltage1, current, selectACDC, mode);
  });
}

void firmwareUpdate(const char* port, uint32_t node, const char* packageFile, bool checks) {
  Guarded("firmwareUpdate", 0, [&] {
    if (port == nullptr || packageFile == nullptr) return 0;
    FirmwareSettings settings;
    settings.file = utils::str2wstr(packageFile);
    settings.validateHwID = checks;
    settings.validateHwRev = checks;
    settings.validateFwID = checks;
    settings.validateComponents = checks;
    FirmwareReprogram(utils::str2wstr(port), node, settings);
    return 0;
  });
}

uint32_t getFirmwareUpdateStatus(void) {
  return Guarded("getFirmwareUpdateStatus", 0u, [&] { return State().FirmwareUpdateStatus(); });
}

void setFlatInterfaceClock(VelmoraFlatClock clock, void* context) {
  State().SetClock(clock, context);
}

}  // extern "C"
