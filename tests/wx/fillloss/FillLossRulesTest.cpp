// The lost-sample filling window's rules without a window: the check of the
// files and the connection, the connection choice, the option fields, the
// source box, the reading of the library's reports for the pieces bar, the
// position counter and the question after a recording.

#include <gtest/gtest.h>
#include <unistd.h>
#include <wx/filename.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "support/TempDir.h"
#include "wx/fillloss/FillLossRules.h"

namespace velmora::fill_loss_rules_test {

// Each rule is called as a plain function and its result compared with fixed expectations, many of
// them rows of a table whose loop labels failures with the row's input. The file check is the one
// test that writes to disk, in a temporary directory, and the path comparison also reads the
// working directory. Text turns the wxString results into UTF-8 std::string, so that they compare
// with the tables' literals and print readably when a case fails.
std::string Text(const wxString& text) { return text.utf8_string(); }

TEST(FillLossRules, TheCheckNeedsWritableFilesAndAConnectedPort) {
  test::TempDir dir;
  const wxString good = dir.File("good.vmlog");
  // The temporary stream is destroyed at the end of the statement, so the file is closed and on
  // disk before its permissions change or the check looks at it.
  std::ofstream(good.ToStdString()) << "VMLOG";
  const wxString readOnly = dir.File("locked.vmlog");
  std::ofstream(readOnly.ToStdString()) << "VMLOG";
  std::filesystem::permissions(readOnly.ToStdString(), std::filesystem::perms::owner_read);
  // Only state 2 passes as a connection in the rows below. States 3 and 0 fail, and so do a port
  // missing from this map, such as /dev/ttyUSB9, and an empty port name.
  const std::map<wxString, int32_t> states{
      {"/dev/ttyUSB0", 2}, {"/dev/ttyUSB1", 3}, {"/dev/ttyUSB2", 0}};
  // The superuser may write any file: there the read-only one is refused as
  // a user's would be.
  const bool superuser = geteuid() == 0;
  // The check takes its file test as a callable, which lets this lambda answer for one path while
  // the others still reach the real function.
  const auto probe = [&](const wxString& path) {
    return (!superuser || path != readOnly) && IsWritableRegularFile(path);
  };
  const struct {
    // One bad path spoils the whole list, as good plus gone shows. An empty list is bad too, while
    // the same good file named twice is accepted.
    std::vector<wxString> sources;
    const char* port;
    // The two flags are judged independently: with an empty path and an empty port both are false,
    // although status has room for the file's text only.
    bool sourcesGood;
    bool portGood;
    const char* status;
  } cases[] = {
      // Fresh settings: one empty path.
      {{""}, "/dev/ttyUSB0", false, true, kFillLossSourceBadText},
      {{}, "/dev/ttyUSB0", false, true, kFillLossSourceBadText},
      {{readOnly}, "/dev/ttyUSB0", false, true, kFillLossSourceBadText},
      {{good, dir.File("gone.vmlog")}, "/dev/ttyUSB0", false, true, kFillLossSourceBadText},
      {{wxString(dir.Path().string())}, "/dev/ttyUSB0", false, true, kFillLossSourceBadText},
      // A bad file is told before a bad port.
      {{""}, "", false, false, kFillLossSourceBadText},
      {{good}, "/dev/ttyUSB0", true, true, ""},
      {{good, good}, "/dev/ttyUSB0", true, true, ""},
      {{good}, "/dev/ttyUSB1", true, false, kFillLossPortBadText},
      {{good}, "/dev/ttyUSB2", true, false, kFillLossPortBadText},
      {{good}, "/dev/ttyUSB9", true, false, kFillLossPortBadText},
      {{good}, "", true, false, kFillLossPortBadText},
  };
  for (const auto& c : cases) {
    const FillLossCheck check = CheckFillLossSettings(c.sources, c.port, states, probe);
    // The empty list has no sources[0] to read, so its label needs a word of its own.
    const std::string label =
        (c.sources.empty() ? std::string("none") : Text(c.sources[0])) + " on " + c.port;
    EXPECT_EQ(check.sourcesGood, c.sourcesGood) << label;
    EXPECT_EQ(check.portGood, c.portGood) << label;
    EXPECT_EQ(Text(check.status), c.status) << label;
  }
  EXPECT_TRUE(IsWritableRegularFile(good));
  // Under the superuser the probe answers for this path itself, so the function's own refusal can
  // be shown only as an ordinary user.
  if (!superuser) {
    EXPECT_FALSE(IsWritableRegularFile(readOnly));
  }
  EXPECT_FALSE(IsWritableRegularFile(""));
  EXPECT_FALSE(IsWritableRegularFile(wxString(dir.Path().string())));
}

// The separator is a hyphen with a space on both sides, and its first occurrence cuts. "COM-3 -
// Kavel - 2" gives "COM-3", because the bare hyphen does not match and the second separator stays
// in the name. An entry without a separator comes back whole.
TEST(FillLossRules, ChoiceEntriesNameThePortBeforeTheFirstSeparator) {
  const struct {
    const char* entry;
    const char* port;
  } cases[] = {
      {"/dev/ttyUSB0 - Tarsyn", "/dev/ttyUSB0"},
      {"/dev/ttyUSB0", "/dev/ttyUSB0"},
      {"COM-3 - Kavel - 2", "COM-3"},
      {"/dev/ttyACM0 -Tarsyn", "/dev/ttyACM0 -Tarsyn"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Text(PortOfChoiceEntry(c.entry)), c.port) << c.entry;
  // The way back: both entries built here are rows of the table above, which reads the same port
  // out of them. An empty name adds no separator.
  EXPECT_EQ(PortChoiceEntry("/dev/ttyUSB0", "Tarsyn"), "/dev/ttyUSB0 - Tarsyn");
  EXPECT_EQ(PortChoiceEntry("/dev/ttyUSB0", ""), "/dev/ttyUSB0");
}

TEST(FillLossRules, NewChoiceEntriesKeepTheChoiceDescending) {
  std::vector<wxString> entries;
  for (const char* entry :
       {"/dev/ttyUSB1", "/dev/ttyUSB3", "/dev/ttyACM0", "/dev/ttyUSB2", "/dev/ttyUSB2 - Tarsyn"}) {
    // The index is right only for a list that is already descending, which holds here because the
    // list starts empty and grows through this call alone. The five entries go in at 0, 0, 2, 1
    // and 1, so the named ttyUSB2 lands ahead of the bare one.
    entries.insert(entries.begin() + static_cast<ptrdiff_t>(PortChoiceInsertIndex(entries, entry)),
                   entry);
  }
  EXPECT_EQ(entries, (std::vector<wxString>{"/dev/ttyUSB3", "/dev/ttyUSB2 - Tarsyn", "/dev/ttyUSB2",
                                            "/dev/ttyUSB1", "/dev/ttyACM0"}));
}

TEST(FillLossRules, OptionFieldsTakeNonNegativeIntegersWithinTheirRange) {
  const struct {
    const char* text;
    // The limit is inclusive: 255 is taken and 256 refused for slots, 2147483647 taken and
    // 2147483648 refused for the other options.
    int64_t max;
    // A refusal is nullopt and not 0, since 0 is a valid entry. Text is taken whole or not at all:
    // "12a" does not read as 12, and twenty nines, too large for 64 bits, are refused instead of
    // wrapping.
    std::optional<uint32_t> value;
  } cases[] = {
      {"0", kFillLossMaxSlots, 0u},
      {"255", kFillLossMaxSlots, 255u},
      // The library would run 300 slots as 44.
      {"300", kFillLossMaxSlots, std::nullopt},
      {"256", kFillLossMaxSlots, std::nullopt},
      {"-1", kFillLossMaxSlots, std::nullopt},
      {"", kFillLossMaxSlots, std::nullopt},
      {"12a", kFillLossMaxSlots, std::nullopt},
      {"1.5", kFillLossMaxSlots, std::nullopt},
      {"60", kFillLossMaxOption, 60u},
      {"2147483647", kFillLossMaxOption, 2147483647u},
      {"2147483648", kFillLossMaxOption, std::nullopt},
      {"99999999999999999999", kFillLossMaxOption, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadFillLossOption(c.text, c.max), c.value) << c.text;
}

TEST(FillLossRules, TheSourceBoxShowsTheFirstFileAndListsThemAll) {
  const struct {
    std::vector<wxString> sources;
    // With several files the box shows the first one's folder and a literal <filename>, even when
    // the others lie elsewhere, as /other/run.vmlog.gz does.
    const char* text;
    // The list gives names without folders. A single empty path still counts, hence "Files (1):"
    // with nothing after it, while no paths at all leave the prompt alone.
    const char* tooltip;
  } cases[] = {
      {{}, "", "Select the files to fill-in sample loss."},
      {{""}, "", "Select the files to fill-in sample loss.\n\nFiles (1):\n"},
      {{"/data/walk.vmlog"},
       "/data/walk.vmlog",
       "Select the files to fill-in sample loss.\n\nFiles (1):\nwalk.vmlog"},
      {{"/data/walk.vmlog", "/other/run.vmlog.gz"},
       "/data/<filename>",
       "Select the files to fill-in sample loss.\n\nFiles (2):\nwalk.vmlog\nrun.vmlog.gz"},
  };
  for (const auto& c : cases) {
    const FillLossSourceBox box = FillLossSourceBoxFor(c.sources);
    EXPECT_EQ(Text(box.text), c.text);
    EXPECT_EQ(Text(box.tooltip), c.tooltip);
  }
}

TEST(FillLossRules, ReportsBecomePiecesRowTextsAndMessages) {
  const struct {
    int type;
    uint32_t node;
    int piece;
    const char* text;
    // Types 1 and 2 make a row when they name a node. Node 0 and type 3 make none.
    bool row;
    std::optional<int> state;
    // For type 1, 99, -5 and +40 come out at three quarters, cut toward zero: 74.25 gives 74,
    // -3.75 gives -3, and 30 stays. Text that does not read gives 100, and so does type 3 whatever
    // its text. Rows without a state hold a 0 that is not compared.
    int percent;
    // This is 100 minus the reported loss, with two decimals: 12.5 becomes 87.50%. A total that
    // does not read leaves the row text unset and is not passed on as a message either.
    std::optional<std::string> rowText;
    bool done;
    // Messages come from reports with piece 0: "Error" for piece 7 only marks the piece done,
    // while for piece 0 it is also a message. The status is set when the node is 0 as well.
    std::optional<std::string> message;
    bool setStatus;
  } cases[] = {
      {1, 5, 3, "0", true, 1, 0, {}, false, {}, false},
      {1, 5, 3, "99", true, 1, 74, {}, false, {}, false},
      {2, 5, 3, "100", true, 1, 100, {}, false, {}, false},
      // The empty text counts as a number that does not read: all missing.
      {1, 5, 3, "", true, 1, 100, {}, false, {}, false},
      {1, 5, 3, "-5", true, 1, -3, {}, false, {}, false},
      {1, 5, 3, "+40", true, 1, 30, {}, false, {}, false},
      {1, 5, 3, "99999999999999999999", true, 1, 100, {}, false, {}, false},
      {1, 5, 0, "TotalLoss 12.5", true, {}, 0, "87.50%", false, {}, false},
      {1, 5, 0, "TotalLoss 0", true, {}, 0, "100.00%", false, {}, false},
      {1, 5, 0, "TotalLoss abc", true, {}, 0, {}, false, {}, false},
      {2, 5, 7, "Error", true, {}, 0, {}, true, {}, false},
      {2, 5, 0, "Error", true, {}, 0, {}, true, "Error", false},
      {2, 0, 0, "Requesting samples...", false, {}, 0, {}, false, "Requesting samples...", true},
      {2,
       5,
       0,
       "Requesting samples from Node 5.",
       true,
       {},
       0,
       {},
       false,
       "Requesting samples from Node 5.",
       false},
      {3, 5, 12, "", false, 2, 100, {}, false, {}, false},
      {3, 0, 0, "Finished.", false, 2, 100, {}, false, "Finished.", true},
      // Merging makes no row and reads no number and no total.
      {3, 5, 0, "TotalLoss 12.5", false, 2, 100, {}, false, "TotalLoss 12.5", false},
  };
  for (const auto& c : cases) {
    const FillLossReport report = ReadFillLossReport(c.type, c.node, c.piece, c.text);
    const std::string label = std::to_string(c.type) + "/" + std::to_string(c.node) + "/" +
                              std::to_string(c.piece) + " '" + c.text + "'";
    EXPECT_EQ(report.row, c.row) << label;
    // The lines below dereference the piece, so a mismatch has to end the test here.
    ASSERT_EQ(report.piece.has_value(), c.state.has_value()) << label;
    if (c.state) {
      EXPECT_EQ(report.piece->state, *c.state) << label;
      EXPECT_EQ(report.piece->percent, c.percent) << label;
    }
    // Converting inside the optional keeps a missing text distinct from an empty one.
    EXPECT_EQ(report.rowText ? std::optional<std::string>(Text(*report.rowText)) : std::nullopt,
              c.rowText)
        << label;
    EXPECT_EQ(report.pieceDone, c.done) << label;
    EXPECT_EQ(report.message ? std::optional<std::string>(Text(*report.message)) : std::nullopt,
              c.message)
        << label;
    // The status flag is compared only beside a message, so its value in other reports is left
    // open.
    if (c.message) {
      EXPECT_EQ(report.setStatus, c.setStatus) << label;
    }
  }
}

// Positions count from 1, and both sides are normalised, so "/d/./c.vmlog" in the batch answers to
// "/d/c.vmlog". A batch of one gives no suffix even on a match, and a file outside the batch gives
// none instead of a zero position.
TEST(FillLossRules, ThePositionCountsEveryFileOfTheBatch) {
  const std::vector<wxString> one{"/d/a.vmlog"};
  const std::vector<wxString> three{"/d/a.vmlog", "/d/b.vmlog", "/d/./c.vmlog"};
  EXPECT_EQ(FillLossPositionSuffix("/d/a.vmlog", one), "");
  EXPECT_EQ(FillLossPositionSuffix("/d/a.vmlog", three), " (1/3)");
  EXPECT_EQ(FillLossPositionSuffix("/d/c.vmlog", three), " (3/3)");
  EXPECT_EQ(FillLossPositionSuffix("/d/x/../b.vmlog", three), " (2/3)");
  EXPECT_EQ(FillLossPositionSuffix("/d/B.vmlog", three), "");
  EXPECT_EQ(FillLossPositionSuffix("/e/a.vmlog", three), "");
}

TEST(FillLossRules, SameFileComparesNormalisedPathsWithTheirCase) {
  // A relative name is resolved against the working directory, which depends on where the test is
  // started, so the expected path is built from it.
  const wxString cwd = wxFileName::GetCwd();
  EXPECT_TRUE(SameFillLossFile("/d/a.vmlog", "/d/./a.vmlog"));
  EXPECT_TRUE(SameFillLossFile("/d/e/../a.vmlog", "/d/a.vmlog"));
  EXPECT_TRUE(SameFillLossFile("a.vmlog", cwd + "/a.vmlog"));
  EXPECT_FALSE(SameFillLossFile("/d/A.vmlog", "/d/a.vmlog"));
  EXPECT_FALSE(SameFillLossFile("/d/a.vmlog", "/d/a.vmlog.gz"));
}

// Only a continued popup with valid settings queues the filling. Otherwise a question appears just
// when convert is set, and cancelling is looked at before validity: not continued and invalid
// reads "canceled", not "invalid settings".
TEST(FillLossRules, ThePopupsAnswerLeadsToFillingOrAnExportQuestion) {
  const struct {
    bool continued;
    bool valid;
    bool convert;
    bool queue;
    const char* question;
  } cases[] = {
      {true, true, true, true, ""},
      {true, true, false, true, ""},
      {true, false, true, false,
       "Fill-loss of walk.vmlog has invalid settings.\nContinue with export?"},
      {true, false, false, false, ""},
      {false, true, true, false, "Fill-loss of walk.vmlog canceled.\nContinue with export?"},
      {false, false, true, false, "Fill-loss of walk.vmlog canceled.\nContinue with export?"},
      {false, true, false, false, ""},
  };
  for (const auto& c : cases) {
    const FillLossPopupOutcome outcome =
        FillLossPopupAnswer(c.continued, c.valid, c.convert, "/data/walk.vmlog");
    EXPECT_EQ(outcome.queue, c.queue) << c.continued << c.valid << c.convert;
    EXPECT_EQ(Text(outcome.exportQuestion), c.question) << c.continued << c.valid << c.convert;
  }
}

TEST(FillLossRules, TheDetailsCopyOneLinePerRow) {
  EXPECT_EQ(FillLossDetailsText({}), "");
  // Every line ends with a newline, the last one too, and an empty text keeps its tab, so each
  // line still has two columns.
  EXPECT_EQ(FillLossDetailsText({{"10:00:01", "Filling a.vmlog..."}, {"10:00:02", ""}}),
            "10:00:01\tFilling a.vmlog...\n10:00:02\t\n");
}

}  // namespace velmora::fill_loss_rules_test
