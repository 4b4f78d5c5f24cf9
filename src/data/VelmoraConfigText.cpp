// The text form and the readable listing of a configuration set.

#include <stdexcept>

#include "data/ConfigRecordTable.h"
#include "data/Fields.h"
#include "data/TextForm.h"
#include "data/Utils.h"
#include "data/VelmoraConfig.h"
#include "data/config/AccelConfig.h"
#include "data/config/CompassConfig.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/GyroConfig.h"
#include "data/config/IMAConfig.h"
#include "data/config/RTCConfig.h"
#include "data/config/RadioConfig.h"
#include "dll/DebugLog.h"

namespace velmora {

namespace po = boost::program_options;

const po::options_description& VelmoraConfig::GetOptionDescription() {
  static const text::OptionSet options = [] {
    text::OptionSet o("VelmoraConfig options");
    o.Add<bool>("isRequest", true, "is this a request to get the config?");
    o.Add<bool>("isDefault", false, "is this a request to set to default?");
    o.Add("dbf", L"", "config dynamic bitfield");
    o.Add("requestData", L"", "config request data");
    o.AddList("config", "list of configs");
    return o;
  }();
  return options.Description();
}

// A type without an entry in the record table gets an empty description, so a caller that loops
// over types needs no check of its own. The empty one is static because the returned reference has
// to outlive the call.
const po::options_description& VelmoraConfig::GetOptionDescription(ConfigType type) {
  const ConfigRecordKind* kind = FindConfigRecordKind(type);
  if (kind != nullptr) {
    return kind->options(type);
  }
  static const po::options_description empty(80, 40);
  return empty;
}

// Returns null in two cases, a type with no record kind and a kind whose fromText yields no
// record, and one log line serves both. An exception from fromText is not caught here; it reaches
// the caller.
std::shared_ptr<AbstractConfig> VelmoraConfigData::ParseSensorConfig(ConfigType type,
                                                                     const std::wstring& text) {
  const ConfigRecordKind* kind = FindConfigRecordKind(type);
  std::shared_ptr<AbstractConfig> record;
  if (kind != nullptr) {
    record = kind->fromText(type, text);
  }
  if (!record) {
    VM_LOG(0, "Config not supported: ConfigType=" << static_cast<uint32_t>(type)
                                                  << ", argString=" << utils::textForLog(text));
  }
  return record;
}

// Failure is handled at two levels. A text that cannot be parsed as a whole throws
// std::runtime_error, while a config entry that fails on its own is logged and skipped, and the
// entries after it are still read.
VelmoraConfig::VelmoraConfig(const std::wstring& text)
    : data_(std::make_shared<VelmoraConfigData>(5)) {
  text::ParsedText parsed = [&] {
    try {
      return text::Parse(text, GetOptionDescription());
    } catch (const std::exception& e) {
      VM_LOG(-1, "getConfig parsing " << e);
      throw std::runtime_error(std::string("getConfig parsing ") + e.what());
    }
  }();
  VelmoraConfigData& d = *data_;
  d.isDefault = parsed.Get<bool>("isDefault");
  d.isRequest = parsed.Get<bool>("isRequest");
  // These conversions stand outside the try block of the loop below, so an exception from either
  // one ends the construction.
  d.dbf = DBF(parsed.Get<std::wstring>("dbf"));
  d.requestData = utils::fromHex(parsed.Get<std::wstring>("requestData"));

  for (const std::wstring& value : parsed.List("config")) {
    try {
      const std::vector<std::wstring> tokens = utils::splitCommandLine(value, L' ');
      if (tokens.empty()) {
        continue;
      }
      // The first token only selects the record kind; the parser gets the whole entry, that token
      // included.
      std::shared_ptr<AbstractConfig> record =
          VelmoraConfigData::ParseSensorConfig(GetConfigType(tokens.front()), value);
      if (!record) {
        continue;
      }
      // The record's own type is the key from here on, not the type looked up from the token. When
      // two entries have the same type, the later record replaces the earlier one in configs,
      // while lastReceived collects the sensor ids of both.
      const ConfigType type = record->GetConfigType();
      if (IsAxisConfigType(type)) {
        auto& list = d.lastReceived[type];
        for (uint32_t id : VelmoraConfigData::ConfigurationSensorIDs(*record)) list.push_back(id);
      }
      d.configs[type] = std::move(record);
    } catch (const std::exception& e) {
      VM_LOG(0, "getConfig " << e);
    }
  }
}

// Writes the option names that GetOptionDescription declares and the text constructor reads, so a
// renamed option has to change in all three places.
std::wstring VelmoraConfig::ToString() const {
  const VelmoraConfigData& d = *data_;
  text::TextBuilder b(L"VelmoraConfig");
  b.Add("isRequest", d.isRequest);
  b.Add("isDefault", d.isDefault);
  b.AddNested("dbf", d.dbf.ToString());
  b.AddBytes("requestData", d.requestData);
  for (const auto& [type, record] : d.configs) {
    if (record) b.AddNested("config", record->ToString());
  }
  return b.Str();
}

// The full form prints each record's own text on a line. The short form has a fixed order: global
// sampling and radio, axis summaries, the single records, then analog inputs.
std::wstring VelmoraConfig::ToReadableString(bool full) const {
  const VelmoraConfigData& d = *data_;
  std::wstring out;
  if (full) {
    for (const auto& [type, record] : d.configs) {
      if (record) out += L"  " + record->ToString() + L"\n";
    }
    return out;
  }

  // Null means an absent type or an empty record, and dynamic_cast passes null through, so the
  // casts below need no test before them.
  auto find = [&d](ConfigType type) -> const AbstractConfig* {
    const auto it = d.configs.find(type);
    return it == d.configs.end() ? nullptr : it->second.get();
  };
  const auto* global =
      dynamic_cast<const GlobalSamplingConfig*>(find(ConfigType::GlobalSamplingConfig));
  const auto* radio = dynamic_cast<const RadioConfig*>(find(ConfigType::RadioConfig));
  // A rate of 0 tells the summaries below that no global sampling record was found.
  const uint16_t rate = global != nullptr ? global->freq : 0;

  if (global != nullptr && radio != nullptr) {
    const std::wstring radioLine = radio->ToSimpleString();
    constexpr size_t kRadioPrefix = 9;  // its leading "  Global:"
    out += global->ToSimpleString() + L"," +
           (radioLine.size() > kRadioPrefix ? radioLine.substr(kRadioPrefix) : std::wstring()) +
           L"\n";
  } else if (global != nullptr) {
    out += global->ToSimpleString() + L"\n";
  } else if (radio != nullptr) {
    out += radio->ToSimpleString() + L"\n";
  }

  d.AppendAxisSummaries(out, rate);

  // The order of this list is the order of the output lines.
  for (ConfigType t : {ConfigType::AccelConfig, ConfigType::CompassConfig, ConfigType::GyroConfig,
                       ConfigType::AccelConfigExt, ConfigType::IMAConfig, ConfigType::RTCConfig}) {
    const AbstractConfig* record = find(t);
    if (record == nullptr) continue;
    if (const auto* a = dynamic_cast<const AccelConfig*>(record)) {
      out += a->ToSimpleString(rate);
    } else if (const auto* c = dynamic_cast<const CompassConfig*>(record)) {
      out += c->ToSimpleString(rate);
    } else if (const auto* g = dynamic_cast<const GyroConfig*>(record)) {
      out += g->ToSimpleString(rate);
    } else if (const auto* i = dynamic_cast<const IMAConfig*>(record)) {
      out += i->ToSimpleString(rate);
    } else if (const auto* r = dynamic_cast<const RTCConfig*>(record)) {
      out += r->ToSimpleString(rate);
    } else {
      // Skips the line break below, so a record of another class leaves no blank line.
      continue;
    }
    out += L"\n";
  }

  d.AppendAnalogInputs(out, rate);
  return out;
}

}  // namespace velmora
