/*
 * Turns a node's I/O configuration and capability lists into shared descriptors and back, from
 * record bytes or from option text. The byte constructors walk the record by offset: each
 * descriptor gives the length that moves the walk to the next one, and whatever cannot be framed
 * ends the list with the earlier descriptors kept. A configuration entry is probed first, because
 * its kind decides which class is then built over the same bytes or text. Writing goes through one
 * list helper that both containers share.
 */
#include "data/config/IOConfigSettings.h"

#include <map>

#include "data/ClassicNumbers.h"
#include "dll/DebugLog.h"

namespace velmora {

// ---------------------------------------------------------------------------
// IOConfiguration

IOConfiguration::IOConfiguration(const ByteReader& record, uint32_t offset)
    : IOConfiguration(record.Data(), offset, static_cast<uint32_t>(record.Size())) {}

IOConfiguration::IOConfiguration(const uint8_t* data, uint32_t offset, uint32_t totalLength) {
  while (offset < totalLength) {
    const uint8_t* at = data + offset;
    const unsigned remaining = totalLength - offset;
    // The probe reads just the length and kind bytes. With a single byte left it holds kind None,
    // so the switch below ends the list.
    const IOConfigurationDescriptor probe(at, remaining);
    std::shared_ptr<IOConfigurationDescriptor> descriptor;
    switch (probe.GetConfDescriptorType()) {
      case IOConfigurationDescriptorType::Specific:
      case IOConfigurationDescriptorType::Common: break;
      default: VM_LOG(0, "Unknown configuration descriptorType"); return;
    }
    if (probe.GetIOLength() > remaining) {
      // The descriptor would run past the record: nothing after it can be trusted.
      VM_LOG(0, "_ioLength=" << static_cast<unsigned>(probe.GetIOLength()) << " > " << remaining);
      return;
    }
    // The stated length, not the rest of the record, bounds the descriptor, so its modes cannot
    // run into the next entry.
    if (probe.GetConfDescriptorType() == IOConfigurationDescriptorType::Specific) {
      descriptor = std::make_shared<IOConfigurationDescriptorSpecific>(at, probe.GetIOLength());
    } else {
      descriptor = std::make_shared<IOConfigurationDescriptorCommon>(at, probe.GetIOLength());
    }
    const unsigned length = descriptor->GetIOLength();
    // Without this return the offset would stay put and the loop would not end.
    if (length == 0) {
      return;  // a length byte of 0 or 1: the descriptor has logged
    }
    // A port whose mode list broke off early is still kept, and the offset moves by the stated
    // length, so the next descriptor starts at the right byte.
    ioConfigs.push_back(std::move(descriptor));
    offset += length;
  }
}

// Blank entries are not passed over: they build a port descriptor of the
// defaults, as they always have.
IOConfiguration::IOConfiguration(const std::wstring& text) {
  detail::ReadEntries(
      ListText().Entries(text), std::source_location::current(), [this](const std::wstring& entry) {
        const IOConfigurationDescriptor probe(entry);
        if (probe.GetConfDescriptorType() == IOConfigurationDescriptorType::Specific) {
          ioConfigs.push_back(std::make_shared<IOConfigurationDescriptorSpecific>(entry));
        } else {
          ioConfigs.push_back(std::make_shared<IOConfigurationDescriptorCommon>(entry));
        }
      });
}

const detail::ItemListText& IOConfiguration::ListText() {
  static const detail::ItemListText list(
      "IOConfiguration", "I/O Configuration Options", "ioConfig",
      "Add I/O Configurations (see below), surround its options with \"quotes\"");
  return list;
}

void IOConfiguration::Encode(ByteWriter& out) const {
  detail::WriteItemList(ioConfigs, out, "I/O list");
}

std::wstring IOConfiguration::ToSimpleString() const {
  // Ports in ascending order, each with its descriptors in list order.
  std::map<uint8_t, std::wstring> ports;
  for (const auto& d : ioConfigs) {
    const auto* port = dynamic_cast<const IOConfigurationDescriptorSpecific*>(d.get());
    // Common descriptors and empty pointers both fail the cast and add no line.
    if (port) {
      ports[port->ioID] += port->ToSimpleString();
    }
  }
  std::wstring s;
  for (const auto& [ioID, summary] : ports) {
    // ioID counts from 0 and the printed port from 1, so ioID 0 shows as port 1. The sum is an
    // int, so 255 would show as 256 instead of wrapping.
    s += L"  I/O port " + text::FormatNumber(ioID + 1) + L": " + summary + L"\n";
  }
  return s;
}

// ---------------------------------------------------------------------------
// IOCapability

IOCapability::IOCapability(const ByteReader& record, uint32_t offset)
    : IOCapability(record.Data(), offset, static_cast<uint32_t>(record.Size())) {}

IOCapability::IOCapability(const uint8_t* data, uint32_t offset, uint32_t totalLength) {
  // With 40 bytes in all and offset 2, descriptors start at 2 and 19, and the 4 bytes left at 36
  // end the list.
  while (offset < totalLength) {
    auto descriptor = std::make_shared<IOCapabilityDescriptor>(data + offset, totalLength - offset);
    if (descriptor->ioLength == 0) {
      return;  // fewer than 17 bytes left: the descriptor has logged
    }
    ioCapabilities.push_back(descriptor);
    offset += descriptor->ioLength;
  }
}

IOCapability::IOCapability(const std::wstring& text) {
  detail::ReadEntries(ListText().Entries(text), std::source_location::current(),
                      [this](const std::wstring& entry) {
                        ioCapabilities.push_back(std::make_shared<IOCapabilityDescriptor>(entry));
                      });
}

const detail::ItemListText& IOCapability::ListText() {
  static const detail::ItemListText list(
      "IOCapability", "I/O Capability Options", "ioCapability",
      "Add I/O Capabilities (see below), surround its options with \"quotes\"");
  return list;
}

void IOCapability::Encode(ByteWriter& out) const {
  detail::WriteItemList(ioCapabilities, out, "I/O list");
}

}  // namespace velmora
