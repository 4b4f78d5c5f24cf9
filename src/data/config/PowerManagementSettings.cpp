#include "data/config/PowerManagementSettings.h"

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

// Reads items from `offset` to `totalLength`. A bad length ends the list with
// a log line naming `listName`; an unknown kind is stepped over, logged with
// `unknownKind` when given. Lines are reported at `where`, the constructor.
template <class Kinds>
void ReadItems(const std::source_location& where, const uint8_t* data, uint32_t offset,
               uint32_t totalLength, const std::string& listName, const char* unknownKind,
               std::vector<std::shared_ptr<typename Kinds::Item>>& items) {
  while (offset < totalLength) {
    const unsigned remaining = totalLength - offset;
    const typename Kinds::Item header(data + offset, remaining);
    const unsigned length = header.GetLength();
    const auto id = header.GetDescrID();
    if (length == 0 || length > remaining || length < Kinds::MinimumLength(id)) {
      detail::LogInvalidLength(where, listName, length, offset, totalLength);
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
               const char* unknownType, std::vector<std::shared_ptr<typename Kinds::Item>>& items) {
  detail::ReadKindEntries<typename Kinds::Item>(
      entries, unknownType, where,
      [](PowerManagementDescriptorID id, const std::wstring& entry) {
        return Kinds::Make(id, entry);
      },
      [&items](auto item) { items.push_back(std::move(item)); });
}

}  // namespace

// ---------------------------------------------------------------------------
// PowerManagementSettings

PowerManagementSettings::PowerManagementSettings(const ByteReader& record, uint32_t offset)
    : PowerManagementSettings(record.Data(), offset, static_cast<uint32_t>(record.Size())) {}

PowerManagementSettings::PowerManagementSettings(const uint8_t* data, uint32_t offset,
                                                 uint32_t totalLength) {
  ReadItems<ConfigKinds>(std::source_location::current(), data, offset, totalLength,
                         ListText().ClassName(), "Unknown configuration descriptorType",
                         powerConfigs);
}

PowerManagementSettings::PowerManagementSettings(const std::wstring& text) {
  ReadItems<ConfigKinds>(std::source_location::current(), ListText().Entries(text),
                         "Unknown configuration type: ", powerConfigs);
}

const detail::ItemListText& PowerManagementSettings::ListText() {
  static const detail::ItemListText list(
      "PowerManagementSettings", "Power Management Settings", "powerConfig",
      "Add Power Management Configurations (see below), surround its options with \"quotes\"");
  return list;
}

void PowerManagementSettings::Encode(ByteWriter& out) const {
  detail::WriteItemList(powerConfigs, out, "power management list");
}

// ---------------------------------------------------------------------------
// PowerManagementCapabilities

PowerManagementCapabilities::PowerManagementCapabilities(const ByteReader& record, uint32_t offset)
    : PowerManagementCapabilities(record.Data(), offset, static_cast<uint32_t>(record.Size())) {}

PowerManagementCapabilities::PowerManagementCapabilities(const uint8_t* data, uint32_t offset,
                                                         uint32_t totalLength) {
  // Unknown kinds are passed over without a word.
  ReadItems<CapabilityKinds>(std::source_location::current(), data, offset, totalLength,
                             ListText().ClassName(), nullptr, powerCapabilities);
}

PowerManagementCapabilities::PowerManagementCapabilities(const std::wstring& text) {
  ReadItems<CapabilityKinds>(std::source_location::current(), ListText().Entries(text),
                             "Unknown capability type: ", powerCapabilities);
}

const detail::ItemListText& PowerManagementCapabilities::ListText() {
  static const detail::ItemListText list(
      "PowerManagementCapabilities", "Power Management Capabilities", "powerCapability",
      "Add Power Management Capabilities (see below), surround its options with \"quotes\"");
  return list;
}

void PowerManagementCapabilities::Encode(ByteWriter& out) const {
  detail::WriteItemList(powerCapabilities, out, "power management list");
}

}  // namespace velmora
