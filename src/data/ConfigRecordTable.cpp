#include "data/ConfigRecordTable.h"

#include <array>

#include "data/config/ADC2Config.h"
#include "data/config/ADCConfig.h"
#include "data/config/AccelConfig.h"
#include "data/config/AccelExtConfig.h"
#include "data/config/CompassConfig.h"
#include "data/config/CorrelationConfig.h"
#include "data/config/DetectionConfig.h"
#include "data/config/GenericSensorConfig.h"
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

namespace velmora {
namespace {

namespace po = boost::program_options;
using Kind = ConfigRecordKind;

template <class R>
std::shared_ptr<AbstractConfig> FixedFromBytes(ConfigType, const ByteReader& block) {
  ByteReader reader = block;
  return std::make_shared<R>(reader);
}

template <class R>
std::shared_ptr<AbstractConfig> FromText(ConfigType, const std::wstring& text) {
  return std::make_shared<R>(text);
}

template <class R>
const po::options_description& OptionsOf(ConfigType) {
  return R::GetOptionDescription();
}

// A record of one length, the one its class states.
template <class R>
constexpr Kind Fixed(ConfigType type) {
  return Kind{type,         Kind::Length::Fixed, R::GetLength(), "", &FixedFromBytes<R>,
              &FromText<R>, &OptionsOf<R>};
}

// Generic blocks state their own length; the set checks it against the
// message and hands over exactly those bytes.
template <class R>
std::shared_ptr<AbstractConfig> GenericFromBytes(ConfigType, const ByteReader& block) {
  return std::make_shared<R>(block);
}

std::shared_ptr<AbstractConfig> AxisFromBytes(ConfigType type, const ByteReader& block) {
  return std::make_shared<GenericSensorConfig>(block, type);
}

std::shared_ptr<AbstractConfig> AxisFromText(ConfigType type, const std::wstring& text) {
  return std::make_shared<GenericSensorConfig>(text, type);
}

const po::options_description& AxisOptions(ConfigType type) {
  return GenericSensorConfig::GetOptionDescription(type);
}

constexpr Kind Axis(ConfigType type, const char* label) {
  return Kind{type, Kind::Length::Generic, 0, label, &AxisFromBytes, &AxisFromText, &AxisOptions};
}

template <class R>
constexpr Kind Generic(ConfigType type, const char* label) {
  return Kind{type,         Kind::Length::Generic, 0, label, &GenericFromBytes<R>,
              &FromText<R>, &OptionsOf<R>};
}

const std::array<Kind, 22> kKinds = {{
    {ConfigType::RadioConfig, Kind::Length::Radio, 0, "", &FixedFromBytes<RadioConfig>,
     &FromText<RadioConfig>, &OptionsOf<RadioConfig>},
    Fixed<GlobalSamplingConfig>(ConfigType::GlobalSamplingConfig),
    Fixed<AccelConfig>(ConfigType::AccelConfig),
    Fixed<CompassConfig>(ConfigType::CompassConfig),
    Fixed<StatusConfig>(ConfigType::StatusConfig),
    Fixed<HeartBeatConfig>(ConfigType::HeartBeatConfig),
    Fixed<TemperatureConfig>(ConfigType::TemperatureConfig),
    Fixed<CorrelationConfig>(ConfigType::CorrelationConfig),
    Fixed<LoggingConfig>(ConfigType::LoggingConfig),
    Fixed<IMAConfig>(ConfigType::IMAConfig),
    Fixed<RTCConfig>(ConfigType::RTCConfig),
    Fixed<GyroConfig>(ConfigType::GyroConfig),
    Fixed<ADCConfig>(ConfigType::ADCConfig),
    Fixed<DetectionConfig>(ConfigType::DetectionConfig),
    Fixed<AccelConfigExt>(ConfigType::AccelConfigExt),
    Axis(ConfigType::TripleAxisConfig, "GenericSensorConfig (triple axis)"),
    Axis(ConfigType::SingleAxisConfig, "GenericSensorConfig (single axis)"),
    Axis(ConfigType::QuadAxisConfig, "GenericSensorConfig (quad axis)"),
    Axis(ConfigType::DualAxisConfig, "GenericSensorConfig (dual axis)"),
    Axis(ConfigType::OtherAxisConfig, "GenericSensorConfig (other axis)"),
    Generic<ADC2Config>(ConfigType::ADC2Config, "ADC2Config"),
    Generic<KrynBoardConfig>(ConfigType::KrynBoardConfig, "KrynBoardConfig"),
}};

}  // namespace

const ConfigRecordKind* FindConfigRecordKind(ConfigType type) {
  for (const Kind& k : kKinds) {
    if (k.type == type) {
      return &k;
    }
  }
  return nullptr;
}

uint32_t ConfigRecordLength(const ConfigRecordKind& kind, const ByteReader& at) {
  const size_t pos = at.Position();
  switch (kind.length) {
    case Kind::Length::Fixed: return kind.fixedLength;
    case Kind::Length::Radio:
      return at.Remaining() < 1 ? 0 : RadioConfig::GetLength(at.PeekU8(pos));
    case Kind::Length::Generic:
      return at.Remaining() < 2 ? 0 : (at.PeekU8(pos) & 0x0Fu) * 256u + at.PeekU8(pos + 1);
  }
  return 0;
}

bool IsAxisConfigType(ConfigType type) {
  switch (type) {
    case ConfigType::TripleAxisConfig:
    case ConfigType::SingleAxisConfig:
    case ConfigType::QuadAxisConfig:
    case ConfigType::DualAxisConfig:
    case ConfigType::OtherAxisConfig: return true;
    default: return false;
  }
}

}  // namespace velmora
