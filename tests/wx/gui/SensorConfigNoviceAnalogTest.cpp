// The default-mode sensor dialog's analog board, ADC and IEPE pages as the
// program makes them: a node with K-Ryn boards at stack positions 1 and 3
// and three analog inputs, answered by the simulated gateway on the external
// pipe. The pages are filled for one input and for all, edited as the user
// would, and read back into records.

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/infobar.h>
#include <wx/simplebook.h>
#include <wx/stattext.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "data/VelmoraConfig.h"
#include "data/config/ADC2Config.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/KRynBoardConfig.h"
#include "dll/Velmora.h"
#include "io/AsyncThread.h"
#include "support/ConnectionKit.h"
#include "support/ManualClock.h"
#include "support/PipeNodeKit.h"
#include "support/RecordingListener.h"
#include "support/SimulatedGateway.h"
#include "wx/LayoutLookup.h"
#include "wx/NodeInfo.h"
#include "wx/PortInfo.h"
#include "wx/SensorSettingsDialog.h"
#include "wx/VelmoraStudio.h"
#include "wx/VelmoraStudioConfig.h"
#include "wx/gui/GuiShellFixture.h"
#include "wx/gui/SensorConfigNoviceShell.h"
#include "wx/novice/NoviceLayout.h"
#include "wx/sensor/AnalogFrontEnd.h"
#include "wx/sensor/SensorConfigFrame.h"

namespace velmora::sensor_config_novice_analog_test {

namespace layout = sensor_config_novice_layout;

// Current and cutoff are raw record values: injectCurrent 40 is in tenths of a milliamp and shows
// as "4.0" on the page, while lowPassCutoffFrequency 1000 is in hertz. Gain code 0x45 shows as
// "5".
ChannelConfig IepeChannel() {
  ChannelConfig channel;
  SetAnalogModeSwitches(channel, AnalogMode::IEPE, false);
  channel.inputSelect = 2;
  channel.amplifierGain = 0x45;
  channel.injectCurrent = 40;
  channel.lowPassCutoffFrequency = 1000;
  return channel;
}

// The coupling also decides inputSelect, 2 for AC and 0 for DC, so a channel made for one coupling
// cannot be turned into the other by the mode switches alone. Code 0x4A shows as gain "10", and
// the cutoff of 2000 differs from the IEPE channel's 1000 so that a mix of the two shows as
// undefined.
ChannelConfig VoltageChannel(bool ac) {
  ChannelConfig channel;
  SetAnalogModeSwitches(channel, AnalogMode::Voltage, ac);
  channel.inputSelect = ac ? 2 : 0;
  channel.amplifierGain = 0x4A;
  channel.lowPassCutoffFrequency = 2000;
  return channel;
}

// Every channel of the board gets the same settings, so a later difference between two channels of
// a board must come from the dialog or from a deliberate edit. The stack position fixes the input
// numbers: position p carries inputs 4(p-1)+1 to 4p, so position 3 gives 9 to 12.
IndustrialBoardNonDiff MakeBoard(uint8_t stackPosition, const ChannelConfig& channel) {
  IndustrialBoardNonDiff board;
  board.stackPosition = stackPosition;
  board.channelConfig.fill(channel);
  return board;
}

// IEPE inputs 1-4 on the board at 1, Voltage AC inputs 9-12 on the board at
// 3; the IEPE supply on at 12 V.
std::shared_ptr<KrynBoardConfig> MakeBoards() {
  auto boards = std::make_shared<KrynBoardConfig>();
  boards->nonDiffBoard = {MakeBoard(1, IepeChannel()), MakeBoard(3, VoltageChannel(true))};
  boards->voltageIEPE.enable = true;
  boards->voltageIEPE.potEnable = true;
  // Tenths of a volt: 120 is shown as "12.0".
  boards->voltageIEPE.voltage = 120;
  return boards;
}

// The group's rate is the global rate divided by mod: with 1000 Hz, mod 1 gives 1000 Hz and mod 4
// gives 250 Hz. Inputs belong to a group by carrying the same samplingChannel.
ADCGroupDescriptor Group(uint8_t channel, uint16_t mod, bool logging) {
  ADCGroupDescriptor group;
  group.samplingChannel = channel;
  group.mod = mod;
  group.enableLogging = logging;
  return group;
}

// The index counts from 0 while the dialog counts inputs from 1, so index 2 is input 3. The
// position is the input's place within its sampling channel and starts again at 0 for each
// channel.
ADCInputDescriptor Input(uint8_t channel, uint8_t position, uint8_t index, float scale) {
  ADCInputDescriptor input;
  input.samplingChannel = channel;
  input.channelPosition = position;
  input.inputADCIndex = index;
  input.scale = scale;
  return input;
}

// Inputs 1 and 2 on channel 1 at the global rate, input 3 on channel 2 at a
// quarter of it, logged.
std::shared_ptr<ADC2Config> Inputs() {
  auto inputs = std::make_shared<ADC2Config>();
  inputs->groups = {Group(1, 1, false), Group(2, 4, true)};
  inputs->inputs = {Input(1, 0, 0, 1.0f), Input(1, 1, 1, 2.0f), Input(2, 0, 2, 1.0f)};
  return inputs;
}

VelmoraConfig NodeSet() {
  VelmoraConfig set;
  auto sampling = std::make_shared<GlobalSamplingConfig>();
  // Each expected rate and divider in the ADC checks is worked out from this 1000 Hz, so changing
  // it changes those numbers too.
  sampling->freq = 1000;
  sampling->globalEnable = true;
  sampling->transmitEnable = true;
  set.AddConfig(sampling);
  set.AddConfig(MakeBoards());
  set.AddConfig(Inputs());
  return set;
}

// The fixture drives the dialog through its own controls and reads it back through Board() and
// Analog(). Those reads return a record without putting it into the store, so successive reads
// start from the same node settings until a test writes to Store() itself.
class SensorConfigNoviceAnalog : public sensor_config_novice_shell::SensorConfigNoviceShell {
protected:
  SensorConfigNoviceAnalog() : SensorConfigNoviceShell(L"/dev/novice-analog") {
    controlsRequired = true;
  }

  // Opens the gateway with node 5 answering the set, lists and selects the
  // node and lets every answer to the dialog's asks land; the node answers
  // nothing after.
  void OpenGateway() {
    // An ASSERT inside a called helper returns from that helper alone; the wrapper makes this
    // method stop as well when opening the node fails.
    ASSERT_NO_FATAL_FAILURE(OpenNode(NodeSet()));
    ASSERT_NO_FATAL_FAILURE(SilenceNode());
    // NodeConfig() indexes the store with [5], so the node's presence is settled here before
    // anything relies on it.
    ASSERT_TRUE(dialog->Store().Current(port).count(5));
    ASSERT_TRUE(dialog->SelectNode(5));
    Settle();
  }

  wxChoice* Mode() const { return Control<wxChoice>(layout::kAnalogMode); }
  wxChoice* Coupling() const { return Control<wxChoice>(layout::kAnalogCoupling); }
  wxChoice* ChargeGain() const { return Control<wxChoice>(layout::kAnalogChargeGain); }
  wxChoice* Corner() const { return Control<wxChoice>(layout::kAnalogCornerFreq); }
  wxComboBox* Gain() const { return Control<wxComboBox>(layout::kAnalogGain); }
  wxComboBox* Capacity() const { return Control<wxComboBox>(layout::kAnalogSensorCapacity); }
  wxComboBox* Current() const { return Control<wxComboBox>(layout::kAnalogCurrentInject); }
  wxComboBox* LowPass() const { return Control<wxComboBox>(layout::kAnalogLpf); }
  wxComboBox* Rate() const { return Control<wxComboBox>(layout::kAnalogAdcSamplingRate); }
  wxComboBox* Scale() const { return Control<wxComboBox>(layout::kAnalogAdcScaling); }
  wxComboBox* Offset() const { return Control<wxComboBox>(layout::kAnalogAdcOffset); }
  wxCheckBox* Box(const XrcControl& control) const { return Control<wxCheckBox>(control); }

  // Looked up anew on each call, so a record a test has just put into the store is seen by the
  // next use.
  const VelmoraConfig& NodeConfig() { return dialog->Store().Current(port)[5]; }

  // The user picks an item: the choice raises its event.
  void Pick(wxChoice* choice, const wxString& item) {
    ASSERT_NE(choice->FindString(item), wxNOT_FOUND) << item;
    choice->SetStringSelection(item);
    wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
    event.SetEventObject(choice);
    event.SetInt(choice->GetSelection());
    choice->GetEventHandler()->ProcessEvent(event);
    Settle();
  }
  // Sets the state without raising a checkbox event, so no handler runs; the new state counts when
  // the page is next read.
  void SetBox(const XrcControl& control, wxCheckBoxState state) {
    Box(control)->Set3StateValue(state);
  }
  // The bar's message is taken from its first static text child. An empty string comes back when
  // there is none, so a comparison with a message then fails instead of crashing.
  wxString InfoBarText() const {
    for (wxWindow* child : dialog->GetInfoBar()->GetChildren()) {
      if (auto* text = dynamic_cast<wxStaticText*>(child)) return text->GetLabel();
    }
    return wxString();
  }
  std::vector<wxString> Items(const wxChoice* choice) const {
    std::vector<wxString> items;
    for (unsigned i = 0; i < choice->GetCount(); ++i) items.push_back(choice->GetString(i));
    return items;
  }

  // One read of a page. A null record means the page was refused or ignored, with the reason in
  // errors or notices; a notice can also accompany a valid record, as when a gain is lowered.
  struct Result {
    std::shared_ptr<AbstractConfig> record;
    wxString errors;
    wxString notices;
  };
  // The channel is an input counted from 1, 0 for all inputs, or -1 for the IEPE supply page.
  Result Board(int channel) {
    Result result;
    result.record = dialog->GetKrynBoardConfig(5, channel, result.errors, result.notices);
    return result;
  }
  // Takes an input counted from 1, or 0 for all inputs, and reads the ADC block as it stands,
  // whichever input was shown last.
  Result Analog(int channel) {
    Result result;
    result.record = dialog->GetADC2Config(5, channel, result.errors, result.notices);
    return result;
  }
  // The record must be checked for null first, since it is dereferenced here. The reference points
  // into the result's record, so the Result has to be kept in a named variable while it is used. A
  // record of another type throws std::bad_cast.
  static const KrynBoardConfig& Boards(const Result& result) {
    return dynamic_cast<const KrynBoardConfig&>(*result.record);
  }
  static const ADC2Config& Adc(const Result& result) {
    return dynamic_cast<const ADC2Config&>(*result.record);
  }
  // The node's settings record, whose capacitances the pages keep.
  NodeInfo& Settings(VelmoraStudio* program) {
    return program->GetSettings().GetNodeInfo(device.GetNodeID(), device.serialNr);
  }

  // Held by value so that Settings() can still find the node's entry after the window it came from
  // is closed. It must be filled before Settings() is called.
  DeviceInfo device;
};

using gui_shell_fixture::kOrange;
using gui_shell_fixture::kRed;

TEST_F(SensorConfigNoviceAnalog, TheBoardPageShowsOneInputOrAllAndMarksWhatDiffers) {
  StartStaged();
  OpenGateway();
  ASSERT_TRUE(NodeConfig().HasConfig(ConfigType::KrynBoardConfig));
  ASSERT_EQ(NodeConfig().GetKrynBoardConfig().nonDiffBoard.size(), 2u);

  // Input 1: IEPE, whose coupling is fixed at AC.
  ASSERT_TRUE(dialog->UseKrynBoardConfig(NodeConfig(), 1));
  EXPECT_EQ(Mode()->GetStringSelection(), "IEPE");
  EXPECT_EQ(Gain()->GetValue(), "5");
  EXPECT_EQ(Current()->GetValue(), "4.0");
  EXPECT_EQ(LowPass()->GetValue(), "1000");
  EXPECT_EQ(Coupling()->GetStringSelection(), "AC");
  EXPECT_FALSE(Coupling()->IsEnabled());
  EXPECT_FALSE(Capacity()->IsEnabled());
  EXPECT_TRUE(Current()->IsEnabled());

  // Input 9: channel 0 of the board at stack position 3.
  ASSERT_TRUE(dialog->UseKrynBoardConfig(NodeConfig(), 9));
  EXPECT_EQ(Mode()->GetStringSelection(), "Voltage");
  EXPECT_EQ(Items(Coupling()), (std::vector<wxString>{"AC", "DC"}));
  EXPECT_EQ(Coupling()->GetStringSelection(), "AC");
  EXPECT_TRUE(Coupling()->IsEnabled());
  EXPECT_EQ(Gain()->GetValue(), "10");
  EXPECT_FALSE(Current()->IsEnabled());

  // All inputs: IEPE and Voltage mix; every front-end control is off and a
  // read gives the notice and no record.
  ASSERT_TRUE(dialog->UseKrynBoardConfig(NodeConfig(), 0));
  EXPECT_EQ(Mode()->GetStringSelection(), "<undefined>");
  EXPECT_EQ(Gain()->GetValue(), "<undefined>");
  EXPECT_EQ(LowPass()->GetValue(), "<undefined>");
  // With no common mode there is no rule for which fields apply, so all of them are locked until a
  // mode is chosen.
  for (wxWindow* control : std::vector<wxWindow*>{Coupling(), Gain(), Capacity(), ChargeGain(),
                                                  Corner(), Current(), LowPass()})
    EXPECT_FALSE(control->IsEnabled()) << control->GetName();
  Result mixed = Board(0);
  EXPECT_EQ(mixed.record, nullptr);
  EXPECT_EQ(mixed.notices, "Invalid sensor mode. Ignoring sensor board configuration.\n");

  // Voltage inputs with both couplings: the coupling is undetermined, and a
  // read refuses it until the user picks one.
  VelmoraConfig couplings = NodeConfig().GetDeepCopy();
  auto differing = std::make_shared<KrynBoardConfig>(couplings.GetKrynBoardConfig());
  differing->nonDiffBoard = {MakeBoard(1, VoltageChannel(true))};
  // A single DC channel among AC ones is enough to make the coupling undetermined, while the mode
  // stays Voltage because both kinds share it.
  differing->nonDiffBoard[0].channelConfig[2] = VoltageChannel(false);
  couplings.AddConfig(differing);
  ASSERT_TRUE(dialog->UseKrynBoardConfig(couplings, 0));
  EXPECT_EQ(Mode()->GetStringSelection(), "Voltage");
  EXPECT_EQ(Coupling()->GetStringSelection(), "<undefined>");
  Result undetermined = Board(0);
  EXPECT_EQ(undetermined.record, nullptr);
  EXPECT_EQ(undetermined.errors, "Invalid coupling method!\n");
  Pick(Coupling(), "DC");
  Result picked = Board(0);
  ASSERT_NE(picked.record, nullptr);
  EXPECT_EQ(picked.errors, "");
  // A read for all inputs writes the page's settings to each channel of each board, the IEPE ones
  // on the board at 1 included. Code 0x4A is the gain of 10 that the displayed channels had in
  // common.
  for (const auto& board : Boards(picked).nonDiffBoard) {
    for (const auto& channel : board.channelConfig) {
      EXPECT_EQ(ReadAnalogFrontEnd(channel).mode, AnalogMode::Voltage);
      EXPECT_FALSE(ReadAnalogFrontEnd(channel).ac);
      EXPECT_EQ(channel.amplifierGain, 0x4A);
    }
  }
  // Back to Voltage from another mode restores the last coupling picked.
  Pick(Mode(), "IEPE");
  Pick(Mode(), "Voltage");
  // IEPE fixes the coupling at AC, so DC here shows that the picked value was remembered and not
  // just left standing in the control.
  EXPECT_EQ(Coupling()->GetStringSelection(), "DC");

  // A Custom channel: the fifth item, every control off; the read keeps the
  // channel as the node has it; another input's display removes the item.
  VelmoraConfig custom = NodeConfig().GetDeepCopy();
  auto odd = std::make_shared<KrynBoardConfig>(custom.GetKrynBoardConfig());
  // Turning off this one switch leaves a combination that matches none of the four modes, which is
  // what makes the channel Custom.
  odd->nonDiffBoard[0].channelConfig[0].currentInjectPotEnable = false;
  custom.AddConfig(odd);
  ASSERT_TRUE(dialog->UseKrynBoardConfig(custom, 1));
  EXPECT_EQ(Mode()->GetSelection(), 4);
  EXPECT_EQ(Mode()->GetStringSelection(), "Custom");
  EXPECT_FALSE(Gain()->IsEnabled());
  Result kept = Board(1);
  ASSERT_NE(kept.record, nullptr);
  // The displayed copy has the switch off, yet the result equals the untouched IEPE channel: the
  // read starts from the node's stored record, not from the set that was passed in for display.
  EXPECT_EQ(Boards(kept).nonDiffBoard[0].channelConfig[0].ToString(), IepeChannel().ToString());
  ASSERT_TRUE(dialog->UseKrynBoardConfig(NodeConfig(), 1));
  EXPECT_EQ(Mode()->GetCount(), 4u);
  CloseGateway();
}

// Input 1 is shown once and then edited in place. Since no read changes the store until the supply
// is switched off near the end, each row is checked against the same original boards.
TEST_F(SensorConfigNoviceAnalog, GainsAreCodedAndUnsupportedOnesReplaced) {
  StartStaged();
  OpenGateway();
  ASSERT_TRUE(dialog->UseKrynBoardConfig(NodeConfig(), 1));
  struct Row {
    const char* gain;
    uint8_t code;
    uint32_t inputSelect;
    const char* notices;
    bool orange;
  };
  // A gain is stored as a code together with inputSelect, so both are checked: 0.3 and 40000 need
  // inputSelect 1, 12 needs 2. Values between two steps go down, 12.5 to 12, and 1e30, far beyond
  // any integer type, has to end at the highest step instead of overflowing.
  const std::vector<Row> rows{
      {"0.3", 0x43, 1, "", false},
      {"0.35", 0x43, 1, "This gain value is not supported. Using nearest lower value: 0.3\n", true},
      {"12.5", 0x4C, 2, "This gain value is not supported. Using nearest lower value: 12\n", true},
      {"1e30", 0x6A, 1, "This gain value is not supported. Using nearest lower value: 40000\n",
       true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.gain);
    Type(Gain(), row.gain);
    Result result = Board(1);
    ASSERT_NE(result.record, nullptr);
    const auto& channel = Boards(result).nonDiffBoard[0].channelConfig[0];
    EXPECT_EQ(channel.amplifierGain, row.code);
    EXPECT_EQ(channel.inputSelect, row.inputSelect);
    EXPECT_EQ(channel.injectCurrent, 40);
    EXPECT_EQ(result.notices, row.notices);
    // The orange field and the notice go together: a replaced gain has both, an exact one neither.
    EXPECT_EQ(Gain()->GetBackgroundColour() == kOrange, row.orange);
    // Only input 1 is rebuilt.
    EXPECT_EQ(Boards(result).nonDiffBoard[0].channelConfig[1].ToString(), IepeChannel().ToString());
    EXPECT_EQ(Boards(result).nonDiffBoard[1].channelConfig[0].ToString(),
              VoltageChannel(true).ToString());
  }
  // The low-pass cutoff and the injection current, truncated within their
  // ranges.
  Type(Gain(), "5");
  struct Field {
    const char* lowPass;
    const char* current;
    uint16_t cutoff;
    uint8_t injected;
    const char* errors;
  };
  // Accepted values lose their excess digits: 150.9 Hz becomes 150, and 2.75 mA becomes 27.5
  // tenths and then 27. The range is checked before that, so 10000.5 and 5.45 are refused although
  // cutting them off would give the permitted 10000 and 5.4.
  for (const Field& field : std::vector<Field>{
           {"150.9", "5.4", 150, 54, ""},
           {"10000", "2.75", 10000, 27, ""},
           {"99", "0", 0, 0, "Invalid low-pass filter value! (100Hz <= frequency <= 10kHz)\n"},
           {"10000.5", "0", 0, 0, "Invalid low-pass filter value! (100Hz <= frequency <= 10kHz)\n"},
           {"100", "5.45", 0, 0, "Invalid current value! (0mA <= current <= 5.4mA)\n"},
       }) {
    SCOPED_TRACE(field.lowPass + std::string(" ") + field.current);
    // ChangeValue raises no text event, so what is checked here is the read's own validation and
    // not a reaction to typing.
    LowPass()->ChangeValue(field.lowPass);
    Current()->ChangeValue(field.current);
    Result result = Board(1);
    EXPECT_EQ(result.errors, field.errors);
    // A record is missing exactly when an error text is expected; the next line then skips the
    // field checks, which would dereference null.
    ASSERT_EQ(result.record == nullptr, *field.errors != '\0');
    if (!result.record) continue;
    const auto& channel = Boards(result).nonDiffBoard[0].channelConfig[0];
    EXPECT_EQ(channel.lowPassCutoffFrequency, field.cutoff);
    EXPECT_EQ(channel.injectCurrent, field.injected);
  }
  // The last row left a refused current in place; valid values are restored so that the gain is
  // the sole cause of the next refusal.
  LowPass()->ChangeValue("1000");
  Current()->ChangeValue("4.0");

  Type(Gain(), "ten");
  Result refused = Board(1);
  EXPECT_EQ(refused.record, nullptr);
  EXPECT_EQ(refused.errors, "Invalid gain value! (0.1 <= gain <=1.0, 1 <= gain <= 40000)\n");
  EXPECT_EQ(Gain()->GetBackgroundColour(), kRed);

  // Resistive needs the supply, which the node has on: no reminder; Voltage
  // with it on is reminded.
  Type(Gain(), "17");
  Pick(Mode(), "Resistive");
  Result resistive = Board(1);
  ASSERT_NE(resistive.record, nullptr);
  EXPECT_EQ(Boards(resistive).nonDiffBoard[0].channelConfig[0].amplifierGain, 0x4F);
  // Comparing the whole text also proves that no supply reminder follows. 17 is lowered to 15,
  // which is code 0x4F.
  EXPECT_EQ(resistive.notices, "This gain value is not supported. Using nearest lower value: 15\n");
  Pick(Mode(), "Voltage");
  Pick(Coupling(), "DC");
  Type(Gain(), "2000");
  Result voltage = Board(1);
  ASSERT_NE(voltage.record, nullptr);
  // The replaced gain comes first and the reminder second; the same page can give both and still
  // return a record.
  EXPECT_EQ(voltage.notices,
            "This gain value is not supported. Using nearest lower value: 1000\n"
            "Do not forget to disable the IEPE Voltage when using Voltage or Charge mode!\n");
  // IEPE while the node's supply is off is reminded the other way.
  auto unsupplied = std::make_shared<KrynBoardConfig>(NodeConfig().GetKrynBoardConfig());
  unsupplied->voltageIEPE.enable = false;
  // Only the stored record changes and the page is not filled again, so the reminder that follows
  // shows that the supply's state is taken from the store at the time of the read.
  dialog->Store().Current(port)[5].AddConfig(unsupplied);
  Pick(Mode(), "IEPE");
  Result iepe = Board(1);
  ASSERT_NE(iepe.record, nullptr);
  EXPECT_EQ(Boards(iepe).nonDiffBoard[0].channelConfig[0].amplifierGain, 0x55);
  EXPECT_EQ(iepe.notices,
            "Do not forget to enable the IEPE Voltage when using IEPE (or Resistive) mode!\n");
  CloseGateway();
}

TEST_F(SensorConfigNoviceAnalog, ChargeCapacitancesKeepTheirInputsAndSurviveARestart) {
  StartStaged();
  OpenGateway();
  // Taken while the window is open, because the settings are looked up by this node's ID and
  // serial number, also after the restart.
  device = window->GetDeviceInfo(port, 5);

  // Input 9 in Charge mode: no capacitance yet, so the choices are empty and
  // the field red.
  ASSERT_TRUE(dialog->UseKrynBoardConfig(NodeConfig(), 9));
  Pick(Mode(), "Charge");
  EXPECT_TRUE(Capacity()->IsEnabled());
  EXPECT_EQ(Capacity()->GetBackgroundColour(), kRed);
  EXPECT_EQ(InfoBarText(), "Invalid sensor capacitance!");
  EXPECT_FALSE(ChargeGain()->IsEnabled());
  EXPECT_EQ(ChargeGain()->GetCount(), 0u);
  Result without = Board(9);
  EXPECT_EQ(without.record, nullptr);
  EXPECT_EQ(without.errors, "Invalid sensor capacitance!\n");

  Type(Capacity(), "1000");
  // Each gain is the sensor capacitance divided by the feedback capacitor in brackets: 1000 pF
  // over 10 pF is 100, over 100 pF is 10, over 1 nF is 1 and over 10 nF is 0.1. That is why the
  // list stays empty until a capacitance is entered.
  EXPECT_EQ(Items(ChargeGain()),
            (std::vector<wxString>{"100 (10pF)", "10 (100pF)", "1 (1nF)", "0.1 (10nF)"}));
  Pick(ChargeGain(), "10 (100pF)");
  // The corner frequencies belong to the chosen feedback capacitor, so they are looked at after
  // the charge gain is picked.
  EXPECT_EQ(Items(Corner()), (std::vector<wxString>{"1.6 kHz", "160 Hz", "16 Hz"}));
  Type(Gain(), "50");
  Result one = Board(9);
  ASSERT_NE(one.record, nullptr);
  const auto& charged = Boards(one).nonDiffBoard[1].channelConfig[0];
  EXPECT_EQ(ReadAnalogFrontEnd(charged).mode, AnalogMode::Charge);
  // The gain field holds the total: 50 divided by the charge gain of 10 leaves 5 for the
  // amplifier, the same code 0x45 that the IEPE channel uses for 5.
  EXPECT_EQ(charged.amplifierGain, 0x45);
  EXPECT_EQ(charged.capacitiveFeedback, 1u);
  EXPECT_EQ(charged.resistiveFeedback, 1u);
  EXPECT_EQ(one.notices,
            "Do not forget to disable the IEPE Voltage when using Voltage or Charge mode!\n");
  // The key counts inputs from 0, so input 9 is stored under 8.
  EXPECT_EQ(Settings(window).krynCapacity, (std::map<uint32_t, int32_t>{{8, 1000}}));
  // A gain far too high takes the last code.
  Type(Gain(), "1e30");
  Result huge = Board(9);
  ASSERT_NE(huge.record, nullptr);
  EXPECT_EQ(Boards(huge).nonDiffBoard[1].channelConfig[0].amplifierGain, 0x6A);
  // The limit is again a total, the charge gain of 10 times an amplifier gain of 1000. The supply
  // reminder follows on a second line, so only the first is compared.
  EXPECT_EQ(huge.notices.BeforeFirst('\n'),
            "This gain value is not supported. Using nearest lower value: 10000");

  // All inputs in Charge mode: each board's inputs keep the capacitance
  // under their own keys (inputs 1-4 and 9-12), so input 9 shows it again.
  Settings(window).krynCapacity.clear();
  ASSERT_TRUE(dialog->UseKrynBoardConfig(NodeConfig(), 0));
  Pick(Mode(), "Charge");
  // The fields start as undefined because the two boards differ, so capacitance, charge gain, gain
  // and cutoff must each be given before the read can succeed.
  Type(Capacity(), "1000");
  Pick(ChargeGain(), "10 (100pF)");
  Type(Gain(), "50");
  Type(LowPass(), "1000");
  Result all = Board(0);
  ASSERT_NE(all.record, nullptr);
  // Keys 4 to 7 are absent because no board sits at stack position 2.
  const std::map<uint32_t, int32_t> stored{{0, 1000}, {1, 1000}, {2, 1000},  {3, 1000},
                                           {8, 1000}, {9, 1000}, {10, 1000}, {11, 1000}};
  EXPECT_EQ(Settings(window).krynCapacity, stored);
  // Stands in for the node taking over the new settings; the display that follows is filled from
  // this record, and gain 50 must come back from the amplifier's 5 times the charge gain of 10.
  dialog->Store().Current(port)[5].AddConfig(all.record);
  ASSERT_TRUE(dialog->UseKrynBoardConfig(NodeConfig(), 0));
  EXPECT_EQ(Mode()->GetStringSelection(), "Charge");
  EXPECT_EQ(Capacity()->GetValue(), "1000");
  EXPECT_EQ(Gain()->GetValue(), "50");
  // The tree's input fills both blocks of the page.
  ASSERT_TRUE(dialog->SelectInTree("Input 9"));
  Settle();
  EXPECT_EQ(Control<wxSimplebook>(layout::kBook)->GetSelection(), 7);
  EXPECT_EQ(Control<wxStaticText>(layout::kTitle)->GetLabel(), "Analog Input 9 Settings");
  EXPECT_EQ(Capacity()->GetValue(), "1000");
  EXPECT_EQ(ChargeGain()->GetStringSelection(), "10 (100pF)");
  EXPECT_EQ(Gain()->GetValue(), "50");
  // Input 9 has no ADC descriptor on the node, so the block shows the global rate as its starting
  // value.
  EXPECT_EQ(Rate()->GetValue(), "1000");
  ScreenshotDialog("sensor-config-novice-analog");

  // The capacitances are the node's settings: a new run has them.
  CloseGateway();
  CloseWindow();
  // The old window has to be gone before the new start, so that the values can come only from what
  // was saved and not from the earlier window's memory.
  ASSERT_EQ(Window(), nullptr);
  ASSERT_TRUE(Start({L"-n", L"-m", L"0"}));
  // Window() and not the earlier window pointer, which belonged to the closed run.
  EXPECT_EQ(Settings(Window()).krynCapacity, stored);
}

TEST_F(SensorConfigNoviceAnalog, TheIepePageSetsTheSupplyOnly) {
  StartStaged();
  OpenGateway();
  ASSERT_TRUE(dialog->UseKrynBoardConfig(NodeConfig(), -1));
  auto* enabled = Box(layout::kIepeEnabled);
  auto* voltage = Control<wxComboBox>(layout::kIepeVoltage);
  EXPECT_TRUE(enabled->IsChecked());
  EXPECT_EQ(voltage->GetValue(), "12.0");
  EXPECT_TRUE(voltage->IsEnabled());

  // The first two lie a tenth of a volt outside the 9.0 to 23.0 range, one on each side; the third
  // is no number at all.
  for (const char* refused : {"8.9", "23.1", "twelve"}) {
    SCOPED_TRACE(refused);
    voltage->ChangeValue(refused);
    EXPECT_EQ(Board(-1).record, nullptr);
    EXPECT_EQ(voltage->GetBackgroundColour(), kRed);
    EXPECT_EQ(InfoBarText(), "Invalid IEPE voltage! (9.0V <= voltage <= 23.0V)");
  }
  voltage->ChangeValue("12");
  Result twelve = Board(-1);
  ASSERT_NE(twelve.record, nullptr);
  EXPECT_EQ(Boards(twelve).voltageIEPE.voltage, 120);
  // A successful read also has to clear the red mark that the refused values left.
  EXPECT_NE(voltage->GetBackgroundColour(), kRed);
  // The analog page showing mixed modes does not stop the supply's edit.
  ASSERT_TRUE(dialog->UseKrynBoardConfig(NodeConfig(), 0));
  ASSERT_EQ(Mode()->GetStringSelection(), "<undefined>");
  voltage->ChangeValue("12.34");
  Result result = Board(-1);
  ASSERT_NE(result.record, nullptr);
  EXPECT_EQ(result.notices, "");
  // 12.34 V is 123.4 tenths and is cut to 123.
  EXPECT_EQ(Boards(result).voltageIEPE.voltage, 123);
  EXPECT_TRUE(Boards(result).voltageIEPE.enable);
  EXPECT_TRUE(Boards(result).voltageIEPE.potEnable);
  // The expected text comes from the stored record with just the voltage changed, so a change to
  // any channel setting that appears in the text would make the comparison fail.
  EXPECT_EQ(Boards(result).ToString(), [&] {
    KrynBoardConfig expected = NodeConfig().GetKrynBoardConfig();
    expected.voltageIEPE.voltage = 123;
    return expected.ToString();
  }());
  enabled->SetValue(false);
  wxCommandEvent off(wxEVT_CHECKBOX, enabled->GetId());
  // SetValue raises no event, so the handler is called directly to have it lock the voltage field.
  dialog->OnCheckIEPEEnable(off);
  EXPECT_FALSE(voltage->IsEnabled());
  Result disabled = Board(-1);
  ASSERT_NE(disabled.record, nullptr);
  // Unchecking the one box clears both supply flags.
  EXPECT_FALSE(Boards(disabled).voltageIEPE.enable);
  EXPECT_FALSE(Boards(disabled).voltageIEPE.potEnable);
  CloseGateway();
}

TEST_F(SensorConfigNoviceAnalog, TheAdcBlockShowsAndRebuildsTheInputs) {
  StartStaged();
  OpenGateway();
  ASSERT_TRUE(NodeConfig().HasConfig(ConfigType::ADC2Config));
  struct Shown {
    int input;
    const char* rate;
    wxCheckBoxState logging;
    const char* scale;
  };
  // Input 3 shows 250 because its group divides 1000 Hz by 4. For all inputs the rates, log flags
  // and scales differ, so each of the three controls shows its undetermined state.
  for (const Shown& shown :
       std::vector<Shown>{{1, "1000", wxCHK_UNCHECKED, "1.0000"},
                          {2, "1000", wxCHK_UNCHECKED, "2.0000"},
                          {3, "250", wxCHK_CHECKED, "1.0000"},
                          {0, "<undefined>", wxCHK_UNDETERMINED, "<undefined>"}}) {
    SCOPED_TRACE(shown.input);
    ASSERT_TRUE(dialog->UseADC2Config(NodeConfig(), shown.input));
    EXPECT_EQ(Rate()->GetValue(), shown.rate);
    EXPECT_EQ(Box(layout::kAnalogAdcLog)->Get3StateValue(), shown.logging);
    EXPECT_EQ(Scale()->GetValue(), shown.scale);
    EXPECT_EQ(Control<wxChoice>(layout::kAnalogAdcInputMode)->GetSelection(), 0);
    EXPECT_FALSE(Control<wxChoice>(layout::kAnalogAdcInputMode)->IsEnabled());
  }
  // All inputs: the undetermined log box, then the undetermined rate.
  Result logging = Analog(0);
  EXPECT_EQ(logging.record, nullptr);
  EXPECT_EQ(logging.notices,
            "The checkbox for 'Enabled' or 'Transmit Data & Log to Flash' has an undetermined "
            "state. Ignoring ADC Settings.\n");
  SetBox(layout::kAnalogAdcLog, wxCHK_UNCHECKED);
  EXPECT_EQ(Analog(0).record, nullptr);
  EXPECT_EQ(InfoBarText(), "Invalid sampling rate!");
  EXPECT_EQ(Rate()->GetBackgroundColour(), kRed);
  // 300 Hz does not divide 1000 Hz: the divider is 3, the field orange. The
  // three inputs share a new channel and the two boards' other five inputs
  // are added behind them.
  Rate()->ChangeValue("300");
  Result all = Analog(0);
  ASSERT_NE(all.record, nullptr);
  EXPECT_NE(all.notices, "");
  EXPECT_EQ(Rate()->GetBackgroundColour(), kOrange);
  ASSERT_EQ(Adc(all).groups.size(), 1u);
  // 1000 / 300 is 3.33, cut to 3, which really samples at about 333 Hz; the notice and the orange
  // field tell the user of the difference.
  EXPECT_EQ(Adc(all).groups[0].mod, 3);
  // Channels 1 and 2 are taken in the stored record, so the new group gets 3. The old groups are
  // dropped because no input is left on them.
  EXPECT_EQ(Adc(all).groups[0].samplingChannel, 3);
  // Four inputs for each of the two boards. Their ADC indices run from 0 to 7 without a gap,
  // although the boards sit at stack positions 1 and 3.
  ASSERT_EQ(Adc(all).inputs.size(), 8u);
  for (uint8_t i = 0; i < 8; ++i) {
    EXPECT_EQ(Adc(all).inputs[i].inputADCIndex, i);
    EXPECT_EQ(Adc(all).inputs[i].channelPosition, i);
    EXPECT_EQ(Adc(all).inputs[i].samplingChannel, 3);
  }
  // The adjust box was not checked, so input 2 keeps its own scale while the other settings are
  // made common.
  EXPECT_EQ(Adc(all).inputs[1].scale, 2.0f);

  // Input 2 at another rate leaves its shared group for a new one.
  ASSERT_TRUE(dialog->UseADC2Config(NodeConfig(), 2));
  Rate()->ChangeValue("500");
  Result moved = Analog(2);
  ASSERT_NE(moved.record, nullptr);
  ASSERT_EQ(Adc(moved).groups.size(), 3u);
  // The new group is placed in front of the existing ones, with mod 1000 / 500 = 2. Its first
  // input starts at position 0, and input 1 stays behind on channel 1.
  EXPECT_EQ(Adc(moved).groups[0].samplingChannel, 3);
  EXPECT_EQ(Adc(moved).groups[0].mod, 2);
  EXPECT_EQ(Adc(moved).inputs[1].samplingChannel, 3);
  EXPECT_EQ(Adc(moved).inputs[1].channelPosition, 0);
  EXPECT_EQ(Adc(moved).inputs[0].samplingChannel, 1);

  // Scale and offset limits while their boxes are checked.
  ASSERT_TRUE(dialog->UseADC2Config(NodeConfig(), 1));
  SetBox(layout::kAnalogAdcAdjustScaling, wxCHK_CHECKED);
  SetBox(layout::kAnalogAdcAdjustOffset, wxCHK_CHECKED);
  struct Limit {
    const char* scale;
    const char* offset;
    const char* errors;
  };
  // The scale must lie strictly between -24 and 24, so 24 itself is refused. The offset limits are
  // inclusive and are those of a signed 24-bit number, -2^23 to 2^23 - 1.
  for (const Limit& limit : std::vector<Limit>{
           {"23.999", "8388607", ""},
           {"-23.999", "-8388608", ""},
           {"24", "0", "Invalid ADC scale value!\n"},
           {"-24", "0", "Invalid ADC scale value!\n"},
           {"1", "8388608", "Invalid ADC offset value!\n"},
           {"1", "-8388609", "Invalid ADC offset value!\n"},
       }) {
    SCOPED_TRACE(limit.scale + std::string(" ") + limit.offset);
    Scale()->ChangeValue(limit.scale);
    Offset()->ChangeValue(limit.offset);
    Result result = Analog(1);
    EXPECT_EQ(result.errors, limit.errors);
    EXPECT_EQ(result.record == nullptr, *limit.errors != '\0');
    if (result.record) {
      EXPECT_TRUE(Adc(result).inputs[0].adoptScale);
      EXPECT_FLOAT_EQ(Adc(result).inputs[0].scale, std::stof(limit.scale));
      EXPECT_EQ(Adc(result).inputs[0].offset, std::stoi(limit.offset));
    }
  }
  // An unchecked box lets any text pass and keeps the input's scale.
  SetBox(layout::kAnalogAdcAdjustScaling, wxCHK_UNCHECKED);
  // 24 was refused above while the box was checked. The offset box is still checked, so the offset
  // has to be put back to a valid value for the read to succeed.
  Scale()->ChangeValue("24");
  Offset()->ChangeValue("0");
  // The page shows input 1 but input 2 is read, so the 2.0 can come only from input 2's own
  // descriptor.
  Result unchecked = Analog(2);
  ASSERT_NE(unchecked.record, nullptr);
  EXPECT_EQ(Adc(unchecked).inputs[1].scale, 2.0f);

  // A rate above the global rate is lowered to it.
  ASSERT_TRUE(dialog->UseADC2Config(NodeConfig(), 1));
  Rate()->ChangeValue("5000");
  Result lowered = Analog(1);
  ASSERT_NE(lowered.record, nullptr);
  EXPECT_EQ(Rate()->GetBackgroundColour(), kOrange);
  // 5000 Hz becomes 1000 Hz, which is divider 1. An unlogged group with that divider already
  // exists on channel 1, so the input stays there and no third group is made.
  EXPECT_EQ(Adc(lowered).groups.size(), 2u);
  EXPECT_EQ(Adc(lowered).inputs[0].samplingChannel, 1);

  // Input 4 has no descriptor: shown fresh, and read as a new input on the
  // group of its settings.
  ASSERT_TRUE(dialog->UseADC2Config(NodeConfig(), 4));
  EXPECT_EQ(Scale()->GetValue(), "1.0000");
  EXPECT_EQ(Offset()->GetValue(), "0");
  EXPECT_EQ(Rate()->GetValue(), "1000");
  EXPECT_EQ(Box(layout::kAnalogAdcEnableSampling)->Get3StateValue(), wxCHK_UNCHECKED);
  EXPECT_EQ(Box(layout::kAnalogAdcAdjustScaling)->Get3StateValue(), wxCHK_UNCHECKED);
  // With sampling and transmission on, the settings match the group on channel 1, so the input
  // joins it behind inputs 1 and 2 at position 2 instead of opening a new channel.
  SetBox(layout::kAnalogAdcEnableSampling, wxCHK_CHECKED);
  SetBox(layout::kAnalogAdcTransmit, wxCHK_CHECKED);
  Result added = Analog(4);
  ASSERT_NE(added.record, nullptr);
  ASSERT_EQ(Adc(added).inputs.size(), 4u);
  EXPECT_EQ(Adc(added).inputs[3].inputADCIndex, 3);
  EXPECT_EQ(Adc(added).inputs[3].samplingChannel, 1);
  EXPECT_EQ(Adc(added).inputs[3].channelPosition, 2);

  // All inputs with differing scales and the adjust box on: the scale must
  // be entered first.
  ASSERT_TRUE(dialog->UseADC2Config(NodeConfig(), 0));
  // The undetermined log box and rate are settled first, since either would stop the read before
  // the scale is reached.
  SetBox(layout::kAnalogAdcLog, wxCHK_UNCHECKED);
  Rate()->ChangeValue("1000");
  SetBox(layout::kAnalogAdcAdjustScaling, wxCHK_CHECKED);
  Result unscaled = Analog(0);
  EXPECT_EQ(unscaled.record, nullptr);
  EXPECT_EQ(unscaled.errors, "Invalid ADC scale value!\n");
  EXPECT_EQ(Scale()->GetBackgroundColour(), kRed);

  // Inputs of different modes leave the mode unselected: no record.
  VelmoraConfig modes = NodeConfig().GetDeepCopy();
  auto digital = std::make_shared<ADC2Config>(modes.GetADC2Config());
  // One input with another mode is enough to leave the mode choice without a selection.
  digital->inputs[1].mode = 2;
  modes.AddConfig(digital);
  ASSERT_TRUE(dialog->UseADC2Config(modes, 0));
  EXPECT_EQ(Control<wxChoice>(layout::kAnalogAdcInputMode)->GetSelection(), wxNOT_FOUND);
  // Log box and rate are made valid so that the mode alone stands in the way of a record.
  SetBox(layout::kAnalogAdcLog, wxCHK_UNCHECKED);
  Rate()->ChangeValue("1000");
  Result unmoded = Analog(0);
  EXPECT_EQ(unmoded.record, nullptr);
  EXPECT_EQ(unmoded.notices, "Input mode has an invalid state. Ignoring ADC Settings.\n");

  // A group divider of 0 shows as the global rate.
  VelmoraConfig zero = NodeConfig().GetDeepCopy();
  auto divided = std::make_shared<ADC2Config>(zero.GetADC2Config());
  // The rate is the global rate divided by mod, which has no result for 0; the page must treat it
  // like 1 and show 1000.
  divided->groups[0].mod = 0;
  zero.AddConfig(divided);
  ASSERT_TRUE(dialog->UseADC2Config(zero, 1));
  EXPECT_EQ(Rate()->GetValue(), "1000");
  CloseGateway();
}

}  // namespace velmora::sensor_config_novice_analog_test
