/*
 * Covers the rules between the file logging page, the stored settings and the record handed to the
 * log writer. A form is checked first, and the result of that check is passed along when the form
 * is stored; loading turns the settings back into a form. Starting or stopping a recording fills
 * the writer's record from the same settings. The remaining tests cover what the page enables and
 * shows: its controls, the start button, the file dialog's types, durations and node names.
 */
#include "wx/logging/LoggingFileRules.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/TempDir.h"
#include "wx/VelmoraStudioConfig.h"

namespace velmora::logging_file_rules_test {

using velmora::ExistBehaviour;
using velmora::LogFileType;

TEST(LoggingFileRules, TheCompressionLivesInTheExtension) {
  const struct {
    const char* path;
    // The choice made on the page: 0 for no compression, 1 for .gz, 2 for .bz2 and 3 for .Z.
    int entry;
    // When set, a compression ending is taken off the path and lives on only in the returned
    // entry, which is the form the page shows. When clear, the path keeps its ending or gains the
    // chosen one.
    bool cut;
    const char* expectedPath;
    int expectedEntry;
  } cases[] = {
      {"data.vmlog", 2, false, "data.vmlog.bz2", 2},
      {"data.vmlog", 1, false, "data.vmlog.gz", 1},
      {"data.vmlog", 3, false, "data.vmlog.Z", 3},
      {"data.vmlog", 0, false, "data.vmlog", 0},
      {"data.vmlog.bz2", 0, true, "data.vmlog", 2},
      {"data.vmlog.bz2", 0, false, "data.vmlog.bz2", 2},
      // A compression ending already there is kept as it is written.
      {"data.vmlog.GZ", 0, false, "data.vmlog.GZ", 1},
      {"data.vmlog.GZ", 3, true, "data.vmlog", 1},
      {"/tmp/a.b/data.csv.Z", 0, true, "/tmp/a.b/data.csv", 3},
      {"data.csv.zip", 1, false, "data.csv.zip.gz", 1},
  };
  // An ending in the path wins over the entry: "data.vmlog.GZ" with entry 3 gives 1, and no second
  // ending is added. Case does not matter. A .zip ending is not one of the known compressions, so
  // .gz goes behind it.
  for (const auto& c : cases) {
    const CompressedPath got = ParseCompression(c.path, c.entry, c.cut);
    EXPECT_EQ(got.path, c.expectedPath) << c.path << " " << c.entry << " " << c.cut;
    EXPECT_EQ(got.entry, c.expectedEntry) << c.path << " " << c.entry << " " << c.cut;
  }
}

TEST(LoggingFileRules, TheSplitIntervalIsAWholeNumberThatFitsTheWriter) {
  const struct {
    const char* text;
    // 0 splits by size in MB, 1 by time in seconds.
    int type;
    std::optional<int32_t> expected;
  } cases[] = {
      {"1", 0, 1},
      {"2047", 0, 2047},
      {"2048", 0, std::nullopt},  // 2048 MB does not fit the writer's byte count
      {"12a", 0, std::nullopt},
      {"0", 0, std::nullopt},
      {"-5", 1, std::nullopt},
      {"", 1, std::nullopt},
      {"1.5", 1, std::nullopt},
      {"2048", 1, 2048},
      {"2147483647", 1, 2147483647},
      {"2147483648", 1, std::nullopt},
  };
  // The writer counts bytes in a signed 32-bit value: 2047 * 1048576 is 2146435072 and fits, while
  // 2048 * 1048576 is 2147483648, one more than the maximum. Seconds are not multiplied, so they
  // may go up to 2147483647.
  for (const auto& c : cases)
    EXPECT_EQ(ParseLoggingInterval(c.text, c.type), c.expected) << c.text << " " << c.type;
}

// A form whose name is in a writable directory and every other field valid.
FileLoggingForm ValidForm(const test::TempDir& dir) {
  FileLoggingForm form;
  form.fileName = wxString::FromUTF8((dir.Path() / "data.vmlog").string());
  return form;
}

TEST(LoggingFileRules, StoringChecksEveryFieldAndGivesTheLinesInOrder) {
  test::TempDir dir;
  FileLoggingForm form = ValidForm(dir);
  // The unchanged form has to pass, or the failures below could come from a field the test did not
  // touch.
  EXPECT_FALSE(CheckFileLoggingForm(form).Failed());

  // A name ending in a dot counts as empty, even with "log" before the dot.
  form.fileName = wxString::FromUTF8((dir.Path() / "log.").string());
  // The hours, minutes and seconds are left as they are in a new form and add up to less than the
  // one second required.
  form.useTimer = true;
  form.useInterval = true;
  form.interval = "12a";
  // The check does not stop at the first problem: name, timer and interval each add their line, in
  // that order.
  const FileLoggingCheck all = CheckFileLoggingForm(form);
  EXPECT_TRUE(all.name.emptyName);
  EXPECT_TRUE(all.intervalInvalid);
  EXPECT_EQ(all.Messages(),
            "Empty filename!\nA minimum timer duration of 1 second is required!\nInvalid value!\n");

  // Off, neither the timer's nor the interval's fields count.
  form = ValidForm(dir);
  form.interval = "12a";
  const FileLoggingCheck off = CheckFileLoggingForm(form);
  EXPECT_FALSE(off.Failed());
  // Fields that are switched off give 0 and not a value read from their text, so storing the
  // result cannot bring back an unused limit.
  EXPECT_EQ(off.interval, 0);
  EXPECT_EQ(off.timerSeconds, 0);

  form.useTimer = true;
  form.hours = 1;
  form.minutes = 2;
  form.seconds = 5;
  // 1 * 3600 + 2 * 60 + 5 = 3725.
  EXPECT_EQ(CheckFileLoggingForm(form).timerSeconds, 3725);
}

TEST(LoggingFileRules, StoredSettingsLoadBackIntoTheSameForm) {
  test::TempDir dir;
  FileLoggingForm form = ValidForm(dir);
  form.compression = 2;
  form.existBehaviour = 4;
  form.description = "walk test";
  form.useTimer = true;
  form.minutes = 1;
  form.seconds = 30;
  form.useInterval = true;
  form.interval = "2047";
  form.intervalType = 0;
  VelmoraStudioConfig settings;
  StoreFileLoggingForm(form, CheckFileLoggingForm(form), settings);
  // The compression is stored as the ending of the destination. Loading cuts it off again, so the
  // form gets back the bare name and entry 2.
  EXPECT_EQ(settings.loggingDest, form.fileName + ".bz2");
  EXPECT_EQ(settings.loggingTimerSeconds, 90);
  EXPECT_EQ(settings.loggingInterval, 2047);

  const FileLoggingForm loaded = LoadFileLoggingForm(settings, false);
  EXPECT_EQ(loaded.fileName, form.fileName);
  EXPECT_EQ(loaded.compression, 2);
  EXPECT_EQ(loaded.existBehaviour, 4);
  EXPECT_EQ(loaded.description, "walk test");
  EXPECT_TRUE(loaded.useTimer);
  // Only the total is compared, because the settings keep 90 seconds and not how the user divided
  // them.
  EXPECT_EQ(loaded.hours * 3600 + loaded.minutes * 60 + loaded.seconds, 90);
  EXPECT_TRUE(loaded.useInterval);
  EXPECT_EQ(loaded.interval, "2047");
  EXPECT_EQ(loaded.intervalType, 0);

  // Splitting switched off stores 0, which loads as "0".
  form.useInterval = false;
  // The form is checked again because the earlier result still carries 2047. The text field also
  // still says "2047"; the stored 0 comes from the switch being off.
  StoreFileLoggingForm(form, CheckFileLoggingForm(form), settings);
  EXPECT_EQ(settings.loggingInterval, 0);
  EXPECT_EQ(LoadFileLoggingForm(settings, false).interval, "0");
}

TEST(LoggingFileRules, DefaultModeShowsAStoredAppendAsAutoNumber) {
  VelmoraStudioConfig settings;
  // Runs through the stored choices to show that only 1, append, changes in default mode, where it
  // becomes 2, auto number.
  for (int stored : {0, 1, 2, 3, 4}) {
    settings.loggingExists = stored;
    EXPECT_EQ(LoadFileLoggingForm(settings, false).existBehaviour, stored);
    // Default mode offers no append; overwriting would lose the file the
    // user meant to extend.
    EXPECT_EQ(LoadFileLoggingForm(settings, true).existBehaviour, stored == 1 ? 2 : stored);
  }
}

TEST(LoggingFileRules, ARecordingTakesTheSettingsAndTheSplitInBytesOrSeconds) {
  VelmoraStudioConfig settings;
  settings.loggingDest = "walk.vmlog.gz";
  settings.loggingExists = 3;
  settings.loggingDescription = "walk";
  settings.csvSettings.perNode = true;
  settings.matSettings.sampleCount = 500;
  settings.v3dSettings.columns.custom = 4;
  const struct {
    bool use;
    int type;
    int32_t interval;
    // Size in bytes and duration in seconds exclude each other: the limit not in use is 0, and
    // with splitting off both are 0 although an interval of 300 is still stored.
    int32_t size;
    int32_t duration;
  } cases[] = {
      {true, 0, 1, 1048576, 0}, {true, 0, 2047, 2146435072, 0}, {true, 1, 300, 0, 300},
      {false, 0, 300, 0, 0},    {false, 1, 300, 0, 0},
  };
  for (const auto& c : cases) {
    settings.loggingUseInterval = c.use;
    settings.loggingIntervalType = c.type;
    settings.loggingInterval = c.interval;
    // A new record per row, so that no limit is left over from the row before.
    velmora::LogWriterSettings writer;
    // The last three arguments are logging on or off, default mode, and the creation time of the
    // recording.
    EXPECT_FALSE(FillRecordingSettings(writer, settings, true, false, 1700000000).appendReplaced);
    EXPECT_EQ(writer.fileSettings.maxFileSize, c.size) << c.interval;
    EXPECT_EQ(writer.fileSettings.maxDuration, c.duration) << c.interval;
    EXPECT_TRUE(writer.fileSettings.enableLogging);
    // The destination is passed on whole, with its compression ending.
    EXPECT_EQ(writer.fileSettings.logfile, L"walk.vmlog.gz");
    EXPECT_EQ(writer.fileSettings.existBehaviour, ExistBehaviour::DateTimeLocal);
    EXPECT_EQ(writer.fileSettings.logFileType, LogFileType::ByName);
    EXPECT_EQ(writer.sourceInfo.description, L"walk");
    EXPECT_EQ(writer.sourceInfo.createDate, 1700000000);
    EXPECT_TRUE(writer.csvSettings.perNode);
    EXPECT_EQ(writer.matSettings.sampleCount, 500u);
    EXPECT_EQ(writer.v3dSettings.columns.custom, 4);
  }
  // A stop refills the running recording's record with logging off.
  velmora::LogWriterSettings running;
  // The first fill switches logging on, so the false below can only come from the second fill of
  // the same record.
  FillRecordingSettings(running, settings, true, false, 1);
  FillRecordingSettings(running, settings, false, false, 2);
  EXPECT_FALSE(running.fileSettings.enableLogging);
}

TEST(LoggingFileRules, MatFilesAreNeverAppendedTo) {
  VelmoraStudioConfig settings;
  settings.loggingExists = 1;
  const struct {
    const char* dest;
    ExistBehaviour used;
    // Tells the caller that append was turned into auto number, since the settings themselves
    // still say append.
    bool replaced;
  } cases[] = {
      {"walk.mat", ExistBehaviour::AutoNumber, true},
      {"walk.MAT.bz2", ExistBehaviour::AutoNumber, true},
      {"walk.vmlog", ExistBehaviour::Append, false},
      {"walk.csv", ExistBehaviour::Append, false},
  };
  // The type is found behind a compression ending and without regard to case, so "walk.MAT.bz2"
  // counts as a MAT file. The other two types keep append.
  for (const auto& c : cases) {
    settings.loggingDest = c.dest;
    velmora::LogWriterSettings writer;
    EXPECT_EQ(FillRecordingSettings(writer, settings, true, false, 0).appendReplaced, c.replaced)
        << c.dest;
    EXPECT_EQ(writer.fileSettings.existBehaviour, c.used) << c.dest;
  }
}

TEST(LoggingFileRules, DefaultModeRecordsOnlyValidRowsAndNoCustomOrRawColumns) {
  VelmoraStudioConfig settings;
  // These values are the opposite of what default mode uses, so a field that was merely copied
  // would fail the second half of the test.
  settings.csvSettings.onlyValidTimestamps = false;
  settings.csvSettings.onlyWithSamples = false;
  settings.csvSettings.includeAllConfigurations = true;
  // The three writers have separate column sets, and default mode has to clean each of them.
  for (velmora::LogColumns* columns : {&settings.csvSettings.columns, &settings.matSettings.columns,
                                       &settings.v3dSettings.columns}) {
    columns->custom = 3;
    columns->statusRaw = true;
  }
  // With the same settings, expert mode must copy the values as they are. This shows that the
  // changes below come from the default mode argument alone.
  velmora::LogWriterSettings expert;
  FillRecordingSettings(expert, settings, true, false, 0);
  EXPECT_FALSE(expert.csvSettings.onlyValidTimestamps);
  EXPECT_FALSE(expert.csvSettings.onlyWithSamples);
  EXPECT_TRUE(expert.csvSettings.includeAllConfigurations);
  EXPECT_EQ(expert.matSettings.columns.custom, 3);
  EXPECT_TRUE(expert.v3dSettings.columns.statusRaw);

  velmora::LogWriterSettings novice;
  FillRecordingSettings(novice, settings, true, true, 0);
  EXPECT_TRUE(novice.csvSettings.onlyValidTimestamps);
  EXPECT_TRUE(novice.csvSettings.onlyWithSamples);
  EXPECT_FALSE(novice.csvSettings.includeAllConfigurations);
  for (const velmora::LogColumns* columns :
       {&novice.csvSettings.columns, &novice.matSettings.columns, &novice.v3dSettings.columns}) {
    EXPECT_EQ(columns->custom, 0);
    EXPECT_FALSE(columns->statusRaw);
  }
}

TEST(LoggingFileRules, ThePageEnablesWhatTheFileTypeAndTheAfterStepsAllow) {
  // Columns: settings, timer panel, start flash (enabled, checked), split
  // (enabled, checked, panel), fill (enabled, checked), convert (enabled,
  // checked), as 0 and 1.
  const struct {
    bool logging;
    const char* file;
    bool fill;
    bool convert;
    bool startFlash;
    // In the first row the fill step forces the start flash box: it is checked though its setting
    // is off, and disabled so that it cannot be unchecked. Fill or convert also clears and
    // disables the split. A CSV file allows neither step, so both boxes are off even with their
    // settings on, and the start flash box stays free. While logging, the settings are locked, but
    // fill and convert can still be changed.
    const char* expected;
  } cases[] = {
      {false, "a.vmlog", true, true, false, "11 01 000 11 11"},
      {false, "a.vmlog", false, false, false, "11 10 111 10 10"},
      {false, "a.vmlog", false, true, true, "11 11 000 10 11"},
      {false, "a.csv", true, true, false, "11 10 000 00 00"},
      {false, "a.vmlog.bz2", false, false, false, "11 10 111 10 10"},
      {true, "a.vmlog", false, false, false, "00 00 010 10 10"},
      {true, "a.vmlog", true, false, false, "00 01 000 11 10"},
  };
  for (const auto& c : cases) {
    VelmoraStudioConfig settings;
    settings.loggingFillLoss = c.fill;
    settings.loggingConvert = c.convert;
    settings.loggingStartFlash = c.startFlash;
    // Splitting is on in each row, so a cleared split box comes from the file type or the
    // after-steps and not from the setting.
    settings.loggingUseInterval = true;
    const FilePageState s = FilePageControls(c.logging, true, c.file, settings);
    const auto b = [](bool v) { return v ? "1" : "0"; };
    // The flags are joined into one text so that a failure shows the whole page at once, in the
    // layout of the table.
    const std::string got = std::string(b(s.settingsEnabled)) + b(s.timerPanelEnabled) + " " +
                            b(s.startFlashEnabled) + b(s.startFlashChecked) + " " +
                            b(s.intervalEnabled) + b(s.intervalChecked) +
                            b(s.intervalPanelEnabled) + " " + b(s.fillLossEnabled) +
                            b(s.fillLossChecked) + " " + b(s.convertEnabled) + b(s.convertChecked);
    EXPECT_EQ(got, c.expected) << c.logging << " " << c.file << " " << c.fill << c.convert;
  }
}

TEST(LoggingFileRules, TheStartButtonFollowsThePortAndTheRecording) {
  const struct {
    const char* port;
    bool connected;
    bool logging;
    // A forced recording cannot be stopped from here: the button is disabled and keeps the "Start"
    // texts instead of offering a stop.
    bool forced;
    bool pages;
    bool enabled;
    const char* label;
    const char* tooltip;
  } cases[] = {
      {"", false, false, false, false, false, "Start", "Save and start logging to file."},
      {"/dev/pts/3", false, false, false, true, false, "Start", "Save and start logging to file."},
      {"/dev/pts/3", true, false, false, true, true, "Start", "Save and start logging to file."},
      {"/dev/pts/3", true, true, false, true, true, "Stop", "Stop logging to file."},
      {"/dev/pts/3", true, true, true, true, false, "Start", "Save and start logging to file."},
  };
  for (const auto& c : cases) {
    // The pages need only a chosen port, while the button also needs the connection.
    const FileStartButton b = FileStartButtonState(c.port, c.connected, c.logging, c.forced);
    EXPECT_EQ(b.pagesEnabled, c.pages) << c.port;
    EXPECT_EQ(b.enabled, c.enabled) << c.port << c.connected << c.logging << c.forced;
    EXPECT_EQ(b.label, c.label) << c.port << c.connected << c.logging << c.forced;
    EXPECT_EQ(b.tooltip, c.tooltip) << c.port << c.connected << c.logging << c.forced;
  }
}

TEST(LoggingFileRules, TheFileDialogOffersTheTypesTheLibraryWrites) {
  const std::vector<LogFileType> all{LogFileType::VMLog, LogFileType::CSV, LogFileType::BVH,
                                     LogFileType::MAT, LogFileType::V3D};
  // The entries come in the dialog's own order and not in that of the list: CSV first, then the
  // Velmora log. Without the second argument, BVH and V3D are left out although the library offers
  // them.
  EXPECT_EQ(RecordingWildcard(all, false),
            "CSV (Comma-Separated Values) File (*.csv)|*.csv;*.CSV|"
            "Velmora Log File (*.vmlog)|*.vmlog;*.VMLOG|"
            "MAT (Matlab) File (*.mat)|*.mat;*.MAT|All Files (*.*)|*.*");
  // Only the first entry is compared, which is enough to show that BVH now appears and leads the
  // list.
  EXPECT_EQ(RecordingWildcard(all, true).BeforeFirst('|'),
            "BVH (Biovision Hierarchy) File (*.bvh)");
  // The flag alone adds nothing: a type also has to be in the library's list.
  EXPECT_EQ(RecordingWildcard({LogFileType::VMLog}, true),
            "Velmora Log File (*.vmlog)|*.vmlog;*.VMLOG|All Files (*.*)|*.*");
}

TEST(LoggingFileRules, DurationsReadAsHoursMinutesAndSeconds) {
  EXPECT_EQ(HoursMinutesSeconds(0), "00:00:00");
  EXPECT_EQ(HoursMinutesSeconds(90), "00:01:30");
  EXPECT_EQ(HoursMinutesSeconds(300), "00:05:00");
  EXPECT_EQ(HoursMinutesSeconds(3725), "01:02:05");
  // Hours do not roll over into days: 360000 / 3600 is 100, and the field grows to three digits.
  EXPECT_EQ(HoursMinutesSeconds(360000), "100:00:00");
}

TEST(LoggingFileRules, TheStartQuestionNamesTheNodesThatAreNotFineInNodeOrder) {
  const auto name = [](uint32_t node) { return wxString::Format("Node %u", node); };
  struct Case {
    // True means that the node is fine and is left out. The map sorts by key, so 9, 5, 2 comes out
    // as "Node 2, Node 9" without a sort of its own.
    std::map<uint32_t, bool> nodes;
    const char* names;
  };
  const Case cases[] = {
      {{}, ""},
      {{{5, true}, {6, true}}, ""},
      {{{9, false}, {5, true}, {2, false}}, "Node 2, Node 9"},
      {{{7, false}}, "Node 7"},
  };
  for (const Case& row : cases) EXPECT_EQ(LoggingNodeNames(row.nodes, name), row.names);
}

}  // namespace velmora::logging_file_rules_test
