// The expert sensor dialog's requests and sends, seen where they arrive: at
// the simulated nodes behind the gateway. The pages' Gets are registered by
// the tests as a page registers its own; questions are answered by a
// Prompter script.

#include <wx/infobar.h>

#include <algorithm>

#include "data/config/AbstractConfig.h"
#include "data/config/GlobalSamplingConfig.h"
#include "wx/Prompter.h"
#include "wx/gui/SensorConfigExpertShell.h"

namespace velmora::sensor_config_expert_sends_test {

using namespace sensor_config_expert_shell;
using State = test::SimulatedGateway::State;

// The rate the registered global page reads.
constexpr uint16_t kPageRate = 250;

class SensorConfigExpertSends : public SensorConfigExpertShell {
protected:
  void SetUp() override {
    SensorConfigExpertShell::SetUp();
    ScriptQuestions();
  }

  // The program in expert mode, nodes 5, 6 and (with `third`) 7 listening;
  // node 5 shown with the item selected.
  void Open(const wxString& item, bool third = false) {
    StartExpert();
    dialog->Show();
    OpenNodes(third);
    RegisterGets();
    ASSERT_TRUE(dialog->SelectNode(5));
    ClickItem(item);
    Settle();
    statuses.clear();
    baseline = gateway.Snapshot().deliveries.size();
    gateway.SetSilent(false);
  }

  // The global page as a page registers it: the record it reads, or none
  // with its error in the info bar when its value is refused.
  void RegisterGets() {
    ExpertPageOperations& pages = dialog->PageOperations();
    pages.global.get = [this](uint32_t node) -> ExpertRecord {
      gets.push_back(Line("GetGlobalConfig ", node));
      if (refuse) {
        dialog->ShowInfoMessage("Invalid global sampling rate!\n", wxICON_ERROR);
        return {};
      }
      auto record = std::make_shared<GlobalSamplingConfig>();
      record->freq = kPageRate;
      return record;
    };
    pages.customChannel.get = [this](uint32_t node, int32_t channel) {
      gets.push_back(Line("ApplyCustomChannel ", node, " ", channel));
      return customAccepted;
    };
  }

  // Everything the dialog sent before has reached the nodes once a later
  // request of its own (a sensor no page asks for) has reached each of
  // them. Each node's messages keep their order, in the node's reliable
  // transport, but the nodes' transports do not wait for one another: a
  // message to node 5 waiting behind one not yet acknowledged reaches it
  // after a later one has reached node 6.
  State Arrived() {
    VelmoraConfig marker;
    marker.SetIsRequest(true);
    marker.AddConfig(ConfigType::OtherAxisConfig, static_cast<int32_t>(200 + markers_++),
                     AxisConfigDescriptorType::Configuration);
    std::vector<uint32_t> nodes;
    wxCheckedListCtrl* list = dialog->GetNodeList();
    for (long row = 0; row < list->GetItemCount(); ++row) nodes.push_back(list->GetItemID(row));
    EXPECT_FALSE(nodes.empty());
    for (uint32_t node : nodes) EXPECT_TRUE(dialog->SendConfig(port, marker, node)) << node;
    EXPECT_TRUE(gateway.WaitFor([&](const State& state) {
      return std::all_of(nodes.begin(), nodes.end(),
                         [&](uint32_t node) { return Delivered(state, node, marker) == 1; });
    })) << testing::PrintToString(nodes);
    return gateway.Snapshot();
  }
  // How many messages that carry the set's bytes reached the node since the
  // test's dialog was opened.
  size_t Delivered(const State& state, uint32_t node, const VelmoraConfig& set) const {
    const std::vector<uint8_t> bytes = set.GetBytes();
    return static_cast<size_t>(std::count_if(
        state.deliveries.begin() + static_cast<std::ptrdiff_t>(baseline), state.deliveries.end(),
        [&](const auto& d) {
          return d.node == node && std::search(d.payload.begin(), d.payload.end(), bytes.begin(),
                                               bytes.end()) != d.payload.end();
        }));
  }
  // The global rates of the configurations written to the node.
  static std::vector<uint16_t> WrittenRates(const State& state, uint32_t node) {
    std::vector<uint16_t> rates;
    const auto it = state.configsWritten.find(node);
    if (it == state.configsWritten.end()) return rates;
    for (const VelmoraConfig& set : it->second) {
      if (set.HasConfig(ConfigType::GlobalSamplingConfig))
        rates.push_back(set.GetGlobalSamplingConfig().freq);
    }
    return rates;
  }
  static size_t WrittenDefaults(const State& state, uint32_t node) {
    const auto it = state.configsWritten.find(node);
    if (it == state.configsWritten.end()) return 0;
    return static_cast<size_t>(std::count_if(
        it->second.begin(), it->second.end(),
        [](const VelmoraConfig& set) { return set.GetIsDefault() && !set.GetIsRequest(); }));
  }
  // The node menu with the item at `position` chosen, from a row or from
  // the column header ("Broadcast options").
  void ChooseFromMenu(size_t position, bool broadcastOptions) {
    dialog->SetPopupRunner([position](wxWindow& owner, wxMenu& menu) {
      const wxMenuItem* item = menu.FindItemByPosition(position);
      wxCommandEvent chosen(wxEVT_MENU, item->GetId());
      chosen.SetEventObject(&menu);
      owner.GetEventHandler()->ProcessEvent(chosen);
    });
    wxCheckedListCtrl* list = dialog->GetNodeList();
    wxListEvent opened(broadcastOptions ? wxEVT_LIST_COL_RIGHT_CLICK : wxEVT_LIST_ITEM_RIGHT_CLICK,
                       list->GetId());
    opened.SetEventObject(list);
    list->GetEventHandler()->ProcessEvent(opened);
  }
  // The info bar's text; empty while it is hidden.
  void Press(const char* button) {
    auto* control = Control<wxButton>(button);
    wxCommandEvent click(wxEVT_BUTTON, control->GetId());
    click.SetEventObject(control);
    control->GetEventHandler()->ProcessEvent(click);
  }
  void CheckNodes(std::initializer_list<uint32_t> nodes) {
    wxCheckedListCtrl* list = dialog->GetNodeList();
    for (long row = 0; row < list->GetItemCount(); ++row) {
      const uint32_t id = list->GetItemID(row);
      list->Check(row, std::find(nodes.begin(), nodes.end(), id) != nodes.end());
    }
  }
  void Broadcast(bool on) {
    wxCommandEvent box;
    box.SetInt(on ? 1 : 0);
    dialog->OnCheckBroadcast(box);
  }
  // The request for the item's entries, as the node receives it.
  static VelmoraConfig RequestOf(std::initializer_list<std::pair<ConfigType, int32_t>> entries,
                                 bool defaults) {
    VelmoraConfig set;
    set.SetIsRequest(true);
    if (defaults) set.SetIsDefault(true);
    for (const auto& [type, id] : entries)
      set.AddConfig(type, id, AxisConfigDescriptorType::Configuration);
    return set;
  }

  Lines gets;
  size_t baseline = 0;
  bool refuse = false;
  bool customAccepted = true;

private:
  uint32_t markers_ = 0;
};

// Menu positions of the node menu.
constexpr size_t kRequestSelected = 0;
constexpr size_t kApplySelected = 1;
constexpr size_t kRequestDefault = 2;
constexpr size_t kApplyDefault = 3;

TEST_F(SensorConfigExpertSends, RequestsCarryTheItemsEntriesToTheNodesTheyAddress) {
  Open("Accelerometer");
  const VelmoraConfig accel = RequestOf({{ConfigType::AccelConfig, -1},
                                         {ConfigType::AccelConfigExt, -1},
                                         {ConfigType::TripleAxisConfig, 0},
                                         {ConfigType::TripleAxisConfig, 5},
                                         {ConfigType::TripleAxisConfig, 8}},
                                        false);
  // The entries as the wire carries them: 0x40, length, sensor for each
  // triple-axis sensor; the whole types only as type bits.
  EXPECT_EQ(accel.GetRequestData(), (std::vector<uint8_t>{0x40, 3, 0, 0x40, 3, 5, 0x40, 3, 8}));

  // The Request button asks every node, the broadcast box cleared.
  Press("sensor_settings_node_list_request");
  // "Request selected config" from the node's menu asks the node only; from
  // "Broadcast options", every node.
  ChooseFromMenu(kRequestSelected, false);
  State state = Arrived();
  EXPECT_EQ(Delivered(state, 5, accel), 2u);
  EXPECT_EQ(Delivered(state, 6, accel), 1u);
  ChooseFromMenu(kRequestSelected, true);
  state = Arrived();
  EXPECT_EQ(Delivered(state, 5, accel), 3u);
  EXPECT_EQ(Delivered(state, 6, accel), 2u);

  // Defaults: the node only, unless every node was chosen.
  const VelmoraConfig defaults = RequestOf({{ConfigType::AccelConfig, -1},
                                            {ConfigType::AccelConfigExt, -1},
                                            {ConfigType::TripleAxisConfig, 0},
                                            {ConfigType::TripleAxisConfig, 5},
                                            {ConfigType::TripleAxisConfig, 8}},
                                           true);
  ChooseFromMenu(kRequestDefault, false);
  Broadcast(true);
  ChooseFromMenu(kRequestDefault, false);
  Broadcast(false);
  state = Arrived();
  EXPECT_EQ(Delivered(state, 5, defaults), 2u);
  EXPECT_EQ(Delivered(state, 6, defaults), 1u);

  // An item outside the table still asks, with no entries.
  ClickItem("Custom Channels");
  Settle();
  ChooseFromMenu(kRequestSelected, false);
  state = Arrived();
  EXPECT_EQ(Delivered(state, 5, RequestOf({}, false)), 1u);
  // Requests are not announced; the library's exit announces a set with the
  // default flag as a reset, asked for or not.
  const wxString name = window->GetNodeName(5, port, false);
  EXPECT_EQ(statuses, (Lines{Text("3 Resetting the configuration of " + name + "."),
                             "3 Resetting the configuration of all nodes."}));
  EXPECT_EQ(questions, Lines{});
}

TEST_F(SensorConfigExpertSends, RequestAllOnAPortThatIsNotStartedSendsNothing) {
  Open("Global");
  window->GetSettings().portStates[port] = 0;
  Press("sensor_settings_node_list_request_all");
  ChooseFromMenu(4, true);
  window->GetSettings().portStates[port] = SensorConfigFrame::kPortStarted;
  VelmoraConfig everything;
  for (uint32_t t = 0; t < kConfigTypeCount; ++t)
    everything.AddConfig(static_cast<ConfigType>(t), -1, AxisConfigDescriptorType::Configuration);
  everything.SetIsRequest(true);
  State state = Arrived();
  EXPECT_EQ(Delivered(state, 5, everything), 0u);
  EXPECT_EQ(Delivered(state, 6, everything), 0u);
  // Started, the same button asks every node.
  Press("sensor_settings_node_list_request_all");
  state = Arrived();
  EXPECT_EQ(Delivered(state, 5, everything), 1u);
  EXPECT_EQ(Delivered(state, 6, everything), 1u);
  EXPECT_EQ(statuses, Lines{});
}

TEST_F(SensorConfigExpertSends, AResetAsksAndSendsTheDefaultsAndAnItemWithoutEntriesResetsNothing) {
  Open("Global");
  // Every node, chosen in "Broadcast options": the question names them with
  // two blanks.
  answer = wxNO;
  ChooseFromMenu(kApplyDefault, true);
  answer = wxYES;
  ChooseFromMenu(kApplyDefault, true);
  ChooseFromMenu(kApplyDefault, false);
  const wxString name = window->GetNodeName(5, port, false);
  EXPECT_EQ(questions,
            (Lines{"Confirm: Are you sure to reset the Global configuration of  all nodes to its "
                   "default settings?",
                   "Confirm: Are you sure to reset the Global configuration of  all nodes to its "
                   "default settings?",
                   Text("Confirm: Are you sure to reset the Global configuration of " + name +
                        " to its default settings?")}));
  ASSERT_TRUE(gateway.WaitFor([](const State& state) { return WrittenDefaults(state, 5) == 2; }));
  State state = Arrived();
  EXPECT_EQ(WrittenDefaults(state, 6), 1u);
  const VelmoraConfig reset = [] {
    VelmoraConfig set;
    set.SetIsDefault(true);
    set.AddConfig(ConfigType::GlobalSamplingConfig, -1, AxisConfigDescriptorType::Configuration);
    return set;
  }();
  EXPECT_EQ(Delivered(state, 5, reset), 2u);
  EXPECT_EQ(statuses, (Lines{"3 Resetting the configuration of all nodes.",
                             Text("3 Resetting the configuration of " + name + ".")}));

  // "Sensors" and the custom channels name no configuration: no question,
  // nothing sent, nothing announced.
  questions.clear();
  statuses.clear();
  for (const char* item : {"Sensors", "Custom Channels"}) {
    ClickItem(item);
    Settle();
    ChooseFromMenu(kApplyDefault, false);
    ChooseFromMenu(kApplyDefault, true);
  }
  state = Arrived();
  EXPECT_EQ(questions, Lines{});
  EXPECT_EQ(WrittenDefaults(state, 5), 2u);
  EXPECT_EQ(WrittenDefaults(state, 6), 1u);
  Settle();
  EXPECT_EQ(statuses, Lines{});
}

TEST_F(SensorConfigExpertSends, ApplySendsThePageToEachCheckedNodeThatHoldsIt) {
  Open("Global", true);
  // Node 6 reports no global sampling: one question, two sends.
  CheckNodes({5, 6, 7});
  Press("sensor_settings_apply");
  EXPECT_EQ(gets, (Lines{"GetGlobalConfig 5", "GetGlobalConfig 7"}));
  EXPECT_EQ(questions, (Lines{"Confirm: Are you sure you want to send the (modified) Global "
                              "configuration to all checked nodes?"}));
  ASSERT_TRUE(gateway.WaitFor([](const State& state) {
    return WrittenRates(state, 5).size() == 1 && WrittenRates(state, 7).size() == 1;
  }));
  State state = Arrived();
  EXPECT_EQ(WrittenRates(state, 5), std::vector<uint16_t>{kPageRate});
  EXPECT_EQ(WrittenRates(state, 6), std::vector<uint16_t>{});
  EXPECT_EQ(WrittenRates(state, 7), std::vector<uint16_t>{kPageRate});

  // No: nothing sent, nothing posted.
  gets.clear();
  questions.clear();
  statuses.clear();
  answer = wxNO;
  Press("sensor_settings_apply");
  EXPECT_EQ(questions.size(), 1u);
  EXPECT_EQ(gets, Lines{"GetGlobalConfig 5"});
  state = Arrived();
  EXPECT_EQ(WrittenRates(state, 5).size(), 1u);
  EXPECT_EQ(WrittenRates(state, 7).size(), 1u);
  Settle();
  EXPECT_EQ(statuses, Lines{});

  // The broadcast box: one question, one message to every node, read from
  // the selected node's page.
  gets.clear();
  questions.clear();
  answer = wxYES;
  Broadcast(true);
  Press("sensor_settings_apply");
  Broadcast(false);
  EXPECT_EQ(gets, Lines{"GetGlobalConfig 5"});
  EXPECT_EQ(questions, (Lines{"Confirm: Are you sure you want to broadcast the (modified) Global "
                              "configuration to all nodes?"}));
  ASSERT_TRUE(
      gateway.WaitFor([](const State& state) { return WrittenRates(state, 6).size() == 1; }));
  state = Arrived();
  for (const uint32_t node : {5u, 6u, 7u})
    EXPECT_EQ(WrittenRates(state, node).back(), kPageRate) << node;
  EXPECT_EQ(WrittenRates(state, 5).size(), 2u);
  Settle();
  EXPECT_EQ(statuses, Lines{"3 Broadcasting the configuration to all nodes."});

  // None checked: the dialog says what to do.
  CheckNodes({});
  gets.clear();
  Press("sensor_settings_apply");
  EXPECT_EQ(gets, Lines{});
  EXPECT_EQ(InfoText(), "Check the nodes that should receive the (modified) configuration!");
}

TEST_F(SensorConfigExpertSends, ARefusedPageSendsNothingAndSaysSo) {
  Open("Global");
  refuse = true;
  // "Apply selected config": the page's error stays in the info bar.
  ChooseFromMenu(kApplySelected, false);
  EXPECT_EQ(InfoText(), "Invalid global sampling rate!");
  CheckNodes({5, 6});
  Press("sensor_settings_apply");
  // A page that registered no Get refuses the same way.
  ClickItem("Radio");
  Settle();
  ChooseFromMenu(kApplySelected, false);
  const State state = Arrived();
  EXPECT_EQ(WrittenRates(state, 5), std::vector<uint16_t>{});
  EXPECT_EQ(questions, Lines{});
  Settle();
  EXPECT_EQ(statuses, (Lines{"1 Unable to create the Global configuration.",
                             "1 Unable to create the Global configuration.",
                             "1 Unable to create the Radio configuration."}));
}

TEST_F(SensorConfigExpertSends, ApplySelectedSendsToTheNodeOrBroadcastsFromIt) {
  Open("Global");
  const wxString name = window->GetNodeName(5, port, false);
  ChooseFromMenu(kApplySelected, false);
  ChooseFromMenu(kApplySelected, true);
  EXPECT_EQ(questions,
            (Lines{Text("Confirm: Are you sure you want to send the (modified) Global "
                        "configuration to " +
                        name + "?"),
                   Text("Confirm: Are you sure you want to broadcast the (modified) Global "
                        "configuration from " +
                        name + " to all nodes?")}));
  ASSERT_TRUE(
      gateway.WaitFor([](const State& state) { return WrittenRates(state, 6).size() == 1; }));
  const State state = Arrived();
  EXPECT_EQ(WrittenRates(state, 5), (std::vector<uint16_t>{kPageRate, kPageRate}));
  EXPECT_EQ(WrittenRates(state, 6), std::vector<uint16_t>{kPageRate});
  Settle();
  EXPECT_EQ(statuses, (Lines{Text("3 Sending configuration to " + name + "."),
                             "3 Broadcasting the configuration to all nodes."}));
}

TEST_F(SensorConfigExpertSends, CustomChannelsAreRegisteredForEachCheckedNodeAndNeverSent) {
  Open("Custom Channels");
  CheckNodes({5, 6});
  Press("sensor_settings_apply");
  ChooseFromMenu(kApplySelected, false);
  EXPECT_EQ(gets, (Lines{"ApplyCustomChannel 5 -1", "ApplyCustomChannel 6 -1",
                         "ApplyCustomChannel 5 -1"}));
  Settle();
  EXPECT_EQ(statuses, Lines{});
  customAccepted = false;
  Press("sensor_settings_apply");
  ChooseFromMenu(kApplySelected, false);
  const State state = Arrived();
  EXPECT_EQ(questions, Lines{});
  for (const uint32_t node : {5u, 6u}) EXPECT_EQ(state.configsWritten.count(node), 0u) << node;
  Settle();
  EXPECT_EQ(statuses, (Lines{"1 Unable to create the Custom Channel configuration.",
                             "1 Unable to create the custom channel."}));
}

}  // namespace velmora::sensor_config_expert_sends_test
