/*
 * Reduces a node's descriptor lists to port numbers, pages, flags and texts; apart from the
 * store-result collector it keeps nothing between calls. The configuration functions narrow each
 * shared descriptor to its port-specific or common form and pass over those that do not fit, while
 * the capability functions test for null themselves. An ioID becomes a port label by adding one,
 * and reading the label takes that one off again. Page values and mode names are converted through
 * one name table, so both directions depend on its order.
 */
#include "wx/ioconfig/IOConfigRules.h"

#include <algorithm>
#include <set>

using velmora::IOCapabilityDescriptor;
using velmora::IOCommonDescriptorAdvGWSync;
using velmora::IOCommonModeID;
using velmora::IOConfigurationDescriptorCommon;
using velmora::IOConfigurationDescriptorSpecific;
using velmora::IOConfigurationDescriptorType;
using velmora::IOModeID;

namespace {

// The type tag and the dynamic cast must both agree, so a null entry or another kind gives nullptr
// and callers need only one test. The pointer is borrowed: it lasts only as long as the list keeps
// the descriptor.
const IOConfigurationDescriptorSpecific* IOSpecificOf(
    const std::shared_ptr<velmora::IOConfigurationDescriptor>& descriptor) {
  if (!descriptor || descriptor->GetConfDescriptorType() != IOConfigurationDescriptorType::Specific)
    return nullptr;
  return dynamic_cast<const IOConfigurationDescriptorSpecific*>(descriptor.get());
}

const IOConfigurationDescriptorCommon* IOCommonOf(
    const std::shared_ptr<velmora::IOConfigurationDescriptor>& descriptor) {
  if (!descriptor || descriptor->GetConfDescriptorType() != IOConfigurationDescriptorType::Common)
    return nullptr;
  return dynamic_cast<const IOConfigurationDescriptorCommon*>(descriptor.get());
}

}  // namespace

// The page value is the index into the name table, so a new page needs its name at the same
// position.
wxString IOModeName(IOModePage page) { return kIOModeNames[static_cast<size_t>(page)]; }

// BeforeFirst returns the whole text when there is no blank, so "Sync" and "Sync (Active)" both
// give "Sync". Mode names must therefore stay single words.
wxString IOModeNameOf(const wxString& itemText) { return itemText.BeforeFirst(' '); }

std::optional<IOModePage> IOModePageOf(const wxString& name) {
  // The match is exact, so an item with the active mark has to pass through IOModeNameOf first.
  for (size_t i = 0; i < kIOModeNames.size(); ++i) {
    if (name == kIOModeNames[i]) return static_cast<IOModePage>(i);
  }
  return std::nullopt;
}

wxString IOPortToolLabel(uint32_t ioID) { return wxString::Format("Port %u", ioID + 1); }

long IOPortNumber(const wxString& label) {
  long number = 0;
  const int blank = label.Find(' ');
  if (blank == wxNOT_FOUND || !label.Mid(blank + 1).ToLong(&number)) return 0;
  return number;
}

std::optional<uint8_t> IOAddressablePort(const wxString& label) {
  // The prefix needs its own test because IOPortNumber accepts a number after any first word.
  if (!label.StartsWith("Port ")) return std::nullopt;
  const long number = IOPortNumber(label);
  // The range is checked before narrowing: "Port 128" gives ioID 127, "Port 129" gives none.
  if (number < 1 || number > kIOHighestAddressablePort) return std::nullopt;
  return static_cast<uint8_t>(number - 1);
}

std::vector<wxString> IOPortToolLabels(const IOConfigDescriptors* node, bool expert) {
  // The set merges several descriptors of one port into one tool and sorts by number, so "Port 2"
  // comes before "Port 10".
  std::set<uint32_t> ports;
  bool common = false;
  if (node) {
    for (const auto& descriptor : *node) {
      if (const auto* specific = IOSpecificOf(descriptor)) ports.insert(specific->ioID);
      common = common || IOCommonOf(descriptor);
    }
  }
  std::vector<wxString> labels;
  for (uint32_t ioID : ports) labels.push_back(IOPortToolLabel(ioID));
  if (common && expert) labels.emplace_back(kIOToolCommon);
  if (labels.empty()) labels.emplace_back(kIOToolNoPorts);
  return labels;
}

int IOPortToolImageSize(int toolbarBitmapSize) {
  return toolbarBitmapSize >= 25 ? toolbarBitmapSize : 24;
}

IOActiveMode GetIOActiveMode(const IOConfigDescriptors& node, long ioID) {
  IOActiveMode active;
  for (const auto& descriptor : node) {
    const auto* specific = IOSpecificOf(descriptor);
    if (!specific || specific->ioID != ioID) continue;
    for (const auto& mode : specific->ioSpecificDescriptors) {
      if (!mode) continue;
      // Each recognised mode overwrites the page, but nothing clears the input flag: Input
      // followed by Sync gives the Sync page with input still true.
      switch (mode->GetModeID()) {
        case IOModeID::ADC:
        case IOModeID::DAC: active.page = IOModePage::Analog; break;
        case IOModeID::Sync: active.page = IOModePage::Sync; break;
        case IOModeID::Input:
          active.page = IOModePage::Trigger;
          active.input = true;
          break;
        case IOModeID::TriggerInput:
        case IOModeID::TriggerOutput:
        case IOModeID::Output: active.page = IOModePage::Trigger; break;
        default: break;
      }
    }
  }
  return active;
}

bool IOPortHasMode(const IOConfigDescriptors& node, long ioID, IOModeID mode) {
  for (const auto& descriptor : node) {
    const auto* specific = IOSpecificOf(descriptor);
    if (!specific || specific->ioID != ioID) continue;
    for (const auto& held : specific->ioSpecificDescriptors) {
      if (held && held->GetModeID() == mode) return true;
    }
  }
  return false;
}

std::vector<wxString> IOOfferedModes(const IOCapabilityDescriptors& node, long ioID, bool expert) {
  std::vector<wxString> modes{IOModeName(IOModePage::Disabled)};
  // With two records for one port this goes by the first, whereas IOPortCapability goes by the
  // last.
  const auto first = std::find_if(node.begin(), node.end(), [ioID](const auto& capability) {
    return capability && capability->ioID == ioID;
  });
  if (first == node.end()) return modes;
  // The predicate has already ruled out null, so iterator and pointer can both be dereferenced.
  const IOCapabilityDescriptor& capability = **first;
  if (capability.capADC || capability.capDAC) modes.push_back(IOModeName(IOModePage::Analog));
  modes.push_back(IOModeName(IOModePage::Trigger));
  if (capability.capSyncInput || capability.capSyncOutput)
    modes.push_back(IOModeName(IOModePage::Sync));
  if (expert) modes.push_back(IOModeName(IOModePage::Capabilities));
  return modes;
}

IOCapabilityDescriptor IOPortCapability(const IOCapabilityDescriptors& node, long ioID) {
  IOCapabilityDescriptor shown;
  for (const auto& capability : node) {
    if (capability && capability->ioID == ioID) shown = *capability;
  }
  return shown;
}

bool IOHasPortCapability(const IOCapabilityDescriptors& node, long ioID) {
  return std::any_of(node.begin(), node.end(), [ioID](const auto& capability) {
    return capability && capability->ioID == ioID;
  });
}

std::optional<IOCommonDescriptorAdvGWSync> IOFirstGatewaySync(const IOConfigDescriptors& node) {
  for (const auto& descriptor : node) {
    const auto* common = IOCommonOf(descriptor);
    if (!common || !common->ioCommonDescriptor ||
        common->ioCommonDescriptor->GetCommonModeID() != IOCommonModeID::AdvGWSync)
      continue;
    // The descriptor is returned by value, so the result does not depend on the list's lifetime.
    if (const auto* sync =
            dynamic_cast<const IOCommonDescriptorAdvGWSync*>(common->ioCommonDescriptor.get()))
      return *sync;
  }
  return std::nullopt;
}

std::vector<uint32_t> IOOutputPorts(const IOConfigDescriptors& node) {
  std::vector<uint32_t> ports;
  for (const auto& descriptor : node) {
    const auto* specific = IOSpecificOf(descriptor);
    if (!specific) continue;
    // The flags start afresh for each descriptor, so an output in one and a trigger output in
    // another do not add up, even for the same port. A port with two matching descriptors is
    // listed twice.
    bool output = false;
    bool trigger = false;
    for (const auto& mode : specific->ioSpecificDescriptors) {
      if (!mode) continue;
      output = output || mode->GetModeID() == IOModeID::Output;
      trigger = trigger || mode->GetModeID() == IOModeID::TriggerOutput;
    }
    if (output && trigger) ports.push_back(specific->ioID);
  }
  return ports;
}

wxString IOToggleLabel(bool enabled, bool high) {
  return wxString::Format("Toggle%s", !enabled ? "" : high ? " (Low)" : " (High)");
}

// Without this call between two stores, the second one's names would be appended to the first
// one's lines.
void IOStoreResults::Clear() {
  saved_.clear();
  failed_.clear();
}

void IOStoreResults::Add(const wxString& nodeName, bool saved) {
  wxString& line = saved ? saved_ : failed_;
  // The heading is written only while the line is empty. Saving A and then B gives "Configuration
  // successfully saved for: A, B".
  line += line.empty() ? wxString(saved ? "Configuration successfully saved for: "
                                        : "Failed to save configuration for: ")
                       : wxString(", ");
  line += nodeName;
}

wxString IOStoreResults::Message() const {
  // A line without results is left out rather than shown empty.
  if (saved_.empty()) return failed_;
  // If both lines are empty, the test above has already returned an empty text.
  if (failed_.empty()) return saved_;
  return saved_ + "\n" + failed_;
}
