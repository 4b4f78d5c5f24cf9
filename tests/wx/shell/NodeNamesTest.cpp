#include "wx/shell/NodeNames.h"

#include <gtest/gtest.h>

#include <map>

namespace velmora::node_names_test {

constexpr uint32_t kNodeHardware = 11;
constexpr uint32_t kGatewayHardware = 12;

// A record with a version and a serial number carrying the node number.
DeviceInfo Identified(uint32_t number, bool gateway,
                      DeviceConnection connection = DeviceConnection::Serial) {
  const uint32_t hardware = gateway ? kGatewayHardware : kNodeHardware;
  ServiceResponseGetSerialNr serial;
  serial.serialNr = (uint64_t{hardware} << 19) | number;
  return DeviceInfo(0, connection,
                    ServiceResponseGetVersion(static_cast<ServiceHardwareTypeID>(hardware),
                                              ServiceRevisionTypeID::Rev0),
                    serial);
}

// A record known only by the address its traffic came from.
DeviceInfo Addressed(uint32_t address) {
  return DeviceInfo(address, DeviceConnection::Serial, ServiceResponseGetVersion(),
                    ServiceResponseGetSerialNr());
}

TEST(NodeNames, LongAndShortNames) {
  const struct {
    uint32_t node;
    DeviceInfo info;
    const char* longName;
    const char* shortName;
  } cases[] = {
      {40, Identified(12, false), "Node 12", "12"},
      {41, Identified(3, true), "Gateway 3", "3 (Gateway)"},
      // Only an address: the number from it, the traffic's node ID shown.
      {7, Addressed(7 << 2), "Node 7 (7)", "7 (7)"},
      {9, Addressed(0x8000 | (2 << 2)), "Gateway 2 (9)", "2 (9) (Gateway)"},
      // Nothing known: node number 0 and the node ID.
      {5, DeviceInfo(), "Node 0 (5)", "0 (5)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.longName);
    EXPECT_EQ(NodeDisplayName(c.node, c.info, false), c.longName);
    EXPECT_EQ(NodeDisplayName(c.node, c.info, true), c.shortName);
  }
}

TEST(NodeNames, DirectlyAttachedGatewayToKeep) {
  const struct {
    const char* name;
    std::vector<std::pair<uint32_t, DeviceInfo>> nodes;
    std::optional<uint32_t> kept;
  } cases[] = {
      {"the highest direct gateway, not the routed one",
       {{1, Identified(1, true)},
        {3, Identified(3, true)},
        {5, Identified(5, false)},
        {7, Identified(7, true, DeviceConnection::Routed)}},
       3},
      {"nodes only", {{2, Identified(2, false)}, {4, Identified(4, false)}}, std::nullopt},
      {"no nodes", {}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DirectGatewayToKeep(c.nodes), c.kept);
  }
}

// A port's records by node ID; a node without one is unknown.
struct PortRecords {
  std::map<uint32_t, DeviceInfo> records;
  DeviceInfo operator()(uint32_t node) const {
    const auto it = records.find(node);
    return it == records.end() ? DeviceInfo() : it->second;
  }
  std::vector<uint32_t> Nodes() const {
    std::vector<uint32_t> out;
    for (const auto& [node, info] : records) out.push_back(node);
    return out;
  }
};

TEST(NodeNames, ChoiceListsGatewaysFirstThenNodeNumbers) {
  PortRecords port{{{15, Identified(5, false)},
                    {12, Identified(2, false)},
                    {11, Identified(1, true)},
                    {20, Identified(2, false)}}};
  NodeChoiceState choice;
  const auto nodes = [&] { return port.Nodes(); };
  // The first node is selected at once.
  EXPECT_TRUE(UpdateNodeChoiceState(choice, 15, std::ref(port), nodes));
  EXPECT_FALSE(UpdateNodeChoiceState(choice, 12, std::ref(port), nodes));
  EXPECT_FALSE(UpdateNodeChoiceState(choice, 11, std::ref(port), nodes));
  EXPECT_EQ(choice.items, (std::vector<wxString>{"1 (Gateway)", "2", "5"}));
  EXPECT_EQ(choice.nodes, (std::vector<uint32_t>{11, 12, 15}));
  EXPECT_EQ(choice.selection, 2) << "node 15 stays selected";
  // An equal number goes before the one listed.
  EXPECT_FALSE(UpdateNodeChoiceState(choice, 20, std::ref(port), nodes));
  EXPECT_EQ(choice.nodes, (std::vector<uint32_t>{11, 20, 12, 15}));
  // Broadcast and a node already listed under its name change nothing.
  const NodeChoiceState before = choice;
  EXPECT_FALSE(UpdateNodeChoiceState(choice, 0xFFFF, std::ref(port), nodes));
  EXPECT_FALSE(UpdateNodeChoiceState(choice, 12, std::ref(port), nodes));
  EXPECT_EQ(choice.items, before.items);
  EXPECT_EQ(choice.selection, before.selection);
}

TEST(NodeNames, ChoiceRebuildsOnRenameAndRelists) {
  PortRecords port{{{12, Addressed(12 << 2)}, {15, Identified(5, false)}}};
  NodeChoiceState choice;
  const auto nodes = [&] { return port.Nodes(); };
  UpdateNodeChoiceState(choice, 12, std::ref(port), nodes);
  UpdateNodeChoiceState(choice, 15, std::ref(port), nodes);
  EXPECT_EQ(choice.items, (std::vector<wxString>{"5", "12 (12)"}));
  choice.selection = 1;  // node 12
  // Its identity arrives: number 3, so it now sorts first under a new name.
  port.records[12] = Identified(3, false);
  EXPECT_FALSE(UpdateNodeChoiceState(choice, 12, std::ref(port), nodes));
  EXPECT_EQ(choice.items, (std::vector<wxString>{"3", "5"}));
  EXPECT_EQ(choice.nodes, (std::vector<uint32_t>{12, 15}));
  EXPECT_EQ(choice.selection, 0) << "the selected node follows its item";

  // A relist from the port's nodes drops the selected node: the first item
  // is selected and the selection counts as changed.
  port.records.erase(12);
  port.records[30] = Identified(9, true);
  EXPECT_TRUE(UpdateNodeChoiceState(choice, -1, std::ref(port), nodes));
  EXPECT_EQ(choice.items, (std::vector<wxString>{"9 (Gateway)", "5"}));
  EXPECT_EQ(choice.selection, 0);
  // Relisting an empty port leaves nothing selected.
  port.records.clear();
  EXPECT_TRUE(UpdateNodeChoiceState(choice, -1, std::ref(port), nodes));
  EXPECT_TRUE(choice.items.empty());
  EXPECT_EQ(choice.selection, -1);
}

}  // namespace velmora::node_names_test
