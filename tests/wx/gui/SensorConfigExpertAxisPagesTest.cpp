// The expert sensor dialog's single-axis pages (barometers, temperature
// sensors, the data-acquisition channels with their items and
// capabilities) and its GNSS page, on nodes the simulated gateway answers
// on a pseudo-terminal: a data-acquisition node (5, its capabilities asked
// for as the library asks) and two sensor nodes (6 and 7).

#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include <stdexcept>

#include "data/config/GPSConfigSettings.h"
#include "data/config/GenericSensorConfig.h"
#include "data/config/OtherAxisConfig.h"
#include "data/config/RadioConfig.h"
#include "data/config/SensorSpecificSettings.h"
#include "data/config/SingleAxisCapability.h"
#include "data/config/SingleAxisConfig.h"
#include "data/config/ZuvoDAQCapabilities.h"
#include "data/config/ZuvoDAQChannelCapability.h"
#include "data/config/ZuvoDAQChannelConfig.h"
#include "data/config/ZuvoDAQSettings.h"
#include "wx/Prompter.h"
#include "wx/gui/SensorConfigExpertShell.h"

namespace velmora::sensor_config_expert_axis_pages_test {

using namespace sensor_config_expert_shell;
using State = test::SimulatedGateway::State;
using Items = std::vector<std::shared_ptr<ZuvoDAQChannelConfig>>;

using gui_shell_fixture::kRed;
// Prefixes for control names: a test appends the field's own suffix, so kPressure + "mode" names
// sensor_settings_pressure_mode. The prefix alone is also what LoadSingleAxisType takes to know
// whose controls to prepare.
const wxString kZuvo = "sensor_settings_zuvo_";
const wxString kPressure = "sensor_settings_pressure_";
const wxString kTemperature = "sensor_settings_temperature_";
const wxString kGnss = "sensor_settings_gps_";

// A data-acquisition channel of instance n, as the flat interface's
// data-acquisition node reports one (sensor 2, header revision 1).
std::shared_ptr<SingleAxisConfig> DaqChannel(uint8_t instance, uint8_t samplingChannel,
                                             Items items) {
  // The channel carries a settings record even when items is empty, which matters because the
  // dialog treats a channel without a record differently: it throws instead of showing an empty
  // list.
  auto channel = std::make_shared<SingleAxisConfig>(2, 1, 0);
  // Instance n becomes bit n - 1, so channel 1 gives 1, channel 2 gives 2 and channel 4 gives 8.
  // Instances run from 1 to 8: a 0 would shift by a negative count, and a 9 would lose its bit in
  // the cast to eight bits.
  channel->instanceMask = static_cast<uint8_t>(1u << (instance - 1));
  channel->samplingChannel = samplingChannel;
  channel->wordSize = 24;
  auto settings = std::make_shared<ZuvoDAQSettings>();
  settings->channelConfigs = std::move(items);
  channel->specificSensorSettings = settings;
  return channel;
}

// Item has to be named by the caller, since it cannot be deduced from a lambda. Naming it is also
// what gives the lambdas' auto& parameter its type. Without a fill function the std::function is
// empty, the call is skipped, and the item keeps its defaults.
template <class Item>
std::shared_ptr<Item> Make(const std::function<void(Item&)>& fill = {}) {
  auto item = std::make_shared<Item>();
  if (fill) fill(*item);
  return item;
}

// Channel 1: the harness's input stage and gain, and an ADC item; channel 2
// an item of every kind; channel 4 none. Node 5 reports the capabilities of
// channels 1 and 2.
VelmoraConfig DaqNodeSet() {
  // The values set here are the ones the tests look for in the controls, so a change here has to
  // be followed there. Instance 3 is left out, and the capabilities test relies on that gap to ask
  // for a channel the node does not report.
  VelmoraConfig set;
  auto global = std::make_shared<GlobalSamplingConfig>();
  global->freq = 100;
  set.AddConfig(global);
  set.AddConfig(std::make_shared<RadioConfig>());
  // The order in the vector is the order of the rows in the dialog's list: channel 1 is expected
  // as Input Stage, Hardware Gain, ADC.
  Items first{Make<ZuvoDAQChannelConfigInputStage>([](auto& i) { i.activeFrontEndSelect = 2; }),
              Make<ZuvoDAQChannelConfigHardwareGain>([](auto& i) { i.gain = 1; }),
              Make<ZuvoDAQChannelConfigADC>([](auto& i) {
                i.osrSelect = 1;
                i.filterSelect = 2;
              })};
  // Fourteen items in the order of their kind numbers, so here row and kind agree: Input Stage is
  // row 0 and kind 0, TEDS 8, Trigger Source 11, ADC 13. In channel 1 they differ, as the ADC is
  // row 2 but still kind 13.
  Items every{Make<ZuvoDAQChannelConfigInputStage>([](auto& i) {
                i.selectACDC = true;
                i.activeFrontEndSelect = 1;
              }),
              Make<ZuvoDAQChannelConfigSEHVFrontEnd>([](auto& i) { i.enable200InputImp = true; }),
              Make<ZuvoDAQChannelConfigDLVFrontEnd>([](auto& i) { i.disableDrivenGuard = true; }),
              Make<ZuvoDAQChannelConfigDCAFrontEnd>([](auto& i) {
                i.rangeSelect = 2;
                i.cornerFreqBinSelect = 1;
              }),
              Make<ZuvoDAQChannelConfigHardwareGain>([](auto& i) { i.gain = 7; }),
              Make<ZuvoDAQChannelConfigHardwareBias>([](auto& i) { i.bias = 0.5f; }),
              Make<ZuvoDAQChannelConfigCurrentSource>([](auto& i) {
                i.enableCurrentSource = true;
                i.current = 0.004f;
              }),
              Make<ZuvoDAQChannelConfigUserPower>([](auto& i) { i.enableUserPower = true; }),
              Make<ZuvoDAQChannelConfigTEDS>(),
              Make<ZuvoDAQChannelConfigAutoRail>([](auto& i) { i.maxSignalAmplitude = 1.5f; }),
              Make<ZuvoDAQChannelConfigWakeupSource>([](auto& i) {
                i.eventChannel = 9;
                i.detectorMode = 15;
                i.wakeupMode = 3;
              }),
              Make<ZuvoDAQChannelConfigTriggerSource>(),
              Make<ZuvoDAQChannelConfigLedBehavior>([](auto& i) {
                i.enableLedOverride = true;
                // Two entries the tests never edit on the page; they must come back as {1, 2}
                // after the page is read into the items.
                i.ledBehavior = {1, 2};
              }),
              Make<ZuvoDAQChannelConfigADC>([](auto& i) { i.osrSelect = 3; })};
  auto channels = std::make_shared<GenericSensorConfig>(ConfigType::SingleAxisConfig);
  channels->axisConfigs = {DaqChannel(1, 10, first), DaqChannel(2, 11, every),
                           DaqChannel(4, 13, {})};
  set.AddConfig(channels);
  return set;
}

// Channel 1 gets two capability items and channel 2 one, which the page shows as three and two
// lines of text: the record's heading and a line for each item. Channel 4 is absent, so asking for
// its capabilities takes the path for a channel that has none.
VelmoraConfig DaqNodeCapabilities() {
  auto first = std::make_shared<SingleAxisCapability>(2, 1, 0);
  first->instanceMask = 1;
  auto items = std::make_shared<ZuvoDAQCapabilities>();
  auto gain = std::make_shared<ZuvoDAQChannelCapabilityHardwareGain>();
  // Looked for as "gainBits=4" on the third line of the text, because the gain follows the input
  // stage in the list below.
  gain->gainBits = 4;
  items->channelCapabilities = {std::make_shared<ZuvoDAQChannelCapabilityInputStage>(), gain};
  first->specificSensorSettings = items;
  auto second = std::make_shared<SingleAxisCapability>(2, 1, 0);
  second->instanceMask = 2;
  auto one = std::make_shared<ZuvoDAQCapabilities>();
  one->channelCapabilities = {std::make_shared<ZuvoDAQChannelCapabilityADC>()};
  second->specificSensorSettings = one;
  auto block = std::make_shared<GenericSensorConfig>(ConfigType::SingleAxisConfig);
  block->axisConfigs = {first, second};
  VelmoraConfig set;
  set.AddConfig(block);
  return set;
}

// Builds the common part of a single-axis entry; the caller adds the specific settings. Sensors 0
// and 3, the barometers, get 24-bit words and the temperature sensors 16-bit ones.
std::shared_ptr<SingleAxisConfig> Sensor(uint8_t sensorID, uint8_t samplingChannel, uint32_t mod) {
  auto entry = std::make_shared<SingleAxisConfig>(sensorID, 1, 0);
  entry->instanceMask = 1;
  entry->samplingChannel = samplingChannel;
  entry->wordSize = sensorID == 0 || sensorID == 3 ? 24 : 16;
  // The divider applies to the set's global frequency of 100, so mod 4 is the rate 25 that the
  // barometer page is expected to show.
  entry->mod = mod;
  // The divider goes over the wire only when adopted.
  entry->adoptMod = true;
  // Not zero, so that the zero the tests find in the entries read from the page, or sent, cannot
  // be this value passed through.
  entry->sensitivity = 260;
  return entry;
}

// A barometer (sensor 0 in auto-zero with the difference mode on, or sensor
// 3), a temperature sensor and a GNSS receiver of the type.
VelmoraConfig SensorNodeSet(uint8_t barometer, uint8_t temperature, uint32_t gnssType) {
  VelmoraConfig set;
  auto global = std::make_shared<GlobalSamplingConfig>();
  global->freq = 100;
  set.AddConfig(global);
  set.AddConfig(std::make_shared<RadioConfig>());
  auto pressure = Sensor(barometer, 20, 4);
  auto modes = std::make_shared<BarometerSpecificSettings>();
  // Sensor 3 keeps the defaults of the settings record. Only sensor 0 gets values that differ from
  // each other, so that mode, difference mode and interpolation can each be told apart on the
  // page.
  if (barometer == 0) {
    modes->bSensorMode = 4;
    modes->bDiffMode = 1;
    modes->bInterpolation = false;
  }
  pressure->specificSensorSettings = modes;
  auto heat = Sensor(temperature, 21, 2);
  heat->specificSensorSettings = std::make_shared<TemperatureMPUSpecificSettings>();
  auto singles = std::make_shared<GenericSensorConfig>(ConfigType::SingleAxisConfig);
  singles->axisConfigs = {pressure, heat};
  set.AddConfig(singles);
  auto receiver = std::make_shared<OtherAxisConfig>(2, 1, 0);
  auto gnss = std::make_shared<GPSConfiguration>();
  gnss->gpsVersion = 1;
  // The type decides the receiver name in the page's heading: 0 gives ORG1410, 1 gives ORG1510,
  // and a type without a name, such as 3, leaves the bare heading.
  gnss->gpsType = gnssType;
  gnss->instanceMask = 1;
  gnss->samplingChannel = 22;
  // At the global frequency of 100 this divider makes one sample a second, the rate the GNSS test
  // types again as "1" after its refused "3".
  gnss->mod = 100;
  gnss->adoptMod = true;
  gnss->onTime = 300;
  gnss->maxOffTime = 30000;
  gnss->maxSearchTime = 120000;
  // Negative on purpose of the range check: it shows that the sign survives display, reading and
  // sending.
  gnss->elevationMask = -200;
  gnss->powerMask = 30;
  gnss->pushToFixPeriod = 600;
  gnss->enableSystemGPS = true;
  gnss->enableSystemBeidou = true;
  receiver->specificSensorSettings = gnss;
  auto others = std::make_shared<GenericSensorConfig>(ConfigType::OtherAxisConfig);
  others->axisConfigs = {receiver};
  set.AddConfig(others);
  return set;
}

// The entry of a set's axis block by sensor (and instance bit).
template <class Entry>
std::shared_ptr<Entry> EntryIn(
    const VelmoraConfig& set, ConfigType type, uint8_t sensorID, uint8_t mask = 0,
    AxisConfigDescriptorType kind = AxisConfigDescriptorType::Configuration) {
  // The first match wins, and a mask of 0 takes any instance. The mask is a bit and not an
  // instance number, so channel 4 would be 8. The descriptor kind is compared because a node's
  // settings and capabilities are stored under the same config type. The entry returned is the
  // set's own object, so changing it through the pointer changes the set.
  const auto block = std::dynamic_pointer_cast<GenericSensorConfig>(set.GetConfig(type));
  if (!block) return nullptr;
  for (const auto& axis : block->axisConfigs) {
    auto entry = std::dynamic_pointer_cast<Entry>(axis);
    if (entry && entry->sensorID == sensorID && entry->GetDescriptorType() == kind &&
        (mask == 0 || (entry->GetInstanceMask() & mask)))
      return entry;
  }
  return nullptr;
}
template <class Entry>
std::shared_ptr<Entry> OnlyEntry(const ExpertRecord& record) {
  // Yields null for a null record, for another record type and for a block with more or fewer than
  // one entry. An ASSERT_NE against null therefore also checks that the dialog built exactly one
  // entry.
  const auto block = std::dynamic_pointer_cast<GenericSensorConfig>(record);
  if (!block || block->axisConfigs.size() != 1) return nullptr;
  return std::dynamic_pointer_cast<Entry>(block->axisConfigs[0]);
}
template <class Item>
std::shared_ptr<Item> ItemOf(const SingleAxisConfig& channel) {
  // Finds the first item of the type, or null when the channel has no settings record or no such
  // item. The tests dereference the result at once, which holds because they ask only channel 2,
  // which has every kind used.
  const auto settings = std::dynamic_pointer_cast<ZuvoDAQSettings>(channel.specificSensorSettings);
  if (!settings) return nullptr;
  for (const auto& item : settings->channelConfigs)
    if (auto found = std::dynamic_pointer_cast<Item>(item)) return found;
  return nullptr;
}
std::shared_ptr<GPSConfiguration> GnssOf(const std::shared_ptr<OtherAxisConfig>& entry) {
  // Lets null through, so it can be wrapped around EntryIn or OnlyEntry and a single check on the
  // result covers every step.
  return entry ? std::dynamic_pointer_cast<GPSConfiguration>(entry->specificSensorSettings)
               : nullptr;
}

// The tests call Open first, then ShowItem for a page, edit its controls and read it back through
// the dialog's own getters or send it with Press. The helpers that assert return nothing, as a
// fatal gtest assertion requires, and such a failure leaves only the helper: the test body itself
// runs on.
class SensorConfigExpertAxisPages : public SensorConfigExpertShell {
protected:
  void SetUp() override {
    SensorConfigExpertShell::SetUp();
    ScriptQuestions();
  }

  // The program in expert mode with nodes 5 (data acquisition), 6 (sensors
  // 0 and 1, GNSS receiver type 0) and 7 (sensors 3 and 5, type 1) listed;
  // node 5's capabilities asked for and in.
  void Open() {
    // The dialog is started and shown before the nodes are added and connected, so it receives
    // their configurations as they arrive rather than finding them in place.
    StartExpert();
    dialog->Show();
    test::SimulatedNodeSpec daq(5);
    daq.config = DaqNodeSet();
    daq.capabilities = DaqNodeCapabilities();
    // The hardware value sits above bit 19 and the node number in the bits below. The cast to 64
    // bits comes before the shift, so the upper bits of the hardware value are not cut off at 32
    // bits.
    daq.serialNr = (uint64_t{static_cast<uint32_t>(daq.hardware)} << 19) | 5;
    gateway.AddNode(daq);
    for (const auto& [node, set] :
         {std::pair<uint32_t, VelmoraConfig>{6, SensorNodeSet(0, 1, 0)},
          std::pair<uint32_t, VelmoraConfig>{7, SensorNodeSet(3, 5, 1)}}) {
      test::SimulatedNodeSpec sensors(node);
      sensors.config = set;
      sensors.serialNr = (uint64_t{static_cast<uint32_t>(sensors.hardware)} << 19) | node;
      gateway.AddNode(sensors);
    }
    // The count has to match the nodes added above: one data-acquisition node and two sensor
    // nodes.
    ConnectNodes(3);
    gateway.SetSilent(false);
    // A request names what it wants instead of carrying it: config type, sensor 2 and the
    // capability descriptor. Node 5 answers with the set given to it as daq.capabilities.
    VelmoraConfig ask;
    ask.SetIsRequest(true);
    ask.AddConfig(ConfigType::SingleAxisConfig, 2, AxisConfigDescriptorType::Capability);
    ASSERT_TRUE(dialog->SendConfig(port, ask, 5));
    // Waits until the recorder has seen a decoded set from node 5 that holds the capabilities.
    // This shows only that the answer was decoded, so AnswersIn follows before the dialog's store
    // is looked at.
    ASSERT_TRUE(recorder->WaitFor([](const test::RecordingListener::Events& events) {
      return std::any_of(events.begin(), events.end(), [](const auto& e) {
        return e.kind == test::RecordingListener::Kind::Decoded && e.node == 5 && e.configs &&
               std::any_of(e.configs->begin(), e.configs->end(), [](const VelmoraConfig& set) {
                 return set.HasConfig(ConfigType::SingleAxisConfig, 2,
                                      AxisConfigDescriptorType::Capability);
               });
      });
    }));
    AnswersIn();
    ASSERT_TRUE(Current(5).HasConfig(ConfigType::SingleAxisConfig, 2,
                                     AxisConfigDescriptorType::Capability));
    // The settings must still be there next to the capabilities: the answer is merged into the
    // node's current set under the same config type and must not push them out.
    ASSERT_TRUE(Current(5).HasConfig(ConfigType::SingleAxisConfig, 2));
    // Lines collected while connecting would otherwise count in the tests that compare the whole
    // list.
    statuses.clear();
  }
  // Node shown with the item's page filled.
  void ShowItem(uint32_t node, const wxString& item) {
    // The node alone checked, as the pages are sent to the checked nodes.
    ASSERT_TRUE(dialog->SelectNode(node));
    // The node's selection is let through before the item is clicked, since the page is filled for
    // the node that is selected at that moment.
    Settle();
    ClickItem(item);
    Settle();
  }
  void Refill() {
    // The click fills the page again from the node's current sets. Texts typed but not sent are
    // dropped, and changes a test made directly in Current show up.
    dialog->SimulateNodeListClick(997);
    Settle();
  }
  // A reference into the dialog's live store, not a copy: the tests change stored entries through
  // it to set up cases no gateway answer gives. An answer that arrives later can replace the set,
  // so edits belong after AnswersIn.
  VelmoraConfig& Current(uint32_t node) { return dialog->Store().Current(port)[node]; }

  wxSimplebook* ZuvoBook() const { return Control<wxSimplebook>("sensor_settings_zuvo_book"); }
  // The page number is the kind number of the item, 0 to 13, and page 14 is the blank one for a
  // channel without items.
  wxSimplebook* ItemBook() const {
    return Control<wxSimplebook>("sensor_settings_zuvo_channels_book");
  }
  wxListCtrl* ItemList() const { return Control<wxListCtrl>("sensor_settings_zuvo_channels_list"); }
  wxCheckBox* Box(const wxString& name) const {
    // Control takes a plain char pointer. The string made by utf8_string lives until the end of
    // this full expression, so the pointer holds for the lookup but must not be stored.
    return Control<wxCheckBox>(name.utf8_string().c_str());
  }
  wxChoice* Choice(const wxString& name) const {
    return Control<wxChoice>(name.utf8_string().c_str());
  }
  wxTextCtrl* TextField(const wxString& name) const {
    return Control<wxTextCtrl>(name.utf8_string().c_str());
  }
  wxComboBox* Combo(const wxString& name) const {
    // Gives null when the layout has no such combo box, which the GNSS test uses to show that the
    // page has no word size field.
    return Control<wxComboBox>(name.utf8_string().c_str());
  }
  std::string Label(const wxString& name) const {
    return Text(Control<wxStaticText>(name.utf8_string().c_str())->GetLabel());
  }
  // The list's rows as "label kind".
  Lines Rows() const {
    Lines rows;
    for (long row = 0; row < ItemList()->GetItemCount(); ++row)
      rows.push_back(Line(Text(ItemList()->GetItemText(row)), " ", ItemList()->GetItemData(row)));
    return rows;
  }
  std::string SelectedRow() const {
    // Searching from -1 includes row 0. The same -1 comes back when no row is selected, and that
    // turns into an empty string.
    const long row = ItemList()->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    return row == -1 ? std::string() : Text(ItemList()->GetItemText(row));
  }
  // As the user's click on a row: the list focuses it and says so.
  void FocusRow(const wxString& label) {
    // FindItem compares the whole label, and a missing row stops here with the label in the
    // message instead of setting the state of row -1.
    const long row = ItemList()->FindItem(-1, label);
    ASSERT_NE(row, -1) << label;
    ItemList()->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                             wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
  }
  // A control's own event, as the toolkit sends it.
  void Send(wxWindow* control, wxEventType type, int value = 0) {
    // Setting a control's value from code raises no command event for choices and radio buttons,
    // so the handlers run only when the event is sent as well. ProcessEvent calls them before it
    // returns.
    wxCommandEvent event(type, control->GetId());
    event.SetEventObject(control);
    event.SetInt(value);
    control->GetEventHandler()->ProcessEvent(event);
  }
  void Press(const char* button) {
    auto* control = Control<wxButton>(button);
    wxCommandEvent click(wxEVT_BUTTON, control->GetId());
    click.SetEventObject(control);
    control->GetEventHandler()->ProcessEvent(click);
  }
  // The configurations written to the node.
  std::vector<VelmoraConfig> Written(uint32_t node) const {
    // Works on a snapshot of the gateway's state and returns a copy, so the result stays as it is
    // while the gateway goes on. A node nothing was written to gives an empty vector, so wait for
    // the write before calling back() on it.
    const State state = gateway.Snapshot();
    const auto it = state.configsWritten.find(node);
    return it == state.configsWritten.end() ? std::vector<VelmoraConfig>{} : it->second;
  }
};

// Follows channel items through the whole page: list and book, reading back, refused texts, and
// sending. The steps build on each other, since the values typed in one are still on the page or
// in the items in the next.
TEST_F(SensorConfigExpertAxisPages, AChannelsItemsAreListedShownAndWrittenIntoTheSharedItems) {
  Open();
  ShowItem(5, "Channel 1");
  EXPECT_EQ(Book()->GetSelection(), 18);
  // The inner book has page 1 for settings, 2 for capabilities and 0 when there is nothing to
  // show.
  EXPECT_EQ(ZuvoBook()->GetSelection(), 1);
  EXPECT_EQ(Label("sensor_settings_zuvo_title"), "zuvoDAQ Channel 1 Settings");
  EXPECT_EQ(Rows(), (Lines{"Input Stage 0", "Hardware Gain 4", "ADC 13"}));
  // Nothing was selected before, so the first row is taken.
  EXPECT_EQ(SelectedRow(), "Input Stage");
  EXPECT_EQ(ItemBook()->GetSelection(), 0);
  const auto first = EntryIn<SingleAxisConfig>(Current(5), ConfigType::SingleAxisConfig, 2, 1);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(TextField("sensor_settings_zuvo_channel_text")->GetValue(),
            first->specificSensorSettings->ToString());
  EXPECT_EQ(TextField("sensor_settings_zuvo_channel_input_stage_active_fontend")->GetValue(), "2");
  // The channel has no range; its sampler shows.
  EXPECT_EQ(Choice(kZuvo + "range")->GetCount(), 0u);
  EXPECT_FALSE(Choice(kZuvo + "range")->IsEnabled());
  EXPECT_EQ(Combo(kZuvo + "ext_channel")->GetValue(), "10");
  EXPECT_EQ(Combo(kZuvo + "ext_word_size")->GetValue(), "24");

  // A row's focus turns the book; a refill keeps the row of that label.
  FocusRow("ADC");
  EXPECT_EQ(ItemBook()->GetSelection(), 13);
  ShowItem(5, "Channel 2");
  EXPECT_EQ(Rows().size(), 14u);
  // The selection goes by label and not by position: ADC was row 2 in channel 1 and is row 13
  // here.
  EXPECT_EQ(SelectedRow(), "ADC");
  EXPECT_EQ(ItemBook()->GetSelection(), 13);
  // The box says the opposite of the field: it enables the guard while the item stores
  // disableDrivenGuard. The item holds true, so the box is clear; ticking it further down must
  // store false.
  EXPECT_FALSE(Box("sensor_settings_zuvo_channel_dlv_front_end_enable_driven_guard")->GetValue());
  EXPECT_EQ(TextField("sensor_settings_zuvo_channel_hardware_gain_gain")->GetValue(), "7");
  EXPECT_EQ(TextField("sensor_settings_zuvo_channel_hardware_bias_bias")->GetValue(), "0.5");
  EXPECT_EQ(Choice("sensor_settings_zuvo_channel_wakeup_source_detector_mode")->GetSelection(), 15);
  EXPECT_EQ(Choice("sensor_settings_zuvo_channel_adc_osr")->GetSelection(), 3);
  EXPECT_TRUE(Box("sensor_settings_zuvo_channel_led_override")->GetValue());
  FocusRow("TEDS");
  EXPECT_EQ(ItemBook()->GetSelection(), 8);
  FocusRow("Trigger Source");
  EXPECT_EQ(ItemBook()->GetSelection(), 11);
  Screenshot("expert-zuvo-channel-items");
  // No items: an empty list, the blank page, the record's text all the same.
  ShowItem(5, "Channel 4");
  EXPECT_EQ(Rows(), Lines{});
  EXPECT_EQ(ItemBook()->GetSelection(), 14);
  // The record has no items, so its text is the heading alone.
  EXPECT_EQ(TextField("sensor_settings_zuvo_channel_text")->GetValue(), "ZuvoDAQSettings");

  // Read back into the items the node's current entry shares.
  ShowItem(5, "Channel 2");
  // Channel 4 had no row and so left no label to look for, and the selection starts at the first
  // row again.
  EXPECT_EQ(SelectedRow(), "Input Stage");
  // Fetched before the page is read, so that it can be seen afterwards whether the read changed
  // the stored items. Here 2, 2 means sensor 2 and mask bit 2; in GetSingleAxisConfig below it
  // means sensor 2 and instance 2. The two agree for channels 1 and 2 only.
  const auto shared = EntryIn<SingleAxisConfig>(Current(5), ConfigType::SingleAxisConfig, 2, 2);
  ASSERT_NE(shared, nullptr);
  Box("sensor_settings_zuvo_channel_dlv_front_end_enable_driven_guard")->SetValue(true);
  // ChangeValue, unlike SetValue, raises no text event, so the dialog first sees the new text when
  // it reads the page.
  TextField("sensor_settings_zuvo_channel_hardware_bias_bias")->ChangeValue("0.25");
  // Nothing chosen keeps the item's mode.
  Choice("sensor_settings_zuvo_channel_wakeup_source_detector_mode")->SetSelection(wxNOT_FOUND);
  auto read = OnlyEntry<SingleAxisConfig>(dialog->GetSingleAxisConfig(5, 2, 2));
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->sensitivity, 0);
  EXPECT_EQ(read->instanceMask, 2);
  // The entry read and the stored entry are checked alike, because both point to the same items:
  // reading the page is enough to change the node's current set, before anything is sent.
  for (const SingleAxisConfig* channel : {read.get(), shared.get()}) {
    EXPECT_FALSE(ItemOf<ZuvoDAQChannelConfigDLVFrontEnd>(*channel)->disableDrivenGuard);
    EXPECT_EQ(ItemOf<ZuvoDAQChannelConfigHardwareBias>(*channel)->bias, 0.25f);
    EXPECT_EQ(ItemOf<ZuvoDAQChannelConfigWakeupSource>(*channel)->detectorMode, 15);
    EXPECT_EQ(ItemOf<ZuvoDAQChannelConfigLedBehavior>(*channel)->ledBehavior,
              (std::vector<uint8_t>{1, 2}));
  }
  EXPECT_EQ(InfoText(), "");

  // Texts that are no value of their field: red, a line each, nothing built
  // and no item written, not even the valid ones.
  TextField("sensor_settings_zuvo_channel_hardware_gain_gain")->ChangeValue("70000");
  TextField("sensor_settings_zuvo_channel_wakeup_source_event_channel")->ChangeValue("abc");
  TextField("sensor_settings_zuvo_channel_hardware_bias_bias")->ChangeValue("1.5");
  EXPECT_EQ(dialog->GetSingleAxisConfig(5, 2, 2), nullptr);
  EXPECT_EQ(InfoText(), "Invalid zuvoDAQ channel value!\nInvalid zuvoDAQ channel value!");
  EXPECT_EQ(TextField("sensor_settings_zuvo_channel_hardware_gain_gain")->GetBackgroundColour(),
            kRed);
  EXPECT_EQ(
      TextField("sensor_settings_zuvo_channel_wakeup_source_event_channel")->GetBackgroundColour(),
      kRed);
  EXPECT_NE(TextField("sensor_settings_zuvo_channel_hardware_bias_bias")->GetBackgroundColour(),
            kRed);
  // The stored items still have the gain 7 and the bias 0.25 from the last good read, so every
  // field is checked before the first one is stored.
  EXPECT_EQ(ItemOf<ZuvoDAQChannelConfigHardwareGain>(*shared)->gain, 7);
  EXPECT_EQ(ItemOf<ZuvoDAQChannelConfigHardwareBias>(*shared)->bias, 0.25f);

  // Mended, the page is sent: the node gets the channel with its items.
  TextField("sensor_settings_zuvo_channel_hardware_gain_gain")->ChangeValue("65535");
  // The trailing blank is accepted and the value stored is 12.
  TextField("sensor_settings_zuvo_channel_wakeup_source_event_channel")->ChangeValue("12 ");
  gateway.SetSilent(false);
  Press("sensor_settings_apply");
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_NE(questions[0].find("zuvoDAQ"), std::string::npos) << questions[0];
  // Pressing the button does not mean the node has the set yet, so the test waits for the gateway
  // to record a write before it looks at the last one.
  ASSERT_TRUE(gateway.WaitFor([](const State& state) {
    const auto it = state.configsWritten.find(5);
    return it != state.configsWritten.end() && !it->second.empty();
  }));
  const auto sent =
      EntryIn<SingleAxisConfig>(Written(5).back(), ConfigType::SingleAxisConfig, 2, 2);
  ASSERT_NE(sent, nullptr);
  EXPECT_EQ(ItemOf<ZuvoDAQChannelConfigHardwareGain>(*sent)->gain, 65535);
  EXPECT_EQ(ItemOf<ZuvoDAQChannelConfigWakeupSource>(*sent)->eventChannel, 12);
  // The 1.5 typed during the refused read was still on the page and goes out now that the other
  // fields are mended.
  EXPECT_EQ(ItemOf<ZuvoDAQChannelConfigHardwareBias>(*sent)->bias, 1.5f);
  EXPECT_EQ(ItemOf<ZuvoDAQChannelConfigDCAFrontEnd>(*sent)->rangeSelect, 2);
  AnswersIn();  // what the write brings back is in before the page is read again
  EXPECT_NE(TextField("sensor_settings_zuvo_channel_hardware_gain_gain")->GetBackgroundColour(),
            kRed);
  Settle();
  EXPECT_EQ(LevelFour(), 0u) << testing::PrintToString(statuses);
}

TEST_F(SensorConfigExpertAxisPages, CapabilitiesShowAsTextAndChannelsANodeLacksAreNamed) {
  Open();
  ShowItem(5, "Channel 1");
  auto* capabilities = Control<wxRadioButton>("sensor_settings_zuvo_radio_capab");
  // The radio button has to be set and its event sent: the first changes its state, the second
  // makes the dialog switch the page.
  capabilities->SetValue(true);
  Send(capabilities, wxEVT_RADIOBUTTON, 1);
  Settle();
  EXPECT_EQ(ZuvoBook()->GetSelection(), 2);
  EXPECT_EQ(Label("sensor_settings_zuvo_title"), "zuvoDAQ Channel 1 Capabilities");
  // Kept to compare with the text shown for instance -1 further down, after channel 2 has replaced
  // it on the page.
  const wxString text = TextField("sensor_settings_zuvo_capabilities_text")->GetValue();
  // The '\0' turns off wxSplit's escape character, which is a backslash by default, so the text is
  // split at every line feed and nowhere else.
  const wxArrayString lines = wxSplit(text, '\n', '\0');
  ASSERT_EQ(lines.size(), 3u) << text;
  EXPECT_EQ(lines[0], "ZuvoDAQCapabilities");
  EXPECT_TRUE(lines[1].StartsWith("--channelCapability=")) << lines[1];
  EXPECT_NE(lines[2].Find("gainBits=4"), wxNOT_FOUND) << lines[2];
  Screenshot("expert-zuvo-channel-capabilities");
  ShowItem(5, "Channel 2");
  // The choice of capabilities outlasts the change of channel, so no second click is needed here.
  EXPECT_EQ(
      wxSplit(TextField("sensor_settings_zuvo_capabilities_text")->GetValue(), '\n', '\0').size(),
      2u);
  // Instance -1 shows the first channel's.
  ASSERT_TRUE(dialog->UseSingeAxisCapability(Current(5), -1));
  EXPECT_EQ(TextField("sensor_settings_zuvo_capabilities_text")->GetValue(), text);
  // Channel 4 reports settings only.
  statuses.clear();
  ShowItem(5, "Channel 4");
  // The text must be emptied as well, otherwise channel 2's capabilities would still be in the
  // control under another channel's heading.
  EXPECT_EQ(ZuvoBook()->GetSelection(), 0);
  EXPECT_EQ(TextField("sensor_settings_zuvo_capabilities_text")->GetValue(), "");
  EXPECT_EQ(statuses, Lines{"1 zuvoDAQ Channel 4 capability not available!"});

  // Settings of a channel the node does not report: named, nothing shown or
  // built; the group item (instance 0) is not named.
  statuses.clear();
  // Showing and reading each report the missing channel once, which makes the two equal lines
  // expected below. The calls for instance 0 fail just the same but add none.
  EXPECT_FALSE(dialog->UseSingleAxisConfig(Current(5), 2, 3));
  EXPECT_EQ(dialog->GetSingleAxisConfig(5, 2, 3), nullptr);
  EXPECT_FALSE(dialog->UseSingleAxisConfig(Current(5), 2, 0));
  EXPECT_EQ(dialog->GetSingleAxisConfig(5, 2, 0), nullptr);
  Settle();
  EXPECT_EQ(statuses, (Lines{"1 zuvoDAQ Channel 3 configuration not available!",
                             "1 zuvoDAQ Channel 3 configuration not available!"}));
  // A channel without its settings record is no channel the page can read.
  EntryIn<SingleAxisConfig>(Current(5), ConfigType::SingleAxisConfig, 2, 1)
      ->specificSensorSettings.reset();
  // A missing channel gives null or false and a status line; a channel without its record throws
  // from both calls. The reset changes the stored entry itself, so this has to stay at the end of
  // the test.
  EXPECT_THROW(dialog->GetSingleAxisConfig(5, 2, 1), std::runtime_error);
  EXPECT_THROW(dialog->UseSingleAxisConfig(Current(5), 2, 1), std::runtime_error);
}

// Takes both pages through nodes 6 and 7. The mode and range pointers taken at the start stay in
// use to the end, because the pages are refilled for another node and not built anew.
TEST_F(SensorConfigExpertAxisPages, BarometerAndTemperaturePagesShowAndReadTheirEntries) {
  Open();
  ShowItem(6, "Barometer");
  EXPECT_EQ(Book()->GetSelection(), 14);
  EXPECT_EQ(Label(kPressure + "title"), "Barometer Settings | LPS25H");
  auto* mode = Choice(kPressure + "mode");
  auto* range = Choice(kPressure + "range");
  EXPECT_EQ(mode->GetStringSelection(), "Auto-Zero");
  EXPECT_EQ(Choice("sensor_settings_pressure_diff")->GetSelection(), 1);
  EXPECT_FALSE(Box("sensor_settings_pressure_interpolation")->GetValue());
  EXPECT_EQ(range->GetStringSelection(), "260 - 1260");
  EXPECT_TRUE(range->IsEnabled());
  EXPECT_TRUE(Control<wxPanel>("sensor_settings_pressure_ext_panel")->IsShown());
  // The global frequency of 100 divided by the entry's mod of 4.
  EXPECT_EQ(Combo(kPressure + "sampling_rate")->GetValue(), "25");
  // Instance -1 asks for the sensor's entry whatever its instance, as these pages, unlike the
  // channels, are not divided by instance.
  auto barometer = OnlyEntry<SingleAxisConfig>(dialog->GetSingleAxisConfig(6, 0, -1));
  ASSERT_NE(barometer, nullptr);
  auto modes =
      std::dynamic_pointer_cast<BarometerSpecificSettings>(barometer->specificSensorSettings);
  ASSERT_NE(modes, nullptr);
  EXPECT_EQ(modes->bSensorMode, 4u);
  EXPECT_EQ(modes->bDiffMode, 1u);
  EXPECT_FALSE(modes->bInterpolation);
  EXPECT_FALSE(barometer->wakeupFromLowPower);
  EXPECT_EQ(barometer->sensitivity, 0);
  EXPECT_EQ(barometer->samplingChannel, 20);
  // The copy has settings of its own: the node's entry keeps its record.
  const auto stored = EntryIn<SingleAxisConfig>(Current(6), ConfigType::SingleAxisConfig, 0);
  // The opposite of the channel items, which are shared: editing the copy here leaves the node's
  // current set alone.
  EXPECT_NE(barometer->specificSensorSettings, stored->specificSensorSettings);

  // A node in wake-on-motion shows it and keeps it, waking from low power.
  std::dynamic_pointer_cast<BarometerSpecificSettings>(stored->specificSensorSettings)
      ->bSensorMode = 3;
  // The stored mode was changed behind the page's back, and the page takes it over only when it is
  // filled again.
  Refill();
  EXPECT_EQ(mode->GetStringSelection(), "Wake-On-Motion");
  barometer = OnlyEntry<SingleAxisConfig>(dialog->GetSingleAxisConfig(6, 0, -1));
  ASSERT_NE(barometer, nullptr);
  EXPECT_EQ(std::dynamic_pointer_cast<BarometerSpecificSettings>(barometer->specificSensorSettings)
                ->bSensorMode,
            3u);
  // Set only for wake-on-motion; the same read gave false in Auto-Zero above.
  EXPECT_TRUE(barometer->wakeupFromLowPower);
  // Picked by hand it is refused.
  mode->SetSelection(2);
  Send(mode, wxEVT_CHOICE, 2);
  EXPECT_EQ(questions, (Lines{"Not Supported: Not yet supported. In the future this might show a "
                              "pop-up window in which the desired wake-up parameters can be "
                              "provided."}));
  // The refusal also resets the choice, so a mode that was turned down is not left standing on the
  // page.
  EXPECT_EQ(mode->GetStringSelection(), "Normal");
  // Preparing the page again keeps the mode chosen.
  mode->SetSelection(1);
  dialog->LoadSingleAxisType(0, kPressure);
  EXPECT_EQ(mode->GetStringSelection(), "Low-Power");
  // One range after loading twice: the choice is cleared before it is filled, so entries do not
  // pile up.
  EXPECT_EQ(range->GetCount(), 1u);
  // Nothing chosen keeps the difference mode received.
  Choice("sensor_settings_pressure_diff")->SetSelection(wxNOT_FOUND);
  barometer = OnlyEntry<SingleAxisConfig>(dialog->GetSingleAxisConfig(6, 0, -1));
  ASSERT_NE(barometer, nullptr);
  modes = std::dynamic_pointer_cast<BarometerSpecificSettings>(barometer->specificSensorSettings);
  EXPECT_EQ(modes->bSensorMode, 1u);
  // The difference mode now comes from the node's entry, where it is 1, and not from an empty
  // selection's -1.
  EXPECT_EQ(modes->bDiffMode, 1u);

  // Scales below 2^(24 - 13) are the 24-bit barometer's.
  Box(kPressure + "adjust_scaling")->SetValue(true);
  // 2^(24 - 13) is 2048, and the limit itself is excluded: 2047.9 is accepted and 2048 refused,
  // although the message prints ±2048.00.
  Combo(kPressure + "scaling_X")->ChangeValue("2047.9");
  barometer = OnlyEntry<SingleAxisConfig>(dialog->GetSingleAxisConfig(6, 0, -1));
  ASSERT_NE(barometer, nullptr);
  EXPECT_EQ(barometer->scale1, 2047.9f);
  EXPECT_TRUE(barometer->adoptScale);
  Combo(kPressure + "scaling_X")->ChangeValue("2048");
  EXPECT_EQ(dialog->GetSingleAxisConfig(6, 0, -1), nullptr);
  EXPECT_EQ(InfoText(), "Invalid scale! The allowed range is \u00b12048.00.");
  EXPECT_EQ(Combo(kPressure + "scaling_X")->GetBackgroundColour(), kRed);
  Screenshot("expert-barometer");

  // The temperature page: its chip, one range, 16-bit scales, the shared
  // field-less settings.
  ShowItem(6, "Temperature");
  EXPECT_EQ(Book()->GetSelection(), 15);
  EXPECT_EQ(Label(kTemperature + "title"), "Temperature Settings | MPU9250");
  EXPECT_EQ(Choice(kTemperature + "range")->GetStringSelection(), "-40 - 85");
  Box(kTemperature + "adjust_scaling")->SetValue(true);
  // With 16 bits the limit is 2^(16 - 13) = 8, again excluded, so 8 is refused and 7.5 passes.
  Combo(kTemperature + "scaling_X")->ChangeValue("8");
  EXPECT_EQ(dialog->GetSingleAxisConfig(6, 1, -1), nullptr);
  EXPECT_EQ(InfoText(), "Invalid scale! The allowed range is \u00b18.00.");
  Combo(kTemperature + "scaling_X")->ChangeValue("7.5");
  const auto heat = OnlyEntry<SingleAxisConfig>(dialog->GetSingleAxisConfig(6, 1, -1));
  ASSERT_NE(heat, nullptr);
  EXPECT_EQ(heat->sensitivity, 0);
  EXPECT_EQ(heat->scale1, 7.5f);
  // The pointers are compared: unlike the barometer, the temperature entry read hands on the
  // stored record itself.
  EXPECT_EQ(heat->specificSensorSettings,
            EntryIn<SingleAxisConfig>(Current(6), ConfigType::SingleAxisConfig, 1)
                ->specificSensorSettings);

  // Sensor 3 offers "Normal" only; sensor 5 is a temperature sensor too.
  ShowItem(7, "Barometer");
  EXPECT_EQ(Label(kPressure + "title"), "Barometer Settings | LPS27HH");
  ASSERT_EQ(mode->GetCount(), 1u);
  EXPECT_EQ(mode->GetStringSelection(), "Normal");
  // The box was ticked for node 6 with the refused 2048 beside it; with the box cleared, this read
  // does not depend on that text.
  Box(kPressure + "adjust_scaling")->SetValue(false);
  barometer = OnlyEntry<SingleAxisConfig>(dialog->GetSingleAxisConfig(7, 3, -1));
  ASSERT_NE(barometer, nullptr);
  EXPECT_EQ(std::dynamic_pointer_cast<BarometerSpecificSettings>(barometer->specificSensorSettings)
                ->bSensorMode,
            0u);
  EXPECT_FALSE(barometer->wakeupFromLowPower);
  EXPECT_EQ(barometer->sensorID, 3);
  ShowItem(7, "Temperature");
  EXPECT_EQ(Label(kTemperature + "title"), "Temperature Settings | LSM6DSR");
  // Sent, the node gets the entry with sensitivity 0.
  ShowItem(7, "Barometer");
  gateway.SetSilent(false);
  Press("sensor_settings_apply");
  ASSERT_TRUE(gateway.WaitFor([](const State& state) {
    const auto it = state.configsWritten.find(7);
    return it != state.configsWritten.end() && !it->second.empty();
  }));
  const auto sent = EntryIn<SingleAxisConfig>(Written(7).back(), ConfigType::SingleAxisConfig, 3);
  ASSERT_NE(sent, nullptr);
  // The node's own entry had 260, so the zero comes from reading the page.
  EXPECT_EQ(sent->sensitivity, 0);
  EXPECT_EQ(sent->samplingChannel, 20);
  AnswersIn();  // what the write brings back is in before the next page is read

  // Sensor 6 has no page: its range is emptied and off, nothing shown or
  // read, no line.
  statuses.clear();
  dialog->LoadSingleAxisType(6, kPressure);
  EXPECT_EQ(range->GetCount(), 0u);
  EXPECT_FALSE(range->IsEnabled());
  // Unlike a missing acquisition channel, a sensor without a page adds no status line, which the
  // empty list at the end confirms.
  EXPECT_FALSE(dialog->UseSingleAxisConfig(Current(7), 6, -1));
  EXPECT_EQ(dialog->GetSingleAxisConfig(7, 6, -1), nullptr);
  // A barometer without its settings record cannot be read.
  EntryIn<SingleAxisConfig>(Current(7), ConfigType::SingleAxisConfig, 3)
      ->specificSensorSettings.reset();
  // Removes the record from the stored entry, so nothing after this may read node 7's barometer.
  EXPECT_THROW(dialog->GetSingleAxisConfig(7, 3, -1), std::runtime_error);
  Settle();
  EXPECT_EQ(statuses, Lines{});
}

TEST_F(SensorConfigExpertAxisPages, TheGnssPageShowsReadsAndRefusesNumbersOutsideTheirFields) {
  Open();
  ShowItem(6, "GNSS");
  EXPECT_EQ(Book()->GetSelection(), 17);
  EXPECT_EQ(Label(kGnss + "title"), "GNSS Settings | ORG1410");
  EXPECT_EQ(Combo(kGnss + "on_time")->GetValue(), "300");
  EXPECT_EQ(Combo(kGnss + "elevation_mask")->GetValue(), "-200");
  EXPECT_EQ(Combo(kGnss + "power_mask")->GetValue(), "30");
  EXPECT_TRUE(Box(kGnss + "enable_gps")->GetValue());
  EXPECT_FALSE(Box(kGnss + "enable_glonass")->GetValue());
  // SensorNodeSet sets neither this nor the GLONASS flag, so what the page shows is what the
  // record holds when nobody sets them.
  EXPECT_TRUE(Box(kGnss + "enable_utc")->GetValue());
  EXPECT_EQ(Combo(kGnss + "ext_channel")->GetValue(), "22");
  // The receiver's samples have no word size.
  EXPECT_EQ(Combo(kGnss + "ext_word_size"), nullptr);
  Screenshot("expert-gnss");

  // One field at a time: accepted or refused with its line and colour.
  struct Case {
    const char* field;
    const char* text;
    bool accepted;
  };
  // The on time is limited to 200 to 900, both ends included. The other cases sit at the edge of
  // their number type: 255 for eight bits, 4294967295 = 2^32 - 1 for unsigned 32 bits with 2^32
  // refused, and -32769 just below the lowest signed 16-bit value. An empty text is refused too.
  const Case cases[] = {
      {"on_time", "200", true},
      {"on_time", "900", true},
      {"on_time", "199", false},
      {"on_time", "901", false},
      {"on_time", "x", false},
      {"on_time", "", false},
      {"power_mask", "300", false},
      {"power_mask", "255", true},
      {"off_time", "-1", false},
      {"off_time", "4294967295", true},
      {"search_time", "4294967296", false},
      {"elevation_mask", "-32769", false},
      {"push_to_fix_period", "7200", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " " + c.text);
    // Puts the node's valid values back, so only the field under test can be wrong and the text
    // and colour left by the case before do not count.
    Refill();
    auto* box = Combo(kGnss + c.field);
    box->ChangeValue(c.text);
    const ExpertRecord record = dialog->GetGPSConfig(6);
    EXPECT_EQ(record != nullptr, c.accepted);
    EXPECT_EQ(InfoText(), c.accepted ? "" : "Invalid GNSS value!");
    EXPECT_EQ(box->GetBackgroundColour() == kRed, !c.accepted);
  }
  // Two refused: two lines.
  Refill();
  Combo(kGnss + "on_time")->ChangeValue("199");
  Combo(kGnss + "power_mask")->ChangeValue("256");
  EXPECT_EQ(dialog->GetGPSConfig(6), nullptr);
  EXPECT_EQ(InfoText(), "Invalid GNSS value!\nInvalid GNSS value!");

  // A clean read writes the page over the node's settings, hides the bar,
  // and passes what the page does not show.
  Refill();
  Combo(kGnss + "on_time")->ChangeValue("250");
  Box(kGnss + "enable_glonass")->SetValue(true);
  Box(kGnss + "enable_hdop")->SetValue(false);
  const auto gnss = GnssOf(OnlyEntry<OtherAxisConfig>(dialog->GetGPSConfig(6)));
  ASSERT_NE(gnss, nullptr);
  EXPECT_EQ(InfoText(), "");
  EXPECT_EQ(gnss->onTime, 250);
  EXPECT_EQ(gnss->elevationMask, -200);
  EXPECT_TRUE(gnss->enableSystemGlonass);
  EXPECT_FALSE(gnss->enableHDOP);
  // Type and version have no field on the page; they must be taken over from the node's settings,
  // or sending the page would change them.
  EXPECT_EQ(gnss->gpsType, 0u);
  EXPECT_EQ(gnss->gpsVersion, 1u);
  EXPECT_EQ(gnss->samplingChannel, 22);
  // The node's settings are not the page's until sent.
  EXPECT_EQ(GnssOf(EntryIn<OtherAxisConfig>(Current(6), ConfigType::OtherAxisConfig, 2))->onTime,
            300);
  // A correction stays in view over a later clean read.
  Combo(kGnss + "sampling_rate")->ChangeValue("3");
  ASSERT_NE(dialog->GetGPSConfig(6), nullptr);
  const std::string corrected = InfoText();
  EXPECT_NE(corrected.find("not a divisor"), std::string::npos) << corrected;
  Combo(kGnss + "sampling_rate")->ChangeValue("1");
  ASSERT_NE(dialog->GetGPSConfig(6), nullptr);
  EXPECT_EQ(InfoText(), corrected);
  // The message does not go away with a clean read, so it is dismissed before the page is sent.
  dialog->GetInfoBar()->Dismiss();

  // Sent, the node gets the page.
  gateway.SetSilent(false);
  Press("sensor_settings_apply");
  ASSERT_TRUE(gateway.WaitFor([](const State& state) {
    const auto it = state.configsWritten.find(6);
    return it != state.configsWritten.end() && !it->second.empty();
  }));
  const auto sent =
      GnssOf(EntryIn<OtherAxisConfig>(Written(6).back(), ConfigType::OtherAxisConfig, 2));
  ASSERT_NE(sent, nullptr);
  // The page was not refilled since 250 was typed, so the values read above are also the ones
  // sent.
  EXPECT_EQ(sent->onTime, 250);
  EXPECT_EQ(sent->elevationMask, -200);
  EXPECT_TRUE(sent->enableSystemGlonass);
  // The write reached the node before the answers it brings (the library
  // asks again for what it wrote) reach the dialog: those are waited for,
  // so that none replaces the sets edited below.
  AnswersIn();

  // The heading names the receiver of the node shown, once.
  ShowItem(7, "GNSS");
  EXPECT_EQ(Label(kGnss + "title"), "GNSS Settings | ORG1510");
  const auto receiver = EntryIn<OtherAxisConfig>(Current(7), ConfigType::OtherAxisConfig, 2);
  // The pointer leads into the store, so the change reaches the page with the next refill. The
  // heading is then made afresh without a name, rather than keeping the one from before.
  GnssOf(receiver)->gpsType = 3;
  Refill();
  EXPECT_EQ(Label(kGnss + "title"), "GNSS Settings");

  // Nothing to read: a node without a receiver, one the port does not have,
  // a receiver entry without settings; no line for any.
  statuses.clear();
  EXPECT_FALSE(dialog->UseGPSConfig(Current(5)));
  EXPECT_EQ(dialog->GetGPSConfig(5), nullptr);
  EXPECT_EQ(dialog->GetGPSConfig(99), nullptr);
  // A receiver entry without settings gives false and null here, where the single-axis getters
  // throw for a missing record.
  receiver->specificSensorSettings.reset();
  EXPECT_FALSE(dialog->UseGPSConfig(Current(7)));
  EXPECT_EQ(dialog->GetGPSConfig(7), nullptr);
  EXPECT_EQ(InfoText(), "");
  Settle();
  EXPECT_EQ(statuses, Lines{});
}

// Runs without Open: no node is added, and the sets are passed to the dialog directly, as the
// missing controls have to be noticed before a node's data matters.
TEST_F(SensorConfigExpertAxisPages, PagesWithoutTheirControlsSayWhichOperationLacksThem) {
  // The channel book, an item field and a GNSS number gone from the layout.
  auto resources = gui_shell_fixture::StagedResources();
  // A reference into the map, so the replacements below change the resources handed to
  // StartExpert.
  std::string& layout = resources["ConfigExpert.xrc"];
  for (const char* name : {"sensor_settings_zuvo_book", "sensor_settings_zuvo_channel_adc_osr",
                           "sensor_settings_gps_power_mask"}) {
    // The closing quote is part of the search, so a longer control name that starts the same is
    // not hit by mistake.
    const std::string quoted = std::string("name=\"") + name + "\"";
    const size_t at = layout.find(quoted);
    ASSERT_NE(at, std::string::npos) << name;
    // The control is renamed and not removed, so the layout still loads and only the lookup by the
    // usual name fails.
    layout.replace(at, quoted.size(), std::string("name=\"") + name + "_gone\"");
  }
  StartExpert(&resources);
  statuses.clear();
  const VelmoraConfig set = SensorNodeSet(0, 1, 0);
  ZuvoDAQSettings settings;
  wxString errors;
  // Sensor 1 is a temperature sensor, and still the missing channel book makes the call fail: its
  // controls are looked up whichever sensor is shown.
  EXPECT_FALSE(dialog->UseSingleAxisConfig(set, 1, -1));
  EXPECT_FALSE(dialog->UseSingeAxisCapability(DaqNodeCapabilities(), -1));
  EXPECT_FALSE(dialog->UseZuvoDAQSettings(settings));
  EXPECT_FALSE(dialog->GetZuvoDAQSettings(settings, errors));
  EXPECT_FALSE(dialog->UseGPSConfig(set));
  // A node the port does not have gives null without a line when the controls are there; the line
  // expected here shows that the controls are checked first.
  EXPECT_EQ(dialog->GetGPSConfig(6), nullptr);
  Settle();
  EXPECT_EQ(statuses, (Lines{"4 SensorConfig: UseSingleAxisConfig resource unavailable",
                             "4 SensorConfig: UseSingeAxisCapability resource unavailable",
                             "4 SensorConfig: UseZuvoDAQSettings resource unavailable",
                             "4 SensorConfig: GetZuvoDAQSettings resource unavailable",
                             "4 SensorConfig: UseGPSConfig resource unavailable",
                             "4 SensorConfig: GetGPSConfig resource unavailable"}));
  // Missing controls are reported as status lines only; the string is for texts the user typed
  // wrongly and stays empty.
  EXPECT_EQ(errors, "");
}

}  // namespace velmora::sensor_config_expert_axis_pages_test
