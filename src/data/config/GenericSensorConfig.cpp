#include "data/config/GenericSensorConfig.h"

#include <map>
#include <stdexcept>

#include "data/ConfigType.h"
#include "data/EntryLog.h"
#include "data/RecordText.h"
#include "data/Utils.h"
#include "data/config/DualAxisConfig.h"
#include "data/config/OtherAxisCapability.h"
#include "data/config/OtherAxisConfig.h"
#include "data/config/QuadAxisConfig.h"
#include "data/config/SingleAxisCapability.h"
#include "data/config/SingleAxisConfig.h"
#include "data/config/TripleAxisConfig.h"
#include "dll/DebugLog.h"

namespace velmora {

namespace {
enum class Build { Config, Capability, Header, None };

// The class a descriptor of this block type and kind becomes.
Build classFor(ConfigType type, AxisConfigDescriptorType kind) {
  const bool config = kind == AxisConfigDescriptorType::Configuration;
  const bool capability = kind == AxisConfigDescriptorType::Capability;
  switch (type) {
    case ConfigType::TripleAxisConfig:
    case ConfigType::QuadAxisConfig:
    case ConfigType::DualAxisConfig: return config ? Build::Config : Build::Header;
    case ConfigType::SingleAxisConfig:
    case ConfigType::OtherAxisConfig:
      return config ? Build::Config : capability ? Build::Capability : Build::Header;
    default: return Build::None;
  }
}

// Builds the configuration or capability class of the block type from the
// descriptor's bytes or text.
template <class Source>
std::shared_ptr<AxisConfig> make(ConfigType type, Build build, const Source& source) {
  const bool config = build == Build::Config;
  switch (type) {
    case ConfigType::TripleAxisConfig: return std::make_shared<TripleAxisConfig>(source);
    case ConfigType::QuadAxisConfig: return std::make_shared<QuadAxisConfig>(source);
    case ConfigType::DualAxisConfig: return std::make_shared<DualAxisConfig>(source);
    case ConfigType::SingleAxisConfig:
      if (config) return std::make_shared<SingleAxisConfig>(source);
      return std::make_shared<SingleAxisCapability>(source);
    case ConfigType::OtherAxisConfig:
      if (config) return std::make_shared<OtherAxisConfig>(source);
      return std::make_shared<OtherAxisCapability>(source);
    default: return nullptr;
  }
}

// Whether the whole header of the descriptor starting `rest` lies in it. A
// header revision the reader refuses counts as fitting: reading it fails on
// its first byte with the reader's own error.
bool headerFits(ConfigType type, const ByteReader& rest) {
  const unsigned revision = rest.PeekU8(0) >> 6;
  if (revision > 1) return true;
  if (rest.Size() < 2) return false;
  const size_t idAt = revision == 0 ? 1 : 2;
  if (rest.Size() <= idAt) return false;
  const size_t size = idAt + 1 + (AxisConfig::HasDescriptorType(type, rest.PeekU8(idAt)) ? 1 : 0);
  return rest.Size() >= size;
}
}  // namespace

GenericSensorConfig::GenericSensorConfig(ConfigType type) : configType(type) {}

GenericSensorConfig::GenericSensorConfig(const uint8_t* data, ConfigType type, uint32_t available)
    : GenericSensorConfig(ByteReader(data, available, "GenericSensorConfig"), type) {}

GenericSensorConfig::GenericSensorConfig(const ByteReader& input, ConfigType type)
    : GenericConfig(input), configType(type) {
  if (configRevision != 0) {
    VM_LOG(0, "Unsupported generic chainable configuration version: "
                  << static_cast<uint32_t>(configRevision) << ", max=" << 0);
    throw std::runtime_error("Unsupported generic chainable configuration version");
  }
  const uint32_t total = GetLength(input);
  if (total > input.Size()) {
    VM_LOG(0, "GenericSensorConfig totalLength > input: " << total << " > " << input.Size());
    return;
  }
  uint32_t offset = GetHeaderSize();
  while (offset < total) {
    const ByteReader rest(input.Data() + offset, total - offset, "GenericSensorConfig descriptor");
    if (!headerFits(type, rest)) {
      VM_LOG(0, "AxisConfig header does not fit: offset=" << offset << ", totalLength=" << total);
      break;
    }
    auto header = std::make_shared<AxisConfigHeader>(type, rest);
    const uint32_t length = header->GetLength();
    if (length == 0 || offset + length > total) {
      VM_LOG(0, "AxisConfig invalid length: configLength=" << length << ", offset=" << offset
                                                           << ", totalLength=" << total);
      break;
    }
    const Build build = classFor(type, header->GetDescriptorType());
    if (build == Build::Header) {
      // Kept with its bytes up to its stated length, so that writing the chain
      // back keeps it and everything after it. A stated length shorter than
      // the header itself cannot be written back as read: like a descriptor
      // its class refuses, it is dropped and the chain goes on.
      if (length >= header->GetHeaderSize()) {
        axisConfigs.push_back(std::make_shared<AxisConfigHeader>(
            type, ByteReader(rest.Data(), length, "AxisConfigHeader")));
      }
    } else if (build != Build::None) {
      try {
        axisConfigs.push_back(make(type, build, ByteReader(rest.Data(), length, "AxisConfig")));
      } catch (const std::runtime_error&) {
        // A descriptor its class refuses is dropped and the chain goes on,
        // without a log line: the block reader's reports are fixed to the
        // chain's own problems (revision, lengths), not its descriptors'.
      }
    }
    offset += length;
  }
}

namespace {
// The two lists keep their own order; the tokens tell how they interleave,
// so one step reads both. An empty or missing entry text is logged and
// passed over, a kind the block type has no class for is passed over, and a
// descriptor text its class refuses is logged and left out.
void readDescriptors(const text::ParsedText& p, GenericSensorConfig& block) {
  const ConfigType type = block.configType;
  const std::vector<std::wstring> configs = p.List("sensorConfig");
  const std::vector<std::wstring> capabilities = p.List("sensorCapability");
  size_t nextConfig = 0;
  size_t nextCapability = 0;
  for (const std::wstring& token : p.Tokens()) {
    const std::wstring* value = nullptr;
    Build build = Build::None;
    if (utils::hasPrefix(token, L"--sensorConfig=")) {
      if (nextConfig < configs.size()) value = &configs[nextConfig++];
      build = Build::Config;
    } else if (utils::hasPrefix(token, L"--sensorCapability=")) {
      if (nextCapability < capabilities.size()) value = &capabilities[nextCapability++];
      build = Build::Capability;
    } else {
      continue;
    }
    if (value == nullptr || value->empty()) {
      VM_LOG_AT(p.Where(), 0, "GenericSensorConfig no config or capability string available.");
      continue;
    }
    const AxisConfigDescriptorType kind = build == Build::Config
                                              ? AxisConfigDescriptorType::Configuration
                                              : AxisConfigDescriptorType::Capability;
    if (classFor(type, kind) != build) continue;
    try {
      block.axisConfigs.push_back(make(type, build, *value));
    } catch (const std::exception& e) {
      LogSkippedEntry(0, "GenericSensorConfig descriptor ", e, *value, p.Where());
    }
  }
}

}  // namespace

const text::RecordText<GenericSensorConfig>& GenericSensorConfig::Options(ConfigType type) {
  using G = GenericSensorConfig;
  const auto make = [](ConfigType of) {
    text::RecordText<G> f("GenericSensorConfig allowed options");
    // The class name is the block type's, given when writing.
    f.Named(L"", "GenericSensorConfig exception: ", -1);
    f.Base(GenericConfig::GetOptionDescription());
    f.BaseText([](const G& g) { return g.GenericConfig::ToString(); });
    const std::string help = "List of sensor configurations and capabilities of type " +
                             utils::wstr2str(ConfigTypeName(of)) +
                             ", surround its options with \"quotes\"";
    f.AddCustom(
        "sensorConfig",
        [&help](text::OptionSet& o) {
          o.AddList("sensorConfig", help.c_str());
          o.AddList("sensorCapability", help.c_str());
        },
        readDescriptors,
        [](text::TextBuilder& b, const G& g) {
          for (const auto& entry : g.axisConfigs) {
            if (!entry) continue;
            const bool capability =
                entry->GetDescriptorType() == AxisConfigDescriptorType::Capability;
            b.AddNested(capability ? "sensorCapability" : "sensorConfig", entry->ToString());
          }
        });
    return f;
  };
  // Every type's set, built in one initialiser (C++ runs it once, a second
  // caller waiting for it) and read-only afterwards, so no lock. Only the list
  // help differs, naming the type: every value without a name (Unknown's "")
  // shares Unknown's set.
  static const std::map<ConfigType, text::RecordText<G>> sets = [&make] {
    std::map<ConfigType, text::RecordText<G>> all;
    for (uint32_t t = 0; t < kConfigTypeCount; ++t) {
      all.emplace(static_cast<ConfigType>(t), make(static_cast<ConfigType>(t)));
    }
    for (const ConfigType other : {ConfigType::None, ConfigType::Unknown}) {
      all.emplace(other, make(other));
    }
    return all;
  }();
  const auto it = sets.find(type);
  return it != sets.end() ? it->second : sets.at(ConfigType::Unknown);
}

const boost::program_options::options_description& GenericSensorConfig::GetOptionDescription(
    ConfigType type) {
  return Options(type).Description();
}

GenericSensorConfig::GenericSensorConfig(const std::wstring& text, ConfigType type)
    : GenericConfig(text), configType(type) {
  Options(type).Parse(text, *this);
}

void GenericSensorConfig::Encode(ByteWriter& out) const {
  const size_t start = out.Position();
  WriteHeader(out);
  for (const auto& entry : axisConfigs) {
    if (entry) entry->Encode(out);
  }
  StampLength(out, start, "GenericSensorConfig");
}

std::wstring GenericSensorConfig::ToString() const {
  return Options(configType).Text(*this, ConfigTypeName(configType));
}

std::wstring GenericSensorConfig::ToSimpleString(uint16_t rate) const {
  std::wstring out;
  for (const auto& entry : axisConfigs) {
    if (entry) out += entry->ToSimpleString(rate);
  }
  return out;
}

}  // namespace velmora
