/*
 * Fills the mode pages from a node's received descriptors and builds new settings from what the
 * pages hold. A page is read into one reading, which gathers a mark for each checked field and a
 * text line for each refusal while the port descriptor is being filled. The last step attaches the
 * settings only if no error line was written, so a refused page yields its errors and no partial
 * settings. Output pages add a common descriptor for gateway synchronisation, derived from the
 * finished output mode. For display, received modes are copied out by kind, and choice items
 * combine the port's capability with the value in use.
 */
#include "wx/ioconfig/IOModePageRules.h"

#include <algorithm>
#include <cmath>

#include "data/ClassicNumbers.h"
#include "wx/ioconfig/IOVoltageRules.h"

using velmora::IOCapabilityDescriptor;
using velmora::IOConfigurationDescriptorSpecific;
using velmora::IOModeID;

namespace {

// Copies only if the mode ID and the concrete type both fit. Otherwise the target keeps its
// default or what an earlier descriptor gave it. The found flag is only ever set to true, so the
// caller must start it at false.
template <class Mode>
void IOPageCopyMode(const std::shared_ptr<velmora::IOModeDescriptor>& held, IOModeID id, Mode& into,
                    bool* found = nullptr) {
  if (!held || held->GetModeID() != id) return;
  if (const auto* mode = dynamic_cast<const Mode*>(held.get())) {
    into = *mode;
    if (found) *found = true;
  }
}

// The position in the table is the type number, while the selection is a position among the items
// kept; the two differ once a type is left out. With Pulse unsupported, Level and Toggle supported
// and type 2 received, the items are "Level" and "Toggle" and the selection is 1.
IOChoiceItems IOPageTypeItems(const std::vector<std::pair<const char*, bool>>& types,
                              const std::optional<uint32_t>& received) {
  IOChoiceItems choice;
  std::optional<size_t> receivedItem;
  for (uint32_t type = 0; type < types.size(); ++type) {
    const bool isReceived = received && *received == type;
    // A type the port already uses is listed even if its capability lacks it, so the page can
    // still show it.
    if (!types[type].second && !isReceived) continue;
    // The index has to be taken before the item is added, while the size still equals its future
    // position.
    if (isReceived) receivedItem = choice.items.size();
    choice.items.emplace_back(types[type].first);
  }
  choice.offered = !choice.items.empty();
  // A received number outside the table leaves nothing selected instead of passing the first item
  // off as the port's setting. The first item is preselected only when nothing was received.
  if (received) {
    choice.selection = receivedItem;
  } else if (!choice.items.empty()) {
    choice.selection = 0;
  }
  return choice;
}

// Checks one field: its mark, and its line when it is refused.
template <class T>
std::optional<T> IOPageCheck(std::optional<T> value, IOPageField field, const char* line,
                             IOPageReading& reading) {
  // An accepted value gets a mark as well, set to false; only a refusal adds a line.
  reading.marks.push_back({field, !value});
  if (!value) reading.errors += line;
  return value;
}

// Both thresholds are checked even if the first is refused, so one attempt can report both. The
// texts are checked whether or not their set flags are on. A refused threshold leaves the
// descriptor's default, which goes no further because IOPageDone then withholds the settings.
std::shared_ptr<velmora::IOModeDescriptorInput> IOPageInput(const IOInputValues& values,
                                                            IOPageReading& reading) {
  auto input = std::make_shared<velmora::IOModeDescriptorInput>();
  input->enable50OhmImp = values.fiftyOhm;
  input->invertPolarity = values.invertPolarity;
  input->setLowLevelThreshold = values.setLow;
  input->setHighLevelThreshold = values.setHigh;
  if (const auto low = IOPageCheck(IOReadThreshold(values.low), IOPageField::LowThreshold,
                                   "Invalid low threshold.\n", reading))
    input->lowLevelThreshold = *low;
  if (const auto high = IOPageCheck(IOReadThreshold(values.high), IOPageField::HighThreshold,
                                    "Invalid high threshold.\n", reading))
    input->highLevelThreshold = *high;
  return input;
}

// Nothing here can be refused, so no reading is passed in. One range text supplies both voltage
// ends, hence both set flags are switched on together.
std::shared_ptr<velmora::IOModeDescriptorOutput> IOPageOutput(const IOOutputValues& values) {
  auto output = std::make_shared<velmora::IOModeDescriptorOutput>();
  output->enable50OhmImp = values.fiftyOhm;
  output->invertPolarity = values.invertPolarity;
  const IOVoltageEnds ends = IOVoltageEndsOf(values.voltage);
  output->lowLevelVoltage = ends.low;
  output->highlevelVoltage = ends.high;
  output->setLowLevelVoltage = true;
  output->setHighLevelVoltage = true;
  return output;
}

// The gateway synchronisation the output's level asks for.
std::shared_ptr<velmora::IOConfigurationDescriptorCommon> IOPageGatewaySync(
    const velmora::IOModeDescriptorOutput& output) {
  auto sync = std::make_shared<velmora::IOCommonDescriptorAdvGWSync>();
  // The choice depends on the high level and the 50 ohm setting, so the output must be filled
  // before this is called.
  sync->select6v6Over5v = IOSelects6v6(output.highlevelVoltage, output.enable50OhmImp);
  auto common = std::make_shared<velmora::IOConfigurationDescriptorCommon>();
  common->ioCommonDescriptor = sync;
  return common;
}

IOPageReading IOPageDone(IOPageReading reading,
                         std::vector<std::shared_ptr<velmora::IOConfigurationDescriptor>> list) {
  // The error text decides, not the marks, because some refusals in ReadIOSync write a line
  // without marking a field.
  if (reading.errors.empty()) {
    reading.settings = std::make_shared<velmora::IOConfiguration>();
    reading.settings->ioConfigs = std::move(list);
  }
  return reading;
}

}  // namespace

IOReceivedModes GetIOReceivedModes(const IOConfigDescriptors& node, long ioID) {
  IOReceivedModes modes;
  for (const auto& descriptor : node) {
    // The cast also turns a null entry into nullptr, so the next test covers both cases.
    const auto* specific = dynamic_cast<const IOConfigurationDescriptorSpecific*>(descriptor.get());
    if (!specific || specific->ioID != ioID) continue;
    for (const auto& mode : specific->ioSpecificDescriptors) {
      if (!mode) continue;
      // These two are fresh for each mode, unlike the trigger flags, which stay set once found.
      // The direction therefore follows the last input or output mode, and a sync or trigger mode
      // after it changes nothing.
      bool input = false;
      bool output = false;
      IOPageCopyMode(mode, IOModeID::Input, modes.input, &input);
      IOPageCopyMode(mode, IOModeID::Output, modes.output, &output);
      IOPageCopyMode(mode, IOModeID::TriggerInput, modes.triggerInput, &modes.hasTriggerInput);
      IOPageCopyMode(mode, IOModeID::TriggerOutput, modes.triggerOutput, &modes.hasTriggerOutput);
      IOPageCopyMode(mode, IOModeID::Sync, modes.sync);
      if (input || output) modes.inputDirection = input;
    }
  }
  return modes;
}

wxString IOThresholdText(int16_t value) { return wxString::Format("%d", value); }

wxString IORealText(float value) { return velmora::text::FormatNumber(value); }

std::optional<int16_t> IOReadThreshold(const wxString& text) {
  int64_t value = 0;
  // The limits are those of int16_t, so the cast below keeps the value.
  if (!velmora::text::ParseNumber(text.ToStdWstring(), value, -32768, 32767)) return std::nullopt;
  return static_cast<int16_t>(value);
}

std::optional<float> IOReadReal(const wxString& text) {
  double value = 0;
  if (!velmora::text::ParseNumber(text.ToStdWstring(), value)) return std::nullopt;
  // What the node is sent is a float: a value beyond it is no number there.
  const auto stored = static_cast<float>(value);
  if (!std::isfinite(stored)) return std::nullopt;
  return stored;
}

std::optional<float> IOReadSyncFrequency(const wxString& text) {
  double value = 0;
  if (!velmora::text::ParseNumber(text.ToStdWstring(), value)) return std::nullopt;
  // The condition is negated as a whole so that a NaN, which fails both comparisons, is refused
  // too. Zero is refused, 2000 itself is accepted.
  if (!(value > 0 && value <= 2000)) return std::nullopt;
  return static_cast<float>(value);
}

uint32_t IOTriggerInputType(const wxString& text) { return text == "Level" ? 1 : 0; }

// Unknown text counts as Level, type 1, not as the first entry.
uint32_t IOTriggerOutputType(const wxString& text) {
  if (text == "Pulse") return 0;
  if (text == "Toggle") return 2;
  return 1;
}

IOChoiceItems IOTriggerInputTypeItems(const IOCapabilityDescriptor& capability,
                                      const std::optional<uint32_t>& received) {
  return IOPageTypeItems(
      {{"Edge", capability.capTriggerInputEdge}, {"Level", capability.capTriggerInputLevel}},
      received);
}

// The order of this list must match the numbers IOTriggerOutputType returns: 0 Pulse, 1 Level, 2
// Toggle.
IOChoiceItems IOTriggerOutputTypeItems(const IOCapabilityDescriptor& capability,
                                       const std::optional<uint32_t>& received) {
  return IOPageTypeItems({{"Pulse", capability.capTriggerOutputPulse},
                          {"Level", capability.capTriggerOutputLevel},
                          {"Toggle", capability.capTriggerOutputToggle}},
                         received);
}

IOChoiceItems IOVoltageItems(const IOCapabilityDescriptor& capability,
                             const velmora::IOModeDescriptorOutput& output) {
  IOChoiceItems choice;
  choice.items = IOOfferedVoltageRanges(capability, output.enable50OhmImp);
  // Taken before the port's own range may be inserted, so it tells whether the capability offers a
  // range, not whether the list has items.
  choice.offered = !choice.items.empty();
  const wxString own = IOVoltageRangeText(output.lowLevelVoltage, output.highlevelVoltage);
  auto it = std::find(choice.items.begin(), choice.items.end(), own);
  // An own range that is not on offer goes to the front and is selected at index 0. The iterator
  // must be taken from insert, since inserting invalidates the old one.
  if (it == choice.items.end()) it = choice.items.insert(choice.items.begin(), own);
  choice.selection = static_cast<size_t>(it - choice.items.begin());
  return choice;
}

IOPageReading ReadIOTriggerInput(uint8_t ioID, const IOTriggerInputValues& page) {
  IOPageReading reading;
  auto port = std::make_shared<IOConfigurationDescriptorSpecific>(ioID);
  port->ioSpecificDescriptors.push_back(IOPageInput(page.input, reading));
  // The input mode is sent in either case. With the trigger off its fields are not read, so a bad
  // hold-off text does not block the page.
  if (page.trigger) {
    auto trigger = std::make_shared<velmora::IOModeDescriptorTriggerInput>();
    trigger->triggerType = IOTriggerInputType(page.type);
    trigger->startLogging = page.startLog;
    trigger->stopLogging = page.stopLog;
    trigger->resetFrameCounter = page.resetFrame;
    trigger->sendTimestampMessage = page.sendTimestamp;
    if (const auto holdOff = IOPageCheck(IOReadReal(page.holdOff), IOPageField::HoldOff,
                                         "Invalid hold-off time.\n", reading))
      trigger->holdOffTime = *holdOff;
    port->ioSpecificDescriptors.push_back(trigger);
  }
  return IOPageDone(std::move(reading), {port});
}

IOPageReading ReadIOTriggerOutput(uint8_t ioID, const IOTriggerOutputValues& page) {
  IOPageReading reading;
  auto port = std::make_shared<IOConfigurationDescriptorSpecific>(ioID);
  // Kept in a variable because the port descriptor holds it and the gateway synchronisation is
  // derived from it.
  const auto output = IOPageOutput(page.output);
  port->ioSpecificDescriptors.push_back(output);
  if (page.trigger) {
    auto trigger = std::make_shared<velmora::IOModeDescriptorTriggerOutput>();
    trigger->triggerType = IOTriggerOutputType(page.type);
    trigger->startLogging = page.startLog;
    trigger->stopLogging = page.stopLog;
    trigger->resetFrameCounter = page.resetFrame;
    // Only the fields that belong to the chosen type are read: the pulse text for Pulse, the two
    // reset flags for Level, neither for Toggle. An invalid pulse text is thus ignored for the
    // other types.
    if (trigger->triggerType == 0) {
      if (const auto pulse = IOPageCheck(IOReadReal(page.pulse), IOPageField::Pulse,
                                         "Invalid pulse duration.\n", reading))
        trigger->pulseDuration = *pulse;
    } else if (trigger->triggerType == 1) {
      trigger->levelResetStopLogging = page.resetStopLog;
      trigger->levelResetGPIOReset = page.resetGpio;
    }
    port->ioSpecificDescriptors.push_back(trigger);
  }
  return IOPageDone(std::move(reading), {port, IOPageGatewaySync(*output)});
}

IOPageReading ReadIOSync(uint8_t ioID, const IOSyncValues& page, const IOConfigDescriptors& node) {
  IOPageReading reading;
  auto port = std::make_shared<IOConfigurationDescriptorSpecific>(ioID);
  // Stays null for an input page; the final return, which dereferences it, is reached only for an
  // output page.
  std::shared_ptr<velmora::IOModeDescriptorOutput> output;
  if (page.input) {
    port->ioSpecificDescriptors.push_back(IOPageInput(page.inputs, reading));
  } else {
    output = IOPageOutput(page.outputs);
    port->ioSpecificDescriptors.push_back(output);
  }
  auto sync = std::make_shared<velmora::IOModeDescriptorSync>();
  const auto frequency = IOPageCheck(IOReadSyncFrequency(page.frequency), IOPageField::Frequency,
                                     "Invalid sync frequency.\n", reading);
  if (frequency) sync->syncFreq = *frequency;
  // The phase is compared with the period by absolute value. At a frequency of 4 the period is
  // 0.25, so 0.2 passes while 0.25 and -0.3 are refused.
  if (const auto phase = IOPageCheck(IOReadReal(page.phase), IOPageField::Phase,
                                     "Invalid phase shift.\n", reading)) {
    sync->phaseShift = *phase;
    // Refused, yet no fault of the field's own: it keeps its colour. A
    // frequency that was refused has no period to compare with.
    if (frequency && std::abs(double{*phase}) >= 1.0 / double{*frequency})
      reading.errors += "Phase shift should be smaller than sync period.\n";
  }
  port->ioSpecificDescriptors.push_back(sync);
  if (page.input) {
    for (const auto& descriptor : node) {
      const auto* other = dynamic_cast<const IOConfigurationDescriptorSpecific*>(descriptor.get());
      // The port being edited is skipped, so an existing sync input can be configured again
      // without conflicting with itself.
      if (!other || other->ioID == ioID) continue;
      // Passing a list of just this descriptor means input and sync must sit in the same one to
      // count.
      if (IOPortHasMode({descriptor}, other->ioID, IOModeID::Input) &&
          IOPortHasMode({descriptor}, other->ioID, IOModeID::Sync)) {
        reading.errors += "Only 1 input can be configured as Sync Input.\n";
        // One conflict is enough; going on would repeat the same line for each further port.
        break;
      }
    }
    return IOPageDone(std::move(reading), {port});
  }
  return IOPageDone(std::move(reading), {port, IOPageGatewaySync(*output)});
}
