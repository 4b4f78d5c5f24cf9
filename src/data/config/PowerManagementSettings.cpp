#include "data/config/PowerManagementSettings.h"

#include "data/EntryLog.h"
#include "data/TextForm.h"
#include "data/config/ItemList.h"
#include "dll/DebugLog.h"

namespace velmora {

namespace {

// Bytes that an item of `id` needs at least: its kind's fixed part, or the
// header for a kind that is only stepped over.
template <class UniPolar, class BiPolar, class Charging>
unsigned MinimumLength(PowerManagementDescriptorID id) {
  switch (id) {
    case PowerManagementDescriptorID::UniPolar: return UniPolar::kLength;
    case PowerManagementDescriptorID::BiPolar: return BiPolar::kLength;
    case PowerManagementDescriptorID::Charging: return Charging::kFixedLength;
    default: return detail::kPowerItemHeaderSize;
  }
}

// The item of kind `id` built from `source` (bytes and their count, or a
// text); empty for an unknown kind.
template <class Base, class UniPolar, class BiPolar, class Charging, class... Source>
std::shared_ptr<Base> MakeItem(PowerManagementDescriptorID id, const Source&... source) {
  switch (id) {
    case PowerManagementDescriptorID::UniPolar: return std::make_shared<UniPolar>(source...);
    case PowerManagementDescriptorID::BiPolar: return std::make_shared<BiPolar>(source...);
    case PowerManagementDescriptorID::Charging: return std::make_shared<Charging>(source...);
    default: return nullptr;
  }
}

std::shared_ptr<PowerManagementConfig> MakeConfig(PowerManagementDescriptorID id,
                                                  const uint8_t* data, unsigned length) {
  return MakeItem<PowerManagementConfig, PowerManagementConfigUniPolar,
                  PowerManagementConfigBiPolar, PowerManagementConfigCharging>(id, data, length);
}
std::shared_ptr<PowerManagementConfig> MakeConfig(PowerManagementDescriptorID id,
                                                  const std::wstring& text) {
  return MakeItem<PowerManagementConfig, PowerManagementConfigUniPolar,
                  PowerManagementConfigBiPolar, PowerManagementConfigCharging>(id, text);
}
std::shared_ptr<PowerManagementCapability> MakeCapability(PowerManagementDescriptorID id,
                                                          const uint8_t* data, unsigned length) {
  return MakeItem<PowerManagementCapability, PowerManagementCapabilityUniPolar,
                  PowerManagementCapabilityBiPolar, PowerManagementCapabilityCharging>(id, data,
                                                                                       length);
}
std::shared_ptr<PowerManagementCapability> MakeCapability(PowerManagementDescriptorID id,
                                                          const std::wstring& text) {
  return MakeItem<PowerManagementCapability, PowerManagementCapabilityUniPolar,
                  PowerManagementCapabilityBiPolar, PowerManagementCapabilityCharging>(id, text);
}

}  // namespace

// ---------------------------------------------------------------------------
// PowerManagementSettings

PowerManagementSettings::PowerManagementSettings(const ByteReader& record, uint32_t offset)
    : PowerManagementSettings(record.Data(), offset, static_cast<uint32_t>(record.Size())) {}

PowerManagementSettings::PowerManagementSettings(const uint8_t* data, uint32_t offset,
                                                 uint32_t totalLength) {
  while (offset < totalLength) {
    const unsigned remaining = totalLength - offset;
    const PowerManagementConfig header(data + offset, remaining);
    const unsigned length = header.GetLength();
    const auto id = header.GetDescrID();
    if (length == 0 || length > remaining ||
        length < MinimumLength<PowerManagementConfigUniPolar, PowerManagementConfigBiPolar,
                               PowerManagementConfigCharging>(id)) {
      VM_LOG(0, "PowerManagementSettings invalid length: channelLength="
                    << length << ", offset=" << offset << ", totalLength=" << totalLength);
      return;
    }
    if (auto item = MakeConfig(id, data + offset, length)) {
      powerConfigs.push_back(std::move(item));
    } else {
      VM_LOG(0, "Unknown configuration descriptorType");
    }
    offset += length;
  }
}

PowerManagementSettings::PowerManagementSettings(const std::wstring& text) {
  auto parsed =
      text::ParseRecord(text, GetOptionDescription(), "PowerManagementSettings exception: ", -1);
  for (const std::wstring& value : parsed.List("powerConfig")) {
    if (utils::splitCommandLine(value, L' ').empty()) {
      continue;
    }
    try {
      const PowerManagementConfig probe(value);
      auto item = MakeConfig(probe.GetDescrID(), value);
      if (!item) {
        VM_LOG(0, "Unknown configuration type: " << static_cast<unsigned>(probe.GetDescrID()));
        continue;
      }
      powerConfigs.push_back(std::move(item));
    } catch (const std::exception& e) {
      LogSkippedEntry(0, "", e, value);
    }
  }
}

const boost::program_options::options_description& PowerManagementSettings::GetOptionDescription() {
  static const text::OptionSet set = [] {
    text::OptionSet s("Power Management Settings");
    s.AddList("powerConfig",
              "Add Power Management Configurations (see below), surround its options with "
              "\"quotes\"");
    return s;
  }();
  return set.Description();
}

uint32_t PowerManagementSettings::Write(ByteWriter& out, size_t recordStart) const {
  return detail::WriteItemList(powerConfigs, out, recordStart, "power management list");
}

std::wstring PowerManagementSettings::ToString() const {
  return detail::ItemListText(L"PowerManagementSettings", "powerConfig", powerConfigs);
}

// ---------------------------------------------------------------------------
// PowerManagementCapabilities

PowerManagementCapabilities::PowerManagementCapabilities(const ByteReader& record, uint32_t offset)
    : PowerManagementCapabilities(record.Data(), offset, static_cast<uint32_t>(record.Size())) {}

PowerManagementCapabilities::PowerManagementCapabilities(const uint8_t* data, uint32_t offset,
                                                         uint32_t totalLength) {
  while (offset < totalLength) {
    const unsigned remaining = totalLength - offset;
    const PowerManagementCapability header(data + offset, remaining);
    const unsigned length = header.GetLength();
    const auto id = header.GetDescrID();
    if (length == 0 || length > remaining ||
        length < MinimumLength<PowerManagementCapabilityUniPolar, PowerManagementCapabilityBiPolar,
                               PowerManagementCapabilityCharging>(id)) {
      VM_LOG(0, "PowerManagementCapabilities invalid length: channelLength="
                    << length << ", offset=" << offset << ", totalLength=" << totalLength);
      return;
    }
    // Unknown kinds are passed over without a word.
    if (auto item = MakeCapability(id, data + offset, length)) {
      powerCapabilities.push_back(std::move(item));
    }
    offset += length;
  }
}

PowerManagementCapabilities::PowerManagementCapabilities(const std::wstring& text) {
  auto parsed = text::ParseRecord(text, GetOptionDescription(),
                                  "PowerManagementCapabilities exception: ", -1);
  for (const std::wstring& value : parsed.List("powerCapability")) {
    if (utils::splitCommandLine(value, L' ').empty()) {
      continue;
    }
    try {
      const PowerManagementCapability probe(value);
      auto item = MakeCapability(probe.GetDescrID(), value);
      if (!item) {
        VM_LOG(0, "Unknown capability type: " << static_cast<unsigned>(probe.GetDescrID()));
        continue;
      }
      powerCapabilities.push_back(std::move(item));
    } catch (const std::exception& e) {
      LogSkippedEntry(0, "", e, value);
    }
  }
}

const boost::program_options::options_description&
PowerManagementCapabilities::GetOptionDescription() {
  static const text::OptionSet set = [] {
    text::OptionSet s("Power Management Capabilities");
    s.AddList("powerCapability",
              "Add Power Management Capabilities (see below), surround its options with "
              "\"quotes\"");
    return s;
  }();
  return set.Description();
}

uint32_t PowerManagementCapabilities::Write(ByteWriter& out, size_t recordStart) const {
  return detail::WriteItemList(powerCapabilities, out, recordStart, "power management list");
}

std::wstring PowerManagementCapabilities::ToString() const {
  return detail::ItemListText(L"PowerManagementCapabilities", "powerCapability", powerCapabilities);
}

}  // namespace velmora
