// The digital I/O dialog's rules that need no window: the port tools' labels
// and the port number a label names, the tools a node's configuration gives,
// the mode a port is in and the modes its capability offers, the capability
// and gateway synchronisation a page shows, the outputs the main window's
// Output menus list, the growing store-result texts and the toggle button's
// label.
//
// A port tool is labelled "Port N" with N the port's ioID + 1. Configuration
// descriptors and commands carry 7 bits of ioID on the wire, capabilities all
// 8; a record built in code may hold any 8-bit ioID, so labels run to
// "Port 256" while only ports 1 to 128 can be addressed.
//
// Window-free (wxBase only).
#pragma once

#include <wx/string.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "data/config/IOCapabilityDescriptor.h"
#include "data/config/IOCommonDescriptor.h"
#include "data/config/IOConfigurationDescriptor.h"
#include "data/config/IOModes.h"

using IOConfigDescriptors = std::vector<std::shared_ptr<velmora::IOConfigurationDescriptor>>;
using IOCapabilityDescriptors = std::vector<std::shared_ptr<velmora::IOCapabilityDescriptor>>;

// The mode pages, in the order of the mode choice's names and of the mode
// book's pages.
enum class IOModePage : int { Disabled = 0, Analog, Trigger, Sync, Capabilities };
inline constexpr std::array<const char*, 5> kIOModeNames{"Disabled", "Analog", "Trigger", "Sync",
                                                         "Capabilities"};
inline constexpr const char* kIOModeNotSupported = "This mode is not supported.";
inline constexpr const char* kIOActiveSuffix = " (Active)";
inline constexpr const char* kIOToolCommon = "Common";
inline constexpr const char* kIOToolNoPorts = "No Ports";
// The highest port number a command or a port descriptor can address.
inline constexpr long kIOHighestAddressablePort = 128;

wxString IOModeName(IOModePage page);
// The mode a choice item names: its text up to the first blank, so that the
// active mark is ignored.
wxString IOModeNameOf(const wxString& itemText);
// The page of a mode name; none for any other text.
std::optional<IOModePage> IOModePageOf(const wxString& name);

// "Port %u" with ioID + 1.
wxString IOPortToolLabel(uint32_t ioID);
// The number after the label's first blank, 0 when that text is not a
// decimal number (so "Common" and "No Ports" give 0: ioID -1, no port).
long IOPortNumber(const wxString& label);
inline long IOPortIoID(const wxString& label) { return IOPortNumber(label) - 1; }
// The ioID a command or configuration may address: a "Port N" label with N
// from 1 to 128; none for any other label.
std::optional<uint8_t> IOAddressablePort(const wxString& label);

// The port tools of a node: a "Port N" tool per distinct ioID of its
// port-specific descriptors (ascending), "Common" after them in expert mode
// when it holds a common descriptor, else "No Ports" alone. No entry (null)
// gives "No Ports".
std::vector<wxString> IOPortToolLabels(const IOConfigDescriptors* node, bool expert);
// Tool images are square: the toolbar setting when it is 25 or more, else 24.
int IOPortToolImageSize(int toolbarBitmapSize);

// The mode a port is in: the last mode descriptor of its port-specific
// descriptors decides (ADC, DAC: Analog; sync: Sync; trigger input, trigger
// output, output, input: Trigger), Disabled without one; an input mode
// anywhere sets the input direction.
struct IOActiveMode {
  IOModePage page = IOModePage::Disabled;
  bool input = false;
};
IOActiveMode GetIOActiveMode(const IOConfigDescriptors& node, long ioID);
// Whether a port-specific descriptor of the port holds a mode of that ID.
bool IOPortHasMode(const IOConfigDescriptors& node, long ioID, velmora::IOModeID mode);

// The modes the mode choice offers, from the first capability descriptor of
// the port: "Disabled", "Analog" (ADC or DAC), "Trigger", "Sync" (sync input
// or output), "Capabilities" in expert mode; "Disabled" alone without one.
std::vector<wxString> IOOfferedModes(const IOCapabilityDescriptors& node, long ioID, bool expert);
// What a page shows of a port's capability: the last descriptor of the
// port wins; all flags false without one.
velmora::IOCapabilityDescriptor IOPortCapability(const IOCapabilityDescriptors& node, long ioID);
// Whether the node's capabilities hold a descriptor of the port.
bool IOHasPortCapability(const IOCapabilityDescriptors& node, long ioID);
// The first gateway-synchronisation common descriptor of a node's
// configuration, behind common descriptors of other modes too; none without.
std::optional<velmora::IOCommonDescriptorAdvGWSync> IOFirstGatewaySync(
    const IOConfigDescriptors& node);

// The ioIDs, in list order, of the port-specific descriptors that hold both
// an output and a trigger-output mode: the outputs the Output menus force.
std::vector<uint32_t> IOOutputPorts(const IOConfigDescriptors& node);

// "Toggle (Low)" when enabled with the output high, "Toggle (High)" when
// enabled with it low (the level the next toggle sets), "Toggle" disabled.
wxString IOToggleLabel(bool enabled, bool high);

// The results of one store, collected in two lines: the nodes that saved
// their configuration and those that failed.
class IOStoreResults {
public:
  void Clear();
  void Add(const wxString& nodeName, bool saved);
  // The saved line, a line break and the failed line (the bar cuts a
  // trailing line break).
  wxString Message() const;
  bool AnyFailed() const { return !failed_.empty(); }
  const wxString& Saved() const { return saved_; }
  const wxString& Failed() const { return failed_; }

private:
  wxString saved_;
  wxString failed_;
};
