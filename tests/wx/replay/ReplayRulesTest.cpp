// The replay dialog's settings rules without a window: read interval and
// its label, slider positions, rate times nodes, the three checks with
// their messages, the controls of each state, and the identity given to a
// replayed node.
#include <gtest/gtest.h>

#include "wx/VelmoraStudioConfig.h"
#include "wx/replay/ReplayRules.h"

namespace velmora::replay_rules_test {

// Built from the code point, so the source file itself stays plain ASCII. The expected labels
// below join it in wherever the rate has no limit.
const wxString kInfinity(wchar_t(0x221E));

// The interval is 1000000 divided by the rate in whole numbers, so it is in microseconds and
// truncated: 3 samples/s gives 333333, and 1000001 gives 0. A rate of 0 means unlimited and also
// gives 0. In these cases the label shows the infinity sign exactly where the interval is 0, so
// both must change together.
TEST(ReplaySettingsRules, ReadIntervalAndItsLabelFollowSamplesPerSecond) {
  const struct {
    uint32_t samplesPerSec;
    uint32_t interval;
    wxString label;
  } cases[] = {
      {0, 0, "Read Interval\n" + kInfinity + " samples/s"},
      {3, 333333, "Read Interval\n3 samples/s"},
      {1000, 1000, "Read Interval\n1000 samples/s"},
      {1000000, 1, "Read Interval\n1000000 samples/s"},
      {1000001, 0, "Read Interval\n" + kInfinity + " samples/s"},
      {2000000, 0, "Read Interval\n" + kInfinity + " samples/s"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.samplesPerSec);
    EXPECT_EQ(ReplayRules::ReadInterval(c.samplesPerSec), c.interval);
    EXPECT_EQ(ReplayRules::IntervalLabel(c.samplesPerSec), c.label);
  }
}

// The stored rate 0 and the slider's maximum stand for each other, and both directions have to
// agree on that. 10000 still comes back as an ordinary rate, so the maximum must be some other
// position. A stored rate too large for the slider, such as 2147483647, is clamped to the maximum.
TEST(ReplaySettingsRules, SliderMaximumMeansUnlimited) {
  EXPECT_EQ(ReplayRules::SamplesPerSecFromSlider(ReplayRules::kSliderMax), 0u);
  EXPECT_EQ(ReplayRules::SamplesPerSecFromSlider(10000), 10000u);
  EXPECT_EQ(ReplayRules::SamplesPerSecFromSlider(1), 1u);
  EXPECT_EQ(ReplayRules::SliderPosition(0), ReplayRules::kSliderMax);
  EXPECT_EQ(ReplayRules::SliderPosition(1000), 1000);
  EXPECT_EQ(ReplayRules::SliderPosition(2147483647u), ReplayRules::kSliderMax);
}

// The dialog's inputs: an existing file, rate 200, one node, slider at 500.
ReplayRules::Inputs ValidInputs() {
  // These values pass all three checks, so a test that changes one field sees the result of that
  // field alone. The existence of the file is an input too, which is why the path need not be on
  // the disk.
  ReplayRules::Inputs inputs;
  inputs.logfile = "/logs/run.csv";
  inputs.fileExists = true;
  inputs.samplingRate = "200";
  inputs.nodes = "1";
  inputs.slider = 500;
  inputs.hardwareSelection = 3;
  inputs.rewrite = true;
  return inputs;
}

TEST(ReplaySettingsRules, SamplesPerSecondComeFromTheSliderOrFromRateTimesNodes) {
  // The two flags say which control the user touched, and they decide the source of the rate:
  // neither keeps the stored one, the slider gives its position, and rate or nodes give their
  // product.
  const struct {
    const char* what;
    wxString rate;
    wxString nodes;
    int slider;
    bool sliderMoved;
    bool rateOrNodes;
    // The product needs more than 32 bits before it is capped: 100000 x 100000 is 10000000000,
    // which would wrap to 1410065408, while the expected value is the largest int32_t.
    int32_t stored;
    // Has a value only when the rate came from the product, as the slider must then be moved to
    // match. It is empty when the slider itself was the source or nothing changed.
    std::optional<int> sliderPosition;
  } cases[] = {
      {"nothing moved keeps the stored value", "200", "1", 500, false, false, 1234, std::nullopt},
      {"slider moved", "200", "1", 500, true, false, 500, std::nullopt},
      {"slider at its maximum", "200", "1", ReplayRules::kSliderMax, true, false, 0, std::nullopt},
      {"slider at 10000", "200", "1", 10000, true, false, 10000, std::nullopt},
      {"200 x 5", "200", "5", 500, false, true, 1000, 1000},
      {"100000 x 100000 caps", "100000", "100000", 500, false, true, 2147483647,
       ReplayRules::kSliderMax},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    VelmoraStudioConfig settings;
    // Differs from every rate the cases can compute, so a kept value can't be mistaken for a
    // stored one.
    settings.replaySamplesPerSec = 1234;
    ReplayRules::Inputs inputs = ValidInputs();
    inputs.samplingRate = c.rate;
    inputs.nodes = c.nodes;
    inputs.slider = c.slider;
    const ReplayRules::Saved saved =
        ReplayRules::SaveSettings(settings, inputs, c.sliderMoved, c.rateOrNodes);
    // A failed ASSERT leaves the whole test, so the cases after it don't run; the message shows
    // which check refused the inputs.
    ASSERT_TRUE(saved.Passed()) << saved.message;
    EXPECT_EQ(settings.replaySamplesPerSec, c.stored);
    EXPECT_EQ(saved.sliderPosition, c.sliderPosition);
  }
}

TEST(ReplaySettingsRules, InvalidInputsAreMarkedAndNothingIsStored) {
  // Each check runs even when an earlier one failed, so the last case collects three messages in
  // the order file, rate, nodes. The text 4294967296 is 2^32, one more than a uint32_t can hold.
  const struct {
    const char* what;
    bool fileExists;
    wxString rate;
    wxString nodes;
    bool fileValid, rateValid, nodesValid;
    wxString message;
  } cases[] = {
      {"rate 0", true, "0", "1", true, false, true, "Invalid sampling rate!\n"},
      {"rate abc", true, "abc", "1", true, false, true, "Invalid sampling rate!\n"},
      {"rate empty", true, "", "1", true, false, true, "Invalid sampling rate!\n"},
      {"rate with a sign", true, "-5", "1", true, false, true, "Invalid sampling rate!\n"},
      {"rate beyond 32 bits", true, "4294967296", "1", true, false, true,
       "Invalid sampling rate!\n"},
      {"nodes 0", true, "200", "0", true, true, false, "Invalid number of nodes!\n"},
      {"all three", false, "abc", "x", false, false, false,
       "File does not exists!\nInvalid sampling rate!\nInvalid number of nodes!\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    VelmoraStudioConfig settings;
    const VelmoraStudioConfig before = settings;
    ReplayRules::Inputs inputs = ValidInputs();
    inputs.fileExists = c.fileExists;
    inputs.samplingRate = c.rate;
    inputs.nodes = c.nodes;
    // Both flags are set so that a save which went through would replace the samples per second;
    // the comparison with the copy below then shows that refused inputs store nothing.
    const ReplayRules::Saved saved = ReplayRules::SaveSettings(settings, inputs, true, true);
    EXPECT_FALSE(saved.Passed());
    EXPECT_EQ(saved.message, c.message);
    EXPECT_EQ(saved.fileValid, c.fileValid);
    EXPECT_EQ(saved.rateValid, c.rateValid);
    EXPECT_EQ(saved.nodesValid, c.nodesValid);
    EXPECT_EQ(settings.replayLogfile, before.replayLogfile);
    EXPECT_EQ(settings.replaySamplesPerSec, before.replaySamplesPerSec);
    EXPECT_EQ(settings.replayHardwareType, before.replayHardwareType);
  }
  // The info bar shows the three lines without a final line break.
  EXPECT_EQ(ReplayRules::InfoText(
                "File does not exists!\nInvalid sampling rate!\nInvalid number of nodes!\n"),
            "File does not exists!\nInvalid sampling rate!\nInvalid number of nodes!");
  // Just one line break is taken off the end, so of two the first remains.
  EXPECT_EQ(ReplayRules::InfoText("\n\n"), "\n");
}

TEST(ReplaySettingsRules, ValidInputsAreStoredAndTheLastHardwareEntryKeepsTheType) {
  VelmoraStudioConfig settings;
  // Differs from the selection 5 used first, so the check can tell a kept type from an overwritten
  // one.
  settings.replayHardwareType = 4;
  ReplayRules::Inputs inputs = ValidInputs();
  inputs.hardwareLastEntry = true;
  inputs.hardwareSelection = 5;
  ASSERT_TRUE(ReplayRules::SaveSettings(settings, inputs, false, false).Passed());
  EXPECT_EQ(settings.replayLogfile, "/logs/run.csv");
  EXPECT_EQ(settings.replaySamplingRate, 200);
  EXPECT_EQ(settings.replayNrOfNodes, 1);
  EXPECT_TRUE(settings.replayRewrite);
  EXPECT_EQ(settings.replayHardwareType, 4);

  // With the flag off, the same inputs store their selection, and 2 replaces the 4 kept so far.
  inputs.hardwareLastEntry = false;
  inputs.hardwareSelection = 2;
  ASSERT_TRUE(ReplayRules::SaveSettings(settings, inputs, false, false).Passed());
  EXPECT_EQ(settings.replayHardwareType, 2);
}

TEST(ReplaySettingsRules, HardwareEntriesAndTheReaderSettingsOfEachUserMode) {
  // The index is the entry in the hardware list, the value the hardware ID it stands for. Entries
  // 5 and 6 give 11 just as entry 1 does, and so does the negative entry below.
  const uint32_t types[] = {6, 11, 10, 32, 64, 11, 11};
  for (int32_t entry = 0; entry < 7; ++entry) {
    EXPECT_EQ(ReplayRules::HardwareID(entry), types[entry]) << entry;
  }
  EXPECT_EQ(ReplayRules::HardwareID(-1), 11u);

  // The convert options are set away from their defaults before the first call, to show that they
  // are ignored until the user mode is 2.
  VelmoraStudioConfig settings;
  settings.replayLogfile = "/logs/run.vmlog";
  settings.replayRewrite = true;
  settings.replayHardwareType = 4;
  settings.convertValidateHeader = false;
  settings.convertFlashNodeID = 17;
  const LogReaderSettings plain = ReplayRules::ReaderSettings(settings, true, 333333);
  EXPECT_EQ(plain.logfile, L"/logs/run.vmlog");
  EXPECT_EQ(plain.readInterval, 333333u);
  EXPECT_TRUE(plain.autoRead);
  EXPECT_TRUE(plain.writeReplay);
  EXPECT_EQ(plain.logFileType, LogFileType::ByName);
  // Compared as text with default settings: the disabled header check and node 17 must not show up
  // here.
  EXPECT_EQ(plain.validateSettings.ToString(), ValidateFileSettings().ToString());

  settings.SetUserMode(2);
  const LogReaderSettings expert = ReplayRules::ReaderSettings(settings, false, 0);
  EXPECT_FALSE(expert.autoRead);
  EXPECT_FALSE(expert.validateSettings.validateHeader);
  EXPECT_EQ(expert.validateSettings.nodeID, 17u);
  // 64 is what HardwareID gives for entry 4, the stored hardware type.
  EXPECT_EQ(expert.validateSettings.hardwareType, 64u);
}

TEST(ReplayControlsRules, EachStateEnablesItsControlsAndNamesTheStartButton) {
  VelmoraStudioConfig settings;
  settings.replayHardwareType = 2;
  settings.replaySamplesPerSec = 1000;
  // A .vmlog file has its hardware and rewrite controls disabled and shows the last entry, while a
  // .csv.gz file shows the stored type 2. Running with samples present still disables the plot
  // button, so having samples is not enough for it.
  const struct {
    const char* file;
    ReplayRules::State state;
    bool samples;
    // The underscore keeps this flag apart from the path member of the same name.
    bool file_, hardware, rewrite, stop, plot, mode;
    int selection;
    const char* label;
    const char* tooltip;
  } cases[] = {
      {"/logs/run.vmlog", ReplayRules::State::Idle, false, true, false, false, false, false, true,
       5, "Start", "Start a replay."},
      {"/logs/data.csv.gz", ReplayRules::State::Idle, true, true, true, true, false, true, true, 2,
       "Start", "Start a replay."},
      {"/logs/data.csv.gz", ReplayRules::State::Running, true, false, true, false, true, false,
       false, 2, "Pause", "Pause the current replay."},
      {"/logs/run.vmlog", ReplayRules::State::Paused, false, false, false, false, true, false,
       false, 5, "Resume", "Resume the current replay."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    SCOPED_TRACE(c.label);
    settings.replayLogfile = c.file;
    // The last argument is the index of the last hardware entry, which is selected for the .vmlog
    // rows in place of the stored type.
    const ReplayRules::Controls controls =
        ReplayRules::ControlsFor(c.state, settings, c.samples, 5);
    EXPECT_EQ(controls.fileEnabled, c.file_);
    EXPECT_EQ(controls.hardwareEnabled, c.hardware);
    // The text follows the hardware control, not the check box: in the running CSV row it stays
    // enabled while the check box is disabled.
    EXPECT_EQ(controls.rewriteTextEnabled, c.hardware);
    EXPECT_EQ(controls.rewriteEnabled, c.rewrite);
    EXPECT_EQ(controls.stopEnabled, c.stop);
    EXPECT_EQ(controls.plotEnabled, c.plot);
    EXPECT_EQ(controls.modeEnabled, c.mode);
    EXPECT_EQ(controls.hardwareSelection, c.selection);
    EXPECT_EQ(controls.startLabel, c.label);
    EXPECT_EQ(controls.startTooltip, c.tooltip);
    EXPECT_EQ(controls.intervalLabel, "Read Interval\n1000 samples/s");
  }
}

TEST(ReplayControlsRules, CsvNodesGetTheirNumberAndTheChosenHardwareType) {
  // The null pointer means that no identity is known. For a CSV log one is made up from the node's
  // number 5 and the chosen hardware, entry 4, which is ID 64.
  const DeviceInfo csv = ReplayRules::DeviceInfoFor(nullptr, 5, true, ReplayRules::HardwareID(4));
  EXPECT_EQ(csv.GetNodeID(), 5u);
  EXPECT_EQ(csv.hardwareID, ServiceHardwareTypeID::TarsynV);

  // Without the CSV flag nothing is made up: the number and the hardware passed in are ignored,
  // and the identity stays empty.
  const DeviceInfo vmlog = ReplayRules::DeviceInfoFor(nullptr, 5, false, 64);
  EXPECT_EQ(vmlog.GetNodeID(), 0u);
  EXPECT_EQ(vmlog.hardwareID, ServiceHardwareTypeID::Unknown);
  EXPECT_EQ(vmlog.serialNr, 0u);

  // A node the analysis knows completely keeps its own identity.
  DeviceInfo known;
  // Number 9 and this hardware type both differ from the 5 and 64 passed below, so the result
  // shows which source won, even with the CSV flag set.
  known.serialNr = DeviceInfo::ToSerialNr(ServiceHardwareTypeID::TarsynMini, 9);
  known.hardwareID = ServiceHardwareTypeID::TarsynMini;
  const DeviceInfo kept = ReplayRules::DeviceInfoFor(&known, 5, true, 64);
  EXPECT_EQ(kept.GetNodeID(), 9u);
  EXPECT_EQ(kept.hardwareID, ServiceHardwareTypeID::TarsynMini);
}

}  // namespace velmora::replay_rules_test
