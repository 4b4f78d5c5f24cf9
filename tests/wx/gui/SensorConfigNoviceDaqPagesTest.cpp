// The default-mode sensor dialog's data-acquisition channel, power, IMA, RTC,
// GNSS and status pages and its tooltips, on a node the simulated gateway
// answers on the external pipe: a data-acquisition node with three channels,
// power management, IMA, RTC, GNSS and status records.

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/infobar.h>
#include <wx/radiobut.h>
#include <wx/simplebook.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/tooltip.h>
#include <wx/treectrl.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "data/VelmoraConfig.h"
#include "data/config/ConfigChannel.h"
#include "data/config/GPSConfigSettings.h"
#include "data/config/GenericSensorConfig.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/IMAConfig.h"
#include "data/config/OtherAxisConfig.h"
#include "data/config/PowerManagementConfig.h"
#include "data/config/PowerManagementSettings.h"
#include "data/config/RTCConfig.h"
#include "data/config/RadioConfig.h"
#include "data/config/SingleAxisCapability.h"
#include "data/config/SingleAxisConfig.h"
#include "data/config/StatusConfig.h"
#include "data/config/ZuvoDAQCapabilities.h"
#include "data/config/ZuvoDAQChannelCapability.h"
#include "data/config/ZuvoDAQChannelConfig.h"
#include "data/config/ZuvoDAQSettings.h"
#include "dll/Velmora.h"
#include "dll/VelmoraLongOps.h"
#include "io/AsyncThread.h"
#include "support/ConnectionKit.h"
#include "support/ManualClock.h"
#include "support/PipeNodeKit.h"
#include "support/RecordingListener.h"
#include "support/SimulatedGateway.h"
#include "wx/LayoutLookup.h"
#include "wx/NodeInfo.h"
#include "wx/PortInfo.h"
#include "wx/Prompter.h"
#include "wx/SensorSettingsDialog.h"
#include "wx/VelmoraStudio.h"
#include "wx/VelmoraStudioConfig.h"
#include "wx/controls/wxCheckedListCtrl.h"
#include "wx/gui/GuiShellFixture.h"
#include "wx/gui/SensorConfigNoviceShell.h"
#include "wx/novice/NoviceLayout.h"
#include "wx/novice/NoviceTooltips.h"
#include "wx/sensor/SensorConfigFrame.h"

namespace velmora::sensor_config_novice_daq_pages_test {

using sensor_config_novice_shell::Lines;
namespace layout = sensor_config_novice_layout;

using gui_shell_fixture::kOrange;
using gui_shell_fixture::kRed;

// One data-acquisition channel: its items in kind order.
struct ChannelSpec {
  // Counted from 1: DaqChannel turns it into bit instance - 1 of the mask, so 3 gives 0x04. With 0
  // the shift count would be negative, which C++ leaves undefined, and past 8 the bit falls out of
  // the uint8_t.
  uint8_t instance;
  // Channels that give the same number here share one sampling channel and appear as successive
  // values of it, as channels 1 and 2 do on 10.
  uint8_t samplingChannel;
  // Divider of the global rate, not a rate: at the 100 Hz of DaqNodeSet, 1 means 100 Hz and 2
  // means 50 Hz.
  uint32_t mod;
  // Goes into activeFrontEndSelect unchanged. The tests read 1 with the current source on as IEPE,
  // 2 as low voltage and 3 as charge.
  uint8_t frontEnd;
  // Front end 1 alone does not make a channel IEPE; this flag has to be on as well. It also
  // decides whether the power page switches the unipolar supplies on.
  bool currentOn = false;
  bool userPower = false;
  uint16_t gain = 10;
};

// Builds a complete channel record with one item of each kind the channel page edits. The tests
// dereference what ItemOf finds without a null check in many places, so leaving a kind out here
// would crash them instead of failing an expectation.
std::shared_ptr<SingleAxisConfig> DaqChannel(const ChannelSpec& spec) {
  auto channel = std::make_shared<SingleAxisConfig>(2, 1, 0);
  channel->instanceMask = static_cast<uint8_t>(1u << (spec.instance - 1));
  channel->samplingChannel = spec.samplingChannel;
  channel->mod = spec.mod;
  // The divider goes over the wire only when adopted.
  channel->adoptMod = true;
  channel->enableSampling = true;
  channel->enableTransmit = true;
  auto items = std::make_shared<ZuvoDAQSettings>();
  auto stage = std::make_shared<ZuvoDAQChannelConfigInputStage>();
  stage->activeFrontEndSelect = spec.frontEnd;
  stage->selectACDC = true;
  auto sehv = std::make_shared<ZuvoDAQChannelConfigSEHVFrontEnd>();
  auto dlv = std::make_shared<ZuvoDAQChannelConfigDLVFrontEnd>();
  dlv->useSingleEndedMode = true;
  auto dca = std::make_shared<ZuvoDAQChannelConfigDCAFrontEnd>();
  // The page shows this number directly as the item of its range choice, so channel 3 opens with
  // item 1 selected.
  dca->rangeSelect = 1;
  auto gain = std::make_shared<ZuvoDAQChannelConfigHardwareGain>();
  gain->gain = spec.gain;
  auto source = std::make_shared<ZuvoDAQChannelConfigCurrentSource>();
  source->enableCurrentSource = spec.currentOn;
  // In amperes, while the page works in milliamperes: 0.004 here is the "4" in the IEPE current
  // box, and a typed 5.5 comes back as 0.0055.
  source->current = 0.004f;
  auto power = std::make_shared<ZuvoDAQChannelConfigUserPower>();
  power->enableUserPower = spec.userPower;
  items->channelConfigs = {stage, sehv, dlv, dca, gain, source, power};
  channel->specificSensorSettings = items;
  return channel;
}

// Leaves enableSupply at its default, unlike Bipolar. The power test expects the switch to be set
// by the Get, from what the channels need.
std::shared_ptr<PowerManagementConfig> Unipolar(float volts) {
  auto item = std::make_shared<PowerManagementConfigUniPolar>();
  item->outputVoltage = volts;
  return item;
}
// The negative voltage carries its own sign, so a 12 V pair is passed as 12 and -12. The instance
// matters: the page shows and edits instance 2 and leaves instance 1 alone.
std::shared_ptr<PowerManagementConfig> Bipolar(uint8_t instance, float pos, float neg) {
  auto item = std::make_shared<PowerManagementConfigBiPolar>();
  item->instance = instance;
  item->posOutputVoltage = pos;
  item->negOutputVoltage = neg;
  item->enableSupply = true;
  return item;
}

// The type sets the highest rate the GNSS page accepts: type 1 takes the 10 Hz that divider 10
// gives at 100 Hz, type 0 stops at 5 Hz. The two systems enabled here are the "GPS, BeiDou" the
// page lists.
std::shared_ptr<GPSConfiguration> Gnss(uint32_t type) {
  auto gnss = std::make_shared<GPSConfiguration>();
  gnss->gpsVersion = 1;
  gnss->gpsType = type;
  gnss->instanceMask = 1;
  gnss->samplingChannel = 12;
  gnss->mod = 10;
  gnss->adoptMod = true;
  gnss->enableSampling = true;
  gnss->enableSystemGPS = true;
  gnss->enableSystemBeidou = true;
  return gnss;
}

// Every record kind the pages edit: channel 1 on IEPE, 2 on low voltage,
// both sampling alike on channel 10; channel 3 on charge on channel 11.
VelmoraConfig DaqNodeSet(uint32_t gnssType = 1) {
  VelmoraConfig set;
  auto global = std::make_shared<GlobalSamplingConfig>();
  // Every rate the pages show is this number over a divider, so the expected texts and dividers in
  // the tests all change with it.
  global->freq = 100;
  global->globalEnable = true;
  global->transmitEnable = true;
  set.AddConfig(global);
  set.AddConfig(std::make_shared<RadioConfig>());
  auto ima = std::make_shared<IMAConfig>();
  ima->imaVersion = 1;
  // Together the records hold sampling channels 1, 2, 3, 10, 11 and 12. Channel 0 is left free on
  // purpose of the tests' arithmetic: a record that has to move to the lowest free number is
  // expected on 0.
  ima->samplingChannel = 1;
  ima->mod = 2;
  ima->adoptMod = true;
  set.AddConfig(ima);
  auto rtc = std::make_shared<RTCConfig>();
  rtc->rtcVersion = 1;
  rtc->samplingChannel = 2;
  // 100 Hz over 100 is 1 Hz, which is also one sample per second, so the RTC page shows "1" in
  // either unit.
  rtc->mod = 100;
  rtc->adoptMod = true;
  set.AddConfig(rtc);
  auto status = std::make_shared<StatusConfig>();
  status->statusVersion = 1;
  status->samplingChannel = 3;
  set.AddConfig(status);
  auto channels = std::make_shared<GenericSensorConfig>(ConfigType::SingleAxisConfig);
  channels->axisConfigs = {DaqChannel({1, 10, 1, 1, true, false}),
                           DaqChannel({2, 10, 1, 2, false, true}),
                           DaqChannel({3, 11, 2, 3, false, false})};
  set.AddConfig(channels);
  // The three numbers identify the entry: (0, 1, 0) is the power record and (2, 1, 0) the GNSS
  // one. Tests that swap an entry through PutOther build it with the same numbers, otherwise it
  // would not take the old one's place.
  auto power = std::make_shared<OtherAxisConfig>(0, 1, 0);
  auto supplies = std::make_shared<PowerManagementSettings>();
  // The order counts. The page shows the later unipolar item, 24 and not 20, and the power test
  // picks the items by their positions 0 to 3.
  supplies->powerConfigs = {Unipolar(20), Bipolar(1, 5, -5), Bipolar(2, 12, -12), Unipolar(24)};
  power->specificSensorSettings = supplies;
  auto gnss = std::make_shared<OtherAxisConfig>(2, 1, 0);
  gnss->specificSensorSettings = Gnss(gnssType);
  auto others = std::make_shared<GenericSensorConfig>(ConfigType::OtherAxisConfig);
  others->axisConfigs = {power, gnss};
  set.AddConfig(others);
  return set;
}

// Holds the steps the tests share. A test calls StartWith, then OpenGateway, then Open to fill a
// page; it changes controls and asks the dialog for the record they describe, which ChannelOf,
// ItemOf, As or OtherOf take apart. A Get hands the record back without making it the node's
// current one, so a test that needs it there adds it through Current.
class DaqPagesShell : public sensor_config_novice_shell::SensorConfigNoviceShell {
protected:
  DaqPagesShell() : SensorConfigNoviceShell(L"/dev/novice-daq") { controlsRequired = true; }

  // The gateway's node 5 answers `config`; it is listed, selected and shown,
  // and its answers to the start's asks have landed. It answers no later
  // request for its set, which would land over the pages' edits.
  void OpenGateway(const VelmoraConfig& config) {
    // A fatal assertion inside a helper only leaves that helper. The wrapper makes OpenGateway
    // stop too, so the later steps do not run on a node that was not opened.
    ASSERT_NO_FATAL_FAILURE(OpenNode(config));
    ASSERT_NO_FATAL_FAILURE(LetAnswersLand());
    // Current and Received index the store with [5], which would quietly create an empty set for a
    // node that is not there. Checking both counts first keeps a failed start from looking like an
    // empty node.
    ASSERT_TRUE(dialog->Store().Current(port).count(5));
    ASSERT_TRUE(dialog->Store().Received(port).count(5));
    ASSERT_TRUE(dialog->SelectNode(5));
    Settle();
    // Has to follow the checks above: the node must have delivered its set before its answers to
    // further requests are stopped.
    ASSERT_TRUE(test::QuietSets(port, *gateway, *recorder));
    Settle();
  }

  // Opens the tree item; true when its page was filled (title shown).
  bool Open(const wxString& label) {
    // False has two causes: the tree item could not be selected, or the page's title stayed hidden
    // because nothing was filled. Callers that need to know which must look further.
    if (!dialog->SelectInTree(label)) return false;
    Settle();
    return Control<wxStaticText>(layout::kTitle)->IsShown();
  }

  // A reference into the dialog's store, so an edit through it is what the next Get works from.
  // The power page's switches, the IMA's move and the status version are all driven this way.
  VelmoraConfig& Current() { return dialog->Store().Current(port)[5]; }
  // The set as the node sent it. Capability descriptors and the GNSS receiver's type are looked up
  // here and not in the current set, which is why those tests change this one.
  VelmoraConfig& Received() { return dialog->Store().Received(port)[5]; }

  wxString InfoBarText() const { return InfoBarLabel(); }
  // Called before a case so that a message left by the previous one cannot satisfy, or spoil, the
  // check of the next.
  void HideInfoBar() { dialog->GetInfoBar()->Dismiss(); }

  // Level-4 rows other than the tooltips of controls this layout lacks.
  Lines MissingControlRows() const {
    // Most tests end by comparing this with an empty list, so one control missing on a page they
    // filled fails them. Tooltip rows are left out because the table names controls this layout
    // does not have; TooltipRows covers those.
    Lines rows;
    for (const auto& status : StatusRows("4 "))
      if (status.find("SetTooltip") == std::string::npos) rows.push_back(status);
    return rows;
  }
  Lines TooltipRows() const { return StatusRows("4 SensorConfig: SetTooltip "); }

  // A control's own event, as the toolkit sends it: it reaches the dialog's
  // bindings.
  template <class Window>
  void Send(Window* control, wxEventType type) {
    // Needed because ChangeValue on a text box, SetSelection on a choice and SetValue on a radio
    // button change the control without sending an event. A command event travels up the parent
    // windows, so handlers bound on the dialog get it.
    wxCommandEvent event(type, control->GetId());
    event.SetEventObject(control);
    // Only text controls put their content into the event. For a choice or radio button neither
    // string nor number is filled in, so a handler has to read the control itself.
    if constexpr (std::is_same_v<Window, wxTextCtrl> || std::is_same_v<Window, wxComboBox>)
      event.SetString(control->GetValue());
    control->GetEventHandler()->ProcessEvent(event);
  }
  // The button is checked before the event goes out, the order a real click has, so the handler
  // already finds the new choice.
  void ChooseFrontEnd(const XrcControl& radio) {
    auto* button = Control<wxRadioButton>(radio);
    button->SetValue(true);
    Send(button, wxEVT_RADIOBUTTON);
  }

  // A channel Get is expected to return a block with exactly one axis. No record, another class,
  // or a block with several axes gives null, which the tests assert on before they look inside.
  std::shared_ptr<SingleAxisConfig> ChannelOf(const std::shared_ptr<AbstractConfig>& record) {
    auto block = std::dynamic_pointer_cast<GenericSensorConfig>(record);
    if (!block || block->axisConfigs.size() != 1) return nullptr;
    return std::dynamic_pointer_cast<SingleAxisConfig>(block->axisConfigs[0]);
  }
  // Finds an item by its class, so the tests do not depend on its place in the list. The first
  // match wins; null means the settings are of another kind or hold no such item.
  template <class Item>
  static std::shared_ptr<Item> ItemOf(const SingleAxisConfig& channel) {
    auto settings = std::dynamic_pointer_cast<ZuvoDAQSettings>(channel.specificSensorSettings);
    if (!settings) return nullptr;
    for (const auto& item : settings->channelConfigs)
      if (auto found = std::dynamic_pointer_cast<Item>(item)) return found;
    return nullptr;
  }
};

TEST_F(DaqPagesShell, EveryItemOpensItsPageWithoutAMissingControl) {
  StartWith(gui_shell_fixture::StagedResources());
  OpenGateway(DaqNodeSet());
  struct Case {
    const char* label;
    int page;
  };
  // The numbers are pages of the dialog's book. The three channels share page 14, which is filled
  // anew for whichever one is opened, while the supplies have a page of their own.
  const Case cases[] = {
      {"IMA", 9},        {"RTC", 10},       {"GNSS", 11},      {"Status", 12},
      {"Channel 1", 14}, {"Channel 2", 14}, {"Channel 3", 14}, {"Sensor Excitation", 15}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_TRUE(Open(c.label));
    EXPECT_EQ(Book()->GetSelection(), c.page);
    ScreenshotDialog(std::string("sensor-config-novice-") + c.label);
  }
  // The group item fills no channel (channel 0 is none).
  EXPECT_FALSE(Open("zuvoDAQ"));
  // Checked after the loop so that it covers the rows of every page opened above.
  EXPECT_EQ(MissingControlRows(), Lines{});
}

// The tooltip rows a layout text gives: one per table name it does not hold.
Lines AbsentTooltipRows(const std::string& layoutText) {
  // Works out the expected rows from the layout text and not from the dialog, in the order of the
  // table. The tests compare whole lists, so a row that is missing, extra or out of order shows
  // up.
  Lines rows;
  for (const auto& [name, text] : novice_tooltips::Rows()) {
    // The closing quote is part of the search, so a name that is only the beginning of a longer
    // one does not count as present.
    if (layoutText.find("name=\"" + name + "\"") == std::string::npos)
      rows.push_back("4 SensorConfig: SetTooltip " + name + " is nullptr!");
  }
  return rows;
}

TEST_F(DaqPagesShell, EveryTooltipTargetInTheLayoutCarriesItsText) {
  const auto resources = gui_shell_fixture::StagedResources();
  StartWith(resources);
  Settle();
  EXPECT_EQ(dialog->GetNodeList()->GetToolTipText(),
            "Select a node to show its configurations options.\nCheck the nodes that should "
            "receive the configuration.");
  size_t set = 0;
  for (const auto& [name, text] : novice_tooltips::Rows()) {
    // A name the layout lacks still gets an id from GetXRCID, but no window carries it, so
    // FindWindow returns null and the name is passed over here. The comparison of rows below
    // accounts for it.
    if (wxWindow* control = dialog->FindWindow(wxXmlResource::GetXRCID(name))) {
      EXPECT_EQ(control->GetToolTipText().utf8_string(), std::string(text)) << name;
      ++set;
    }
  }
  // The dialog's own controls and the pages built here at least; every
  // other target is one row, in table order.
  EXPECT_GE(set, 8u + 6u + 6u + 17u + 2u);
  // Uses the same layout text the dialog was started with, so each table name is either a control
  // checked in the loop or one expected row.
  EXPECT_EQ(TooltipRows(), AbsentTooltipRows(resources.at("ConfigNovice.xrc")));
  EXPECT_EQ(MissingControlRows(), Lines{});
}

TEST_F(DaqPagesShell, AMissingTooltipTargetIsOneRowAndTheRestAreSet) {
  const auto staged = gui_shell_fixture::StagedResources();
  const auto resources = gui_shell_fixture::WithReplacedText(
      staged, "ConfigNovice.xrc", "name=\"sensor_settings_novice_status_interval\"",
      "name=\"sensor_settings_novice_status_period\"");
  StartWith(resources);
  Settle();
  const Lines rows = TooltipRows();
  // Renaming one control must add exactly one row to those the unchanged layout already gives.
  // This holds only while the interval's name is in both the staged layout and the tooltip table.
  EXPECT_EQ(rows.size(), AbsentTooltipRows(staged.at("ConfigNovice.xrc")).size() + 1);
  EXPECT_EQ(rows, AbsentTooltipRows(resources.at("ConfigNovice.xrc")));
  EXPECT_NE(std::find(rows.begin(), rows.end(),
                      "4 SensorConfig: SetTooltip sensor_settings_novice_status_interval is "
                      "nullptr!"),
            rows.end());
  // One neighbour on the status page and one control on the GNSS page still have their texts, so a
  // missing target does not end the pass over the table.
  EXPECT_EQ(Control<wxCheckBox>(layout::kStatusEnable)->GetToolTipText(),
            "Enable or disable Status sampling (battery, temperature, power).");
  EXPECT_EQ(Control<wxCheckBox>(layout::kGpsEnableEhve)->GetToolTipText(),
            "Include the Estimated Horizontal Velocity Error in the GNSS sample.");
}

TEST_F(DaqPagesShell, AChannelShowsItsFrontEndAndGetWritesIt) {
  StartWith(gui_shell_fixture::StagedResources());
  OpenGateway(DaqNodeSet());
  // Channel 1: front end 1 with the current source on is IEPE, the
  // excitation box checked and disabled.
  ASSERT_TRUE(Open("Channel 1"));
  // These pointers are used again after other channels are opened. That works because all channels
  // are shown on the same controls, which are refilled and not rebuilt.
  auto* iepe = Control<wxRadioButton>(layout::kZuvoChannelIepe);
  auto* excitation = Control<wxCheckBox>(layout::kZuvoChannelSensorExcitation);
  auto* channelBook = Control<wxSimplebook>(layout::kZuvoChannelBook);
  EXPECT_TRUE(Control<wxCheckBox>(layout::kZuvoEnableSampling)->GetValue());
  EXPECT_TRUE(Control<wxCheckBox>(layout::kZuvoTransmit)->GetValue());
  EXPECT_FALSE(Control<wxCheckBox>(layout::kZuvoLog)->GetValue());
  EXPECT_EQ(Control<wxComboBox>(layout::kZuvoSamplingRate)->GetValue(), "100");
  EXPECT_TRUE(iepe->GetValue());
  // Pages of the inner book, one per front end: 0 is low voltage, 2 is IEPE and 5 the empty page
  // used when no front end is chosen.
  EXPECT_EQ(channelBook->GetSelection(), 2);
  EXPECT_TRUE(excitation->GetValue());
  EXPECT_FALSE(excitation->IsEnabled());
  EXPECT_EQ(Control<wxTextCtrl>(layout::kZuvoChannelIepeCurrent)->GetValue(), "4");
  // The charge page holds the gain too, although the channel is on IEPE: the one hardware gain is
  // shown on every front end's page.
  EXPECT_EQ(Control<wxTextCtrl>(layout::kZuvoChannelChargeGain)->GetValue(), "10");
  ScreenshotDialog("sensor-config-novice-zuvo-iepe");

  // The IEPE record: current on at the typed current.
  Control<wxTextCtrl>(layout::kZuvoChannelIepeCurrent)->ChangeValue("5.5");
  auto channel = ChannelOf(dialog->GetZuvoDAQSettings(5, 1));
  ASSERT_NE(channel, nullptr);
  EXPECT_TRUE(ItemOf<ZuvoDAQChannelConfigCurrentSource>(*channel)->enableCurrentSource);
  // 5.5 mA typed, 0.0055 A in the record.
  EXPECT_FLOAT_EQ(ItemOf<ZuvoDAQChannelConfigCurrentSource>(*channel)->current, 0.0055f);
  EXPECT_TRUE(ItemOf<ZuvoDAQChannelConfigInputStage>(*channel)->selectACDC);
  // Alike with channel 2: the shared channel stays.
  EXPECT_EQ(channel->samplingChannel, 10);

  // Low voltage: the box is enabled again and shows the node's own user
  // power (off for channel 1).
  ChooseFrontEnd(layout::kZuvoChannelLowVoltage);
  EXPECT_EQ(channelBook->GetSelection(), 0);
  channel = ChannelOf(dialog->GetZuvoDAQSettings(5, 1));
  ASSERT_NE(channel, nullptr);
  EXPECT_TRUE(excitation->IsEnabled());
  // Under IEPE the box was checked, so the false here cannot be its last state; it has to come
  // from the channel's stored user power. Channel 2 below is the opposite case.
  EXPECT_FALSE(excitation->GetValue());
  EXPECT_FALSE(ItemOf<ZuvoDAQChannelConfigCurrentSource>(*channel)->enableCurrentSource);
  EXPECT_EQ(ItemOf<ZuvoDAQChannelConfigInputStage>(*channel)->activeFrontEndSelect, 2);
  EXPECT_FALSE(ItemOf<ZuvoDAQChannelConfigUserPower>(*channel)->enableUserPower);

  // Channel 2 received its user power on: leaving IEPE there restores it.
  ASSERT_TRUE(Open("Channel 2"));
  EXPECT_TRUE(Control<wxRadioButton>(layout::kZuvoChannelLowVoltage)->GetValue());
  EXPECT_TRUE(excitation->IsEnabled());
  EXPECT_TRUE(excitation->GetValue());
  ChooseFrontEnd(layout::kZuvoChannelIepe);
  // A Get made while the channel is on IEPE sits between the two switches and must not lose the
  // user power that leaving IEPE brings back.
  ASSERT_NE(ChannelOf(dialog->GetZuvoDAQSettings(5, 2)), nullptr);
  EXPECT_FALSE(excitation->IsEnabled());
  ChooseFrontEnd(layout::kZuvoChannelHighVoltage);
  channel = ChannelOf(dialog->GetZuvoDAQSettings(5, 2));
  ASSERT_NE(channel, nullptr);
  EXPECT_TRUE(excitation->GetValue());
  EXPECT_TRUE(ItemOf<ZuvoDAQChannelConfigUserPower>(*channel)->enableUserPower);

  // Charge with range item 2 writes range 2; Use shows it again.
  ASSERT_TRUE(Open("Channel 3"));
  EXPECT_TRUE(Control<wxRadioButton>(layout::kZuvoChannelCharge)->GetValue());
  EXPECT_EQ(Control<wxChoice>(layout::kZuvoChannelChargeRange)->GetSelection(), 1);
  Control<wxChoice>(layout::kZuvoChannelChargeRange)->SetSelection(2);
  channel = ChannelOf(dialog->GetZuvoDAQSettings(5, 3));
  ASSERT_NE(channel, nullptr);
  // The index of the selected item is written as the range without conversion.
  EXPECT_EQ(ItemOf<ZuvoDAQChannelConfigDCAFrontEnd>(*channel)->rangeSelect, 2);
  // The record goes into a deep copy, so the dialog's own current set stays as it was and Use has
  // to take its values from the set passed in.
  VelmoraConfig shown = Current().GetDeepCopy();
  shown.AddConfig(dialog->GetZuvoDAQSettings(5, 3));
  // Moved away from 2 first; otherwise the check after Use would pass even if Use did nothing.
  Control<wxChoice>(layout::kZuvoChannelChargeRange)->SetSelection(0);
  ASSERT_TRUE(dialog->UseZuvoDAQSettings(shown, 3));
  EXPECT_EQ(Control<wxChoice>(layout::kZuvoChannelChargeRange)->GetSelection(), 2);

  // An event from another control: the empty page, no front end checked,
  // and a Get writes no front end and reads no gain.
  wxCommandEvent foreign(wxEVT_RADIOBUTTON, wxID_NONE);
  // Called directly with an event whose id belongs to none of the five radio buttons, a case no
  // click on the page can produce.
  dialog->OnZuvoChannelType(foreign);
  EXPECT_EQ(channelBook->GetSelection(), 5);
  for (const XrcControl* radio :
       {&layout::kZuvoChannelLowVoltage, &layout::kZuvoChannelHighVoltage,
        &layout::kZuvoChannelIepe, &layout::kZuvoChannelCharge, &layout::kZuvoChannel420ma})
    EXPECT_FALSE(Control<wxRadioButton>(*radio)->GetValue()) << radio->name;
  // With a front end chosen this text would be refused as an invalid gain. A record is still
  // expected here, which shows that the box is not read when no front end is checked.
  Control<wxTextCtrl>(layout::kZuvoChannelChargeGain)->ChangeValue("not a gain");
  channel = ChannelOf(dialog->GetZuvoDAQSettings(5, 3));
  ASSERT_NE(channel, nullptr);
  // Channel 3 keeps the charge front end of its stored record.
  EXPECT_EQ(ItemOf<ZuvoDAQChannelConfigInputStage>(*channel)->activeFrontEndSelect, 3);
  EXPECT_EQ(MissingControlRows(), Lines{});
}

// A capability descriptor of channel 1 in a set.
void AddChannel1Capabilities(VelmoraConfig& set, uint8_t hardware, uint8_t step, uint8_t bits) {
  // The same numbers as the SingleAxisConfig in DaqChannel, and mask 1, tie the descriptor to
  // channel 1.
  auto capability = std::make_shared<SingleAxisCapability>(2, 1, 0);
  capability->instanceMask = 1;
  auto list = std::make_shared<ZuvoDAQCapabilities>();
  auto current = std::make_shared<ZuvoDAQChannelCapabilityCurrentSource>();
  current->hardwareID = hardware;
  auto gain = std::make_shared<ZuvoDAQChannelCapabilityHardwareGain>();
  // Step and bits together bound the gain: step 1 with 7 bits ends at 2^7 = 128, so 128 is taken
  // and 129 refused.
  gain->gainStepSize = step;
  gain->gainBits = bits;
  list->channelCapabilities = {gain, current};
  capability->specificSensorSettings = list;
  auto block = std::make_shared<GenericSensorConfig>(ConfigType::SingleAxisConfig);
  block->axisConfigs = {capability};
  // The test calls this twice on one set and counts on the second descriptor being the one that
  // holds: after hardware 1 replaces hardware 0, 1000 mA is accepted again.
  set.AddConfig(block);
}

TEST_F(DaqPagesShell, CurrentAndGainAreCheckedAgainstTheChannelsCapabilities) {
  StartWith(gui_shell_fixture::StagedResources());
  OpenGateway(DaqNodeSet());
  ASSERT_TRUE(Open("Channel 1"));
  auto* current = Control<wxTextCtrl>(layout::kZuvoChannelIepeCurrent);
  // Channel 1 is on IEPE, so this is the gain box the Get reads. ChangeValue sends no event, so
  // the other four keep their old texts until the event further down.
  auto* gain = Control<wxTextCtrl>(layout::kZuvoChannelIepeGain);
  struct Case {
    const char* current;
    const char* gain;
    const char* error;  // empty: a record
  };
  // Without capability descriptors: any positive current, gains to 65535.
  const Case free[] = {
      {"1000", "65535", ""},
      {"0", "1", "Invalid current!"},
      {"abc", "1", "Invalid current!"},
      {"4", "65536", "Invalid gain!"},
      {"4", "0", "Invalid gain!"},
      {"-1", "x", "Invalid current!\nInvalid gain!"},
  };
  // Current hardware 0 and 7 gain bits of step 1.
  const Case limited[] = {
      {"16.4992", "128", ""},
      {"16.5", "128", "Invalid current!"},
      {"16.4992", "129", "Invalid gain!"},
  };
  const auto run = [&](const Case& c) {
    SCOPED_TRACE(std::string(c.current) + " mA, gain " + c.gain);
    // Without this, an error case could pass on the message of the case before it.
    HideInfoBar();
    current->ChangeValue(c.current);
    gain->ChangeValue(c.gain);
    // Both boxes are checked before the Get gives up, so "-1" with "x" yields two lines, current
    // first.
    const auto record = dialog->GetZuvoDAQSettings(5, 1);
    if (std::string(c.error).empty()) {
      // Leaves only the lambda, so the remaining cases still run.
      ASSERT_NE(record, nullptr);
      EXPECT_NE(current->GetBackgroundColour(), kRed);
      EXPECT_NE(gain->GetBackgroundColour(), kRed);
      EXPECT_EQ(ItemOf<ZuvoDAQChannelConfigHardwareGain>(*ChannelOf(record))->gain,
                std::stoul(c.gain));
    } else {
      EXPECT_EQ(record, nullptr);
      EXPECT_EQ(InfoBarText(), c.error);
    }
  };
  // These have to come first, since the descriptor added next stays in the received set.
  for (const Case& c : free) run(c);
  AddChannel1Capabilities(Received(), 0, 1, 7);
  // The two currents lie close on either side of the limit: 16.4992 mA is accepted and 16.5 mA is
  // not. Each error case breaks one bound only, so exactly one message is expected.
  for (const Case& c : limited) run(c);
  // Another current hardware sets no limit.
  AddChannel1Capabilities(Received(), 1, 1, 7);
  run({"1000", "128", ""});

  // A gain typed on one front end's page appears on all five.
  gain->ChangeValue("77");
  // ChangeValue alone left the other boxes untouched; it is the text event that makes the dialog
  // copy the gain to them.
  Send(gain, wxEVT_TEXT);
  for (const XrcControl* box : {&layout::kZuvoChannelLowVoltageGain,
                                &layout::kZuvoChannelHighVoltageGain, &layout::kZuvoChannelIepeGain,
                                &layout::kZuvoChannelChargeGain, &layout::kZuvoChannel420maGain})
    EXPECT_EQ(Control<wxTextCtrl>(*box)->GetValue(), "77") << box->name;
  EXPECT_EQ(MissingControlRows(), Lines{});
}

TEST_F(DaqPagesShell, AlikeChannelsShareTheirSamplingChannelAChangedOneMoves) {
  StartWith(gui_shell_fixture::StagedResources());
  OpenGateway(DaqNodeSet());
  ASSERT_TRUE(Open("Channel 1"));
  auto* rate = Control<wxComboBox>(layout::kZuvoSamplingRate);
  // Channel 3's rate (50 Hz): channel 1 joins its channel.
  rate->ChangeValue("50");
  auto channel = ChannelOf(dialog->GetZuvoDAQSettings(5, 1));
  ASSERT_NE(channel, nullptr);
  // 100 Hz over 50 Hz is 2, the divider channel 3 uses.
  EXPECT_EQ(channel->mod, 2u);
  EXPECT_TRUE(channel->adoptMod);
  EXPECT_EQ(channel->samplingChannel, 11);
  // A rate no other channel has: channel 10 is shared with channel 2, so
  // channel 1 moves to the lowest number the map does not hold (0).
  rate->ChangeValue("25");
  // The join to channel 11 above was only in the returned record. This Get starts again from the
  // stored set, where channel 1 is still on 10 together with channel 2.
  channel = ChannelOf(dialog->GetZuvoDAQSettings(5, 1));
  ASSERT_NE(channel, nullptr);
  EXPECT_EQ(channel->mod, 4u);
  // The map holds 1, 2, 3, 10, 11 and 12, so 0 is the lowest free number. Had channel 1 stayed on
  // 10, channel 2 would have been left with a rate it was not given.
  EXPECT_EQ(channel->samplingChannel, 0);
  // A rate that is no divisor: orange, warned, the node's rate used.
  rate->ChangeValue("30");
  channel = ChannelOf(dialog->GetZuvoDAQSettings(5, 1));
  ASSERT_NE(channel, nullptr);
  EXPECT_EQ(rate->GetBackgroundColour(), kOrange);
  EXPECT_EQ(InfoBarText(),
            "Sampling rate is not a divisor of the global sampling rate! Using: 33.3333.");
  // 100 / 30 is 3.33, which becomes divider 3, and 100 / 3 is the 33.3333 Hz named in the warning.
  // An inexact rate is corrected and still gives a record, unlike the rejected ones below.
  EXPECT_EQ(channel->mod, 3u);
  // Rejected rates: not numbers, not positive, or a divider past 65535.
  for (const char* text : {"abc", "0", "-5", "0.001", "nan"}) {
    // Of these texts "0.001" is a valid positive number, but needs divider 100 / 0.001 = 100000.
    // "nan" is one many number parsers accept, so it needs a check of its own.
    SCOPED_TRACE(text);
    rate->ChangeValue(text);
    EXPECT_EQ(dialog->GetZuvoDAQSettings(5, 1), nullptr);
    EXPECT_EQ(rate->GetBackgroundColour(), kRed);
    EXPECT_EQ(InfoBarText(), "Invalid sampling rate!");
  }
  EXPECT_EQ(MissingControlRows(), Lines{});
}

TEST_F(DaqPagesShell, ATypedConversionFactorIsACustomChannelAtOnce) {
  StartWith(gui_shell_fixture::StagedResources());
  OpenGateway(DaqNodeSet());
  const DeviceInfo device = window->GetDeviceInfo(port, 5);
  // Factors and custom channels are kept by serial number, so the lookups below mean something
  // only for a node that has one.
  ASSERT_NE(device.serialNr, 0u);
  // A reference to the stored settings, not a copy: the Gets below write the factor there and the
  // test sees each change through it.
  NodeInfo& info = window->GetSettings().GetNodeInfo(device.GetNodeID(), device.serialNr);
  ASSERT_TRUE(Open("Channel 2"));
  auto* conversion = Control<wxComboBox>(layout::kZuvoConversion);
  EXPECT_EQ(conversion->GetValue(), "");
  // The typed factor is stored multiplied by the channel's range factor, read here before any
  // conversion is set.
  const double range = Current().GetSingleAxisConfig(2, 2).GetRangeFactor();

  conversion->ChangeValue("2.5");
  ASSERT_NE(dialog->GetZuvoDAQSettings(5, 2), nullptr);
  // The key counts from 0, so channel 2 is stored under 1.
  ASSERT_EQ(info.zuvoConversion.count(1), 1u);
  EXPECT_DOUBLE_EQ(info.zuvoConversion.at(1), 2.5 * range);
  // Channels 1 and 2 share sampling channel 10: the factor is its second
  // value's, in the library at once.
  const auto custom = CustomChannelGet(device.serialNr);
  ASSERT_EQ(custom.count(10), 1u);
  // One factor for each channel that shares sampling channel 10, in channel order; channel 2 is at
  // index 1.
  ASSERT_EQ(custom.at(10).conversionFactors.size(), 2u);
  EXPECT_DOUBLE_EQ(custom.at(10).conversionFactors[1], 2.5 * range);
  EXPECT_EQ(custom.at(10).configType, ConfigType::SingleAxisConfig);
  // Use shows the typed factor again.
  conversion->ChangeValue("");
  // The box was emptied without a Get, so the stored factor is still there. Going to channel 1 and
  // back refills the page, and "2.5" shows that the range factor is divided out again.
  ASSERT_TRUE(Open("Channel 1"));
  ASSERT_TRUE(Open("Channel 2"));
  EXPECT_EQ(conversion->GetValue(), "2.5");

  // 0 and a text that is no number: red, the record all the same, the
  // factor kept.
  for (const char* text : {"0", "abc"}) {
    SCOPED_TRACE(text);
    conversion->ChangeValue(text);
    // Unlike a bad rate or gain, a bad conversion factor does not hold the record back, because it
    // is kept in the node's settings and not in the record.
    EXPECT_NE(dialog->GetZuvoDAQSettings(5, 2), nullptr);
    EXPECT_EQ(conversion->GetBackgroundColour(), kRed);
    EXPECT_DOUBLE_EQ(info.zuvoConversion.at(1), 2.5 * range);
  }
  // An empty box removes the factor and its custom channel.
  conversion->ChangeValue("");
  EXPECT_NE(dialog->GetZuvoDAQSettings(5, 2), nullptr);
  EXPECT_NE(conversion->GetBackgroundColour(), kRed);
  // Empty means no factor, which differs from a wrong text: that one leaves the old factor in
  // place.
  EXPECT_EQ(info.zuvoConversion.count(1), 0u);
  EXPECT_EQ(CustomChannelGet(device.serialNr).count(10), 0u);
  EXPECT_EQ(MissingControlRows(), Lines{});
}

// The record a Get returned, as its class.
template <class Record>
std::shared_ptr<Record> As(const std::shared_ptr<AbstractConfig>& record) {
  // Null both for a Get that returned nothing and for a record of another class, so one assertion
  // covers both.
  return std::dynamic_pointer_cast<Record>(record);
}

// The counterpart of ChannelOf for power and GNSS. The set's block holds both entries, but a Get
// must return only the one its page edits, hence the size check.
std::shared_ptr<OtherAxisConfig> OtherOf(const std::shared_ptr<AbstractConfig>& record) {
  auto block = std::dynamic_pointer_cast<GenericSensorConfig>(record);
  if (!block || block->axisConfigs.size() != 1) return nullptr;
  return std::dynamic_pointer_cast<OtherAxisConfig>(block->axisConfigs[0]);
}

// Replaces one other-axis entry of a set (the others stay).
void PutOther(VelmoraConfig& set, std::shared_ptr<OtherAxisConfig> entry) {
  auto block = std::make_shared<GenericSensorConfig>(ConfigType::OtherAxisConfig);
  // A block with a single entry replaces only the entry with the same identity; the power record
  // stays when the GNSS one is swapped, and the other way round.
  block->axisConfigs = {std::move(entry)};
  set.AddConfig(block);
}

TEST_F(DaqPagesShell, ThePowerPageSetsTheVoltagesAndSwitchesTheSuppliesByTheChannels) {
  StartWith(gui_shell_fixture::StagedResources());
  OpenGateway(DaqNodeSet());
  ASSERT_TRUE(Open("Sensor Excitation"));
  auto* iepe = Control<wxTextCtrl>(layout::kZuvoExcitationIepe);
  auto* positive = Control<wxTextCtrl>(layout::kZuvoExcitationPos);
  auto* negative = Control<wxTextCtrl>(layout::kZuvoExcitationNeg);
  // The later of two unipolar items shows; the bipolar item of instance 2.
  EXPECT_EQ(iepe->GetValue(), "24");
  EXPECT_EQ(positive->GetValue(), "12");
  EXPECT_EQ(negative->GetValue(), "-12");

  negative->ChangeValue("0");
  // The negative voltage must be below zero, so 0 is refused here while -0.001 is accepted further
  // down.
  EXPECT_EQ(dialog->GetPowerManagementSettings(5), nullptr);
  EXPECT_EQ(negative->GetBackgroundColour(), kRed);
  EXPECT_EQ(InfoBarText(), "Invalid negative voltage!");
  iepe->ChangeValue("abc");
  positive->ChangeValue("0");
  // The negative box still holds "0" from above, so all three voltages are wrong and each gets its
  // line, in the order IEPE, positive, negative.
  EXPECT_EQ(dialog->GetPowerManagementSettings(5), nullptr);
  EXPECT_EQ(InfoBarText(),
            "Invalid IEPE voltage!\nInvalid positive voltage!\nInvalid negative voltage!");

  // Channel 1 on IEPE, channel 2 excited: both supplies on.
  iepe->ChangeValue("22");
  positive->ChangeValue("10");
  negative->ChangeValue("-0.001");
  auto power = OtherOf(dialog->GetPowerManagementSettings(5));
  ASSERT_NE(power, nullptr);
  EXPECT_NE(negative->GetBackgroundColour(), kRed);
  auto items = std::dynamic_pointer_cast<PowerManagementSettings>(power->specificSensorSettings);
  ASSERT_NE(items, nullptr);
  // The whole list comes back, including the items the page does not show; dropping one would
  // change the node's supplies.
  ASSERT_EQ(items->powerConfigs.size(), 4u);
  // These references point into objects that items keeps alive. They are used only up to the point
  // where items is assigned again, after which the tests cast afresh.
  const auto& first = static_cast<PowerManagementConfigUniPolar&>(*items->powerConfigs[0]);
  const auto& one = static_cast<PowerManagementConfigBiPolar&>(*items->powerConfigs[1]);
  const auto& two = static_cast<PowerManagementConfigBiPolar&>(*items->powerConfigs[2]);
  const auto& last = static_cast<PowerManagementConfigUniPolar&>(*items->powerConfigs[3]);
  EXPECT_TRUE(first.enableSupply);
  EXPECT_TRUE(last.enableSupply);
  // The page has one IEPE box, and its voltage goes to both unipolar items, so the 20 and the 24
  // both become 22.
  EXPECT_FLOAT_EQ(first.outputVoltage, 22.0f);
  EXPECT_FLOAT_EQ(last.outputVoltage, 22.0f);
  EXPECT_TRUE(two.enableSupply);
  EXPECT_FLOAT_EQ(two.posOutputVoltage, 10.0f);
  EXPECT_FLOAT_EQ(two.negOutputVoltage, -0.001f);
  // Instance 1 keeps its voltages and its switch.
  EXPECT_FLOAT_EQ(one.posOutputVoltage, 5.0f);
  EXPECT_FLOAT_EQ(one.negOutputVoltage, -5.0f);
  EXPECT_TRUE(one.enableSupply);

  // Every channel on low voltage without excitation: both supplies off.
  const auto setChannel = [&](uint32_t instance, bool currentOn, bool userPower) {
    // The settings are reached through a shared pointer, so changing an item changes the current
    // set itself. The power Get reads the channels from there and not from the channel page.
    auto settings = std::dynamic_pointer_cast<ZuvoDAQSettings>(
        Current().GetSingleAxisConfig(2, static_cast<int32_t>(instance)).specificSensorSettings);
    ASSERT_NE(settings, nullptr);
    for (const auto& item : settings->channelConfigs) {
      // Only the two switches are set and the chosen front end is left alone. Channel 3 therefore
      // stays on front end 3 below, and its current source's flag is what turns the unipolar
      // supply on.
      if (auto source = std::dynamic_pointer_cast<ZuvoDAQChannelConfigCurrentSource>(item))
        source->enableCurrentSource = currentOn;
      if (auto power = std::dynamic_pointer_cast<ZuvoDAQChannelConfigUserPower>(item))
        power->enableUserPower = userPower;
    }
  };
  for (uint32_t instance : {1u, 2u, 3u}) setChannel(instance, false, false);
  // A new Get is needed: the record returned earlier reflects the channels as they were then.
  power = OtherOf(dialog->GetPowerManagementSettings(5));
  ASSERT_NE(power, nullptr);
  items = std::dynamic_pointer_cast<PowerManagementSettings>(power->specificSensorSettings);
  EXPECT_FALSE(static_cast<PowerManagementConfigUniPolar&>(*items->powerConfigs[0]).enableSupply);
  EXPECT_FALSE(static_cast<PowerManagementConfigBiPolar&>(*items->powerConfigs[2]).enableSupply);
  // IEPE on channel 3 alone switches the unipolar supply on.
  setChannel(3, true, false);
  power = OtherOf(dialog->GetPowerManagementSettings(5));
  ASSERT_NE(power, nullptr);
  items = std::dynamic_pointer_cast<PowerManagementSettings>(power->specificSensorSettings);
  EXPECT_TRUE(static_cast<PowerManagementConfigUniPolar&>(*items->powerConfigs[3]).enableSupply);
  EXPECT_FALSE(static_cast<PowerManagementConfigBiPolar&>(*items->powerConfigs[2]).enableSupply);

  // A record without power items: the boxes stay as they are, Use is true;
  // Get has no supply to set and gives nothing.
  VelmoraConfig bare = Current().GetDeepCopy();
  // The identity of the power record but no settings inside, so it takes the place of the one with
  // four items.
  PutOther(bare, std::make_shared<OtherAxisConfig>(0, 1, 0));
  // A value found in no record, so seeing it again after Use proves that the box was not written.
  iepe->ChangeValue("7");
  EXPECT_TRUE(dialog->UsePowerManagementSettings(bare));
  EXPECT_EQ(iepe->GetValue(), "7");
  // Get works from the current set, so the bare copy has no effect on it until it is put there.
  Current() = bare;
  EXPECT_EQ(dialog->GetPowerManagementSettings(5), nullptr);
  EXPECT_EQ(MissingControlRows(), Lines{});
}

TEST_F(DaqPagesShell, TheImaPageChecksItsBoxesAndKeepsItsChannelInFourBits) {
  StartWith(gui_shell_fixture::StagedResources());
  OpenGateway(DaqNodeSet());
  ASSERT_TRUE(Open("IMA"));
  auto* rate = Control<wxComboBox>(layout::kImaSamplingRate);
  auto* interval = Control<wxComboBox>(layout::kImaInterval);
  auto* values = Control<wxComboBox>(layout::kImaValues);
  EXPECT_EQ(rate->GetValue(), "50");
  // DaqNodeSet sets neither the interval nor the values per message; 10 and 6 are the defaults of
  // IMAConfig.
  EXPECT_EQ(interval->GetValue(), "10");
  EXPECT_EQ(values->GetValue(), "6");

  // Unchanged: a copy of the current record, nothing adopted but the
  // received divider's flag.
  auto ima = As<IMAConfig>(dialog->GetIMAConfig(5));
  ASSERT_NE(ima, nullptr);
  EXPECT_FALSE(ima->adoptInterval);
  EXPECT_FALSE(ima->adoptValuesPerMessage);
  EXPECT_EQ(ima->mod, 2u);
  EXPECT_EQ(ima->adoptMod, Received().GetIMAConfig().adoptMod);
  EXPECT_EQ(ima->samplingChannel, 1);

  struct Case {
    const char* interval;
    const char* values;
    const char* rate;
    const char* error;
  };
  const Case cases[] = {
      {"0", "6", "50", "Invalid IMA sampling interval!"},
      {"65536", "6", "50", "Invalid IMA sampling interval!"},
      {"-1", "6", "50", "Invalid IMA sampling interval!"},
      {"1", "6", "50", ""},
      {"65535", "6", "50", ""},
      {"10", "0", "50", "Invalid number of values per message!"},
      {"10", "256", "50", "Invalid number of values per message!"},
      {"10", "255", "50", ""},
      {"0", "6", "abc", "Invalid IMA sampling interval!\nInvalid sampling rate!"},
      {"10", "6", "0.001", "Invalid sampling rate!"},
  };
  // The cases stand at the edges: the interval runs from 1 to 65535, the values from 1 to 255.
  // When two boxes are wrong, both messages appear, the interval's first.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.interval) + " " + c.values + " " + c.rate);
    HideInfoBar();
    interval->ChangeValue(c.interval);
    values->ChangeValue(c.values);
    rate->ChangeValue(c.rate);
    ima = As<IMAConfig>(dialog->GetIMAConfig(5));
    if (std::string(c.error).empty()) {
      ASSERT_NE(ima, nullptr);
      EXPECT_EQ(ima->interval, std::stoul(c.interval));
      EXPECT_EQ(ima->valuesPerMessage, std::stoul(c.values));
      // A value is marked for adoption only when it differs from the current record. The Gets do
      // not change that record, so 10 and 6 remain the values to compare with throughout the loop.
      EXPECT_EQ(ima->adoptInterval, ima->interval != 10);
      EXPECT_EQ(ima->adoptValuesPerMessage, ima->valuesPerMessage != 6);
    } else {
      EXPECT_EQ(ima, nullptr);
      EXPECT_EQ(InfoBarText(), c.error);
    }
  }
  // Both boxes go back to valid texts, so that what follows depends on the rate alone.
  interval->ChangeValue("10");
  values->ChangeValue("6");

  // Above the global rate: lowered to it, orange, warned, divider 1.
  rate->ChangeValue("200");
  ima = As<IMAConfig>(dialog->GetIMAConfig(5));
  ASSERT_NE(ima, nullptr);
  EXPECT_EQ(rate->GetBackgroundColour(), kOrange);
  EXPECT_EQ(InfoBarText(), "Sampling rate is to large (maximum is 100)! Using: 100.");
  // 200 Hz is cut to the global 100 Hz, and 100 / 100 gives 1.
  EXPECT_EQ(ima->mod, 1u);
  EXPECT_TRUE(ima->adoptMod);

  // On the RTC's channel (the current set's IMA not sampling, so not in the
  // map): enabling it moves it to the lowest free channel of 0 to 15.
  rate->ChangeValue("50");
  auto moved = std::make_shared<IMAConfig>(Current().GetIMAConfig());
  moved->samplingChannel = 2;
  // With sampling off the IMA claims no place in the map, so channel 2 belongs to the RTC alone.
  // Checking the box below then brings the conflict that forces the move.
  moved->enableSampling = false;
  Current().AddConfig(moved);
  // Set by hand because the record was placed in the store without filling the page again; the Get
  // takes the switch from the box.
  Control<wxCheckBox>(layout::kImaEnableSampling)->SetValue(true);
  ima = As<IMAConfig>(dialog->GetIMAConfig(5));
  ASSERT_NE(ima, nullptr);
  // Channel 1, which the IMA had before, is free as well, but 0 is lower.
  EXPECT_EQ(ima->samplingChannel, 0);
  // Version 0 keeps its channel whatever the map holds.
  auto old = std::make_shared<IMAConfig>(*moved);
  // The same clash with the RTC as before, with only the version changed, so the version alone
  // explains the different result.
  old->imaVersion = 0;
  Current().AddConfig(old);
  ima = As<IMAConfig>(dialog->GetIMAConfig(5));
  ASSERT_NE(ima, nullptr);
  EXPECT_EQ(ima->samplingChannel, 2);
  EXPECT_EQ(MissingControlRows(), Lines{});
}

TEST_F(DaqPagesShell, TheRtcPageTakesARateOrAnIntervalInSeconds) {
  StartWith(gui_shell_fixture::StagedResources());
  OpenGateway(DaqNodeSet());
  ASSERT_TRUE(Open("RTC"));
  auto* type = Control<wxChoice>(layout::kRtcSamplingRateType);
  auto* rate = Control<wxComboBox>(layout::kRtcSamplingRate);
  // Item 0 reads the box as a rate in Hz, item 1 as an interval in seconds.
  EXPECT_EQ(type->GetSelection(), 0);
  EXPECT_EQ(rate->GetValue(), "1");

  type->SetSelection(1);
  Send(type, wxEVT_CHOICE);
  EXPECT_EQ(rate->GetValue(), "1");
  rate->ChangeValue("2");
  auto rtc = As<RTCConfig>(dialog->GetRTCConfig(5));
  ASSERT_NE(rtc, nullptr);
  // An interval multiplies where a rate divides: 2 s at 100 Hz is divider 200.
  EXPECT_EQ(rtc->mod, 200u);
  EXPECT_TRUE(rtc->adoptMod);
  // Once the record is the current one, the other unit shows 0.5 Hz.
  Current().AddConfig(rtc);
  type->SetSelection(0);
  Send(type, wxEVT_CHOICE);
  EXPECT_EQ(rate->GetValue(), "0.5");

  // 0 s, and an interval whose divider passes 65535 (1000 s at 100 Hz).
  type->SetSelection(1);
  for (const char* text : {"0", "1000", "x"}) {
    SCOPED_TRACE(text);
    HideInfoBar();
    rate->ChangeValue(text);
    // No choice event was sent for the unit this time; the Get reads the selected item itself.
    EXPECT_EQ(dialog->GetRTCConfig(5), nullptr);
    EXPECT_EQ(rate->GetBackgroundColour(), kRed);
    EXPECT_EQ(InfoBarText(), "Invalid sampling rate!");
  }
  rate->ChangeValue("655.35");
  rtc = As<RTCConfig>(dialog->GetRTCConfig(5));
  ASSERT_NE(rtc, nullptr);
  // 655.35 s at 100 Hz is 65535, the largest divider accepted.
  EXPECT_EQ(rtc->mod, 65535u);
  EXPECT_EQ(MissingControlRows(), Lines{});
}

TEST_F(DaqPagesShell, TheGnssPageBoundsTheRateByTheReceiverAndTellsItsSystems) {
  StartWith(gui_shell_fixture::StagedResources());
  OpenGateway(DaqNodeSet(1));
  ASSERT_TRUE(Open("GNSS"));
  auto* constellation = Control<wxChoice>(layout::kGpsConstellation);
  // The choice only informs: it is disabled and has a single entry made from the systems enabled
  // in the record.
  EXPECT_FALSE(constellation->IsEnabled());
  ASSERT_EQ(constellation->GetCount(), 1u);
  EXPECT_EQ(constellation->GetStringSelection(), "GPS, BeiDou");
  auto* rate = Control<wxComboBox>(layout::kGpsSamplingRate);
  EXPECT_EQ(rate->GetValue(), "10");

  // Type 1 takes 10 Hz: divider 10, no warning.
  HideInfoBar();
  Control<wxCheckBox>(layout::kGpsEnableEhve)->SetValue(true);
  auto entry = OtherOf(dialog->GetGPSConfig(5));
  ASSERT_NE(entry, nullptr);
  auto gnss = std::dynamic_pointer_cast<GPSConfiguration>(entry->specificSensorSettings);
  ASSERT_NE(gnss, nullptr);
  EXPECT_EQ(gnss->mod, 10u);
  EXPECT_TRUE(gnss->enableEHVE);
  // No other record uses channel 12, so nothing has to move.
  EXPECT_EQ(gnss->samplingChannel, 12);
  EXPECT_EQ(InfoBarText(), "");
  EXPECT_NE(rate->GetBackgroundColour(), kOrange);

  // A receiver of type 0 (at most 5 Hz): lowered with a warning, divider 20.
  auto type0 = std::make_shared<OtherAxisConfig>(2, 1, 0);
  type0->specificSensorSettings = Gnss(0);
  // The page is not opened again, so the box still holds 10 Hz; only the receiver's type in the
  // received set changes the outcome.
  PutOther(Received(), type0);
  entry = OtherOf(dialog->GetGPSConfig(5));
  ASSERT_NE(entry, nullptr);
  gnss = std::dynamic_pointer_cast<GPSConfiguration>(entry->specificSensorSettings);
  // 100 Hz over the 5 Hz limit.
  EXPECT_EQ(gnss->mod, 20u);
  EXPECT_EQ(rate->GetBackgroundColour(), kOrange);
  EXPECT_EQ(InfoBarText(), "Sampling rate is to large (maximum is 5)! Using: 5.");

  // Settings on the RTC's channel move to the lowest free one.
  auto held = std::make_shared<OtherAxisConfig>(2, 1, 0);
  auto onRtc = Gnss(1);
  onRtc->samplingChannel = 2;
  held->specificSensorSettings = onRtc;
  // The entry the Get starts from is the received one, so putting the clash with the RTC there is
  // enough to make it move.
  PutOther(Received(), held);
  entry = OtherOf(dialog->GetGPSConfig(5));
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(
      std::dynamic_pointer_cast<GPSConfiguration>(entry->specificSensorSettings)->samplingChannel,
      0);

  // A received entry without settings gives nothing, without a message.
  HideInfoBar();
  // The GNSS identity with no settings, so the page has nothing to start from. It returns null
  // silently, whereas a null caused by a wrong text comes with a message.
  PutOther(Received(), std::make_shared<OtherAxisConfig>(2, 1, 0));
  EXPECT_EQ(dialog->GetGPSConfig(5), nullptr);
  EXPECT_EQ(InfoBarText(), "");
  EXPECT_EQ(MissingControlRows(), Lines{});
}

TEST_F(DaqPagesShell, TheStatusPageChecksItsIntervalAndSwitchesByVersion) {
  StartWith(gui_shell_fixture::StagedResources());
  OpenGateway(DaqNodeSet());
  ASSERT_TRUE(Open("Status"));
  auto* enable = Control<wxCheckBox>(layout::kStatusEnable);
  auto* interval = Control<wxComboBox>(layout::kStatusInterval);
  EXPECT_TRUE(enable->GetValue());
  // The default of StatusConfig, as DaqNodeSet gives no interval.
  EXPECT_EQ(interval->GetValue(), "10");

  for (const char* text : {"61", "0", "abc", "1.5"}) {
    // 61 and 0 lie just outside the range, "1.5" lies inside it but is no whole number.
    SCOPED_TRACE(text);
    HideInfoBar();
    interval->ChangeValue(text);
    EXPECT_EQ(dialog->GetStatusConfig(5), nullptr);
    EXPECT_EQ(interval->GetBackgroundColour(), kRed);
    EXPECT_EQ(InfoBarText(), "Invalid status interval (1s <= interval <= 60s)!");
  }
  interval->ChangeValue("60");
  enable->SetValue(false);
  auto status = As<StatusConfig>(dialog->GetStatusConfig(5));
  ASSERT_NE(status, nullptr);
  // The upper bound itself is accepted.
  EXPECT_EQ(status->interval, 60);
  // Version 1: the box switches all four readings.
  EXPECT_FALSE(status->enableBattery || status->enablePowerInput || status->enableTemperature ||
               status->enablePowerConsumption);

  // Version 0: only the battery; the others keep the current record's.
  auto old = std::make_shared<StatusConfig>(Current().GetStatusConfig());
  old->statusVersion = 0;
  // The box is still unchecked, so battery must turn from on to off. Temperature on and power
  // input off are opposite values, so the checks below can tell kept readings from ones switched
  // together.
  old->enableBattery = true;
  old->enableTemperature = true;
  old->enablePowerInput = false;
  // The Get takes the version and the kept readings from the current set, so the old record has to
  // be there first.
  Current().AddConfig(old);
  status = As<StatusConfig>(dialog->GetStatusConfig(5));
  ASSERT_NE(status, nullptr);
  EXPECT_FALSE(status->enableBattery);
  EXPECT_TRUE(status->enableTemperature);
  EXPECT_FALSE(status->enablePowerInput);

  // Use checks the box when any one reading is on.
  VelmoraConfig one = Current().GetDeepCopy();
  // Power input is already off in the copied record, so with battery and power consumption
  // switched off too, temperature is the only reading left.
  auto temperatureOnly = std::make_shared<StatusConfig>(*old);
  temperatureOnly->enableBattery = false;
  temperatureOnly->enablePowerConsumption = false;
  one.AddConfig(temperatureOnly);
  // Unchecked first, so that the check after Use can only come from Use, which fills the page from
  // the set passed in.
  enable->SetValue(false);
  ASSERT_TRUE(dialog->UseStatusConfig(one));
  EXPECT_TRUE(enable->GetValue());
  EXPECT_EQ(MissingControlRows(), Lines{});
}

}  // namespace velmora::sensor_config_novice_daq_pages_test
