/*
 * Turns the replay dialog's typed inputs into stored settings, and those settings into reader
 * options and control states, without keeping any state between calls. Text goes through
 * ParseCount into SaveSettings, which writes to the settings only after its checks have passed;
 * ReaderSettings and ControlsFor later read them back. Samples per second is the number that ties
 * slider, label and read interval together. In it 0 stands for unlimited, so a change to one
 * conversion has to keep that meaning in the others.
 */
#include "wx/replay/ReplayRules.h"

#include <algorithm>
#include <limits>

#include "wx/VelmoraStudioConfig.h"
#include "wx/common/LogFileTexts.h"

namespace {

// The settings hold these numbers as int32_t, so a count above this would turn negative when
// SaveSettings casts it.
constexpr uint32_t kMaxSetting = std::numeric_limits<int32_t>::max();

}  // namespace

uint32_t ReplayRules::ReadInterval(uint32_t samplesPerSec) {
  // The division drops the remainder: 300 samples/s gives 3333 microseconds, and a rate above
  // 1000000 gives 0, the same as unlimited.
  return samplesPerSec == 0 ? 0 : 1000000 / samplesPerSec;
}

wxString ReplayRules::IntervalLabel(uint32_t samplesPerSec) {
  // Tests the interval rather than the rate, so 2000000 samples/s also shows the infinity sign,
  // since its interval rounds down to 0.
  const wxString value = ReadInterval(samplesPerSec) == 0 ? wxString(wchar_t(0x221E))
                                                          : wxString::Format("%u", samplesPerSec);
  return "Read Interval\n" + value + " samples/s";
}

int ReplayRules::SliderPosition(uint32_t samplesPerSec) {
  // Must come before the clamp, which would put 0 at the slow end, position 1, instead of at
  // unlimited.
  if (samplesPerSec == 0) return kSliderMax;
  return static_cast<int>(std::clamp<uint32_t>(samplesPerSec, kSliderMin, kSliderMax));
}

uint32_t ReplayRules::SamplesPerSecFromSlider(int value) {
  // Inverse of SliderPosition only up to 10000: a rate of 50000 is shown at 10001, and reading
  // that position back yields 0.
  return value >= kSliderMax ? 0 : static_cast<uint32_t>(std::max(value, kSliderMin));
}

uint32_t ReplayRules::SamplesPerSecFromRate(uint32_t rate, uint32_t nodes) {
  // Widened before multiplying: 100000 times 50000 is 5000000000, which would wrap in 32 bits
  // before the cap could act.
  const uint64_t product = static_cast<uint64_t>(rate) * nodes;
  return static_cast<uint32_t>(std::min<uint64_t>(product, kMaxSetting));
}

std::optional<uint32_t> ReplayRules::ParseCount(const wxString& text) {
  // Ten characters are enough for 2147483647 and keep the sum far below the 64-bit limit. Leading
  // zeros count towards the length.
  if (text.empty() || text.length() > 10) return std::nullopt;
  uint64_t value = 0;
  for (const wxUniChar c : text) {
    // Signs, spaces and separators are refused too, so "+5" and "1 000" are invalid while "007"
    // reads as 7.
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(c.GetValue() - '0');
  }
  if (value < 1 || value > kMaxSetting) return std::nullopt;
  return static_cast<uint32_t>(value);
}

uint32_t ReplayRules::HardwareID(int32_t entry) {
  switch (entry) {
    case 0: return 6;
    case 1: return 11;
    case 2: return 10;
    case 3: return 32;
    case 4: return 64;
    default: return 11;
  }
}

bool ReplayRules::IsCsv(const wxString& path) { return GetLogFileType(path) == 2; }

ReplayRules::Saved ReplayRules::SaveSettings(VelmoraStudioConfig& settings, const Inputs& inputs,
                                             bool sliderMoved, bool rateOrNodesChanged) {
  Saved saved;
  if (!inputs.fileExists) {
    saved.fileValid = false;
    saved.message += "File does not exists!\n";
  }
  // No check returns early, so one attempt reports all the problems together.
  const std::optional<uint32_t> rate = ParseCount(inputs.samplingRate);
  if (!rate) {
    saved.rateValid = false;
    saved.message += "Invalid sampling rate!\n";
  }
  const std::optional<uint32_t> nodes = ParseCount(inputs.nodes);
  if (!nodes) {
    saved.nodesValid = false;
    saved.message += "Invalid number of nodes!\n";
  }
  // Past this point both optionals hold a value, because a failed parse always adds to the
  // message. The dereferences below rely on that.
  if (!saved.Passed()) return saved;

  uint32_t samplesPerSec = static_cast<uint32_t>(std::max(settings.replaySamplesPerSec, 0));
  if (sliderMoved) samplesPerSec = SamplesPerSecFromSlider(inputs.slider);
  // Comes after the slider, so a changed rate or node count wins when both were touched. With 1000
  // times 20 the setting becomes 20000 while the slider is sent to its end, 10001.
  if (rateOrNodesChanged) {
    samplesPerSec = SamplesPerSecFromRate(*rate, *nodes);
    saved.sliderPosition = SliderPosition(samplesPerSec);
  }
  // The last entry is a placeholder for files that are not CSV; skipping it keeps the hardware
  // type chosen earlier.
  if (!inputs.hardwareLastEntry) settings.replayHardwareType = inputs.hardwareSelection;
  settings.replayLogfile = inputs.logfile;
  settings.replaySamplingRate = static_cast<int32_t>(*rate);
  settings.replayNrOfNodes = static_cast<int32_t>(*nodes);
  settings.replaySamplesPerSec = static_cast<int32_t>(samplesPerSec);
  settings.replayRewrite = inputs.rewrite;
  return saved;
}

wxString ReplayRules::InfoText(const wxString& message) {
  wxString text = message;
  if (text.EndsWith("\n")) text.RemoveLast();
  return text;
}

velmora::LogReaderSettings ReplayRules::ReaderSettings(const VelmoraStudioConfig& settings,
                                                       bool autoRead, uint32_t readInterval) {
  velmora::LogReaderSettings reader(settings.replayLogfile.ToStdWstring(), readInterval, autoRead,
                                    velmora::LogFileType::ByName);
  reader.writeReplay = settings.replayRewrite;
  if (settings.GetUserMode() == 2) {
    reader.validateSettings.validateHeader = settings.convertValidateHeader;
    reader.validateSettings.nodeID = static_cast<uint32_t>(settings.convertFlashNodeID);
    reader.validateSettings.hardwareType = HardwareID(settings.replayHardwareType);
  }
  return reader;
}

ReplayRules::Controls ReplayRules::ControlsFor(State state, const VelmoraStudioConfig& settings,
                                               bool hasSamples, int lastEntry) {
  const bool idle = state == State::Idle;
  const bool csv = IsCsv(settings.replayLogfile);
  Controls controls;
  controls.fileEnabled = idle;
  controls.hardwareEnabled = csv;
  // The placeholder is only displayed; the stored type stays in the settings and reappears with
  // the next CSV file.
  controls.hardwareSelection = csv ? settings.replayHardwareType : lastEntry;
  controls.rewriteTextEnabled = csv;
  controls.rewriteEnabled = idle && csv;
  controls.stopEnabled = !idle;
  controls.plotEnabled = idle && hasSamples;
  controls.modeEnabled = idle;
  // The label names what the next press of the button will do, not the current state.
  switch (state) {
    case State::Idle:
      controls.startLabel = "Start";
      controls.startTooltip = "Start a replay.";
      break;
    case State::Running:
      controls.startLabel = "Pause";
      controls.startTooltip = "Pause the current replay.";
      break;
    case State::Paused:
      controls.startLabel = "Resume";
      controls.startTooltip = "Resume the current replay.";
      break;
  }
  controls.intervalLabel =
      IntervalLabel(static_cast<uint32_t>(std::max(settings.replaySamplesPerSec, 0)));
  return controls;
}

velmora::DeviceInfo ReplayRules::DeviceInfoFor(const velmora::DeviceInfo* analysed, uint32_t node,
                                               bool csv, uint32_t hardwareId) {
  velmora::DeviceInfo info;
  if (analysed) info = *analysed;
  // If either the node number or the hardware type is absent, both are replaced.
  if (csv && (info.GetNodeID() == 0 || info.hardwareID == velmora::ServiceHardwareTypeID{})) {
    // Swaps only the low 16 bits for the node number: serial 0x12340000 with node 5 becomes
    // 0x12340005.
    info.serialNr = (info.serialNr & ~uint64_t{0xFFFF}) | (node & 0xFFFF);
    info.hardwareID = static_cast<velmora::ServiceHardwareTypeID>(hardwareId);
  }
  return info;
}
