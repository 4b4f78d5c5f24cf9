// SensorConfigExpertDialog: the accelerometer, compass and gyroscope pages
// for the legacy records (and the accelerometer's extended record), the
// switch between their controls and the triple-axis ones, the mode choice's
// handler and the three pages' rows of the page table.
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/xrc/xmlres.h>

#include "data/VelmoraConfig.h"
#include "data/config/AccelConfig.h"
#include "data/config/AccelExtConfig.h"
#include "data/config/CompassConfig.h"
#include "data/config/GyroConfig.h"
#include "wx/ControlLookup.h"
#include "wx/ExpertPageControls.h"
#include "wx/Prompter.h"
#include "wx/SensorPageControls.h"
#include "wx/SensorSettingsExpertDialog.h"
#include "wx/expert/ExpertLayout.h"
#include "wx/expert/ExpertMotionLayout.h"
#include "wx/expert/ExpertMotionRules.h"
#include "wx/sensor/SensorConfigFrame.h"

namespace expert_layout = sensor_config_expert_layout;
using velmora::AccelConfig;
using velmora::AccelConfigExt;
using velmora::CompassConfig;
using velmora::ConfigType;
using velmora::GyroConfig;
using velmora::VelmoraConfig;

namespace {

// Compared with the whole label of the selected item in OnSensorMode, so it has to match the text
// of the choice's item exactly.
const wxString kExpertMotionWakeOnMotion = "Wake-On-Motion";
const wxString kExpertMotionNotSupported =
    "Not yet supported. In the future this might show a pop-up window in which the desired "
    "wake-up parameters can be provided.";
// The mode choices that list wake-on-motion, the accelerometer's and the
// barometer's, which relies on this binding.
constexpr const char* kExpertMotionModeChoices[] = {"sensor_settings_accel_mode",
                                                    "sensor_settings_pressure_mode"};

// Refills a choice, keeping its selected index where the new list has it;
// otherwise (also when nothing was selected) the first item is selected.
void ExpertMotionRefill(wxChoice* choice, LabelTable labels) {
  // Has to be read before Clear(), which drops the selection. With index 5 selected and a new list
  // of four labels, 5 < 4 fails and item 0 is selected; index 2 would have stayed.
  const int selected = choice->GetSelection();
  choice->Clear();
  for (const wchar_t* label : labels) choice->Append(label);
  if (selected != wxNOT_FOUND && selected < static_cast<int>(choice->GetCount())) {
    choice->SetSelection(selected);
  } else if (choice->GetCount() > 0) {
    choice->SetSelection(0);
  }
}

// A value the choice has no item for shows no selection.
void ExpertMotionSelect(wxChoice* choice, int64_t index) {
  // The 64-bit parameter takes signed and unsigned 32-bit record fields alike, so a large unsigned
  // value reaches the range check without turning negative.
  choice->SetSelection(ChoiceIndexFor(index, choice->GetCount()));
}

// A legacy record has no chip: a name another node's entry put into the
// title goes.
void ExpertMotionPlainTitle(const wxWindow* top, const char* prefix) {
  // A page without a title control is passed over without a status message, since the title is
  // decoration and the record can be shown without it.
  if (auto* title = PageControl<wxStaticText>(top, prefix, "title"))
    title->SetLabel(ChipTitle(title->GetLabel(), wxString()));
}

}  // namespace

// Fills the motion rows of the page table with lambdas that call back into this dialog, and binds
// the mode choices. The triple-axis functions also take a sensor ID, which the legacy ones do
// without because a set holds one legacy record of each type.
void SensorConfigExpertDialog::RegisterMotionPages() {
  ExpertPageOperations& pages = PageOperations();
  pages.accel = {[this](const VelmoraConfig& set) { return UseAccelConfig(set); },
                 [this](uint32_t node) { return GetAccelConfig(node); }};
  // Only a read is registered for the extended record: UseAccelConfig shows both accelerometer
  // records and picks the extended one by itself.
  pages.accelExt = [this](uint32_t node) { return GetAccelConfigExt(node); };
  pages.compass = {[this](const VelmoraConfig& set) { return UseCompassConfig(set); },
                   [this](uint32_t node) { return GetCompassConfig(node); }};
  pages.gyro = {[this](const VelmoraConfig& set) { return UseGyroConfig(set); },
                [this](uint32_t node) { return GetGyroConfig(node); }};
  pages.tripleAxis = {
      [this](const VelmoraConfig& set, uint32_t sensorID) {
        return UseTripleAxisConfig(set, sensorID);
      },
      [this](uint32_t node, uint32_t sensorID) { return GetTripleAxisConfig(node, sensorID); }};
  // The events are caught at the dialog, where choice events arrive by propagating up from the
  // control. Binding by resource ID means that the choices need not be looked up here.
  for (const char* name : kExpertMotionModeChoices)
    Bind(wxEVT_CHOICE, &SensorConfigExpertDialog::OnSensorMode, this,
         wxXmlResource::GetXRCID(name));
}

// Looks the node up under the selected port and gives null when the store has no entry for it. The
// pointer leads into the store's own entry, so use it at once and do not keep it across changes to
// the store.
const VelmoraConfig* SensorConfigExpertDialog::CurrentSet(uint32_t node) {
  auto& current = Store().Current(Frame().GetSelectedPort());
  const auto found = current.find(node);
  return found == current.end() ? nullptr : &found->second;
}

// Common last step of the page reads, which hands the record back unchanged. Whether lines is
// empty decides if the bar is shown or hidden; the record only decides the icon, a warning when
// there is something to send and an error when there is not.
ExpertRecord SensorConfigExpertDialog::ReportPageRead(ExpertRecord record, const wxString& lines) {
  // Not the bar's Hide button: a message kept up stays.
  wxCommandEvent hide;
  if (!lines.empty()) {
    ShowInfoMessage(lines, record ? wxICON_WARNING : wxICON_ERROR);
    // Corrections stay in view until the user hides them or moves on.
    if (record) applyMessage_ = true;
  } else {
    OnInfoBarHide(hide);
  }
  return record;
}

// ---- The block all three records share

bool SensorConfigExpertDialog::UseRizozezuConfig(const velmora::RizozezuConfig& record,
                                                 const wxString& prefix) {
  // Checked before anything is written, so that an incomplete block is reported and leaves the
  // page as it was.
  if (!FindScaleOffsetBlock(this, prefix, 3).Complete()) {
    Frame().AddStatusMessage(4, MissingControlText("SensorConfig", "UseRizozezuConfig"));
    return false;
  }
  if (!UseScaleOffset(record, prefix)) return false;
  // The highest rate is asked of the record itself, so the record must already carry its hardware
  // fields when it gets here.
  return UseSamplingConfig(record, prefix, record.GetMaxRate());
}

// Reads the scale, offset and sampling fields into the caller's record and collects complaints in
// errors. On false the record may be partly filled and must not be sent; the callers then return
// no record.
bool SensorConfigExpertDialog::GetRizozezuConfig(velmora::RizozezuConfig& record, uint32_t node,
                                                 const wxString& prefix, wxString& errors,
                                                 bool extended) {
  if (!FindScaleOffsetBlock(this, prefix, 3).Complete()) {
    Frame().AddStatusMessage(4, MissingControlText("SensorConfig", "GetRizozezuConfig"));
    return false;
  }
  // Both read, so that every line reaches the text. The hardware fields are
  // set by now: limits and the highest rate follow them.
  const bool block = GetScaleOffset(record, prefix, errors);
  const bool sampling = GetSamplingConfig(record, node, prefix, errors,
                                          static_cast<int>(record.GetMaxRate()), extended, false);
  // Both parts have to succeed. A refused offset with an accepted sampling rate still gives false.
  return block && sampling;
}

// ---- Choices of a hardware type

void SensorConfigExpertDialog::LoadAccelType(int32_t hardwareType) {
  auto* range = PageControl<wxChoice>(this, expert_layout::kAccelPrefix, "range");
  auto* rate = PageControl<wxChoice>(this, expert_layout::kAccelPrefix, "rate");
  if (!range || !rate) {
    Frame().AddStatusMessage(4, MissingControlText("SensorConfig", "LoadAccelType"));
    return;
  }
  // The same pages also serve triple-axis entries, which hide these controls, so they are brought
  // back before they are filled.
  ShowLegacyControls(true);
  const LegacyChoiceTables tables = AccelTypeTables(hardwareType);
  // The refill carries over an old index that may mean something else in the new table. Whoever
  // calls this has to select the record's own values afterwards, as UseAccelConfig does.
  ExpertMotionRefill(range, tables.range);
  ExpertMotionRefill(rate, tables.rate);
}

// Works like LoadAccelType with the compass tables. Neither list is touched when one of the two
// choices is missing, so range and rate always describe the same hardware type.
void SensorConfigExpertDialog::LoadCompassType(int32_t hardwareType) {
  auto* range = PageControl<wxChoice>(this, expert_layout::kCompassPrefix, "range");
  auto* rate = PageControl<wxChoice>(this, expert_layout::kCompassPrefix, "rate");
  if (!range || !rate) {
    Frame().AddStatusMessage(4, MissingControlText("SensorConfig", "LoadCompassType"));
    return;
  }
  ShowLegacyControls(true);
  const LegacyChoiceTables tables = CompassTypeTables(hardwareType);
  ExpertMotionRefill(range, tables.range);
  ExpertMotionRefill(rate, tables.rate);
}

// Takes no hardware type because the gyroscope's range labels are one fixed table. The page's rate
// is typed as a divider and has no list to refill here.
void SensorConfigExpertDialog::LoadGyroType() {
  auto* range = PageControl<wxChoice>(this, expert_layout::kGyroPrefix, "range");
  if (!range) {
    Frame().AddStatusMessage(4, MissingControlText("SensorConfig", "LoadGyroType"));
    return;
  }
  ShowLegacyControls(true);
  ExpertMotionRefill(range, GyroRangeLabels);
}

// HideControl takes a hide flag, hence the negation: with legacy true the first loop passes false
// and shows the legacy controls, and the second passes true and hides the triple-axis ones. A
// control added to either page belongs in one of the two lists, or it stays visible in both modes.
void SensorConfigExpertDialog::ShowLegacyControls(bool legacy) {
  for (const char* name : expert_layout::kLegacyMotionControls) HideControl(name, !legacy);
  for (const char* name : expert_layout::kTripleAxisMotionControls) HideControl(name, legacy);
}

// Serves both mode choices bound in RegisterMotionPages, so the control is found from the event's
// ID and not from a fixed name. Modes other than wake-on-motion pass without any action.
void SensorConfigExpertDialog::OnSensorMode(wxCommandEvent& event) {
  auto* choice = dynamic_cast<wxChoice*>(FindWindow(event.GetId()));
  if (!choice) {
    Frame().AddStatusMessage(4, MissingControlText("SensorConfig", "OnSensorMode"));
    return;
  }
  if (choice->GetStringSelection() != kExpertMotionWakeOnMotion) return;
  Prompter::Ask(kExpertMotionNotSupported, "Not Supported", wxOK | wxCENTRE);
  // Runs once the message box is closed and puts the choice back on its first item. SetSelection
  // raises no choice event, so the handler does not call itself.
  choice->SetSelection(0);
}

// ---- Use

bool SensorConfigExpertDialog::UseAccelConfig(const VelmoraConfig& set) {
  const wxString p = expert_layout::kAccelPrefix;
  auto* range = PageControl<wxChoice>(this, p, "range");
  auto* rate = PageControl<wxChoice>(this, p, "rate");
  auto* panel = PageControl<wxPanel>(this, p, "ext_panel");
  auto* instance = PageControl<wxComboBox>(this, p, "ext_instance_mask");
  auto* valueMask = PageControl<wxComboBox>(this, p, "ext_value_mask");
  auto* valueMaskText = PageControl<wxStaticText>(this, p, "ext_value_mask_text");
  auto* wordSize = PageControl<wxComboBox>(this, p, "ext_word_size");
  auto* channel = PageControl<wxComboBox>(this, p, "ext_channel");
  if (!range || !rate || !panel || !instance || !valueMask || !valueMaskText || !wordSize ||
      !channel) {
    Frame().AddStatusMessage(4, MissingControlText("SensorConfig", "UseAccelConfig"));
    return false;
  }
  // A set that has both records is shown by its extended one.
  const bool extended = set.HasConfig(ConfigType::AccelConfigExt);
  if (!extended && !set.HasConfig(ConfigType::AccelConfig)) return false;
  // Refers to the plain accelerometer part of whichever record is used, so that the code below
  // serves both. The extension fields are read separately from the extended record.
  const AccelConfig& record =
      extended ? static_cast<const AccelConfig&>(set.GetAccelConfigExt()) : set.GetAccelConfig();
  // The result is kept and returned at the end: even when the shared block could not be shown, the
  // choices, panel and title are still brought into line with this record.
  const bool shown = UseRizozezuConfig(record, p);
  if (extended) {
    const AccelConfigExt& ext = set.GetAccelConfigExt();
    const std::pair<wxComboBox*, unsigned> fields[] = {{instance, ext.instance},
                                                       {valueMask, ext.channelPositionMask},
                                                       {wordSize, ext.wordSize},
                                                       {channel, ext.samplingChannel}};
    for (const auto& [field, value] : fields) {
      field->ChangeValue(wxString::Format("%u", value));
      field->SetBackgroundColour(wxNullColour);
    }
    // 255 is the sensor's own legacy channel: nothing to choose.
    channel->Enable(ext.samplingChannel != 255);
  }
  // The lists must be filled before the selection is set, because the indexes from AccelSelections
  // refer to the items for this hardware type.
  LoadAccelType(record.hardwareType);
  const LegacySelections selections = AccelSelections(record);
  range->SetSelection(selections.range);
  rate->SetSelection(selections.rate);
  // A plain record hides the whole extension panel. Its fields are not cleared and keep their last
  // text behind it.
  panel->Show(extended);
  // A control has a shown state of its own beside its panel's, so these two are shown again in
  // case another entry hid them.
  valueMask->Show();
  valueMaskText->Show();
  ExpertMotionPlainTitle(this, expert_layout::kAccelPrefix);
  Refresh();
  return shown;
}

// Shows the compass record. The hardware type is checked before the first control is changed, so
// an unknown type leaves the page untouched and puts a message in the info bar.
bool SensorConfigExpertDialog::UseCompassConfig(const VelmoraConfig& set) {
  const wxString p = expert_layout::kCompassPrefix;
  auto* range = PageControl<wxChoice>(this, p, "range");
  auto* rate = PageControl<wxChoice>(this, p, "rate");
  auto* panel = PageControl<wxPanel>(this, p, "ext_panel");
  if (!range || !rate || !panel) {
    Frame().AddStatusMessage(4, MissingControlText("SensorConfig", "UseCompassConfig"));
    return false;
  }
  if (!set.HasConfig(ConfigType::CompassConfig)) return false;
  const CompassConfig& record = set.GetCompassConfig();
  // A type no table describes has no range to show or read.
  if (!CompassHardwareKnown(record)) {
    ShowInfoMessage(kCompassTypeUnknown, wxICON_ERROR);
    return false;
  }
  const bool shown = UseRizozezuConfig(record, p);
  LoadCompassType(record.hardwareType);
  // The record's rate and gain serve directly as item indexes, so a hardwareRate of 2 selects the
  // third item. This works only after LoadCompassType has put in the list for this type.
  ExpertMotionSelect(rate, record.hardwareRate);
  ExpertMotionSelect(range, record.hardwareGain);
  // The legacy compass record has no extension fields, so the panel goes even if an earlier entry
  // showed it.
  panel->Hide();
  ExpertMotionPlainTitle(this, expert_layout::kCompassPrefix);
  Refresh();
  return shown;
}

// Shows the gyroscope record. Unlike on the other two pages the rate is a combo box with the
// divider as editable text, and only range and filter are choices.
bool SensorConfigExpertDialog::UseGyroConfig(const VelmoraConfig& set) {
  const wxString p = expert_layout::kGyroPrefix;
  auto* range = PageControl<wxChoice>(this, p, "range");
  auto* filter = PageControl<wxChoice>(this, p, "filter");
  auto* rate = PageControl<wxComboBox>(this, p, "rate");
  auto* panel = PageControl<wxPanel>(this, p, "ext_panel");
  if (!range || !filter || !rate || !panel) {
    Frame().AddStatusMessage(4, MissingControlText("SensorConfig", "UseGyroConfig"));
    return false;
  }
  if (!set.HasConfig(ConfigType::GyroConfig)) return false;
  const GyroConfig& record = set.GetGyroConfig();
  const bool shown = UseRizozezuConfig(record, p);
  LoadGyroType();
  // Without full scale the one range is not selected, so that an unedited
  // page sends the record's flag back as it came.
  range->SetSelection(record.fullscale ? range->FindString(GyroRangeLabels[0]) : wxNOT_FOUND);
  // ChangeValue raises no text event, and the colour is reset because GetGyroConfig may have
  // marked the field for an earlier entry.
  rate->ChangeValue(GyroDividerText(record.rateDivider));
  rate->SetBackgroundColour(wxNullColour);
  ExpertMotionSelect(filter, record.filter);
  panel->Hide();
  ExpertMotionPlainTitle(this, expert_layout::kGyroPrefix);
  Refresh();
  return shown;
}

// ---- Get

bool SensorConfigExpertDialog::GetAccelConfig(AccelConfig& record, uint32_t node, wxString& errors,
                                              bool extended) {
  auto* range = PageControl<wxChoice>(this, expert_layout::kAccelPrefix, "range");
  auto* rate = PageControl<wxChoice>(this, expert_layout::kAccelPrefix, "rate");
  if (!range || !rate) {
    Frame().AddStatusMessage(4, MissingControlText("SensorConfig", "GetAccelConfig"));
    return false;
  }
  // The hardware type is not on the page, so it comes from the node's stored record. The optional
  // stays empty when the node has no accelerometer record; a stored type of -1 is refused in the
  // same way.
  std::optional<int32_t> type;
  if (const VelmoraConfig* set = CurrentSet(node)) {
    // A read for the extended record prefers the stored extended one but falls back to the type of
    // the plain record. A plain read never looks at the extended record.
    if (extended && set->HasConfig(ConfigType::AccelConfigExt)) {
      type = set->GetAccelConfigExt().hardwareType;
    } else if (set->HasConfig(ConfigType::AccelConfig)) {
      type = set->GetAccelConfig().hardwareType;
    }
  }
  if (!type || *type == -1) {
    errors += kAccelTypeUnknown;
    return false;
  }
  // Type, range and rate go into the record before GetRizozezuConfig runs, since the limits and
  // highest rate used there follow from them.
  record.hardwareType = *type;
  TakeAccelChoices(record, range->GetStringSelection(), range->GetSelection(),
                   rate->GetSelection());
  return GetRizozezuConfig(record, node, expert_layout::kAccelPrefix, errors, extended);
}

// Reads the compass page into record. As with the accelerometer, the type comes from the node's
// stored record and the hardware fields are set before the shared block is read.
bool SensorConfigExpertDialog::GetCompassConfig(CompassConfig& record, uint32_t node,
                                                wxString& errors) {
  auto* range = PageControl<wxChoice>(this, expert_layout::kCompassPrefix, "range");
  auto* rate = PageControl<wxChoice>(this, expert_layout::kCompassPrefix, "rate");
  if (!range || !rate) {
    Frame().AddStatusMessage(4, MissingControlText("SensorConfig", "GetCompassConfig"));
    return false;
  }
  const VelmoraConfig* set = CurrentSet(node);
  if (!set || !set->HasConfig(ConfigType::CompassConfig) ||
      set->GetCompassConfig().hardwareType == -1) {
    errors += kCompassTypeUnknown;
    return false;
  }
  record.hardwareType = set->GetCompassConfig().hardwareType;
  // With nothing selected GetSelection() gives -1, which becomes 0, so the record gets the first
  // item's index and not a negative number.
  record.hardwareRate = std::max(rate->GetSelection(), 0);
  record.hardwareGain = std::max(range->GetSelection(), 0);
  // Checked again with the rate and gain just taken from the page, so that the shared block is not
  // read against a combination no table describes.
  if (!CompassHardwareKnown(record)) {
    errors += kCompassTypeUnknown;
    return false;
  }
  return GetRizozezuConfig(record, node, expert_layout::kCompassPrefix, errors, false);
}

// Reads the gyroscope page into record. The shared block and the divider are both read before
// either result is acted on, so one attempt reports the faults of both. The divider, range and
// filter reach the record only once both were accepted.
bool SensorConfigExpertDialog::GetGyroConfig(GyroConfig& record, uint32_t node, wxString& errors) {
  auto* range = PageControl<wxChoice>(this, expert_layout::kGyroPrefix, "range");
  auto* filter = PageControl<wxChoice>(this, expert_layout::kGyroPrefix, "filter");
  auto* rate = PageControl<wxComboBox>(this, expert_layout::kGyroPrefix, "rate");
  if (!range || !filter || !rate) {
    Frame().AddStatusMessage(4, MissingControlText("SensorConfig", "GetGyroConfig"));
    return false;
  }
  const bool common = GetRizozezuConfig(record, node, expert_layout::kGyroPrefix, errors, false);
  const std::optional<uint8_t> divider = ParseGyroDivider(rate->GetValue());
  rate->SetBackgroundColour(divider ? wxNullColour : kRejectedField);
  if (!divider) errors += "Invalid gyroscope divider value.\n";
  Refresh();
  if (!common || !divider) return false;
  record.rateDivider = *divider;
  // The reverse of what UseGyroConfig shows: with no range selected the comparison fails and
  // fullscale is false, so a record without full scale survives an unedited page.
  record.fullscale = range->GetStringSelection() == GyroRangeLabels[0];
  // A selected item's index is the filter value. If nothing is selected and the node has no
  // gyroscope record either, the filter stays as the new record was constructed.
  if (filter->GetSelection() != wxNOT_FOUND) {
    record.filter = static_cast<uint32_t>(filter->GetSelection());
  } else if (const VelmoraConfig* set = CurrentSet(node);
             set && set->HasConfig(ConfigType::GyroConfig)) {
    // No filter chosen: the node keeps the one it has.
    record.filter = set->GetGyroConfig().filter;
  }
  return true;
}

// Entry for the page table: the overload above fills a new record, and a failed read is passed on
// as null, so that a half-filled record cannot reach the caller. ReportPageRead then shows the
// collected lines.
ExpertRecord SensorConfigExpertDialog::GetAccelConfig(uint32_t node) {
  auto record = std::make_shared<AccelConfig>();
  wxString errors;
  const bool read = GetAccelConfig(*record, node, errors, false);
  return ReportPageRead(read ? record : nullptr, errors);
}

// Compass counterpart with the same division of work: the overload with the errors parameter reads
// and judges, and this one owns the record and reports.
ExpertRecord SensorConfigExpertDialog::GetCompassConfig(uint32_t node) {
  auto record = std::make_shared<CompassConfig>();
  wxString errors;
  const bool read = GetCompassConfig(*record, node, errors);
  return ReportPageRead(read ? record : nullptr, errors);
}

// Gyroscope counterpart. Its lines can hold complaints about the shared block and the divider at
// the same time.
ExpertRecord SensorConfigExpertDialog::GetGyroConfig(uint32_t node) {
  auto record = std::make_shared<GyroConfig>();
  wxString errors;
  const bool read = GetGyroConfig(*record, node, errors);
  return ReportPageRead(read ? record : nullptr, errors);
}

// Reads the extension panel and then the ordinary accelerometer controls into one extended record.
// The two parts are judged separately, and a refusal of either gives null with the lines of both.
ExpertRecord SensorConfigExpertDialog::GetAccelConfigExt(uint32_t node) {
  const wxString p = expert_layout::kAccelPrefix;
  auto* instance = PageControl<wxComboBox>(this, p, "ext_instance_mask");
  auto* valueMask = PageControl<wxComboBox>(this, p, "ext_value_mask");
  auto* wordSize = PageControl<wxComboBox>(this, p, "ext_word_size");
  auto* channel = PageControl<wxComboBox>(this, p, "ext_channel");
  if (!instance || !valueMask || !wordSize || !channel) {
    Frame().AddStatusMessage(4, MissingControlText("SensorConfig", "GetAccelConfigExt"));
    return nullptr;
  }
  // Holds a copy of the node's channel map for the call below. Without a stored configuration it
  // stays empty and the reader gets a null pointer in place of a map.
  std::optional<velmora::ChannelMap> channels;
  if (const VelmoraConfig* set = CurrentSet(node)) channels = set->GetChannelMap();
  const AccelExtensionFields fields = ReadAccelExtension(
      {instance->GetValue(), valueMask->GetValue(), wordSize->GetValue(), channel->GetValue()},
      channels ? &*channels : nullptr);
  // All four fields are coloured on each read, accepted or not, so a mark from an earlier attempt
  // goes once its value is corrected.
  instance->SetBackgroundColour(ExpertFieldColour(fields.instanceMark));
  valueMask->SetBackgroundColour(ExpertFieldColour(fields.valueMaskMark));
  wordSize->SetBackgroundColour(ExpertFieldColour(fields.wordSizeMark));
  channel->SetBackgroundColour(ExpertFieldColour(fields.channelMark));
  Refresh();
  auto record = std::make_shared<AccelConfigExt>();
  wxString lines = fields.lines;
  // The accelerometer part adds its own lines even when the extension was
  // refused.
  const bool read = GetAccelConfig(*record, node, lines, true);
  // The optionals below are dereferenced only after Accepted() has said yes, so this check has to
  // stay ahead of them.
  if (!fields.Accepted() || !read) return ReportPageRead(nullptr, lines);
  record->instance = *fields.instance;
  record->samplingChannel = *fields.channel;
  record->wordSize = *fields.wordSize;
  record->channelPositionMask = *fields.valueMask;
  return ReportPageRead(record, lines);
}
