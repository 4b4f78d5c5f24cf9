#include "data/config/PowerManagementSettings.h"

#include "data/EntryLog.h"
#include "data/RecordText.h"
#include "data/config/ItemList.h"
#include "dll/DebugLog.h"

namespace velmora {

namespace {

// The kinds of one family: the base, and the kinds by descrID.
template <class Base, class UniPolar, class BiPolar, class Charging>
struct PowerKinds {
  using Item = Base;

  // Bytes that an item of `id` needs at least: its kind's fixed part, or the
  // header for a kind that is only stepped over.
  static unsigned MinimumLength(PowerManagementDescriptorID id) {
    switch (id) {
      case PowerManagementDescriptorID::UniPolar: return UniPolar::kLength;
      case PowerManagementDescriptorID::BiPolar: return BiPolar::kLength;
      case PowerManagementDescriptorID::Charging: return Charging::kFixedLength;
      default: return detail::kPowerItemHeaderSize;
    }
  }

  // The item of kind `id` built from `source` (bytes and their count, or a
  // text); empty for an unknown kind.
  template <class... Source>
  static std::shared_ptr<Base> Make(PowerManagementDescriptorID id, const Source&... source) {
    switch (id) {
      case PowerManagementDescriptorID::UniPolar: return std::make_shared<UniPolar>(source...);
      case PowerManagementDescriptorID::BiPolar: return std::make_shared<BiPolar>(source...);
      case PowerManagementDescriptorID::Charging: return std::make_shared<Charging>(source...);
      default: return nullptr;
    }
  }
};

using ConfigKinds = PowerKinds<PowerManagementConfig, PowerManagementConfigUniPolar,
                               PowerManagementConfigBiPolar, PowerManagementConfigCharging>;
using CapabilityKinds =
    PowerKinds<PowerManagementCapability, PowerManagementCapabilityUniPolar,
               PowerManagementCapabilityBiPolar, PowerManagementCapabilityCharging>;

template <class Kinds>
using Items = std::vector<std::shared_ptr<typename Kinds::Item>>;

// Reads items from `offset` to `totalLength`. A bad length ends the list with
// a log line naming `listName`; an unknown kind is stepped over, logged with
// `unknownKind` when given. Lines are reported at `where`, the constructor.
template <class Kinds>
void ReadItems(const std::source_location& where, const uint8_t* data, uint32_t offset,
               uint32_t totalLength, const char* listName, const char* unknownKind,
               Items<Kinds>& items) {
  while (offset < totalLength) {
    const unsigned remaining = totalLength - offset;
    const typename Kinds::Item header(data + offset, remaining);
    const unsigned length = header.GetLength();
    const auto id = header.GetDescrID();
    if (length == 0 || length > remaining || length < Kinds::MinimumLength(id)) {
      VM_LOG_AT(where, 0,
                listName << " invalid length: channelLength=" << length << ", offset=" << offset
                         << ", totalLength=" << totalLength);
      return;
    }
    if (auto item = Kinds::Make(id, data + offset, length)) {
      items.push_back(std::move(item));
    } else if (unknownKind != nullptr) {
      VM_LOG_AT(where, 0, unknownKind);
    }
    offset += length;
  }
}

// Builds the items of the texts in `entries`; an entry that names no known
// kind (logged "<unknownType><descrID>") or fails to build (logged) is left
// out, blank entries silently. Lines are reported at `where`.
template <class Kinds>
void ReadItems(const std::source_location& where, const std::vector<std::wstring>& entries,
               const char* unknownType, Items<Kinds>& items) {
  for (const std::wstring& value : entries) {
    if (utils::splitCommandLine(value, L' ').empty()) {
      continue;
    }
    try {
      const typename Kinds::Item probe(value);
      auto item = Kinds::Make(probe.GetDescrID(), value);
      if (!item) {
        VM_LOG_AT(where, 0, unknownType << static_cast<unsigned>(probe.GetDescrID()));
        continue;
      }
      items.push_back(std::move(item));
    } catch (const std::exception& e) {
      LogSkippedEntry(0, "", e, value, where);
    }
  }
}

text::OptionSet ListOptions(const char* caption, const char* key, const char* help) {
  text::OptionSet s(caption);
  s.AddList(key, help);
  return s;
}

}  // namespace

// ---------------------------------------------------------------------------
// PowerManagementSettings

PowerManagementSettings::PowerManagementSettings(const ByteReader& record, uint32_t offset)
    : PowerManagementSettings(record.Data(), offset, static_cast<uint32_t>(record.Size())) {}

PowerManagementSettings::PowerManagementSettings(const uint8_t* data, uint32_t offset,
                                                 uint32_t totalLength) {
  ReadItems<ConfigKinds>(std::source_location::current(), data, offset, totalLength,
                         "PowerManagementSettings", "Unknown configuration descriptorType",
                         powerConfigs);
}

PowerManagementSettings::PowerManagementSettings(const std::wstring& text) {
  auto parsed =
      text::ParseRecord(text, GetOptionDescription(), "PowerManagementSettings exception: ", -1);
  ReadItems<ConfigKinds>(std::source_location::current(), parsed.List("powerConfig"),
                         "Unknown configuration type: ", powerConfigs);
}

const boost::program_options::options_description& PowerManagementSettings::GetOptionDescription() {
  static const text::OptionSet set =
      ListOptions("Power Management Settings", "powerConfig",
                  "Add Power Management Configurations (see below), surround its options with "
                  "\"quotes\"");
  return set.Description();
}

void PowerManagementSettings::Encode(ByteWriter& out) const {
  detail::WriteItemList(powerConfigs, out, "power management list");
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
  // Unknown kinds are passed over without a word.
  ReadItems<CapabilityKinds>(std::source_location::current(), data, offset, totalLength,
                             "PowerManagementCapabilities", nullptr, powerCapabilities);
}

PowerManagementCapabilities::PowerManagementCapabilities(const std::wstring& text) {
  auto parsed = text::ParseRecord(text, GetOptionDescription(),
                                  "PowerManagementCapabilities exception: ", -1);
  ReadItems<CapabilityKinds>(std::source_location::current(), parsed.List("powerCapability"),
                             "Unknown capability type: ", powerCapabilities);
}

const boost::program_options::options_description&
PowerManagementCapabilities::GetOptionDescription() {
  static const text::OptionSet set =
      ListOptions("Power Management Capabilities", "powerCapability",
                  "Add Power Management Capabilities (see below), surround its options with "
                  "\"quotes\"");
  return set.Description();
}

void PowerManagementCapabilities::Encode(ByteWriter& out) const {
  detail::WriteItemList(powerCapabilities, out, "power management list");
}

std::wstring PowerManagementCapabilities::ToString() const {
  return detail::ItemListText(L"PowerManagementCapabilities", "powerCapability", powerCapabilities);
}

}  // namespace velmora
