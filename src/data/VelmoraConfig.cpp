#include "data/VelmoraConfig.h"

#include "data/RecordText.h"

#include <array>
#include <cstring>
#include <stdexcept>

#include "data/ConfigRecordTable.h"
#include "data/EncodeInto.h"
#include "data/config/ADC2Config.h"
#include "data/config/ADCConfig.h"
#include "data/config/AccelConfig.h"
#include "data/config/AccelExtConfig.h"
#include "data/config/CompassConfig.h"
#include "data/config/CorrelationConfig.h"
#include "data/config/DetectionConfig.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/GyroConfig.h"
#include "data/config/HeartBeatConfig.h"
#include "data/config/IMAConfig.h"
#include "data/config/KRynBoardConfig.h"
#include "data/config/LoggingConfig.h"
#include "data/config/RTCConfig.h"
#include "data/config/RadioConfig.h"
#include "data/config/StatusConfig.h"
#include "data/config/TemperatureConfig.h"
#include "dll/DebugLog.h"

namespace velmora {
namespace {

// The axis types in the order the request-area reader looks at them.
constexpr std::array<ConfigType, 5> kRequestAxisTypes = {
    ConfigType::SingleAxisConfig, ConfigType::DualAxisConfig, ConfigType::TripleAxisConfig,
    ConfigType::QuadAxisConfig, ConfigType::OtherAxisConfig};

constexpr uint32_t kTypeBitOffset = 2;  // DBF bits 0 and 1 are the request and default flags
constexpr uint32_t kMaxAreaLength = 0x0FFF;

uint32_t TypeBit(ConfigType type) { return static_cast<uint32_t>(type) + kTypeBitOffset; }

template <class R>
const R& Typed(const VelmoraConfigData& data, ConfigType type, const char* missing) {
  const auto it = data.configs.find(type);
  if (it == data.configs.end() || !it->second) {
    throw std::runtime_error(missing);
  }
  return dynamic_cast<const R&>(*it->second);
}

// A new record of the same type holding every field of `record`: its wire
// form read back by the record class.
std::shared_ptr<AbstractConfig> CopyThroughBytes(const AbstractConfig& record) {
  const ConfigType type = record.GetConfigType();
  const ConfigRecordKind* kind = FindConfigRecordKind(type);
  if (kind == nullptr) {
    throw std::runtime_error("VelmoraConfig: no record class to copy ConfigType=" +
                             std::to_string(static_cast<uint32_t>(type)));
  }
  const std::vector<uint8_t> bytes = EncodeToVector(record, "VelmoraConfig copy");
  return kind->fromBytes(type, ByteReader(bytes, "VelmoraConfig copy"));
}

}  // namespace

// ---- type names ----

std::wstring VelmoraConfig::GetName(ConfigType type) { return ConfigTypeName(type); }

ConfigType VelmoraConfig::GetConfigType(const std::wstring& name) {
  return ConfigTypeFromName(name);
}

// ---- data: parsing ----

VelmoraConfigData::VelmoraConfigData(uint32_t firstLen) : dbf(firstLen) {}

void VelmoraConfigData::Create(const uint8_t* data, uint32_t len) {
  ByteReader message(data, len, "VelmoraConfig");
  try {
    dbf.Parse(message);
  } catch (const std::runtime_error&) {
    // Every byte carried the continuation flag: there is no type field to go by.
    VM_LOG(0, "type field runs past the message end, length=" << len);
    dbf = DBF(dbf.GetFirstLen());
    return;
  }
  isRequest = dbf.Get(0);
  isDefault = dbf.Get(1);
  size_t pos = message.Position();
  if ((isRequest || isDefault) && ParseRequestData(message, pos)) {
    return;
  }

  for (uint32_t w = kTypeBitOffset; w < dbf.Size() && pos < len; ++w) {
    if (!dbf.Get(w)) {
      continue;
    }
    const auto type = static_cast<ConfigType>(w - kTypeBitOffset);
    VM_LOG(1, "configType=" << (w - kTypeBitOffset) << " (bit=" << w << ") is set");
    lastReceived.erase(type);

    uint32_t length = 0;
    std::shared_ptr<AbstractConfig> record;
    bool refused = false;
    const ConfigRecordKind* kind = FindConfigRecordKind(type);
    if (kind == nullptr) {
      VM_LOG(1, "Unsupported config type, bit=" << w);
    } else {
      ByteReader at(data, len, "VelmoraConfig");
      at.Seek(pos);
      length = ConfigRecordLength(*kind, at);
      const bool fits = length != 0 && pos + length <= len;
      if (kind->length == ConfigRecordKind::Length::Generic && !fits) {
        VM_LOG(0, "Empty or oversized " << kind->label << ", length=" << length
                                        << ", offset=" << pos << ", packetSize=" << len);
      } else if (fits) {
        try {
          record = kind->fromBytes(type, ByteReader(data + pos, length, kind->label));
        } catch (const std::runtime_error& e) {
          // Refused by its class: stepped over by its length. The report says
          // why, in place of the length report, which would point elsewhere.
          record.reset();
          refused = true;
          VM_LOG(1, ConfigTypeName(type)
                        << " left out, bit=" << w << " configLen=" << length << ": " << e);
        }
      }
    }

    if (length != 0 && record) {
      configs[type] = record;
      if (IsAxisConfigType(type)) {
        lastReceived[type] = ConfigurationSensorIDs(*record);
      }
    } else if (!refused) {
      VM_LOG(1, "packet length exceeded, bit=" << w << " configLen=" << length);
    }
    pos += length;
  }
}

bool VelmoraConfigData::ParseRequestData(const ByteReader& message, size_t pos) {
  ConfigType axisType = ConfigType::None;
  int marked = 0;
  for (ConfigType t : kRequestAxisTypes) {
    if (dbf.Get(TypeBit(t))) {
      axisType = t;
      ++marked;
    }
  }
  if (marked != 1) {
    return false;
  }
  const size_t len = message.Size();
  if (pos + 2 >= len) {
    return false;
  }
  const size_t areaLength = message.PeekU16(pos);
  const size_t end = pos + areaLength;
  if (areaLength < 2 || end > len) {
    return false;
  }
  // The first entry's header must lie inside the area and state a bare header.
  ByteReader entries(message.Data() + pos + 2, end - (pos + 2), "VelmoraConfig request area");
  try {
    const AxisConfigHeader header(axisType, entries);
    if (header.GetLength() > 4) {
      return false;
    }
  } catch (const std::runtime_error&) {
    return false;
  }
  const std::vector<uint8_t> bytes = entries.Rest();
  requestData.insert(requestData.end(), bytes.begin(), bytes.end());
  return true;
}

// ---- data: writing ----

void VelmoraConfigData::Encode(ByteWriter& out) const {
  const size_t start = out.Position();
  out.U8(0);  // length, patched below

  // With records, a type bit is written only for a record that follows: a
  // reader takes every set bit as a record, so the bit of a record the set
  // could not read (or of a requested type) would shift every later record.
  DBF field = dbf;
  if (!configs.empty()) {
    for (uint32_t w = kTypeBitOffset; w < field.Size(); ++w) {
      if (field.Get(w) && configs.count(static_cast<ConfigType>(w - kTypeBitOffset)) == 0) {
        field.Set(w, false);
      }
    }
  }
  field.Encode(out);

  for (const auto& [type, record] : configs) {
    record->Encode(out);
  }

  if ((isRequest || isDefault) && configs.empty() && !requestData.empty()) {
    const size_t areaLength = requestData.size() + 2;
    if (areaLength > kMaxAreaLength) {
      throw std::runtime_error("VelmoraConfig: request area of " + std::to_string(areaLength) +
                               " bytes exceeds the 4095 bytes its length field can state");
    }
    out.U8(static_cast<uint8_t>((areaLength >> 8) & 0x0F));
    out.U8(static_cast<uint8_t>(areaLength & 0xFF));
    out.Write(requestData);
  }

  const size_t total = out.Position() - start;
  out.PatchU8(start, total <= 255 ? static_cast<uint8_t>(total) : 0);
  if (dbf.GetFirstLen() <= 5) {
    out.PatchU8(start + 1, static_cast<uint8_t>((out.At(start + 1) & 0x3F) | 0x80));
  }
}

void VelmoraConfigData::InvalidateCaches() {
  channelMap.clear();
  lowestModulo = 0;
}

// ---- handle ----

VelmoraConfig::VelmoraConfig() : data_(std::make_shared<VelmoraConfigData>(5)) {}

VelmoraConfig::VelmoraConfig(std::shared_ptr<VelmoraConfigData> data) : data_(std::move(data)) {}

VelmoraConfig::VelmoraConfig(const uint8_t* data, uint32_t packetSize, uint32_t firstLen)
    : data_(std::make_shared<VelmoraConfigData>(firstLen)) {
  if (packetSize == 0) {
    return;
  }
  if (data[0] != 0 && data[0] != packetSize) {
    VM_LOG(-1, "size mismatch: qdpLength=" << data[0] << ", packetSize=" << packetSize);
  }
  data_->Create(data + 1, packetSize - 1);
}

void VelmoraConfig::Encode(ByteWriter& out) const { data_->Encode(out); }

std::vector<uint8_t> VelmoraConfig::GetBytes() const {
  return EncodeToVector(*this, "VelmoraConfig::GetBytes");
}

uint32_t VelmoraConfig::GetBytes(uint8_t* dst) const {
  const std::vector<uint8_t> bytes = GetBytes();
  if (bytes.size() > kMessageRoom) {
    throw std::runtime_error("VelmoraConfig: the set needs " + std::to_string(bytes.size()) +
                             " bytes, more than the " + std::to_string(kMessageRoom) +
                             "-byte message buffer");
  }
  std::memcpy(dst, bytes.data(), bytes.size());
  return static_cast<uint32_t>(bytes.size());
}

bool VelmoraConfig::GetIsRequest() const { return data_->isRequest; }
bool VelmoraConfig::GetIsDefault() const { return data_->isDefault; }

void VelmoraConfig::SetIsRequest(bool value) {
  data_->isRequest = value;
  data_->dbf.Set(0, value);
}

void VelmoraConfig::SetIsDefault(bool value) {
  data_->isDefault = value;
  data_->dbf.Set(1, value);
}

const DBF& VelmoraConfig::GetDBF() const { return data_->dbf; }
const std::vector<uint8_t>& VelmoraConfig::GetRequestData() const { return data_->requestData; }

void VelmoraConfig::AddConfig(ConfigType type, int32_t sensorID, AxisConfigDescriptorType kind) {
  if (static_cast<uint32_t>(type) >= kConfigTypeCount) {
    // Its bit would lie outside the type table (or wrap onto the flags).
    VM_LOG(0, "request for unknown ConfigType=" << static_cast<uint32_t>(type) << " ignored");
    return;
  }
  if (sensorID >= 0 && sensorID <= 255) {
    const auto id = static_cast<uint8_t>(sensorID);
    const bool withKind = AxisConfig::HasDescriptorType(type, id);
    auto& out = data_->requestData;
    out.push_back(0x40);  // header revision 1, sensor revision 0
    out.push_back(withKind ? 4 : 3);
    out.push_back(id);
    if (withKind) {
      out.push_back(static_cast<uint8_t>(kind));
    }
  }
  data_->dbf.Set(TypeBit(type), true);
  data_->InvalidateCaches();
}

void VelmoraConfig::AddConfig(std::shared_ptr<AbstractConfig> config) {
  if (!config) {
    VM_LOG(0, "nullptr configuration");
    return;
  }
  const ConfigType type = config->GetConfigType();
  data_->dbf.Set(TypeBit(type), true);
  if (IsAxisConfigType(type)) {
    KeepOldDescriptors(*config);
  }
  data_->configs[type] = std::move(config);
  data_->InvalidateCaches();
}

void VelmoraConfig::Merge(const VelmoraConfig& other) {
  // Copy everything first: a record that cannot be copied leaves this set as it was.
  std::vector<std::shared_ptr<AbstractConfig>> copies;
  for (const auto& [type, record] : other.data_->configs) {
    if (record) {
      copies.push_back(CopyThroughBytes(*record));
    }
  }
  auto lists = other.data_->lastReceived;
  for (auto& copy : copies) {
    AddConfig(std::move(copy));
  }
  data_->lastReceived = std::move(lists);
}

VelmoraConfig VelmoraConfig::GetDeepCopy() const {
  const std::vector<uint8_t> bytes = GetBytes();
  VelmoraConfig copy(bytes.data(), static_cast<uint32_t>(bytes.size()), data_->dbf.GetFirstLen());
  copy.data_->lastReceived = data_->lastReceived;
  copy.data_->BuildChannelMap();
  return copy;
}

// ---- queries ----

bool VelmoraConfig::HasConfigs() const { return !data_->configs.empty(); }

std::shared_ptr<AbstractConfig> VelmoraConfig::GetConfig(ConfigType type) const {
  const auto it = data_->configs.find(type);
  return it == data_->configs.end() ? nullptr : it->second;
}

const ConfigMap& VelmoraConfig::GetConfigs() const { return data_->configs; }

bool VelmoraConfig::IsLastReceived(ConfigType type, uint32_t sensorID) const {
  const auto it = data_->lastReceived.find(type);
  if (it == data_->lastReceived.end() || it->second.empty()) {
    return true;
  }
  for (uint32_t id : it->second) {
    if (id == sensorID) {
      return true;
    }
  }
  return false;
}

ChannelMap VelmoraConfig::GetChannelMap() const {
  if (data_->channelMap.empty()) {
    data_->BuildChannelMap();
  }
  return data_->channelMap;
}

uint32_t VelmoraConfig::GetLowestModulo() const {
  if (data_->lowestModulo == 0) {
    data_->BuildChannelMap();
  }
  return data_->lowestModulo == 0 ? 1 : data_->lowestModulo;
}

const RadioConfig& VelmoraConfig::GetRadioConfig() const {
  return Typed<RadioConfig>(*data_, ConfigType::RadioConfig, "RadioConfig not found");
}
const GlobalSamplingConfig& VelmoraConfig::GetGlobalSamplingConfig() const {
  return Typed<GlobalSamplingConfig>(*data_, ConfigType::GlobalSamplingConfig,
                                     "GlobalSamplingConfig not found");
}
const AccelConfig& VelmoraConfig::GetAccelConfig() const {
  return Typed<AccelConfig>(*data_, ConfigType::AccelConfig, "AccelConfig not found");
}
const CompassConfig& VelmoraConfig::GetCompassConfig() const {
  return Typed<CompassConfig>(*data_, ConfigType::CompassConfig, "CompassConfig not found");
}
const StatusConfig& VelmoraConfig::GetStatusConfig() const {
  return Typed<StatusConfig>(*data_, ConfigType::StatusConfig, "StatusConfig not found");
}
const HeartBeatConfig& VelmoraConfig::GetHeartBeatConfig() const {
  return Typed<HeartBeatConfig>(*data_, ConfigType::HeartBeatConfig, "HeartBeatConfig not found");
}
const TemperatureConfig& VelmoraConfig::GetTemperatureConfig() const {
  return Typed<TemperatureConfig>(*data_, ConfigType::TemperatureConfig,
                                  "TemperatureConfig not found");
}
const CorrelationConfig& VelmoraConfig::GetCorrelationConfig() const {
  return Typed<CorrelationConfig>(*data_, ConfigType::CorrelationConfig,
                                  "CorrelationConfig not found");
}
const LoggingConfig& VelmoraConfig::GetLoggingConfig() const {
  return Typed<LoggingConfig>(*data_, ConfigType::LoggingConfig, "LoggingConfig not found");
}
const IMAConfig& VelmoraConfig::GetIMAConfig() const {
  return Typed<IMAConfig>(*data_, ConfigType::IMAConfig, "IMAConfig not found");
}
const RTCConfig& VelmoraConfig::GetRTCConfig() const {
  return Typed<RTCConfig>(*data_, ConfigType::RTCConfig, "RTCConfig not found");
}
const GyroConfig& VelmoraConfig::GetGyroConfig() const {
  return Typed<GyroConfig>(*data_, ConfigType::GyroConfig, "GyroConfig not found");
}
const ADCConfig& VelmoraConfig::GetADCConfig() const {
  return Typed<ADCConfig>(*data_, ConfigType::ADCConfig, "ADCConfig not found");
}
const DetectionConfig& VelmoraConfig::GetDetectionConfig() const {
  return Typed<DetectionConfig>(*data_, ConfigType::DetectionConfig, "DetectionConfig not found");
}
const AccelConfigExt& VelmoraConfig::GetAccelConfigExt() const {
  return Typed<AccelConfigExt>(*data_, ConfigType::AccelConfigExt, "AccelConfigExt not found");
}
const ADC2Config& VelmoraConfig::GetADC2Config() const {
  return Typed<ADC2Config>(*data_, ConfigType::ADC2Config, "ADC2Config not found");
}
const KrynBoardConfig& VelmoraConfig::GetKrynBoardConfig() const {
  return Typed<KrynBoardConfig>(*data_, ConfigType::KrynBoardConfig, "KrynBoardConfig not found");
}

}  // namespace velmora

// ---- channel map ----

namespace velmora {

void VelmoraConfigData::MergeChannelMap(uint32_t number, const Channel& channel) {
  const auto it = channelMap.find(number);
  if (it == channelMap.end()) {
    channelMap.emplace(number, channel);
    return;
  }
  Channel& stored = it->second;
  if (stored.configType != channel.configType || stored.dataType != channel.dataType ||
      stored.sensorID != channel.sensorID || stored.wordSize != channel.wordSize) {
    VM_LOG(-1, "Merging Channels with different settings!");
  }
  stored.instanceMask = static_cast<uint8_t>(stored.instanceMask | channel.instanceMask);
  stored.nValues = static_cast<uint8_t>(stored.nValues + channel.nValues);
  stored.conversionFactors.insert(stored.conversionFactors.end(), channel.conversionFactors.begin(),
                                  channel.conversionFactors.end());
}

void VelmoraConfigData::BuildChannelMap() {
  InvalidateCaches();
  auto find = [this](ConfigType type) -> const AbstractConfig* {
    const auto it = configs.find(type);
    return it == configs.end() ? nullptr : it->second.get();
  };
  const auto* global =
      dynamic_cast<const GlobalSamplingConfig*>(find(ConfigType::GlobalSamplingConfig));
  const bool globalOn = global != nullptr && global->globalEnable && global->transmitEnable;
  auto lower = [this](uint32_t value) {
    if (lowestModulo == 0 || value < lowestModulo) {
      lowestModulo = value;
    }
  };
  auto sends = [globalOn](bool sampling, bool transmit) {
    return globalOn && sampling && transmit;
  };

  // Legacy sensors: laid out by the decoder's fixed table, so only their rates count.
  for (ConfigType t : {ConfigType::AccelConfig, ConfigType::CompassConfig, ConfigType::GyroConfig,
                       ConfigType::ADCConfig}) {
    if (const auto* s = dynamic_cast<const SamplingConfig*>(find(t))) {
      if (sends(s->enableSampling, s->enableTransmit)) lower(s->mod);
    }
  }
  BuildADC2Channels(globalOn);
  if (const auto* a = dynamic_cast<const AccelConfigExt*>(find(ConfigType::AccelConfigExt))) {
    if (a->enableSampling) {
      const ChannelPair c = a->GetChannel();
      MergeChannelMap(c.first, c.second);
    }
    if (sends(a->enableSampling, a->enableTransmit)) lower(a->mod);
  }
  BuildAxisChannels(globalOn);
  if (const auto* ima = dynamic_cast<const IMAConfig*>(find(ConfigType::IMAConfig))) {
    if (ima->enableSampling && ima->imaVersion >= 1) {
      const ChannelPair c = ima->GetChannel();
      MergeChannelMap(c.first, c.second);
    }
    if (sends(ima->enableSampling, ima->enableTransmit)) {
      lower(static_cast<uint32_t>(ima->valuesPerMessage) * ima->interval * global->freq);
    }
  }
  if (const auto* rtc = dynamic_cast<const RTCConfig*>(find(ConfigType::RTCConfig))) {
    if ((rtc->enableSampling || rtc->externalTrigger) && rtc->rtcVersion >= 1) {
      const ChannelPair c = rtc->GetChannel();
      MergeChannelMap(c.first, c.second);
    }
    if (sends(rtc->enableSampling, rtc->enableTransmit)) lower(rtc->mod);
  }
  if (const auto* st = dynamic_cast<const StatusConfig*>(find(ConfigType::StatusConfig))) {
    if (st->enableBattery || st->enableTemperature || st->enablePowerInput ||
        st->enablePowerConsumption) {
      const ChannelPair c = st->GetChannel();
      MergeChannelMap(c.first, c.second);
    }
    if (lowestModulo == 0 && global != nullptr) {
      lowestModulo = static_cast<uint32_t>(st->interval) * global->freq;
    }
  }
}

}  // namespace velmora
