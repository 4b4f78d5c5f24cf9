// The default-mode dialog's pages of the descriptor records: triple-axis
// accelerometers, gyroscopes and compasses, single-axis barometers and
// temperature sensors.
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>

#include <array>
#include <optional>

#include "data/VelmoraConfig.h"
#include "data/config/GenericSensorConfig.h"
#include "data/config/SensorSpecificSettings.h"
#include "data/config/SingleAxisConfig.h"
#include "data/config/TripleAxisConfig.h"
#include "wx/ControlLookup.h"
#include "wx/SensorPageControls.h"
#include "wx/SensorSettingsDialog.h"
#include "wx/sensor/ScaleOffsetRules.h"
#include "wx/sensor/SensorConfigFrame.h"
#include "wx/sensor/SensorPageRules.h"
#include "wx/sensor/SensorRateRules.h"

using velmora::AbstractConfig;
using velmora::AxisConfigDescriptorType;
using velmora::ConfigType;
using velmora::SingleAxisConfig;
using velmora::TripleAxisConfig;
using velmora::VelmoraConfig;

namespace {

// What tells the two record kinds' pages apart.
template <class Record>
struct AxisKind;

// Lets one set of templates serve both record kinds. Scales and offsets travel as arrays of three
// whatever the kind, and kAxes says how many of the entries are real. The setters narrow scales to
// float, which matters for the comparison in GetAxisRecord.
template <>
struct AxisKind<TripleAxisConfig> {
  static constexpr ConfigType kType = ConfigType::TripleAxisConfig;
  static constexpr size_t kAxes = 3;
  static const TripleAxisConfig& Of(const VelmoraConfig& config, uint32_t sensorID) {
    return config.GetTripleAxisConfig(sensorID);
  }
  static std::array<double, 3> Scales(const TripleAxisConfig& r) {
    return {r.scale1, r.scale2, r.scale3};
  }
  static std::array<int32_t, 3> Offsets(const TripleAxisConfig& r) {
    return {r.offset1, r.offset2, r.offset3};
  }
  static void SetScales(TripleAxisConfig& r, const std::array<double, 3>& v) {
    r.scale1 = static_cast<float>(v[0]);
    r.scale2 = static_cast<float>(v[1]);
    r.scale3 = static_cast<float>(v[2]);
  }
  static void SetOffsets(TripleAxisConfig& r, const std::array<int32_t, 3>& v) {
    r.offset1 = v[0];
    r.offset2 = v[1];
    r.offset3 = v[2];
  }
  static uint16_t Sensitivity(const wxString& rangeText) { return LeadingInteger(rangeText); }
};

// The counterpart for one axis. Unused entries are filled with the neutral scale 1 and offset 0,
// identical for every record, so comparing two arrays depends on the first axis alone. The setters
// ignore the entries beyond it.
template <>
struct AxisKind<SingleAxisConfig> {
  static constexpr ConfigType kType = ConfigType::SingleAxisConfig;
  static constexpr size_t kAxes = 1;
  static const SingleAxisConfig& Of(const VelmoraConfig& config, uint32_t sensorID) {
    return config.GetSingleAxisConfig(sensorID, -1);
  }
  static std::array<double, 3> Scales(const SingleAxisConfig& r) { return {r.scale1, 1.0, 1.0}; }
  static std::array<int32_t, 3> Offsets(const SingleAxisConfig& r) { return {r.offset1, 0, 0}; }
  static void SetScales(SingleAxisConfig& r, const std::array<double, 3>& v) {
    r.scale1 = static_cast<float>(v[0]);
  }
  static void SetOffsets(SingleAxisConfig& r, const std::array<int32_t, 3>& v) { r.offset1 = v[0]; }
  static uint16_t Sensitivity(const wxString& rangeText) { return SingleAxisRangeValue(rangeText); }
};

// The controls of an axis page.
struct AxisControls {
  // The pointers are only borrowed from the window. Each stays null when its control is not found,
  // so Complete has to be checked before any of them is used.
  wxCheckBox* sampling = nullptr;
  wxCheckBox* transmit = nullptr;
  wxCheckBox* log = nullptr;
  wxComboBox* rate = nullptr;
  wxChoice* range = nullptr;
  ScaleOffsetBlock block;

  bool Complete() const { return sampling && transmit && log && rate && range && block.Complete(); }
};

// The pages use the same control names and differ in the prefix, so the prefix alone selects the
// page. A missing control is not reported here; the callers do that through Complete.
AxisControls FindAxisControls(const wxWindow* top, const wxString& prefix, size_t axes) {
  AxisControls c;
  c.sampling = PageControl<wxCheckBox>(top, prefix, "enable_sampling");
  c.transmit = PageControl<wxCheckBox>(top, prefix, "transmit");
  c.log = PageControl<wxCheckBox>(top, prefix, "log");
  c.rate = PageControl<wxComboBox>(top, prefix, "sampling_rate");
  c.range = PageControl<wxChoice>(top, prefix, "range");
  c.block = FindScaleOffsetBlock(top, prefix, axes);
  return c;
}

// Refills the range list, keeping the selected index where the new list has
// it, else selecting the first item.
void LoadRangeList(wxChoice* range, const std::vector<wxString>& labels) {
  // Has to be read before Clear, which discards the selection along with the items.
  const int selected = range->GetSelection();
  range->Clear();
  for (const wxString& label : labels) range->Append(label);
  // Index 3 survives in a list of four labels, but in a list of two it falls back to 0. An empty
  // list is left without a selection.
  if (selected != wxNOT_FOUND && selected < static_cast<int>(range->GetCount()))
    range->SetSelection(selected);
  if (range->GetSelection() == wxNOT_FOUND && range->GetCount() > 0) range->SetSelection(0);
}

std::vector<wxString> Items(const wxChoice* choice) {
  std::vector<wxString> items;
  for (unsigned i = 0; i < choice->GetCount(); ++i) items.push_back(choice->GetString(i));
  return items;
}

// The gyroscope settings a record carries, when they are of that kind.
const velmora::GyroSpecificSettings* GyroSettings(const TripleAxisConfig& record) {
  // The cast gives null both for a missing settings object and for one of another kind, so callers
  // handle the two cases with one test.
  return dynamic_cast<const velmora::GyroSpecificSettings*>(record.specificSensorSettings.get());
}

// The temperature-compensation box when the page shows it.
wxCheckBox* ShownTempCompensation(const wxWindow* top) {
  // A hidden box counts as absent, so its state is neither set nor read for a sensor whose page
  // does not show it.
  auto* box = NamedControl<wxCheckBox>(top, kGyroTempCompName);
  return box && box->IsShown() ? box : nullptr;
}

}  // namespace

// ---- Range lists

void SensorConfigNoviceDialog::LoadTripleAxisType(uint32_t sensorID, const wxString& prefix) {
  // Found first, so that a missing list leaves the visibility of the other controls unchanged.
  auto* range = PageControl<wxChoice>(this, prefix, "range");
  if (!range) {
    Frame().AddStatusMessage(4, MissingControlText("SensorConfig", "LoadTripleAxisType"));
    return;
  }
  // The hardware rate is the legacy accelerometer's; the temperature
  // compensation the first gyroscope's.
  HideControl(kAccelRateName, true);
  HideControl(kAccelRateTextName, true);
  HideControl(kGyroTempCompName, sensorID != 1);
  HideControl(kGyroTempCompTextName, sensorID != 1);
  LoadRangeList(range, TripleAxisRangeLabels(sensorID));
}

void SensorConfigNoviceDialog::LoadSingleAxisType(uint32_t sensorID, const wxString& prefix) {
  auto* range = PageControl<wxChoice>(this, prefix, "range");
  if (!range) {
    Frame().AddStatusMessage(4, MissingControlText("SensorConfig", "LoadSingleAxisType"));
    return;
  }
  LoadRangeList(range, SingleAxisRangeLabels(sensorID));
}

// ---- Use

// Fills an axis page from the set's record of the sensor; false without the
// record, a selected node or a global rate.
template <class Record>
static bool UseAxisPage(SensorConfigNoviceDialog& dialog, AxisControls& c,
                        const VelmoraConfig& config, uint32_t sensorID, const wxString& port) {
  using Kind = AxisKind<Record>;
  // The record is checked before anything is written to the controls, so a false result leaves the
  // page as it was.
  uint32_t node = 0;
  if (!config.HasConfig(Kind::kType, static_cast<int32_t>(sensorID),
                        AxisConfigDescriptorType::Configuration) ||
      !dialog.GetSelectedNode(node)) {
    return false;
  }
  const unsigned globalRate = dialog.GetSamplingRate(port, node);
  // The rate shown for a sensor follows from the global rate and the record's divider, so without
  // a global rate there is nothing to show.
  if (globalRate == 0) return false;
  // Keeps the dialog from handling events that the filling sets off, which would look like input
  // by the user. The two handlers below still run, because they are called directly and not
  // through event processing.
  wxEventBlocker blocker(&dialog);
  const Record& record = Kind::Of(config, sensorID);
  c.sampling->SetValue(record.enableSampling);
  c.transmit->SetValue(record.enableTransmit);
  c.log->SetValue(record.enableLogging);
  SensorConfigNoviceDialog::FillSensorRateBox(c.rate, record.GetMaxRate(), globalRate,
                                              ShownSensorRate(globalRate, record.mod));
  const double factor = record.GetRangeFactor();
  // The record stores offsets as counts, while the page shows them in physical units. With a range
  // factor of 0.5, a count of 200 appears as 100; OffsetCounts is the way back in GetAxisRecord.
  const std::array<int32_t, 3> counts = Kind::Offsets(record);
  c.block.Fill(record.adoptScale, record.adoptOffset, Kind::Scales(record),
               {counts[0] * factor, counts[1] * factor, counts[2] * factor});
  // Setting a check box from code does not run its click handler, so the handlers are called by
  // hand to bring the fields of the block in line with the boxes. The integer carries the checked
  // state, as it would in a real event.
  wxCommandEvent offset(wxEVT_CHECKBOX, c.block.adjustOffset->GetId());
  offset.SetInt(record.adoptOffset ? 1 : 0);
  offset.SetExtraLong(1);
  dialog.OnCheckAdjustOffset(offset);
  wxCommandEvent scaling(wxEVT_CHECKBOX, c.block.adjustScaling->GetId());
  scaling.SetInt(record.adoptScale ? 1 : 0);
  scaling.SetExtraLong(1);
  dialog.OnCheckAdjustScaling(scaling);
  return true;
}

bool SensorConfigNoviceDialog::UseTripleAxisConfig(const VelmoraConfig& config, uint32_t sensorID) {
  const wxString prefix = TripleAxisPagePrefix(sensorID);
  if (prefix.empty()) return false;
  // The page always looks up three axes here, matching the size of the record kind. An empty
  // prefix above means that no page exists for this sensor.
  AxisControls c = FindAxisControls(this, prefix, 3);
  if (!c.Complete()) {
    Frame().AddStatusMessage(4, MissingControlText("SensorConfig", "UseTripleAxisConfig"));
    return false;
  }
  // UseAxisPage has a blocker of its own, but that one ends with the call. This one also covers
  // the refilled range list and the selection made after it.
  wxEventBlocker blocker(this);
  if (!UseAxisPage<TripleAxisConfig>(*this, c, config, sensorID, Frame().GetSelectedPort()))
    return false;
  const TripleAxisConfig& record = config.GetTripleAxisConfig(sensorID);
  // The list must hold this sensor's labels before the record's sensitivity is searched in them.
  // If none matches, the selection made by LoadRangeList stays.
  LoadTripleAxisType(sensorID, prefix);
  if (const auto item = RangeItemFor(Items(c.range), record.sensitivity))
    c.range->SetSelection(static_cast<int>(*item));
  if (sensorID == 1) {
    // LoadTripleAxisType has just made the box visible for this sensor. Asked before that call,
    // the box could still be hidden from another sensor and would be skipped.
    wxCheckBox* box = ShownTempCompensation(this);
    // Settings of another kind, or none, leave the box as it is.
    if (const auto* settings = GyroSettings(record); box && settings)
      box->SetValue(settings->gTempCompensation);
  }
  return true;
}

bool SensorConfigNoviceDialog::UseSingleAxisConfig(const VelmoraConfig& config, uint32_t sensorID) {
  const wxString prefix = SingleAxisPagePrefix(sensorID);
  if (prefix.empty()) return false;
  AxisControls c = FindAxisControls(this, prefix, 1);
  if (!c.Complete()) {
    Frame().AddStatusMessage(4, MissingControlText("SensorConfig", "UseSingleAxisConfig"));
    return false;
  }
  wxEventBlocker blocker(this);
  // Follows the same order as the triple-axis page: fill the values, refill the range list, then
  // select the range.
  if (!UseAxisPage<SingleAxisConfig>(*this, c, config, sensorID, Frame().GetSelectedPort()))
    return false;
  const SingleAxisConfig& record = config.GetSingleAxisConfig(sensorID, -1);
  LoadSingleAxisType(sensorID, prefix);
  if (const auto item = RangeItemFor(Items(c.range), record.sensitivity))
    c.range->SetSelection(static_cast<int>(*item));
  return true;
}

// ---- Get

// The node's current and received records of the sensor, when both sets
// hold one.
template <class Record>
struct AxisRecords {
  // Both pointers lead into the maps of the store and own nothing, so they are meant for use
  // within a single Get call.
  const VelmoraConfig* currentSet = nullptr;
  const VelmoraConfig* receivedSet = nullptr;
};

template <class Record>
static std::optional<AxisRecords<Record>> FindAxisRecords(SensorConfigStore& store,
                                                          const wxString& port, uint32_t node,
                                                          uint32_t sensorID) {
  auto& current = store.Current(port);
  auto& received = store.Received(port);
  // Uses find so that asking for an unknown node does not create an empty set. Both records are
  // needed: the current one is the base of the copy, the received one tells what has changed.
  const auto c = current.find(node);
  const auto r = received.find(node);
  const auto holds = [sensorID](const VelmoraConfig& set) {
    return set.HasConfig(AxisKind<Record>::kType, static_cast<int32_t>(sensorID),
                         AxisConfigDescriptorType::Configuration);
  };
  if (c == current.end() || r == received.end() || !holds(c->second) || !holds(r->second))
    return std::nullopt;
  return AxisRecords<Record>{&c->second, &r->second};
}

// Builds the page's record for the node: a copy of the current one with the
// page's values, checked against the received one. Empty when refused (the
// errors shown) or when no sampling channel is free.
template <class Record>
static std::shared_ptr<Record> GetAxisRecord(SensorConfigNoviceDialog& dialog,
                                             const AxisControls& c, const AxisRecords<Record>& sets,
                                             uint32_t sensorID, unsigned globalRate) {
  using Kind = AxisKind<Record>;
  const Record& received = Kind::Of(*sets.receivedSet, sensorID);
  // Works on a copy, so a refused page leaves the stored set untouched. The caller,
  // UpdateModifiedConfig, puts the finished record into the set.
  auto record = std::make_shared<Record>(Kind::Of(*sets.currentSet, sensorID));
  wxString errors;
  bool refused = false;
  // The copy may bring these flags along from an earlier apply. They start as false and become
  // true only when the values differ from those the node reported.
  record->adoptScale = false;
  record->adoptOffset = false;
  // The range first: the limits and conversions follow it.
  record->sensitivity = Kind::Sensitivity(c.range->GetStringSelection());
  const double factor = record->GetRangeFactor();
  const uint32_t resolution = record->GetResolution();

  if (c.block.adjustScaling->IsChecked()) {
    const auto scales =
        c.block.Read(ScaleOffsetField::Scale, AxisScaleLimit(resolution), false, errors);
    if (scales) {
      Kind::SetScales(*record, *scales);
      // The scales are read back from the record, so both sides have gone through the same
      // narrowing to float. Comparing the typed 1.1 directly with a stored float 1.1 would report
      // a change where there is none.
      record->adoptScale = Kind::Scales(*record) != Kind::Scales(received);
    } else {
      // Checking goes on after a refusal, so a single message can list the faults of the scales,
      // the offsets and the rate together.
      refused = true;
    }
  }
  const CountRange field = SignedCountRange(resolution);
  if (c.block.adjustOffset->IsChecked()) {
    const auto offsets =
        c.block.Read(ScaleOffsetField::Offset, AxisOffsetLimit(factor, resolution), false, errors);
    if (offsets) {
      // Entries beyond the real axes stay zero, the same value that the single-axis kind returns
      // for them.
      std::array<int32_t, 3> counts{};
      for (size_t i = 0; i < Kind::kAxes; ++i)
        counts[i] = static_cast<int32_t>(OffsetCounts((*offsets)[i], factor));
      Kind::SetOffsets(*record, counts);
      record->adoptOffset = Kind::Offsets(*record) != Kind::Offsets(received);
    } else {
      refused = true;
    }
  } else {
    // The physical offsets the node has stay when the range changes.
    const std::array<int32_t, 3> had = Kind::Offsets(received);
    // Counts mean something else once the range changes. A node with 200 counts at a factor of 0.5
    // has an offset of 100; at a factor of 1.0 the same offset takes 100 counts, and since the
    // number differs, it has to be adopted again.
    std::array<int32_t, 3> counts{};
    for (size_t i = 0; i < Kind::kAxes; ++i) {
      counts[i] =
          static_cast<int32_t>(CarryOffset(had[i], received.GetRangeFactor(), factor, field));
    }
    Kind::SetOffsets(*record, counts);
    record->adoptOffset = Kind::Offsets(*record) != had;
  }

  record->enableSampling = c.sampling->IsChecked();
  record->enableTransmit = c.transmit->IsChecked();
  record->enableLogging = c.log->IsChecked();

  // Text that is no number, a rate of zero or below, and a rate without a valid divider are all
  // refused. The coloured field points to the cause.
  std::optional<double> rate = ParseReal(c.rate->GetValue());
  if (!rate || *rate <= 0 || !SensorDivider(globalRate, *rate)) {
    // A refused rate is neither checked nor divided by.
    errors << "Invalid sampling rate!\n";
    refused = true;
    c.rate->SetBackgroundColour(kAdjustedField);
  } else {
    wxString warning;
    // A failed check only warns: the field is coloured and the message shown, but the record is
    // still built with the rate. A good rate clears the colour left by an earlier try.
    if (CheckSensorRate(record->GetMaxRate(), globalRate, *rate, warning)) {
      c.rate->SetBackgroundColour(wxNullColour);
    } else {
      c.rate->SetBackgroundColour(kAdjustedField);
      dialog.ShowInfoMessage(warning, wxICON_WARNING);
    }
    if (const auto divider = SensorDivider(globalRate, *rate)) {
      // The record holds a divider and not the rate itself. A global rate of 100 and a sensor rate
      // of 25 give a divider of 4.
      record->mod = static_cast<uint16_t>(*divider);
      record->adoptMod = AdoptMod(record->mod, received.mod, received.adoptMod);
    } else {
      errors << "Invalid sampling rate!\n";
      refused = true;
    }
  }

  // A sensor that is not sampled keeps its channel and can never fail for lack of one. Only an
  // enabled sensor goes through the search, which can come back empty.
  std::optional<uint8_t> channel = record->samplingChannel;
  if (record->enableSampling) {
    channel = SensorSamplingChannel(sets.currentSet->GetChannelMap(), record->samplingChannel,
                                    {Kind::kType, static_cast<uint8_t>(sensorID)});
  }
  // Has to be decided at compile time, since GyroSettings does not accept a single-axis record.
  if constexpr (std::is_same_v<Record, TripleAxisConfig>) {
    if (sensorID == 1) {
      // Missing or foreign received settings: the current ones stay.
      if (const auto* had = GyroSettings(received)) {
        // A separate object based on the received settings, so writing the flag below changes
        // neither of the stored sets. With the box hidden, the received values are passed on as
        // they are.
        auto settings = std::make_shared<velmora::GyroSpecificSettings>(*had);
        if (wxCheckBox* box = ShownTempCompensation(&dialog)) {
          settings->gTempCompensation = box->IsChecked();
          settings->gSensorMode = 0;
        }
        record->specificSensorSettings = settings;
      }
    }
  }
  // Repaints before the result is decided, so the new field colours show for a refused page as
  // well as for an accepted one.
  dialog.Refresh(true);
  if (refused || !channel) {
    if (!errors.empty()) dialog.ShowInfoMessage(errors, wxICON_ERROR);
    return nullptr;
  }
  // The check above guarantees a channel here, even when sampling is off.
  record->samplingChannel = *channel;
  return record;
}

template <class Record>
static std::shared_ptr<AbstractConfig> AxisBlock(std::shared_ptr<Record> record,
                                                 const VelmoraConfig& received) {
  // Wraps a single axis record in the block that the configuration set expects. A refused page
  // arrives as null and is passed on as null, which the caller reads as nothing built.
  if (!record) return nullptr;
  constexpr ConfigType type = AxisKind<Record>::kType;
  auto block = std::make_shared<velmora::GenericSensorConfig>(type);
  // The revision comes from what the node reported, not from the page, so the block keeps matching
  // the node's own state.
  block->configRevision = received.GetGenericSensorConfig(type).configRevision;
  // The block takes over the record, which must not be used under its old name afterwards.
  block->axisConfigs.push_back(std::move(record));
  return block;
}

std::shared_ptr<AbstractConfig> SensorConfigNoviceDialog::GetTripleAxisConfig(uint32_t node,
                                                                              uint32_t sensorID) {
  const wxString prefix = TripleAxisPagePrefix(sensorID);
  if (prefix.empty()) return nullptr;
  const AxisControls c = FindAxisControls(this, prefix, 3);
  if (!c.Complete()) {
    Frame().AddStatusMessage(4, MissingControlText("SensorConfig", "GetTripleAxisConfig"));
    return nullptr;
  }
  const wxString port = Frame().GetSelectedPort();
  // GetAxisRecord reads both records without checking that they exist, so this lookup has to
  // succeed first. A node that lacks either one yields no record and no message.
  const auto sets = FindAxisRecords<TripleAxisConfig>(Store(), port, node, sensorID);
  if (!sets) return nullptr;
  return AxisBlock(
      GetAxisRecord<TripleAxisConfig>(*this, c, *sets, sensorID, GetSamplingRate(port, node)),
      *sets->receivedSet);
}

std::shared_ptr<AbstractConfig> SensorConfigNoviceDialog::GetSingleAxisConfig(uint32_t node,
                                                                              uint32_t sensorID) {
  const wxString prefix = SingleAxisPagePrefix(sensorID);
  if (prefix.empty()) return nullptr;
  // The same path as for three axes, with one scale and one offset field. UpdateModifiedConfig
  // reaches both functions through its getter table, once per checked node, so the values on the
  // page are applied to each node's own record.
  const AxisControls c = FindAxisControls(this, prefix, 1);
  if (!c.Complete()) {
    Frame().AddStatusMessage(4, MissingControlText("SensorConfig", "GetSingleAxisConfig"));
    return nullptr;
  }
  const wxString port = Frame().GetSelectedPort();
  const auto sets = FindAxisRecords<SingleAxisConfig>(Store(), port, node, sensorID);
  if (!sets) return nullptr;
  return AxisBlock(
      GetAxisRecord<SingleAxisConfig>(*this, c, *sets, sensorID, GetSamplingRate(port, node)),
      *sets->receivedSet);
}
