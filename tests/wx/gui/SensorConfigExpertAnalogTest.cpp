// The expert sensor dialog's analog pages as the program makes them: nodes
// simulated behind the gateway on a pseudo-terminal report sensor boards at
// stack positions 1 and 3 with second-generation inputs, second-generation
// inputs alone, and the older ADC block. The pages are shown from the tree,
// edited as the user would and applied with the dialog's Apply button; what
// is sent is read where it arrives, at the nodes.

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/infobar.h>
#include <wx/panel.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "data/config/ADC2Config.h"
#include "data/config/ADCConfig.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/KRynBoardConfig.h"
#include "wx/NodeInfo.h"
#include "wx/Prompter.h"
#include "wx/gui/SensorConfigExpertShell.h"
#include "wx/sensor/AnalogFrontEnd.h"

namespace velmora::sensor_config_expert_analog_test {

using namespace sensor_config_expert_shell;
using State = test::SimulatedGateway::State;

using gui_shell_fixture::kOrange;
using gui_shell_fixture::kRed;

// Nodes: 5 with the boards and inputs, 6 with inputs only, 7 with the ADC
// block, 8 with inputs whose every sampling channel is taken.
constexpr uint32_t kBoardNode = 5;
constexpr uint32_t kInputsNode = 6;
constexpr uint32_t kAdcNode = 7;
constexpr uint32_t kFullNode = 8;

std::shared_ptr<GlobalSamplingConfig> Global(uint16_t rate) {
  auto global = std::make_shared<GlobalSamplingConfig>();
  global->freq = rate;
  global->globalEnable = true;
  global->transmitEnable = true;
  return global;
}

ChannelConfig Channel(AnalogMode mode, bool ac, uint32_t inputSelect, uint32_t resistive,
                      uint32_t capacitive, uint8_t gain, uint16_t lowPass) {
  ChannelConfig channel;
  SetAnalogModeSwitches(channel, mode, ac);
  channel.inputSelect = inputSelect;
  channel.resistiveFeedback = resistive;
  channel.capacitiveFeedback = capacitive;
  channel.amplifierGain = gain;
  channel.injectCurrent = 40;
  channel.lowPassCutoffFrequency = lowPass;
  return channel;
}

// Board 1: IEPE at a gain of 0.5, Charge at 2 steps of 100 pF, a channel in
// no editable mode (injection without its pot) and Voltage DC at 100; board
// 3: Voltage AC at 40000. The IEPE supply on at 12 V.
std::shared_ptr<KrynBoardConfig> Boards() {
  auto boards = std::make_shared<KrynBoardConfig>();
  IndustrialBoardNonDiff first;
  first.stackPosition = 1;
  first.ibndRevision = 0;
  first.channelConfig[0] = Channel(AnalogMode::IEPE, false, 1, 0, 0, 0x45, 1000);
  first.channelConfig[1] = Channel(AnalogMode::Charge, false, 1, 1, 1, 0x42, 500);
  ChannelConfig custom = Channel(AnalogMode::IEPE, false, 3, 2, 3, 0x47, 300);
  custom.currentInjectPotEnable = false;
  custom.gainPotEnable = true;
  first.channelConfig[2] = custom;
  first.channelConfig[3] = Channel(AnalogMode::Voltage, false, 0, 0, 0, 0x5A, 2000);
  IndustrialBoardNonDiff third;
  third.stackPosition = 3;
  third.channelConfig.fill(Channel(AnalogMode::Voltage, true, 1, 2, 0, 0x6A, 5000));
  boards->nonDiffBoard = {first, third};
  boards->voltageIEPE.enable = true;
  boards->voltageIEPE.potEnable = true;
  boards->voltageIEPE.voltage = 120;
  return boards;
}

ADCGroupDescriptor Group(uint8_t channel, uint16_t mod) {
  ADCGroupDescriptor group;
  group.samplingChannel = channel;
  group.mod = mod;
  return group;
}

ADCInputDescriptor Input(uint8_t channel, uint8_t position, uint8_t index, float scale = 1.0f) {
  ADCInputDescriptor input;
  input.samplingChannel = channel;
  input.channelPosition = position;
  input.inputADCIndex = index;
  input.scale = scale;
  return input;
}

std::shared_ptr<ADC2Config> Inputs(std::vector<ADCGroupDescriptor> groups,
                                   std::vector<ADCInputDescriptor> inputs) {
  auto record = std::make_shared<ADC2Config>();
  record->groups = std::move(groups);
  record->inputs = std::move(inputs);
  return record;
}

test::SimulatedNodeSpec Node(uint32_t id) {
  test::SimulatedNodeSpec spec(id);
  spec.serialNr = (uint64_t{static_cast<uint32_t>(spec.hardware)} << 19) | id;
  switch (id) {
    case kBoardNode:
      spec.config.AddConfig(Global(1000));
      spec.config.AddConfig(Boards());
      // Sparse indexes: 5 and 9 on channel 1, 2 on channel 2.
      spec.config.AddConfig(
          Inputs({Group(1, 1), Group(2, 4)}, {Input(1, 0, 5), Input(2, 0, 2), Input(1, 1, 9)}));
      break;
    case kInputsNode:
      spec.config.AddConfig(Global(1000));
      spec.config.AddConfig(Inputs({Group(1, 1), Group(2, 4)},
                                   {Input(1, 0, 0), Input(1, 1, 1, 2.0f), Input(2, 0, 2)}));
      break;
    case kAdcNode: {
      spec.config.AddConfig(Global(100));
      auto adc = std::make_shared<ADCConfig>();
      adc->Set(ADCChannel::A3, ADCChannel::A5);
      adc->asGPIO2 = true;
      adc->scale1 = 1.5f;
      adc->scale2 = -2.0f;
      adc->offset1 = 100;
      adc->offset2 = -5;
      adc->mod = 2;
      spec.config.AddConfig(adc);
      break;
    }
    case kFullNode: {
      spec.config.AddConfig(Global(1000));
      std::vector<ADCGroupDescriptor> groups;
      for (unsigned channel = 1; channel <= 255; ++channel)
        groups.push_back(Group(static_cast<uint8_t>(channel), 7));
      spec.config.AddConfig(Inputs(groups, {Input(1, 0, 0)}));
      break;
    }
    default: break;
  }
  return spec;
}

// The groups as "g<channel>/<mod>" and the inputs as
// "<index>@<channel>:<position>", each in record order.
std::string Layout(const ADC2Config& config) {
  std::ostringstream text;
  for (const auto& group : config.groups)
    text << "g" << unsigned{group.samplingChannel} << "/" << group.mod << " ";
  text << "|";
  for (const auto& input : config.inputs)
    text << " " << unsigned{input.inputADCIndex} << "@" << unsigned{input.samplingChannel} << ":"
         << unsigned{input.channelPosition};
  return text.str();
}

std::string Wire(const ChannelConfig& channel) { return Text(wxString(channel.ToString())); }

class SensorConfigExpertAnalog : public SensorConfigExpertShell {
protected:
  void SetUp() override {
    SensorConfigExpertShell::SetUp();
    ScriptQuestions(Asked::WithCaption,
                    [](const wxString& caption) { return caption == "Confirm" ? wxYES : wxOK; });
  }

  // The program in expert mode with the nodes listening; the first shown.
  void Open(const std::vector<uint32_t>& nodes,
            const std::map<wxString, std::string>* resources = nullptr) {
    StartExpert(resources);
    dialog->Show();
    for (const uint32_t id : nodes) {
      const test::SimulatedNodeSpec spec = Node(id);
      received[id] = spec.config;
      gateway.AddNode(spec);
    }
    ConnectNodes(nodes.size());
    for (const uint32_t id : nodes) ASSERT_EQ(dialog->Store().Current(port).count(id), 1u) << id;
    statuses.clear();
  }
  // The node's settings record, which keeps its sensor capacitances.
  NodeInfo& Settings(uint32_t node) {
    const DeviceInfo device = window->GetDeviceInfo(port, node);
    return window->GetSettings().GetNodeInfo(device.GetNodeID(), device.serialNr);
  }
  // The node selected in the list (and alone checked, so Apply sends to it
  // only) and the item in the tree, as the user clicks them; the page is
  // filled once the queued calls ran.
  void Show(uint32_t node, const wxString& item) {
    ASSERT_TRUE(dialog->SelectNode(node));
    Settle();
    ClickItem(item);
    Settle();
  }

  void Pick(const char* name, const wxString& item) {
    auto* choice = Control<wxChoice>(name);
    ASSERT_NE(choice, nullptr) << name;
    ASSERT_NE(choice->FindString(item), wxNOT_FOUND) << name << " " << Text(item);
    choice->SetStringSelection(item);
    wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
    event.SetEventObject(choice);
    event.SetInt(choice->GetSelection());
    choice->GetEventHandler()->ProcessEvent(event);
    Settle();
  }
  // Typed: the field raises its text event.
  void Type(const char* name, const wxString& text) {
    auto* field = Control<wxTextEntry>(name);
    ASSERT_NE(field, nullptr) << name;
    field->SetValue(text);
    Settle();
  }
  void Tick(const char* name, wxCheckBoxState state) {
    auto* box = Control<wxCheckBox>(name);
    ASSERT_NE(box, nullptr) << name;
    box->Set3StateValue(state);
    wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
    event.SetEventObject(box);
    event.SetInt(state);
    box->GetEventHandler()->ProcessEvent(event);
    Settle();
  }
  wxString Value(const char* name) const { return Control<wxTextEntry>(name)->GetValue(); }
  wxString Chosen(const char* name) const { return Control<wxChoice>(name)->GetStringSelection(); }
  bool On(const char* name) const { return Control<wxWindow>(name)->IsEnabled(); }
  Lines Items(const char* name) const {
    Lines items;
    const auto* choice = Control<wxChoice>(name);
    for (unsigned i = 0; i < choice->GetCount(); ++i) items.push_back(Text(choice->GetString(i)));
    return items;
  }
  wxColour Colour(const char* name) const { return Control<wxWindow>(name)->GetBackgroundColour(); }
  wxString InfoBarText() const {
    if (!dialog->GetInfoBar()->IsShown()) return wxString();
    for (wxWindow* child : dialog->GetInfoBar()->GetChildren()) {
      if (auto* text = dynamic_cast<wxStaticText*>(child)) return text->GetLabel();
    }
    return wxString();
  }

  // The Apply button, pressed: the page is read and, once the question is
  // answered, sent to the checked node before this returns. Nothing queued
  // has run yet, so the page shows what the read marked. A press that
  // `sends` lets the nodes take the set; one that does not leaves them deaf,
  // so nothing the library sends meanwhile refreshes the page.
  void Apply(bool sends = true) {
    questions.clear();
    statuses.clear();
    if (sends) gateway.SetSilent(false);
    auto* apply = Control<wxButton>("sensor_settings_apply");
    wxCommandEvent pressed(wxEVT_BUTTON, apply->GetId());
    pressed.SetEventObject(apply);
    apply->GetEventHandler()->ProcessEvent(pressed);
    if (!sends) Settle();
  }
  // The set written to the node as its `count`th, once the dialog holds
  // what the node has since. (The library asks the node again for what it
  // wrote, at a time of its own: the node is asked here after the write,
  // and its answer waited for.)
  VelmoraConfig Written(uint32_t node, size_t count) {
    EXPECT_TRUE(gateway.WaitFor([&](const State& state) {
      const auto written = state.configsWritten.find(node);
      return written != state.configsWritten.end() && written->second.size() >= count;
    })) << "set "
        << count << " for node " << node;
    VelmoraConfig request;
    request.SetIsRequest(true);
    for (uint32_t type = 0; type < kConfigTypeCount; ++type)
      request.AddConfig(static_cast<ConfigType>(type), -1, AxisConfigDescriptorType::Configuration);
    const size_t before = gateway.Snapshot().deliveries.size();
    EXPECT_TRUE(dialog->SendConfig(port, request, node));
    const std::vector<uint8_t> bytes = request.GetBytes();
    EXPECT_TRUE(gateway.WaitFor([&](const State& state) {
      return std::any_of(state.deliveries.begin() + static_cast<std::ptrdiff_t>(before),
                         state.deliveries.end(), [&](const auto& d) {
                           return d.node == node &&
                                  std::search(d.payload.begin(), d.payload.end(), bytes.begin(),
                                              bytes.end()) != d.payload.end();
                         });
    }));
    AnswersIn();
    const State state = gateway.Snapshot();
    const auto it = state.configsWritten.find(node);
    return it == state.configsWritten.end() ? VelmoraConfig() : it->second.back();
  }
  // Nothing left the dialog: no question, no send.
  void ExpectNothingSent() {
    EXPECT_EQ(std::count_if(questions.begin(), questions.end(),
                            [](const auto& q) { return q.rfind("Confirm: ", 0) == 0; }),
              0);
    EXPECT_EQ(std::count_if(statuses.begin(), statuses.end(),
                            [](const auto& s) { return s.rfind("3 Sending", 0) == 0; }),
              0);
  }

  std::map<uint32_t, VelmoraConfig> received;
};

// What the board part shows for an input: the mode, the texts and which
// controls are on.
struct BoardView {
  const char* item;
  std::string mode;
  std::string gain;
  std::string coupling;
  std::string capacitance;
  // capacitance, charge gain, corner, current, coupling, gain, low-pass
  std::string enabled;
};

TEST_F(SensorConfigExpertAnalog, TheBoardPartShowsEachInputAndAllOfThem) {
  Open({kBoardNode});
  // Input 2 (key 1) has its charge sensor's capacitance stored.
  Settings(kBoardNode).krynCapacity[1] = 1000;
  const std::vector<BoardView> views{
      {"Input 1", "IEPE", "0.5", "AC", "", "0001011"},
      {"Input 2", "Charge", "20", "dQ", "1000", "1110011"},
      {"Input 3", "Custom", "7", "", "", "0000000"},
      {"Input 4", "Voltage", "100", "DC", "", "0000111"},
      {"Input 9", "Voltage", "40000", "AC", "", "0000111"},
      {"Analog Inputs (All)", "<undefined>", "<undefined>", "<undefined>", "<undefined>",
       "0000000"},
  };
  const char* const enables[] = {"sensor_settings_analog_sensor_capacity",
                                 "sensor_settings_analog_charge_gain",
                                 "sensor_settings_analog_corner_freq",
                                 "sensor_settings_analog_current_inject",
                                 "sensor_settings_analog_coupling",
                                 "sensor_settings_analog_gain",
                                 "sensor_settings_analog_lpf"};
  for (const BoardView& view : views) {
    SCOPED_TRACE(view.item);
    Show(kBoardNode, view.item);
    EXPECT_EQ(Book()->GetSelection(), 6);
    EXPECT_EQ(Text(Chosen("sensor_settings_analog_mode")), view.mode);
    EXPECT_EQ(Text(Value("sensor_settings_analog_gain")), view.gain);
    EXPECT_EQ(Text(Chosen("sensor_settings_analog_coupling")), view.coupling);
    EXPECT_EQ(Text(Value("sensor_settings_analog_sensor_capacity")), view.capacitance);
    std::string enabled;
    for (const char* name : enables) enabled += On(name) ? '1' : '0';
    EXPECT_EQ(enabled, view.enabled);
    // The board part is shown; the inputs' index and channel say nothing
    // beside it.
    EXPECT_TRUE(Control<wxPanel>("sensor_settings_analog_board")->IsShown());
    EXPECT_TRUE(Control<wxPanel>("sensor_settings_analog_adc")->IsShown());
    EXPECT_FALSE(Control<wxChoice>("sensor_settings_analog_adc_index")->IsShown());
  }
  EXPECT_EQ(Text(Control<wxStaticText>("sensor_settings_analog_title")->GetLabel()),
            "Combined Analog Input Settings");
  // An input without its board shows nothing to edit.
  ASSERT_TRUE(dialog->UseKrynBoardConfig(dialog->Store().Current(port)[kBoardNode], 5));
  EXPECT_EQ(Text(Chosen("sensor_settings_analog_mode")), "Custom");
  EXPECT_EQ(Control<wxChoice>("sensor_settings_analog_mode")->GetSelection(), 4);
  for (const char* name : enables) EXPECT_FALSE(On(name)) << name;

  // The charge sensor's items follow its capacitance, with the feedback
  // capacitor's corners.
  Show(kBoardNode, "Input 2");
  EXPECT_EQ(Text(Control<wxStaticText>("sensor_settings_analog_title")->GetLabel()),
            "Analog Input 2 Settings");
  EXPECT_EQ(Items("sensor_settings_analog_charge_gain"),
            (Lines{"100 (10pF)", "10 (100pF)", "1 (1nF)", "0.1 (10nF)"}));
  EXPECT_EQ(Text(Chosen("sensor_settings_analog_charge_gain")), "10 (100pF)");
  EXPECT_EQ(Items("sensor_settings_analog_corner_freq"), (Lines{"1.6 kHz", "160 Hz", "16 Hz"}));
  EXPECT_EQ(Text(Chosen("sensor_settings_analog_corner_freq")), "1.6 kHz");
  Screenshot("expert-analog-charge");
  Type("sensor_settings_analog_sensor_capacity", "5");
  EXPECT_EQ(Items("sensor_settings_analog_charge_gain"),
            (Lines{"0.5 (10pF)", "0.05 (100pF)", "0.005 (1nF)", "0.0005 (10nF)"}));
  // Typed wrong: red, said, and the last valid capacitance's items kept.
  Type("sensor_settings_analog_sensor_capacity", "0");
  EXPECT_EQ(Colour("sensor_settings_analog_sensor_capacity"), kRed);
  EXPECT_EQ(Text(InfoBarText()), "Invalid sensor capacitance!");
  EXPECT_EQ(Items("sensor_settings_analog_charge_gain").front(), "0.5 (10pF)");
  Type("sensor_settings_analog_sensor_capacity", "470");
  EXPECT_NE(Colour("sensor_settings_analog_sensor_capacity"), kRed);
  EXPECT_EQ(InfoBarText(), "");
  EXPECT_EQ(Items("sensor_settings_analog_charge_gain").front(), "47 (10pF)");

  // Voltage's coupling comes back as last chosen after another mode.
  Show(kBoardNode, "Input 4");
  Pick("sensor_settings_analog_mode", "IEPE");
  EXPECT_EQ(Text(Chosen("sensor_settings_analog_coupling")), "AC");
  EXPECT_FALSE(On("sensor_settings_analog_coupling"));
  Pick("sensor_settings_analog_mode", "Voltage");
  EXPECT_EQ(Text(Chosen("sensor_settings_analog_coupling")), "DC");
  Pick("sensor_settings_analog_coupling", "AC");
  Pick("sensor_settings_analog_mode", "Resistive");
  Pick("sensor_settings_analog_mode", "Voltage");
  EXPECT_EQ(Text(Chosen("sensor_settings_analog_coupling")), "AC");

  // The combined page's mode choice offers "<undefined>" only while the
  // inputs' modes differ.
  Show(kBoardNode, "Analog Inputs (All)");
  for (const char* box :
       {"sensor_settings_analog_adc_enable_sampling", "sensor_settings_analog_adc_enable_transmit"})
    EXPECT_EQ(Control<wxCheckBox>(box)->Get3StateValue(), wxCHK_CHECKED) << box;
  EXPECT_EQ(Control<wxCheckBox>("sensor_settings_analog_adc_enable_logging")->Get3StateValue(),
            wxCHK_UNCHECKED);
  Screenshot("expert-analog-combined");
  Pick("sensor_settings_analog_mode", "Charge");
  EXPECT_EQ(Control<wxChoice>("sensor_settings_analog_mode")->FindString("<undefined>"),
            wxNOT_FOUND);

  // The IEPE supply's page.
  Show(kBoardNode, "IEPE Voltage");
  EXPECT_EQ(Book()->GetSelection(), 7);
  EXPECT_TRUE(Control<wxCheckBox>("sensor_settings_iepe_enabled")->GetValue());
  EXPECT_EQ(Value("sensor_settings_iepe_voltage"), "12.0");
  EXPECT_TRUE(On("sensor_settings_iepe_voltage"));
  Tick("sensor_settings_iepe_enabled", wxCHK_UNCHECKED);
  EXPECT_FALSE(On("sensor_settings_iepe_voltage"));
  Screenshot("expert-analog-iepe");
  EXPECT_EQ(LevelFour(), 0u) << testing::PrintToString(statuses);
}

TEST_F(SensorConfigExpertAnalog, AppliedBoardInputsReachTheNodeRebuiltFromItsRecord) {
  Open({kBoardNode});
  const KrynBoardConfig& before = received[kBoardNode].GetKrynBoardConfig();
  const auto boardOf = [](const VelmoraConfig& set) -> const KrynBoardConfig& {
    return set.GetKrynBoardConfig();
  };

  // Input 9 is channel 0 of the board at 3: only it is rebuilt, the other
  // board, the other channels and the IEPE supply are sent as received.
  Show(kBoardNode, "Input 9");
  Pick("sensor_settings_analog_mode", "IEPE");
  Type("sensor_settings_analog_gain", "250");
  Type("sensor_settings_analog_current_inject", "2.75");
  Type("sensor_settings_analog_lpf", "150.9");
  Apply();
  ASSERT_EQ(questions.size(), 1u);
  // The gain the hardware has instead, said and marked.
  EXPECT_EQ(Text(InfoBarText()),
            "This gain value is not supported. Using nearest lower value: 200");
  EXPECT_EQ(Colour("sensor_settings_analog_gain"), kOrange);
  const VelmoraConfig first = Written(kBoardNode, 1);
  ASSERT_TRUE(first.HasConfig(ConfigType::KrynBoardConfig));
  const KrynBoardConfig& sent = boardOf(first);
  ASSERT_EQ(sent.nonDiffBoard.size(), 2u);
  for (size_t c = 0; c < 4; ++c)
    EXPECT_EQ(Wire(sent.nonDiffBoard[0].channelConfig[c]),
              Wire(before.nonDiffBoard[0].channelConfig[c]))
        << c;
  const ChannelConfig& edited = sent.nonDiffBoard[1].channelConfig[0];
  EXPECT_EQ(ReadAnalogFrontEnd(edited).mode, AnalogMode::IEPE);
  EXPECT_EQ(edited.inputSelect, 2u);
  EXPECT_EQ(edited.resistiveFeedback, 0u);
  EXPECT_EQ(edited.amplifierGain, 0x62);
  EXPECT_EQ(edited.injectCurrent, 27);
  EXPECT_EQ(edited.lowPassCutoffFrequency, 150);
  for (size_t c = 1; c < 4; ++c)
    EXPECT_EQ(Wire(sent.nonDiffBoard[1].channelConfig[c]),
              Wire(before.nonDiffBoard[1].channelConfig[c]))
        << c;
  EXPECT_EQ(sent.nonDiffBoard[1].stackPosition, 3);
  EXPECT_EQ(Text(wxString(sent.voltageIEPE.ToString())),
            Text(wxString(before.voltageIEPE.ToString())));
  // Read back, the page shows what the node now has; the notice stays up.
  EXPECT_EQ(Text(Chosen("sensor_settings_analog_mode")), "IEPE");
  EXPECT_EQ(Value("sensor_settings_analog_gain"), "200");
  EXPECT_EQ(Text(InfoBarText()),
            "This gain value is not supported. Using nearest lower value: 200");

  // A channel in no editable mode is sent as the node has it.
  Show(kBoardNode, "Input 3");
  Apply();
  const VelmoraConfig custom = Written(kBoardNode, 2);
  ASSERT_TRUE(custom.HasConfig(ConfigType::KrynBoardConfig));
  EXPECT_EQ(Wire(boardOf(custom).nonDiffBoard[0].channelConfig[2]),
            Wire(before.nonDiffBoard[0].channelConfig[2]));

  // Inputs of mixed modes left as they are send no board record: the
  // inputs' record goes alone, and the question says so.
  // (Input 9's group, new with the first set, neither samples nor
  // transmits: every group is to do both.)
  Show(kBoardNode, "Analog Inputs (All)");
  Tick("sensor_settings_analog_adc_enable_sampling", wxCHK_CHECKED);
  Tick("sensor_settings_analog_adc_enable_transmit", wxCHK_CHECKED);
  Type("sensor_settings_analog_adc_sampling_rate", "1000");
  Apply();
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_NE(questions[0].find("Analog Input (without Sensor Board settings)"), std::string::npos)
      << questions[0];
  const VelmoraConfig inputsOnly = Written(kBoardNode, 3);
  EXPECT_FALSE(inputsOnly.HasConfig(ConfigType::KrynBoardConfig));
  EXPECT_TRUE(inputsOnly.HasConfig(ConfigType::ADC2Config));

  // Every input a charge sensor of 400 pF: each keeps its capacitance under
  // its own key, so the board at 3 keeps inputs 9 to 12.
  Pick("sensor_settings_analog_mode", "Charge");
  Type("sensor_settings_analog_sensor_capacity", "400");
  Pick("sensor_settings_analog_charge_gain", "4 (100pF)");
  Pick("sensor_settings_analog_corner_freq", "1.6 kHz");
  Type("sensor_settings_analog_gain", "40");
  Type("sensor_settings_analog_lpf", "1000");
  Apply();
  const VelmoraConfig charged = Written(kBoardNode, 4);
  ASSERT_TRUE(charged.HasConfig(ConfigType::KrynBoardConfig));
  for (const auto& board : boardOf(charged).nonDiffBoard) {
    for (const ChannelConfig& channel : board.channelConfig) {
      EXPECT_EQ(ReadAnalogFrontEnd(channel).mode, AnalogMode::Charge);
      EXPECT_EQ(channel.capacitiveFeedback, 1u);
      EXPECT_EQ(channel.resistiveFeedback, 1u);
      EXPECT_EQ(channel.amplifierGain, 0x4A);
    }
  }
  std::vector<uint32_t> keys;
  for (const auto& [key, capacitance] : Settings(kBoardNode).krynCapacity) {
    keys.push_back(key);
    EXPECT_EQ(capacitance, 400) << key;
  }
  EXPECT_EQ(keys, (std::vector<uint32_t>{0, 1, 2, 3, 8, 9, 10, 11}));
  Show(kBoardNode, "Input 9");
  EXPECT_EQ(Value("sensor_settings_analog_sensor_capacity"), "400");

  // The IEPE supply alone: whole tenths of a volt, the boards as the node
  // has them.
  Show(kBoardNode, "IEPE Voltage");
  Type("sensor_settings_iepe_voltage", "12.34");
  Apply();
  const VelmoraConfig supply = Written(kBoardNode, 5);
  ASSERT_TRUE(supply.HasConfig(ConfigType::KrynBoardConfig));
  EXPECT_EQ(boardOf(supply).voltageIEPE.voltage, 123);
  EXPECT_TRUE(boardOf(supply).voltageIEPE.enable);
  EXPECT_EQ(Wire(boardOf(supply).nonDiffBoard[1].channelConfig[0]),
            Wire(boardOf(charged).nonDiffBoard[1].channelConfig[0]));
  for (const char* volts : {"8.9", "23.1"}) {
    SCOPED_TRACE(volts);
    Type("sensor_settings_iepe_voltage", volts);
    Apply(false);
    ExpectNothingSent();
    EXPECT_EQ(Text(InfoBarText()), "Invalid IEPE voltage! (9.0V <= voltage <= 23.0V)");
    EXPECT_EQ(Colour("sensor_settings_iepe_voltage"), kRed);
  }
  EXPECT_EQ(LevelFour(), 0u) << testing::PrintToString(statuses);
}

TEST_F(SensorConfigExpertAnalog, AppliedInputsMoveBetweenSamplingChannels) {
  Open({kInputsNode});
  // Input 2 is ADC index 1, beside index 0 on channel 1.
  Show(kInputsNode, "Input 2");
  EXPECT_EQ(Items("sensor_settings_analog_adc_index"), Lines{"1"});
  EXPECT_EQ(Items("sensor_settings_analog_adc_sampling_channel"), Lines{"1"});
  EXPECT_TRUE(Control<wxChoice>("sensor_settings_analog_adc_index")->IsShown());
  EXPECT_FALSE(On("sensor_settings_analog_adc_index"));
  EXPECT_FALSE(Control<wxPanel>("sensor_settings_analog_board")->IsShown());
  EXPECT_EQ(Value("sensor_settings_analog_adc_word_size"), "16");
  EXPECT_EQ(Value("sensor_settings_analog_adc_sampling_rate"), "1000");
  EXPECT_EQ(Value("sensor_settings_analog_adc_scaling"), "2.0000");
  EXPECT_EQ(Text(Chosen("sensor_settings_analog_adc_input_mode")), "Single ended");
  EXPECT_FALSE(On("sensor_settings_analog_adc_scaling"));
  Screenshot("expert-analog-inputs");

  struct Row {
    const char* item;
    const char* rate;
    std::string layout;
  };
  // Each row starts from what the node has after the row before.
  const std::vector<Row> rows{
      // The only input of its group leaves for the group of its new rate,
      // and its group goes.
      {"Input 3", "1000", "g1/1 | 0@1:0 1@1:1 2@1:2"},
      // A shared input of a rate no group has moves to a new channel; its
      // group stays for the others.
      {"Input 2", "250", "g2/4 g1/1 | 0@1:0 1@2:0 2@1:1"},
  };
  size_t written = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.item);
    Show(kInputsNode, row.item);
    Type("sensor_settings_analog_adc_sampling_rate", row.rate);
    Apply();
    const VelmoraConfig set = Written(kInputsNode, ++written);
    ASSERT_TRUE(set.HasConfig(ConfigType::ADC2Config));
    EXPECT_EQ(Layout(set.GetADC2Config()), row.layout);
  }

  // Refused: each field red with its line, nothing sent.
  Show(kInputsNode, "Input 1");
  Tick("sensor_settings_analog_adc_adjust_scaling", wxCHK_CHECKED);
  Tick("sensor_settings_analog_adc_adjust_offset", wxCHK_CHECKED);
  EXPECT_TRUE(On("sensor_settings_analog_adc_scaling"));
  Type("sensor_settings_analog_adc_scaling", "24");
  Type("sensor_settings_analog_adc_offset", "8388608");
  Type("sensor_settings_analog_adc_word_size", "12");
  Apply(false);
  ExpectNothingSent();
  EXPECT_EQ(Text(InfoBarText()),
            "Invalid ADC scale value!\nInvalid ADC offset value!\nInvalid word size!");
  for (const char* field :
       {"sensor_settings_analog_adc_scaling", "sensor_settings_analog_adc_offset",
        "sensor_settings_analog_adc_word_size"})
    EXPECT_EQ(Colour(field), kRed) << field;
  // At their limits they pass; another word size is another group.
  Type("sensor_settings_analog_adc_scaling", "23.99");
  Type("sensor_settings_analog_adc_offset", "-8388608");
  Type("sensor_settings_analog_adc_word_size", "24");
  Apply();
  const VelmoraConfig set = Written(kInputsNode, ++written);
  ASSERT_TRUE(set.HasConfig(ConfigType::ADC2Config));
  const ADC2Config& inputs = set.GetADC2Config();
  EXPECT_EQ(Layout(inputs), "g2/4 g3/1 g1/1 | 0@3:0 1@2:0 2@1:0");
  EXPECT_NEAR(inputs.inputs[0].scale, 23.99, 1.0 / 2048);
  EXPECT_EQ(inputs.inputs[0].offset, -8388608);
  EXPECT_EQ(inputs.groups[1].wordSize, 24);
  EXPECT_EQ(inputs.groups[2].wordSize, 16);

  // All inputs: what differs is undetermined.
  Show(kInputsNode, "Analog Inputs (All)");
  EXPECT_EQ(Value("sensor_settings_analog_adc_sampling_rate"), "<undefined>");
  EXPECT_EQ(Value("sensor_settings_analog_adc_scaling"), "<undefined>");
  EXPECT_EQ(Items("sensor_settings_analog_adc_sampling_channel"), Lines{""});
  // "<undefined>" left in the word size is refused.
  Type("sensor_settings_analog_adc_sampling_rate", "1000");
  Type("sensor_settings_analog_adc_word_size", "<undefined>");
  Apply(false);
  ExpectNothingSent();
  EXPECT_EQ(Text(InfoBarText()), "Invalid word size!");
  EXPECT_EQ(LevelFour(), 0u) << testing::PrintToString(statuses);
}

TEST_F(SensorConfigExpertAnalog, AllInputsFillTheBoardsAndATakenNodeSendsNothing) {
  Open({kBoardNode, kFullNode});
  // Inputs 5, 2 and 9 on two boards: every input onto one channel, and the
  // missing indexes below 8 added behind them.
  Show(kBoardNode, "Analog Inputs (All)");
  Type("sensor_settings_analog_adc_sampling_rate", "1000");
  Apply();
  const VelmoraConfig filled = Written(kBoardNode, 1);
  ASSERT_TRUE(filled.HasConfig(ConfigType::ADC2Config));
  EXPECT_EQ(Layout(filled.GetADC2Config()),
            "g1/1 | 5@1:0 2@1:1 9@1:2 0@1:3 1@1:4 3@1:5 4@1:6 6@1:7");

  // Every sampling channel is another group's: the user is told, and
  // nothing is sent.
  ASSERT_EQ(dialog->Store().Current(port)[kFullNode].GetADC2Config().groups.size(), 255u);
  Show(kFullNode, "Input 1");
  Type("sensor_settings_analog_adc_sampling_rate", "1000");
  Apply(false);
  EXPECT_EQ(questions, Lines{"Message: No more sampling channel positions available!"});
  ExpectNothingSent();
  EXPECT_EQ(LevelFour(), 0u) << testing::PrintToString(statuses);
}

TEST_F(SensorConfigExpertAnalog, TheAdcPageShowsAndSendsItsTwoInputs) {
  Open({kAdcNode});
  Show(kAdcNode, "ADC");
  EXPECT_EQ(Book()->GetSelection(), 12);
  EXPECT_EQ(Text(Chosen("sensor_settings_adc_first_channel")), "A3");
  EXPECT_EQ(Text(Chosen("sensor_settings_adc_second_channel")), "A5");
  EXPECT_FALSE(Control<wxCheckBox>("sensor_settings_adc_first_gpio")->GetValue());
  EXPECT_TRUE(Control<wxCheckBox>("sensor_settings_adc_second_gpio")->GetValue());
  EXPECT_EQ(Value("sensor_settings_adc_first_scale"), "1.5000");
  EXPECT_EQ(Value("sensor_settings_adc_second_scale"), "-2.0000");
  EXPECT_EQ(Value("sensor_settings_adc_first_offset"), "100");
  EXPECT_EQ(Value("sensor_settings_adc_second_offset"), "-5");
  EXPECT_EQ(Value("sensor_settings_adc_sampling_rate"), "50");
  // A record from a node adopts nothing: the values wait for their box.
  EXPECT_FALSE(On("sensor_settings_adc_first_scale"));
  EXPECT_FALSE(On("sensor_settings_adc_second_offset"));
  Screenshot("expert-analog-adc");

  // The second input stays above the first.
  struct Row {
    const char* first;
    const char* second;
  };
  for (const Row& row : std::vector<Row>{{"A5", "A6"}, {"A7", "None"}, {"None", "None"}}) {
    SCOPED_TRACE(row.first);
    Pick("sensor_settings_adc_first_channel", row.first);
    EXPECT_EQ(Text(Chosen("sensor_settings_adc_second_channel")), row.second);
  }
  Pick("sensor_settings_adc_first_channel", "A1");
  Pick("sensor_settings_adc_second_channel", "A4");
  EXPECT_EQ(Text(Chosen("sensor_settings_adc_first_channel")), "A1");

  // Refused: one line per field.
  Tick("sensor_settings_adc_adjust_scaling", wxCHK_CHECKED);
  Tick("sensor_settings_adc_adjust_offset", wxCHK_CHECKED);
  Type("sensor_settings_adc_first_scale", "16");
  Type("sensor_settings_adc_second_scale", "-16");
  Type("sensor_settings_adc_first_offset", "32768");
  Type("sensor_settings_adc_second_offset", "12.5");
  Apply(false);
  ExpectNothingSent();
  EXPECT_EQ(Text(InfoBarText()),
            "Invalid ADC scale value!\nInvalid ADC scale value!\nInvalid ADC offset value!\n"
            "Invalid ADC offset value!");
  for (const char* field :
       {"sensor_settings_adc_first_scale", "sensor_settings_adc_second_scale",
        "sensor_settings_adc_first_offset", "sensor_settings_adc_second_offset"})
    EXPECT_EQ(Colour(field), kRed) << field;

  Type("sensor_settings_adc_first_scale", "15.9999");
  Type("sensor_settings_adc_second_scale", "-15.9999");
  Type("sensor_settings_adc_first_offset", "-32768");
  Type("sensor_settings_adc_second_offset", "32767");
  Apply();
  const VelmoraConfig set = Written(kAdcNode, 1);
  ASSERT_TRUE(set.HasConfig(ConfigType::ADCConfig));
  const ADCConfig& adc = set.GetADCConfig();
  ADCChannel first = ADCChannel::None;
  ADCChannel second = ADCChannel::None;
  adc.Get(first, second);
  EXPECT_EQ(first, ADCChannel::A1);
  EXPECT_EQ(second, ADCChannel::A4);
  EXPECT_NEAR(adc.scale1, 15.9999, 1.0 / 2048);
  EXPECT_NEAR(adc.scale2, -15.9999, 1.0 / 2048);
  EXPECT_EQ(adc.offset1, -32768);
  EXPECT_EQ(adc.offset2, 32767);
  EXPECT_TRUE(adc.asGPIO2);
  EXPECT_EQ(adc.mod, 2u);

  // Without a selection a choice stands for no input, not the first.
  Control<wxChoice>("sensor_settings_adc_first_channel")->SetSelection(wxNOT_FOUND);
  Control<wxChoice>("sensor_settings_adc_second_channel")->SetSelection(wxNOT_FOUND);
  Apply();
  const VelmoraConfig none = Written(kAdcNode, 2);
  ASSERT_TRUE(none.HasConfig(ConfigType::ADCConfig));
  EXPECT_EQ(none.GetADCConfig().channelMap, 0);
  EXPECT_EQ(LevelFour(), 0u) << testing::PrintToString(statuses);
}

// A layout that lacks a control of a page: the page's operations say so at
// level 4 and neither show nor send.
TEST_F(SensorConfigExpertAnalog, MissingControlsAreReportedAndNothingIsSent) {
  using gui_shell_fixture::WithReplacedText;
  const std::string xrc = "ConfigExpert.xrc";
  auto resources = gui_shell_fixture::StagedResources();
  resources = WithReplacedText(resources, xrc, "\"sensor_settings_analog_gain\"", "\"gain\"");
  resources =
      WithReplacedText(resources, xrc, "\"sensor_settings_analog_adc_word_size\"", "\"word_size\"");
  resources = WithReplacedText(resources, xrc, "\"sensor_settings_adc_second_offset\"",
                               "\"second_offset\"");
  Open({kBoardNode, kAdcNode}, &resources);
  Show(kBoardNode, "Input 1");
  // Shown nothing: the book's empty page.
  EXPECT_EQ(Book()->GetSelection(), 0);
  wxString errors;
  wxString warnings;
  EXPECT_FALSE(dialog->GetKrynBoardConfig(kBoardNode, 1, errors, warnings));
  EXPECT_FALSE(dialog->GetADC2Config(kBoardNode, 1, errors, warnings));
  EXPECT_EQ(errors + warnings, "");
  wxCommandEvent chosen(wxEVT_CHOICE, 0);
  dialog->OnChoiceAnalogMode(chosen);
  Show(kAdcNode, "ADC");
  EXPECT_EQ(Book()->GetSelection(), 0);
  wxCommandEvent ticked(wxEVT_CHECKBOX, 0);
  ticked.SetInt(1);
  dialog->OnCheckADCOffset(ticked);
  EXPECT_FALSE(dialog->GetADCConfig(kAdcNode));
  Settle();
  EXPECT_EQ(statuses, (Lines{"4 SensorConfig: UseKrynBoardConfig resource unavailable",
                             "4 SensorConfig: UseADC2Config resource unavailable",
                             "4 SensorConfig: GetKrynBoardConfig resource unavailable",
                             "4 SensorConfig: GetADC2Config resource unavailable",
                             "4 SensorConfig: OnChoiceAnalogMode resource unavailable",
                             "4 SensorConfig: UseADCConfig resource unavailable",
                             "4 SensorConfig: OnCheckADCOffset resource unavailable",
                             "4 SensorConfig: GetADCConfig resource unavailable"}));
}

}  // namespace velmora::sensor_config_expert_analog_test
