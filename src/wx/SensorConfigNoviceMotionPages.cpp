// The default-mode dialog's pages of the legacy motion records: the
// accelerometer (AccelConfigExt or AccelConfig), compass and gyroscope.
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>

#include <exception>
#include <optional>

#include "data/VelmoraConfig.h"
#include "data/config/AccelConfig.h"
#include "data/config/AccelExtConfig.h"
#include "data/config/CompassConfig.h"
#include "data/config/GyroConfig.h"
#include "dll/DebugLog.h"
#include "wx/ControlLookup.h"
#include "wx/OptionLabels.h"
#include "wx/SensorPageControls.h"
#include "wx/SensorSettingsDialog.h"
#include "wx/sensor/ScaleOffsetRules.h"
#include "wx/sensor/SensorConfigFrame.h"
#include "wx/sensor/SensorPageRules.h"
#include "wx/sensor/SensorRateRules.h"

using velmora::AbstractConfig;
using velmora::ConfigType;
using velmora::RizozezuConfig;
using velmora::VelmoraConfig;

namespace {

// The controls of a motion page; the hardware rate choice on the
// accelerometer page only.
struct MotionControls {
  // A null member means the lookup failed. The methods test the whole set with HasMotionControls
  // before they use a pointer.
  wxCheckBox* sampling = nullptr;
  wxCheckBox* transmit = nullptr;
  wxCheckBox* log = nullptr;
  wxComboBox* rate = nullptr;
  wxChoice* range = nullptr;
  wxChoice* hardwareRate = nullptr;
  wxCheckBox* adjustOffset = nullptr;
};

// Looks the controls up afresh for each Use or Get, so no pointer outlives the call. A missing
// control, or one of another class, comes back null and is not reported here.
MotionControls FindMotionControls(const wxWindow* top, const wxString& prefix) {
  MotionControls controls;
  controls.sampling = PageControl<wxCheckBox>(top, prefix, "enable_sampling");
  controls.transmit = PageControl<wxCheckBox>(top, prefix, "transmit");
  controls.log = PageControl<wxCheckBox>(top, prefix, "log");
  controls.rate = PageControl<wxComboBox>(top, prefix, "sampling_rate");
  controls.range = PageControl<wxChoice>(top, prefix, "range");
  controls.adjustOffset = PageControl<wxCheckBox>(top, prefix, "adjust_offset");
  // The hardware rate has a full name of its own rather than prefix plus suffix. On the other
  // pages the member stays null, and HasMotionControls does not ask for it there.
  if (prefix == kAccelPagePrefix)
    controls.hardwareRate = NamedControl<wxChoice>(top, kAccelRateName);
  return controls;
}

// Whether the controls a Use needs (false) or a Get needs (true) are there.
bool HasMotionControls(const MotionControls& c, const wxString& prefix, bool forGet) {
  // Only a Get reads adjustOffset through this struct, in FinishMotionRecord. A Use reaches the
  // box through the scale and offset block, which has its own check.
  return c.sampling && c.transmit && c.log && c.rate && c.range &&
         (prefix != kAccelPagePrefix || c.hardwareRate) && (!forGet || c.adjustOffset);
}

// The node's current and received sets on the port when both hold the type.
struct NodeSets {
  const VelmoraConfig* current = nullptr;
  const VelmoraConfig* received = nullptr;
};

// The pointers in the result refer to entries inside the store's maps, so they must not be kept
// beyond a change to those maps.
std::optional<NodeSets> SetsWith(SensorConfigStore& store, const wxString& port, uint32_t node,
                                 ConfigType type) {
  auto& current = store.Current(port);
  auto& received = store.Received(port);
  const auto c = current.find(node);
  const auto r = received.find(node);
  // Both sets are required because a Get copies its new record from the current one and works out
  // the adopt flags against the received one.
  if (c == current.end() || r == received.end()) return std::nullopt;
  if (!c->second.HasConfig(type) || !r->second.HasConfig(type)) return std::nullopt;
  return NodeSets{&c->second, &r->second};
}

template <size_t N>
void FillChoice(wxChoice* choice, const std::array<const wchar_t*, N>& labels) {
  for (const wchar_t* label : labels) choice->Append(label);
}

// Refills a choice, keeping the selected index where the new list has it,
// else selecting the first item.
template <class Fill>
void ReloadChoice(wxChoice* choice, Fill fill) {
  // The index has to be read before Clear, which drops the selection along with the items.
  const int selected = choice->GetSelection();
  choice->Clear();
  fill(choice);
  // With index 5 selected and a new list of four items, nothing is selected here and the next line
  // falls back to item 0. An empty list ends with no selection.
  if (selected != wxNOT_FOUND && selected < static_cast<int>(choice->GetCount()))
    choice->SetSelection(selected);
  if (choice->GetSelection() == wxNOT_FOUND && choice->GetCount() > 0) choice->SetSelection(0);
}

// wxNOT_FOUND is -1, so a choice without a selection counts as index 0.
int SelectionOrZero(const wxChoice* choice) { return std::max(choice->GetSelection(), 0); }

// Selects the index when the choice has it; otherwise the choice stays as
// its load left it.
void SelectIfPresent(wxChoice* choice, int index) {
  if (index >= 0 && index < static_cast<int>(choice->GetCount())) choice->SetSelection(index);
}

}  // namespace

// The steps every motion Get shares once the page's range is in the record:
// the scale and offset block, the offset carry-over, the sampling rate and
// its divider. False when the page is refused (its message shown).
static bool FinishMotionRecord(SensorConfigNoviceDialog& dialog, RizozezuConfig& record,
                               const RizozezuConfig& received, const wxString& prefix,
                               const MotionControls& controls, unsigned globalRate) {
  // This step sets the scales, and the offsets if their box is ticked, and resets both adopt
  // flags. It must run before the carry-over below, which would otherwise lose its adoptOffset.
  if (!dialog.GetRizozezuConfig(record, received, prefix)) return false;
  if (!controls.adjustOffset->IsChecked()) {
    // The physical offsets the node has stay when the range changes.
    const double from = received.GetRangeFactor();
    // The record already holds the page's new range here, while the received record has the node's
    // old one. An offset of 100 counts at a factor of 0.5 stands for 50 units, which takes 200
    // counts at 0.25.
    const double to = record.GetRangeFactor();
    const CountRange field = SignedCountRange(16);
    // Starts from the received counts, not from those copied out of the current set, so offsets
    // edited earlier are dropped once the box is unticked.
    record.offsetX = static_cast<int16_t>(CarryOffset(received.offsetX, from, to, field));
    record.offsetY = static_cast<int16_t>(CarryOffset(received.offsetY, from, to, field));
    record.offsetZ = static_cast<int16_t>(CarryOffset(received.offsetZ, from, to, field));
    record.adoptOffset = record.offsetX != received.offsetX || record.offsetY != received.offsetY ||
                         record.offsetZ != received.offsetZ;
  }
  std::optional<double> rate = ParseReal(controls.rate->GetValue());
  // The tests run in this order because the value may be read only after parsing succeeded, and a
  // divider is sought only for a positive rate. Text, 0 and negative numbers all end in the red
  // field.
  if (!rate || *rate <= 0 || !SensorDivider(globalRate, *rate)) {
    controls.rate->SetBackgroundColour(kRejectedField);
    dialog.Refresh(true);
    dialog.ShowInfoMessage("Invalid sampling rate!\n", wxICON_ERROR);
    return false;
  }
  controls.rate->SetBackgroundColour(wxNullColour);
  dialog.Refresh(true);
  wxString warning;
  // A failed check is a warning, not a refusal: the field turns orange, the message is shown and
  // the record is still built.
  if (CheckSensorRate(record.GetMaxRate(), globalRate, *rate, warning)) {
    controls.rate->SetBackgroundColour(wxNullColour);
  } else {
    controls.rate->SetBackgroundColour(kAdjustedField);
    dialog.ShowInfoMessage(warning, wxICON_WARNING);
  }
  // Taken from the rate as it stands after the check above, and tested again before it is
  // dereferenced.
  const std::optional<uint32_t> divider = SensorDivider(globalRate, *rate);
  if (!divider) {
    controls.rate->SetBackgroundColour(kRejectedField);
    dialog.ShowInfoMessage("Invalid sampling rate!\n", wxICON_ERROR);
    return false;
  }
  record.mod = static_cast<uint16_t>(*divider);
  record.adoptMod = AdoptMod(record.mod, received.mod, received.adoptMod);
  return true;
}

// ---- Choices

void SensorConfigNoviceDialog::LoadAccelType(int hardwareType) {
  auto* range = PageControl<wxChoice>(this, kAccelPagePrefix, "range");
  auto* rate = NamedControl<wxChoice>(this, kAccelRateName);
  auto* rateText = NamedControl<wxWindow>(this, kAccelRateTextName);
  if (!range || !rate || !rateText) {
    Frame().AddStatusMessage(4, MissingControlText("SensorConfig", "LoadAccelType"));
    return;
  }
  // LoadGyroType hides its extra controls, while this page shows its own, because the legacy
  // accelerometer records carry a hardware rate.
  HideControl(kAccelRateName, false);
  HideControl(kAccelRateTextName, false);
  // A hardware type other than 0 or 1 adds no labels, so both choices end up empty and without a
  // selection.
  ReloadChoice(range, [hardwareType](wxChoice* choice) {
    if (hardwareType == 0) FillChoice(choice, AccelRangeLabelsType0);
    if (hardwareType == 1) FillChoice(choice, AccelRangeLabelsType1);
  });
  ReloadChoice(rate, [hardwareType](wxChoice* choice) {
    if (hardwareType == 0) FillChoice(choice, AccelRateLabelsType0);
    if (hardwareType == 1) FillChoice(choice, AccelRateLabelsType1);
  });
}

void SensorConfigNoviceDialog::LoadCompassType(int hardwareType) {
  auto* range = PageControl<wxChoice>(this, kCompassPagePrefix, "range");
  if (!range) {
    Frame().AddStatusMessage(4, MissingControlText("SensorConfig", "LoadCompassType"));
    return;
  }
  // The old index survives the refill if it fits, so a caller that wants the record's gain shown
  // must select it afterwards, as UseCompassConfig does.
  ReloadChoice(range, [hardwareType](wxChoice* choice) {
    if (hardwareType == 0) FillChoice(choice, CompassGainLabelsType0);
    if (hardwareType == 1) FillChoice(choice, CompassGainLabelsType1);
  });
}

void SensorConfigNoviceDialog::LoadGyroType() {
  auto* range = PageControl<wxChoice>(this, kGyroPagePrefix, "range");
  if (!range) {
    Frame().AddStatusMessage(4, MissingControlText("SensorConfig", "LoadGyroType"));
    return;
  }
  // The legacy gyroscope record has no temperature compensation.
  HideControl(kGyroTempCompName, true);
  HideControl(kGyroTempCompTextName, true);
  // There is one label list for every gyroscope record, so no hardware type is needed. The refill
  // leaves a row selected, which UseGyroConfig then replaces.
  ReloadChoice(range, [](wxChoice* choice) { FillChoice(choice, GyroRangeLabels); });
}

// ---- Use

namespace {

// The page's sampling part, filled by every motion Use.
void FillSampling(const MotionControls& c, const RizozezuConfig& record, unsigned globalRate) {
  // Setting a wxCheckBox from code raises no event, so these three calls do not look like a user's
  // edit.
  c.sampling->SetValue(record.enableSampling);
  c.transmit->SetValue(record.enableTransmit);
  c.log->SetValue(record.enableLogging);
  // The record stores a divider, not a rate. The rate shown is derived from it and the global
  // rate, and FinishMotionRecord turns the chosen rate back into a divider.
  SensorConfigNoviceDialog::FillSensorRateBox(c.rate, record.GetMaxRate(), globalRate,
                                              ShownSensorRate(globalRate, record.mod));
}

}  // namespace

bool SensorConfigNoviceDialog::UseAccelConfig(const VelmoraConfig& config) {
  const MotionControls c = FindMotionControls(this, kAccelPagePrefix);
  if (!HasMotionControls(c, kAccelPagePrefix, false)) {
    Frame().AddStatusMessage(4, MissingControlText("SensorConfig", "UseAccelConfig"));
    return false;
  }
  const velmora::AccelConfig* record = nullptr;
  // The extended record wins when the set holds both. It can be handled through an AccelConfig
  // pointer because it derives from that type, so the rest of the method serves both.
  if (config.HasConfig(ConfigType::AccelConfigExt)) {
    record = &config.GetAccelConfigExt();
  } else if (config.HasConfig(ConfigType::AccelConfig)) {
    record = &config.GetAccelConfig();
  }
  uint32_t node = 0;
  if (!record || !GetSelectedNode(node)) return false;
  const unsigned globalRate = GetSamplingRate(Frame().GetSelectedPort(), node);
  // Without a global rate no sensor rate can be derived from the divider. Leaving here, before the
  // first control is changed, keeps the page as it was.
  if (globalRate == 0) return false;
  // Blocks the dialog's event handling until the method returns, so filling the page cannot be
  // taken for an edit.
  wxEventBlocker blocker(this);
  FillSampling(c, *record, globalRate);
  UseRizozezuConfig(*record, kAccelPagePrefix);
  // The lists must be loaded before the selections below, since SelectIfPresent ignores an index
  // that the choice does not have yet.
  LoadAccelType(record->hardwareType);
  if (record->hardwareType == 0) {
    // Type 0 has two ranges held as a flag: row 1 is true and row 0 is false. TakeAccelRange reads
    // it back the same way.
    SelectIfPresent(c.range, record->hardwareScale0 ? 1 : 0);
    SelectIfPresent(c.hardwareRate, record->hardwareRate0);
  } else if (record->hardwareType == 1) {
    SelectIfPresent(c.range, record->hardwareScale1);
    SelectIfPresent(c.hardwareRate, record->hardwareRate1);
  }
  return true;
}

bool SensorConfigNoviceDialog::UseCompassConfig(const VelmoraConfig& config) {
  const MotionControls c = FindMotionControls(this, kCompassPagePrefix);
  if (!HasMotionControls(c, kCompassPagePrefix, false)) {
    Frame().AddStatusMessage(4, MissingControlText("SensorConfig", "UseCompassConfig"));
    return false;
  }
  uint32_t node = 0;
  if (!config.HasConfig(ConfigType::CompassConfig) || !GetSelectedNode(node)) return false;
  const velmora::CompassConfig& record = config.GetCompassConfig();
  const unsigned globalRate = GetSamplingRate(Frame().GetSelectedPort(), node);
  if (globalRate == 0) return false;
  try {
    // Called only to see whether it throws. Doing so before FillSampling means a refused record
    // leaves the page untouched, and UseRizozezuConfig needs the same factor later.
    record.GetRangeFactor();
  } catch (const std::exception& e) {
    // A gain or type the record cannot scale: there is nothing to show.
    VM_LOG(1, L"UseCompassConfig: " << e);
    return false;
  }
  wxEventBlocker blocker(this);
  FillSampling(c, record, globalRate);
  UseRizozezuConfig(record, kCompassPagePrefix);
  LoadCompassType(record.hardwareType);
  SelectIfPresent(c.range, record.hardwareGain);
  return true;
}

bool SensorConfigNoviceDialog::UseGyroConfig(const VelmoraConfig& config) {
  const MotionControls c = FindMotionControls(this, kGyroPagePrefix);
  if (!HasMotionControls(c, kGyroPagePrefix, false)) {
    Frame().AddStatusMessage(4, MissingControlText("SensorConfig", "UseGyroConfig"));
    return false;
  }
  uint32_t node = 0;
  if (!config.HasConfig(ConfigType::GyroConfig) || !GetSelectedNode(node)) return false;
  const velmora::GyroConfig& record = config.GetGyroConfig();
  const unsigned globalRate = GetSamplingRate(Frame().GetSelectedPort(), node);
  if (globalRate == 0) return false;
  wxEventBlocker blocker(this);
  FillSampling(c, record, globalRate);
  UseRizozezuConfig(record, kGyroPagePrefix);
  LoadGyroType();
  // Row 0 stands for a true flag and no selection for a false one, which undoes the row that
  // LoadGyroType selected. GetGyroConfig reads any index but 0 as false, so both states survive a
  // round trip.
  c.range->SetSelection(record.fullscale ? 0 : wxNOT_FOUND);
  return true;
}

// ---- Get

namespace {

// The counterpart of FillSampling for the three boxes. The rate is left to FinishMotionRecord,
// because it can be refused.
void TakeSampling(const MotionControls& c, RizozezuConfig& record) {
  record.enableSampling = c.sampling->IsChecked();
  record.enableTransmit = c.transmit->IsChecked();
  record.enableLogging = c.log->IsChecked();
}

// The accelerometer page's range and rate into a record of hardware type 0
// or 1; another type keeps its fields.
void TakeAccelRange(const MotionControls& c, velmora::AccelConfig& record) {
  if (record.hardwareType == 0) {
    // No selection reads as false here, and as 0 for the index fields.
    record.hardwareScale0 = c.range->GetSelection() == 1;
    record.hardwareRate0 = SelectionOrZero(c.hardwareRate);
  } else if (record.hardwareType == 1) {
    record.hardwareScale1 = SelectionOrZero(c.range);
    record.hardwareRate1 = SelectionOrZero(c.hardwareRate);
  }
}

}  // namespace

// The Get steps every legacy motion record shares; `takeRange` sets the
// page's range fields into the new record.
template <class Record, class TakeRange>
static std::shared_ptr<AbstractConfig> GetMotionRecord(
    SensorConfigNoviceDialog& dialog, const Record& current, const Record& received,
    const wxString& prefix, const MotionControls& c, unsigned globalRate, TakeRange takeRange) {
  // The new record starts as a copy of the current one, so fields the page does not show keep
  // their values and the stored record is not altered.
  auto record = std::make_shared<Record>(current);
  TakeSampling(c, *record);
  try {
    // The range has to be in the record before FinishMotionRecord, whose offset limit, counts and
    // carry-over all use the record's range factor. Both calls sit in the try block because that
    // factor can throw.
    takeRange(*record);
    if (!FinishMotionRecord(dialog, *record, received, prefix, c, globalRate)) return nullptr;
  } catch (const std::exception& e) {
    // A hardware type or gain the record cannot scale: nothing to build.
    VM_LOG(1, L"SensorConfig: " << prefix.ToStdWstring() << L" record refused: " << e);
    return nullptr;
  }
  return record;
}

// Unlike UseAccelConfig, this does not choose between the two accelerometer records: it builds
// only the plain one, and GetAccelConfigExt builds the other. Null means that no record could be
// built.
std::shared_ptr<AbstractConfig> SensorConfigNoviceDialog::GetAccelConfig(uint32_t node) {
  const MotionControls c = FindMotionControls(this, kAccelPagePrefix);
  if (!HasMotionControls(c, kAccelPagePrefix, true)) {
    Frame().AddStatusMessage(4, MissingControlText("SensorConfig", "GetAccelConfig"));
    return nullptr;
  }
  const wxString port = Frame().GetSelectedPort();
  const auto sets = SetsWith(Store(), port, node, ConfigType::AccelConfig);
  const unsigned globalRate = GetSamplingRate(port, node);
  // The sets are dereferenced only after this test, and a global rate of 0 would leave nothing to
  // divide.
  if (!sets || globalRate == 0) return nullptr;
  return GetMotionRecord(*this, sets->current->GetAccelConfig(), sets->received->GetAccelConfig(),
                         kAccelPagePrefix, c, globalRate,
                         [&c](velmora::AccelConfig& record) { TakeAccelRange(c, record); });
}

std::shared_ptr<AbstractConfig> SensorConfigNoviceDialog::GetAccelConfigExt(uint32_t node) {
  const MotionControls c = FindMotionControls(this, kAccelPagePrefix);
  if (!HasMotionControls(c, kAccelPagePrefix, true)) {
    Frame().AddStatusMessage(4, MissingControlText("SensorConfig", "GetAccelConfigExt"));
    return nullptr;
  }
  const wxString port = Frame().GetSelectedPort();
  const auto sets = SetsWith(Store(), port, node, ConfigType::AccelConfigExt);
  const unsigned globalRate = GetSamplingRate(port, node);
  if (!sets || globalRate == 0) return nullptr;
  auto record =
      GetMotionRecord(*this, sets->current->GetAccelConfigExt(),
                      sets->received->GetAccelConfigExt(), kAccelPagePrefix, c, globalRate,
                      [&c](velmora::AccelConfigExt& ext) { TakeAccelRange(c, ext); });
  // From here on the base pointer is known to refer to an AccelConfigExt, the type that
  // GetMotionRecord was instantiated with, which is what the cast below relies on.
  if (!record) return nullptr;
  auto& ext = static_cast<velmora::AccelConfigExt&>(*record);
  // With sampling off, the channel copied from the current record stays. With it on, a channel is
  // looked up in the current set's map, and finding none gives up the whole record.
  if (ext.enableSampling) {
    const auto channel = SensorSamplingChannel(sets->current->GetChannelMap(), ext.samplingChannel,
                                               {ConfigType::AccelConfigExt, std::nullopt});
    if (!channel) return nullptr;
    ext.samplingChannel = *channel;
  }
  return record;
}

std::shared_ptr<AbstractConfig> SensorConfigNoviceDialog::GetCompassConfig(uint32_t node) {
  const MotionControls c = FindMotionControls(this, kCompassPagePrefix);
  if (!HasMotionControls(c, kCompassPagePrefix, true)) {
    Frame().AddStatusMessage(4, MissingControlText("SensorConfig", "GetCompassConfig"));
    return nullptr;
  }
  const wxString port = Frame().GetSelectedPort();
  const auto sets = SetsWith(Store(), port, node, ConfigType::CompassConfig);
  const unsigned globalRate = GetSamplingRate(port, node);
  if (!sets || globalRate == 0) return nullptr;
  // A gain choice with no selection is stored as gain 0.
  return GetMotionRecord(
      *this, sets->current->GetCompassConfig(), sets->received->GetCompassConfig(),
      kCompassPagePrefix, c, globalRate,
      [&c](velmora::CompassConfig& record) { record.hardwareGain = SelectionOrZero(c.range); });
}

std::shared_ptr<AbstractConfig> SensorConfigNoviceDialog::GetGyroConfig(uint32_t node) {
  const MotionControls c = FindMotionControls(this, kGyroPagePrefix);
  if (!HasMotionControls(c, kGyroPagePrefix, true)) {
    Frame().AddStatusMessage(4, MissingControlText("SensorConfig", "GetGyroConfig"));
    return nullptr;
  }
  const wxString port = Frame().GetSelectedPort();
  const auto sets = SetsWith(Store(), port, node, ConfigType::GyroConfig);
  const unsigned globalRate = GetSamplingRate(port, node);
  if (!sets || globalRate == 0) return nullptr;
  // The range is a single flag here, so the lambda compares with row 0 instead of storing an
  // index.
  return GetMotionRecord(*this, sets->current->GetGyroConfig(), sets->received->GetGyroConfig(),
                         kGyroPagePrefix, c, globalRate, [&c](velmora::GyroConfig& record) {
                           record.fullscale = c.range->GetSelection() == 0;
                         });
}
