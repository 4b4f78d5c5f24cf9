// SensorConfigExpertDialog: the "Custom Channels" page. A custom channel
// tells the library how to decode a sampling channel no record describes;
// it lives in the node's GUI settings and the library's registry, and is
// never sent to the node. The page edits one channel at a time: the group
// item a new one, a channel item that channel.
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/stattext.h>
#include <wx/treectrl.h>
#include <wx/xrc/xmlres.h>

#include <array>

#include "data/config/ConfigChannel.h"
#include "wx/ControlLookup.h"
#include "wx/ExpertPageControls.h"
#include "wx/SensorPageControls.h"
#include "wx/SensorSettingsExpertDialog.h"
#include "wx/expert/ExpertCustomChannelRules.h"
#include "wx/expert/ExpertLayout.h"
#include "wx/expert/ExpertPageRules.h"
#include "wx/expert/ExpertSystemPagesLayout.h"
#include "wx/sensor/SensorConfigFrame.h"

namespace expert_layout = sensor_config_expert_layout;

namespace {

// Compared with the labels in the tree and used to select the group again, so it has to match the
// tree's own text exactly.
const wxString kExpertCustomGroup = "Custom Channels";

// The page's nine fields.
struct ExpertCustomFields {
  wxComboBox* channel = nullptr;
  wxComboBox* wordSize = nullptr;
  wxComboBox* values = nullptr;
  wxChoice* dataType = nullptr;
  wxComboBox* fixedPoint = nullptr;
  wxComboBox* conversion = nullptr;
  wxChoice* configType = nullptr;
  wxComboBox* sensorID = nullptr;
  wxComboBox* modulo = nullptr;

  explicit ExpertCustomFields(ControlLookup& lookup) {
    channel = lookup.Find<wxComboBox>(expert_layout::kCustomChannel);
    wordSize = lookup.Find<wxComboBox>(expert_layout::kCustomWordSize);
    values = lookup.Find<wxComboBox>(expert_layout::kCustomValues);
    dataType = lookup.Find<wxChoice>(expert_layout::kCustomDataType);
    fixedPoint = lookup.Find<wxComboBox>(expert_layout::kCustomFixedPoint);
    conversion = lookup.Find<wxComboBox>(expert_layout::kCustomConversion);
    configType = lookup.Find<wxChoice>(expert_layout::kCustomConfigType);
    sensorID = lookup.Find<wxComboBox>(expert_layout::kCustomSensorID);
    modulo = lookup.Find<wxComboBox>(expert_layout::kCustomModulo);
  }

  // The fields with free text, which are the ones that can be refused and marked. The two choices
  // are left out, as their items cannot be mistyped.
  std::array<wxComboBox*, 7> Texts() const {
    return {channel, wordSize, values, fixedPoint, conversion, sensorID, modulo};
  }
};

}  // namespace

void SensorConfigExpertDialog::RegisterCustomChannelPage() {
  PageOperations().customChannel = {
      [this](int32_t channel) { return UseCustomChannel(channel); },
      [this](uint32_t node, int32_t channel) { return ApplyCustomChannel(node, channel); }};
  const auto id = [](const XrcControl& control) {
    return wxXmlResource::GetXRCID(wxString(control.name.data(), control.name.size()));
  };
  Bind(wxEVT_BUTTON, &SensorConfigExpertDialog::OnCustomChannelRemoveAll, this,
       id(expert_layout::kCustomRemove));
  // Both choices share one handler because it works out the visibility from both selections each
  // time.
  for (const XrcControl* choice :
       {&expert_layout::kCustomDataType, &expert_layout::kCustomConfigType})
    Bind(wxEVT_CHOICE, &SensorConfigExpertDialog::OnCustomChannelDataType, this, id(*choice));
}

// The value -1 prepares a new channel, any other value has to be the number of an existing one. A
// false result leaves the fields as they were.
bool SensorConfigExpertDialog::UseCustomChannel(int32_t channel) {
  ControlLookup lookup = Lookup();
  const ExpertCustomFields f(lookup);
  auto* remove = lookup.Find<wxButton>(expert_layout::kCustomRemove);
  if (!lookup.Complete("UseCustomChannel")) return false;
  uint32_t node = 0;
  if (!GetSelectedNode(node)) return false;

  if (channel == -1) {
    // A new channel: the other fields keep what they showed.
    f.channel->ChangeValue(wxString());
    f.configType->SetSelection(0);
  } else {
    // A copy of the node's channels, which has to live as long as found points into it.
    const auto channels = GetCustomChannels(node);
    const auto found = channels.find(static_cast<uint32_t>(channel));
    // The sign is tested as well as the search, because the cast turns a negative number into a
    // large unsigned one: -2 would be looked up as 4294967294.
    if (channel < 0 || found == channels.end()) return false;
    const CustomChannelTexts texts = ShowCustomChannel(found->first, found->second);
    f.channel->ChangeValue(texts.channel);
    f.wordSize->ChangeValue(texts.wordSize);
    f.values->ChangeValue(texts.values);
    f.fixedPoint->ChangeValue(texts.fixedPointQ);
    f.conversion->ChangeValue(texts.conversion);
    f.dataType->SetSelection(texts.dataType);
    f.modulo->ChangeValue(texts.modulo);
    f.configType->SetSelection(texts.configType);
    f.sensorID->ChangeValue(texts.sensorID);
  }
  // The label follows what OnCustomChannelRemoveAll does for the selected item: on the group it
  // removes all channels, on a channel that one.
  remove->SetLabel(channel == -1 ? "Remove All" : "Remove");
  for (wxComboBox* box : f.Texts()) box->SetBackgroundColour(wxNullColour);
  wxCommandEvent plain;
  // Selecting an item from code sends no event, so the handler is called by hand. Otherwise the
  // fixed-point and sensor fields would stay shown or hidden as for the channel before.
  OnCustomChannelDataType(plain);
  return true;
}

// Returns true once the channel has been stored. On a refusal nothing is removed or added, and the
// fields keep their texts for correction.
bool SensorConfigExpertDialog::ApplyCustomChannel(uint32_t node, int32_t channel) {
  ControlLookup lookup = Lookup();
  const ExpertCustomFields f(lookup);
  if (!lookup.Complete("ApplyCustomChannel")) return false;

  CustomChannelTexts texts;
  texts.channel = f.channel->GetValue();
  texts.wordSize = f.wordSize->GetValue();
  texts.values = f.values->GetValue();
  texts.fixedPointQ = f.fixedPoint->GetValue();
  texts.conversion = f.conversion->GetValue();
  texts.sensorID = f.sensorID->GetValue();
  texts.modulo = f.modulo->GetValue();
  texts.dataType = f.dataType->GetSelection();
  texts.configType = f.configType->GetSelection();
  const CustomChannelRead read = ReadCustomChannel(texts);
  // All seven marks are set before the result is tested, so a field corrected since the last
  // attempt loses its mark even when another is still refused.
  f.channel->SetBackgroundColour(ExpertFieldColour(read.channelMark));
  f.wordSize->SetBackgroundColour(ExpertFieldColour(read.wordSizeMark));
  f.values->SetBackgroundColour(ExpertFieldColour(read.valuesMark));
  f.fixedPoint->SetBackgroundColour(ExpertFieldColour(read.fixedPointQMark));
  f.conversion->SetBackgroundColour(ExpertFieldColour(read.conversionMark));
  f.sensorID->SetBackgroundColour(ExpertFieldColour(read.sensorIDMark));
  f.modulo->SetBackgroundColour(ExpertFieldColour(read.moduloMark));
  Refresh();
  ShowPageLines(read.lines, !read.valid);
  if (!read.valid) return false;

  // A new channel arrives as -1 and skips this. If channel 5 is open and 8 is entered, 5 is
  // removed, 8 is added below, and "Channel 8" is left as the label to select. With the number
  // unchanged, the call below is all that happens.
  if (channel >= 0 && static_cast<uint32_t>(channel) != read.number) {
    // Renumbered: the old number goes, and the rebuilt tree selects the new.
    RemoveCustomChannel(node, channel);
    pendingTreeLabel_ = wxString::Format("Channel %u", read.number);
  }
  AddCustomChannel(node, static_cast<int32_t>(read.number), read.channel);
  // The rebuild is posted, not called directly, so it is left to run after this function has
  // finished with the page.
  Frame().Post([this] { SimulateNodeListClick(kRefreshRebuild); });
  return true;
}

// Serves both meanings of the button. The selected tree item decides between one channel and all
// of them, not the button's label.
void SensorConfigExpertDialog::OnCustomChannelRemoveAll(wxCommandEvent&) {
  ControlLookup look = Lookup();
  auto* tree = look.Find<wxTreeCtrl>(expert_layout::kTree);
  if (!look.Complete("OnCustomChannelRemoveAll")) return;
  uint32_t node = 0;
  const wxTreeItemId selected = tree->GetSelection();
  if (!GetSelectedNode(node) || !selected.IsOk()) return;
  const wxString label = tree->GetItemText(selected);
  wxString group;
  const wxTreeItemId root = tree->GetRootItem();
  // Climbs to the item just below the root and leaves its text in group. For "Channel 5" directly
  // under the group, one step gives "Custom Channels". The group item has the root as parent, so
  // group stays empty and its own label is compared instead.
  for (wxTreeItemId up = tree->GetItemParent(selected); up.IsOk() && up != root;
       up = tree->GetItemParent(up))
    group = tree->GetItemText(up);
  if (label != kExpertCustomGroup && group != kExpertCustomGroup) return;

  // RemoveCustomChannel gets -1 for the whole group, otherwise the number taken from the item's
  // label.
  const int32_t channel = label == kExpertCustomGroup ? -1 : TreeLabelNumber(label);
  RemoveCustomChannel(node, channel);
  // The item of a removed channel will be gone from the rebuilt tree, so the selection moves to
  // the group first. If the group was selected, it already is where it should be.
  if (channel != -1) SelectInTree(kExpertCustomGroup);
  Frame().Post([this] { SimulateNodeListClick(kRefreshRebuild); });
}

// Reads the two choices and ignores the event, which lets UseCustomChannel call it with an empty
// one. It changes visibility and one label, never the fields' values.
void SensorConfigExpertDialog::OnCustomChannelDataType(wxCommandEvent&) {
  ControlLookup lookup = Lookup();
  auto* fixedPoint = lookup.Find<wxComboBox>(expert_layout::kCustomFixedPoint);
  auto* fixedPointText = lookup.Find<wxStaticText>(expert_layout::kCustomFixedPointText);
  auto* dataType = lookup.Find<wxChoice>(expert_layout::kCustomDataType);
  auto* sensorID = lookup.Find<wxComboBox>(expert_layout::kCustomSensorID);
  auto* sensorIDText = lookup.Find<wxStaticText>(expert_layout::kCustomSensorIDText);
  auto* configType = lookup.Find<wxChoice>(expert_layout::kCustomConfigType);
  if (!lookup.Complete("OnCustomChannelDataType")) return;

  const bool fraction = dataType->GetSelection() == kCustomFixedPointType;
  fixedPoint->Show(fraction);
  fixedPointText->Show(fraction);
  const int type = configType->GetSelection();
  // The sensor field is shown for some configuration types only. For the group type the same field
  // holds a group number, so its label changes while the control stays the same.
  const bool sensor = CustomChannelUsesSensor(type);
  sensorID->Show(sensor);
  sensorIDText->Show(sensor);
  sensorIDText->SetLabel(type == kCustomGroupIndex ? "Group" : "ID");
  // Showing or hiding a control does not move its neighbours. The sizer closes or opens the gaps
  // when the parent is laid out again, so this has to come last.
  fixedPoint->GetParent()->Layout();
}
