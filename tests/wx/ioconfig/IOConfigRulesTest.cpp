/*
 * Builds small descriptor lists in memory and checks what the I/O configuration rules derive from
 * them: labels, offered modes, the active mode, the first gateway sync, output ports and store
 * messages. The helpers at the top make one descriptor each, and the tests combine them into a
 * node's list, pass it to a free function and compare the returned value. The order of a list is
 * part of the input, because some rules take the first match and others the last. Several lists
 * also hold null entries, repeated ports or ports that were not asked for. The tests share no
 * state, so they can run in any order.
 */
#include "wx/ioconfig/IOConfigRules.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace velmora::io_config_rules_test {

using Labels = std::vector<wxString>;

// Each listed ID gets its own descriptor type, so a test can name modes by ID alone. An ID without
// a case, such as None, gets the base type carrying that ID, which is how the unknown mode further
// down is made.
std::shared_ptr<IOModeDescriptor> Mode(IOModeID id) {
  switch (id) {
    case IOModeID::ADC: return std::make_shared<IOModeDescriptorADC>();
    case IOModeID::DAC: return std::make_shared<IOModeDescriptorDAC>();
    case IOModeID::Sync: return std::make_shared<IOModeDescriptorSync>();
    case IOModeID::TriggerInput: return std::make_shared<IOModeDescriptorTriggerInput>();
    case IOModeID::TriggerOutput: return std::make_shared<IOModeDescriptorTriggerOutput>();
    case IOModeID::Input: return std::make_shared<IOModeDescriptorInput>();
    case IOModeID::Output: return std::make_shared<IOModeDescriptorOutput>();
    default: return std::make_shared<IOModeDescriptor>(id);
  }
}

// Modes are stored in the order given, which matters because the active mode depends on which
// comes last. An empty list still describes the port; it is not the same input as a node without
// that port.
std::shared_ptr<IOConfigurationDescriptor> Port(uint8_t ioID,
                                                std::initializer_list<IOModeID> modes) {
  auto port = std::make_shared<IOConfigurationDescriptorSpecific>(ioID);
  for (IOModeID mode : modes) port->ioSpecificDescriptors.push_back(Mode(mode));
  return port;
}

// The flag's value also tells two gateway syncs in one list apart, so a test can see which of them
// was picked.
std::shared_ptr<IOConfigurationDescriptor> GatewaySync(bool select6v6) {
  auto sync = std::make_shared<IOCommonDescriptorAdvGWSync>();
  sync->select6v6Over5v = select6v6;
  auto common = std::make_shared<IOConfigurationDescriptorCommon>();
  common->ioCommonDescriptor = sync;
  return common;
}

// A common descriptor that holds something other than a gateway sync, for checking that the search
// passes over it and goes on.
std::shared_ptr<IOConfigurationDescriptor> OtherCommon() {
  auto common = std::make_shared<IOConfigurationDescriptorCommon>();
  common->ioCommonDescriptor = std::make_shared<IOCommonDescriptor>(IOCommonModeID::None);
  return common;
}

// Sets at most one flag, chosen by a member pointer; with none given, the flags keep their default
// values.
std::shared_ptr<IOCapabilityDescriptor> Capability(uint8_t ioID,
                                                   bool IOCapabilityDescriptor::*flag = nullptr) {
  auto capability = std::make_shared<IOCapabilityDescriptor>();
  capability->ioID = ioID;
  // A shared_ptr has no operator for member pointers, so the flag is reached through the raw
  // pointer.
  if (flag) capability.get()->*flag = true;
  return capability;
}

// IDs count from 0 and labels from 1. ID 255 must give "Port 256", so the addition may not wrap
// around in 8 bits.
TEST(IOConfigRules, PortLabelsAndTheNumbersTheyName) {
  EXPECT_EQ(IOPortToolLabel(0), "Port 1");
  EXPECT_EQ(IOPortToolLabel(127), "Port 128");
  EXPECT_EQ(IOPortToolLabel(255), "Port 256");
  struct Case {
    const char* label;
    long number;
    std::optional<uint8_t> addressable;
  };
  // Text that is not wholly a port label gives number 0, even "Port 12abc" with its leading
  // digits. A well-formed label keeps its number when out of range, as "Port -3" does.
  const Case cases[] = {
      {"Port 1", 1, 0},
      {"Port 12", 12, 11},
      {"Port 128", 128, 127},
      // Beyond the wire's 7 bits: shown, never addressed (port 128 would be).
      {"Port 129", 129, std::nullopt},
      {"Port 256", 256, std::nullopt},
      {"Port 0", 0, std::nullopt},
      {"Port -3", -3, std::nullopt},
      {"Port 12abc", 0, std::nullopt},
      {"Common", 0, std::nullopt},
      {"No Ports", 0, std::nullopt},
      {"", 0, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(IOPortNumber(c.label), c.number);
    // The ID is the number less one, without a range check: "Port 129" gives 128, and a label that
    // names no port gives -1. A caller that wants an ID it can send needs the optional result
    // checked next.
    EXPECT_EQ(IOPortIoID(c.label), c.number - 1);
    EXPECT_EQ(IOAddressablePort(c.label), c.addressable);
  }
}

TEST(IOConfigRules, ToolsOfANodesConfiguration) {
  // Port ID 1 appears twice, before ID 0, and a null entry ends the list. The expected "Port 1",
  // "Port 2" therefore needs sorting, removal of duplicates and skipping of nulls.
  const IOConfigDescriptors twoPorts{Port(1, {}), Port(0, {IOModeID::Input}),
                                     Port(1, {IOModeID::Output}), nullptr};
  const IOConfigDescriptors withCommon{Port(1, {}), GatewaySync(false), Port(0, {})};
  const IOConfigDescriptors commonOnly{GatewaySync(true)};
  const IOConfigDescriptors none;
  struct Case {
    const char* what;
    // A null pointer means the node has no entry at all, as opposed to an entry with an empty
    // list; both must end in "No Ports".
    const IOConfigDescriptors* node;
    bool expert;
    Labels labels;
  };
  const Case cases[] = {
      {"ports once each, ascending", &twoPorts, false, {"Port 1", "Port 2"}},
      {"common after the ports, expert", &withCommon, true, {"Port 1", "Port 2", "Common"}},
      {"no common in default mode", &withCommon, false, {"Port 1", "Port 2"}},
      {"common alone, expert", &commonOnly, true, {"Common"}},
      {"common alone, default", &commonOnly, false, {"No Ports"}},
      {"no descriptors", &none, true, {"No Ports"}},
      {"no entry", nullptr, true, {"No Ports"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(IOPortToolLabels(c.node, c.expert), c.labels);
  }
  // Settings below 24 are raised to 24 and larger ones are kept, so 16 gives 24 while 25 stays 25.
  for (auto [setting, side] : {std::pair{0, 24}, {16, 24}, {24, 24}, {25, 25}, {32, 32}})
    EXPECT_EQ(IOPortToolImageSize(setting), side) << setting;
}

// The mode choice's names in page order, and the text of a mode a port lacks.
TEST(IOConfigRules, ModeNamesInPageOrder) {
  const Labels names{"Disabled", "Analog", "Trigger", "Sync", "Capabilities"};
  EXPECT_EQ(Labels(kIOModeNames.begin(), kIOModeNames.end()), names);
  // A page's enumerator value is its index in the name list, so page 2 must be "Trigger".
  // Inserting or moving a page means changing both in step.
  for (size_t page = 0; page < names.size(); ++page)
    EXPECT_EQ(IOModeName(static_cast<IOModePage>(page)), names[page]) << page;
  EXPECT_EQ(wxString(kIOModeNotSupported), "This mode is not supported.");
}

TEST(IOConfigRules, TheModeAPortIsIn) {
  using M = IOModeID;
  struct Case {
    const char* what;
    IOConfigDescriptors node;
    IOModePage page;
    bool input;
  };
  // The page follows the last recognised mode, while the direction is remembered separately. For
  // Input then Sync, the first mode sets the input flag and the second moves the page to Sync
  // without clearing it. A trailing None changes neither.
  const Case cases[] = {
      {"input and trigger input",
       {Port(0, {M::Input, M::TriggerInput})},
       IOModePage::Trigger,
       true},
      {"output and trigger output",
       {Port(0, {M::Output, M::TriggerOutput})},
       IOModePage::Trigger,
       false},
      {"ADC", {Port(0, {M::ADC})}, IOModePage::Analog, false},
      {"DAC", {Port(0, {M::DAC})}, IOModePage::Analog, false},
      {"sync output", {Port(0, {M::Output, M::Sync})}, IOModePage::Sync, false},
      {"sync input keeps the input", {Port(0, {M::Input, M::Sync})}, IOModePage::Sync, true},
      {"no mode", {Port(0, {})}, IOModePage::Disabled, false},
      {"no descriptor of the port", {Port(1, {M::ADC})}, IOModePage::Disabled, false},
      {"the last mode across descriptors",
       {Port(0, {M::ADC}), Port(0, {M::Output})},
       IOModePage::Trigger,
       false},
      {"unknown modes ignored", {Port(0, {M::Sync, M::None})}, IOModePage::Sync, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const IOActiveMode active = GetIOActiveMode(c.node, 0);
    EXPECT_EQ(active.page, c.page);
    EXPECT_EQ(active.input, c.input);
  }
  EXPECT_EQ(IOModeNameOf("Trigger (Active)"), "Trigger");
  // The name is cut back to its plain form before the lookup, which matches exactly: lower-case
  // "trigger" finds no page.
  EXPECT_EQ(IOModePageOf(IOModeNameOf("Trigger (Active)")), IOModePage::Trigger);
  EXPECT_EQ(IOModePageOf("Capabilities"), IOModePage::Capabilities);
  EXPECT_EQ(IOModePageOf(""), std::nullopt);
  EXPECT_EQ(IOModePageOf("trigger"), std::nullopt);
}

TEST(IOConfigRules, OfferedModesFollowThePortsFirstCapability) {
  using C = IOCapabilityDescriptor;
  struct Case {
    const char* what;
    IOCapabilityDescriptors node;
    bool expert;
    Labels modes;
  };
  // "Disabled" is offered in every row, and "Trigger" as soon as the port has a capability
  // descriptor. Analog needs ADC or DAC, and Sync needs either sync direction. Expert mode adds
  // "Capabilities", but not for a port without a descriptor.
  const Case cases[] = {
      {"neither analog nor sync", {Capability(0)}, false, {"Disabled", "Trigger"}},
      {"neither, expert", {Capability(0)}, true, {"Disabled", "Trigger", "Capabilities"}},
      {"ADC", {Capability(0, &C::capADC)}, false, {"Disabled", "Analog", "Trigger"}},
      {"DAC", {Capability(0, &C::capDAC)}, false, {"Disabled", "Analog", "Trigger"}},
      {"sync output", {Capability(0, &C::capSyncOutput)}, false, {"Disabled", "Trigger", "Sync"}},
      {"sync input", {Capability(0, &C::capSyncInput)}, false, {"Disabled", "Trigger", "Sync"}},
      {"no capability of the port", {Capability(1, &C::capADC)}, true, {"Disabled"}},
      {"no capability", {}, true, {"Disabled"}},
      {"the first one counts",
       {nullptr, Capability(0), Capability(0, &C::capADC)},
       false,
       {"Disabled", "Trigger"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(IOOfferedModes(c.node, 0, c.expert), c.modes);
  }
}

TEST(IOConfigRules, APagesCapabilityIsThePortsLastOne) {
  // Port 1 is listed twice, with ADC first and sync input later. Only the sync flag may show, so
  // the later descriptor replaces the earlier one instead of merging with it. The offered modes go
  // the other way and use the first.
  const IOCapabilityDescriptors node{Capability(1, &IOCapabilityDescriptor::capADC),
                                     Capability(0, &IOCapabilityDescriptor::capDAC),
                                     Capability(1, &IOCapabilityDescriptor::capSyncInput), nullptr};
  const IOCapabilityDescriptor shown = IOPortCapability(node, 1);
  EXPECT_EQ(shown.ioID, 1);
  EXPECT_TRUE(shown.capSyncInput);
  EXPECT_FALSE(shown.capADC);
  EXPECT_TRUE(IOHasPortCapability(node, 1));
  // No descriptor of the port: every flag false, and none held.
  const IOCapabilityDescriptor missing = IOPortCapability(node, 2);
  // Walking the descriptor's own flag table means a flag added there is checked here too.
  for (const auto& flag : IOCapabilityDescriptor::Flags())
    EXPECT_FALSE(missing.*(flag.member)) << flag.key;
  EXPECT_FALSE(IOHasPortCapability(node, 2));
  // -1 is the ID that a label such as "Common" yields, so it has to be accepted and match nothing.
  EXPECT_FALSE(IOHasPortCapability(node, -1));
}

TEST(IOConfigRules, TheCommonPageShowsTheFirstGatewaySync) {
  struct Case {
    const char* what;
    IOConfigDescriptors node;
    // Empty when no gateway sync is expected, which differs from one whose flag is false.
    std::optional<bool> select6v6;
  };
  auto empty = std::make_shared<IOConfigurationDescriptorCommon>();
  const Case cases[] = {
      {"the first of two", {Port(0, {}), GatewaySync(true), GatewaySync(false)}, true},
      {"behind another common mode", {OtherCommon(), empty, GatewaySync(true)}, true},
      {"other common modes only", {OtherCommon(), Port(0, {})}, std::nullopt},
      {"no descriptors", {}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto sync = IOFirstGatewaySync(c.node);
    // This has to be an ASSERT: the next check dereferences the expected value, which is empty in
    // the rows without a gateway sync.
    ASSERT_EQ(sync.has_value(), c.select6v6.has_value());
    if (sync) {
      EXPECT_EQ(sync->select6v6Over5v, *c.select6v6);
    }
  }
}

TEST(IOConfigRules, OutputsAreThePortsWithOutputAndTriggerOutput) {
  using M = IOModeID;
  // Ports 0 and 1 each have one of the two modes and must be left out. Port 2 has both, in reverse
  // order with Sync between, and still counts.
  const IOConfigDescriptors node{Port(3, {M::Output, M::TriggerOutput}),
                                 Port(0, {M::Output}),
                                 Port(1, {M::TriggerOutput}),
                                 Port(2, {M::TriggerOutput, M::Sync, M::Output}),
                                 GatewaySync(false),
                                 nullptr};
  // The result keeps the list's order, 3 before 2, unlike the tool labels, which are sorted.
  EXPECT_EQ(IOOutputPorts(node), (std::vector<uint32_t>{3, 2}));
  EXPECT_TRUE(IOOutputPorts({}).empty());
  EXPECT_TRUE(IOPortHasMode(node, 1, M::TriggerOutput));
  EXPECT_FALSE(IOPortHasMode(node, 0, M::TriggerOutput));
  EXPECT_FALSE(IOPortHasMode(node, 7, M::Output));
}

// The first argument decides whether a level is named at all; when it is false, the second has no
// effect.
TEST(IOConfigRules, TheToggleNamesTheLevelItSetsNext) {
  EXPECT_EQ(IOToggleLabel(true, true), "Toggle (Low)");
  EXPECT_EQ(IOToggleLabel(true, false), "Toggle (High)");
  EXPECT_EQ(IOToggleLabel(false, true), "Toggle");
  EXPECT_EQ(IOToggleLabel(false, false), "Toggle");
}

TEST(IOConfigRules, StoreResultsGrowOneLineEach) {
  IOStoreResults results;
  EXPECT_EQ(results.Message(), "");
  results.Add("Node 5", true);
  EXPECT_EQ(results.Message(), "Configuration successfully saved for: Node 5");
  EXPECT_FALSE(results.AnyFailed());
  results.Add("Node 6", false);
  // A success after a failure still joins the first line: names are grouped by outcome, not by the
  // order they were added.
  results.Add("Node 7", true);
  EXPECT_EQ(results.Message(),
            "Configuration successfully saved for: Node 5, Node 7\n"
            "Failed to save configuration for: Node 6");
  EXPECT_TRUE(results.AnyFailed());
  // Clearing must drop the earlier names as well as the failure state, or Node 5 and Node 7 would
  // return in the next message.
  results.Clear();
  // Failures alone give no empty first line.
  results.Add("Node 6", false);
  EXPECT_EQ(results.Message(), "Failed to save configuration for: Node 6");
}

}  // namespace velmora::io_config_rules_test
