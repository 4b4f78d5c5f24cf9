/*
 * Checks the rules behind the export form: how sources are collected, what the form shows, and
 * which jobs a start puts in the queue. Form values go through StoreConvertForm into the settings;
 * LoadConvertForm and PreviewDestination read them back for display, and StartConvertJobs turns
 * the same settings, the sources and a file system probe into queue items. A TestDisk supplies the
 * probe, so files, links and locked folders are set up in memory-like fashion by each test, with
 * /work as the working directory. Most checks compare the preview and the queued jobs with a table
 * of cases, which keeps the shown name and the planned one in step.
 */
#include "wx/convert/ConvertRules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "wx/VelmoraStudioConfig.h"
#include "wx/common/LogFileTexts.h"
#include "wx/convert/TestDisk.h"

namespace velmora::convert_rules_test {

using convert_test::TestDisk;
using velmora::ExistBehaviour;
using velmora::LogFileType;

// Expected values are plain char literals or std::string, so paths are turned into UTF-8 first; a
// failed comparison then prints readable text.
std::string Text(const wxString& text) { return text.utf8_string(); }

// The queue's jobs as "source -> planned destination", merge jobs marked.
std::vector<std::string> Jobs(const ConvertQueue& queue) {
  // The order of the queue is kept, so a comparison with an expected list also checks the order in
  // which jobs were added.
  std::vector<std::string> out;
  for (const auto& item : queue.Items()) {
    // The planned destination is the name before a number or date is added. An auto-numbered
    // export of /data/a.vmlog to VMLOG therefore reads "/data/a.vmlog -> /data/a.vmlog", although
    // the job will write another name.
    out.push_back((item->merge ? "merge " : "") + Text(item->source) + " -> " +
                  Text(item->plannedDestination));
  }
  return out;
}

// An ending already in the path wins over the chosen entry: "a.csv.bz2" with entry 1 (.gz) stays
// as it is and reports entry 2. Without such an ending the chosen one is appended, so "x" with
// entry 3 becomes "x.Z". The ending is matched without regard to the case of the rest of the name,
// and only at the end of the path: the folder in "/d.gz/x.csv" does not count.
TEST(ConvertRules, TheCompressionIsNamedByThePathOrAppended) {
  // The entry numbers are the positions in the compression choice: 0 leaves the file plain, 1 is
  // .gz, 2 is .bz2 and 3 is .Z. Later tests use the same numbers in convertCompression.
  const struct {
    const char* path;
    int entry;
    const char* expectedPath;
    int expectedEntry;
  } cases[] = {
      {"a.csv.bz2", 0, "a.csv.bz2", 2},
      {"a.csv.bz2", 1, "a.csv.bz2", 2},
      {"x", 3, "x.Z", 3},
      {"x", 0, "x", 0},
      {"/d/x.csv", 1, "/d/x.csv.gz", 1},
      {"/d/x.MAT.Z", 0, "/d/x.MAT.Z", 3},
      {"/d.gz/x.csv", 2, "/d.gz/x.csv.bz2", 2},
  };
  for (const auto& c : cases) {
    const ConvertCompressed got = AppendCompression(c.path, c.entry);
    EXPECT_EQ(Text(got.path), c.expectedPath) << c.path << " " << c.entry;
    EXPECT_EQ(got.compression, c.expectedEntry) << c.path << " " << c.entry;
  }
}

// Entries outside the known range, here 5, 7 and -1, give the same type as entry 1, so a stored
// selection that no longer fits still yields a usable value.
TEST(ConvertRules, TheDeviceChoiceNamesAHardwareType) {
  // The two arrays are paired by index and the loop is bounded by this one, so a new entry needs
  // its type at the same position below.
  const int entries[] = {0, 1, 2, 3, 4, 5, 7, -1};
  const uint32_t types[] = {6, 11, 10, 32, 64, 11, 11, 11};
  for (size_t i = 0; i < std::size(entries); ++i)
    EXPECT_EQ(DeviceHardwareType(entries[i]), types[i]) << entries[i];
}

// The node ID is typed as unsigned decimal text but kept in a signed 32-bit setting. 4294967295 is
// stored as -1 and must be shown as 4294967295 again, so loading has to read the bits as unsigned.
// Text that is not wholly a number in range is stored as 0: "12ab" does not become 12, and
// 4294967296 does not wrap.
TEST(ConvertRules, TheFormIsStoredAndShownAgain) {
  const struct {
    const char* nodeId;
    int32_t stored;
    const char* shown;
  } cases[] = {
      {"17", 17, "17"},
      {"4294967295", -1, "4294967295"},  // every 32-bit pattern is a node ID
      {"12ab", 0, "0"},
      {"", 0, "0"},
      {"4294967296", 0, "0"},
  };
  for (const auto& c : cases) {
    VelmoraStudioConfig settings;
    // The form is filled by position: type label, compression, exist behaviour, header validation,
    // node ID, device. Reordering the members would silently change the meaning of the integer
    // values here and in the tests below.
    const ConvertForm form{"MAT", 3, 4, false, c.nodeId, 2};
    StoreConvertForm(form, settings);
    EXPECT_EQ(settings.convertFlashNodeID, c.stored) << c.nodeId;
    const ConvertForm back = LoadConvertForm(settings);
    EXPECT_EQ(Text(back.nodeId), c.shown) << c.nodeId;
    EXPECT_EQ(Text(back.typeLabel), "MAT");
    EXPECT_EQ(back.compression, 3);
    EXPECT_EQ(back.existBehaviour, 4);
    EXPECT_FALSE(back.validateHeader);
    EXPECT_EQ(back.device, 2);
  }
}

// Whether a path joins the list depends on the time since the previous Add, not since the first.
// The third path comes 150 after the first but 100 after the second, and still joins. A gap of
// 101, from 1350 to 1451, starts a new list, so 100 is the largest gap that joins.
TEST(ConvertRules, PathsHandedOverTogetherMakeOneListALaterOneANewList) {
  TestDisk disk;
  const FileSystemProbe probe = disk.Probe();
  ConvertSources sources;
  sources.Add("/data/a.vmlog", 1000, probe);
  sources.Add("b.vmlog", 1050, probe);  // taken against the working directory
  sources.Add("/data/c.vmlog", 1150, probe);
  EXPECT_EQ(sources.Files(),
            (std::vector<wxString>{"/data/a.vmlog", "/work/b.vmlog", "/data/c.vmlog"}));
  sources.Add("/data/d.vmlog", 1350, probe);
  EXPECT_EQ(sources.Files(), std::vector<wxString>{"/data/d.vmlog"});
  // The relative path is resolved against /work and its dot parts are removed:
  // /work/../data/./e.vmlog becomes /data/e.vmlog.
  sources.Add("../data/./e.vmlog", 1451, probe);
  EXPECT_EQ(sources.Files(), std::vector<wxString>{"/data/e.vmlog"});
  // Replace takes no time and drops the old list whatever its age, but makes the names absolute in
  // the same way as Add.
  sources.Replace({"x.vmlog", "/data/y.vmlog"}, probe);
  EXPECT_EQ(sources.Files(), (std::vector<wxString>{"/work/x.vmlog", "/data/y.vmlog"}));
}

// With several sources the box can show only one line, so it gives the folder of the first source
// and a placeholder for the name. The tooltip has the full list in the order given, and leaves the
// list out when there is no source.
TEST(ConvertRules, TheSourceBoxShowsTheFirstSourceAndListsThemAll) {
  const wxString intro =
      "Select the file(s) to export.\nThis is automatically filled in when exporting after "
      "creating a logfile.";
  const ConvertSourceBox none = SourceBoxText({});
  EXPECT_EQ(none.text, "");
  EXPECT_EQ(none.tooltip, intro);
  const ConvertSourceBox one = SourceBoxText({"/data/a.vmlog"});
  EXPECT_EQ(one.text, "/data/a.vmlog");
  EXPECT_EQ(one.tooltip, intro + "\n\nFiles (1):\n/data/a.vmlog");
  const ConvertSourceBox two = SourceBoxText({"/data/a.vmlog", "/work/b.vmlog"});
  // The second source lies in /work, yet only the first one's folder appears here; the tooltip is
  // where the other folder can be seen.
  EXPECT_EQ(two.text, "/data/<filename>");
  EXPECT_EQ(two.tooltip, intro + "\n\nFiles (2):\n/data/a.vmlog\n/work/b.vmlog");

  // A single source gives the file dialog both a folder and a name to start from. With several
  // there is no one name to preselect, so it stays empty.
  EXPECT_EQ(SourceBrowseStart({"/data/a.vmlog"}).name, "a.vmlog");
  EXPECT_EQ(SourceBrowseStart({"/data/a.vmlog"}).directory, "/data");
  EXPECT_EQ(SourceBrowseStart({"/data/a.vmlog", "/work/b.vmlog"}).name, "");
  EXPECT_EQ(SourceBrowseStart({}).directory, "");
}

// The labels come out in alphabetical order whatever the order of the supported types, and BVH
// needs both the flag and support by the library. The stored label is matched without regard to
// case, so "vmlog" selects VMLOG at index 3; a label that is not offered, such as BVH with the
// flag off, falls back to index 0.
TEST(ConvertRules, TheTypeChoiceOffersWhatTheLibraryWrites) {
  const std::vector<LogFileType> all{LogFileType::VMLog, LogFileType::CSV, LogFileType::BVH,
                                     LogFileType::MAT, LogFileType::V3D};
  const struct {
    std::vector<LogFileType> supported;
    bool bvh;
    const char* stored;
    std::vector<wxString> labels;
    int selection;
  } cases[] = {
      {all, false, "vmlog", {"CSV", "MAT", "Visual3D", "VMLOG"}, 3},
      {all, true, "CSV", {"BVH", "CSV", "MAT", "Visual3D", "VMLOG"}, 1},
      {{LogFileType::VMLog, LogFileType::CSV}, true, "MAT", {"CSV", "VMLOG"}, 0},
      {all, false, "BVH", {"CSV", "MAT", "Visual3D", "VMLOG"}, 0},
  };
  for (const auto& c : cases) {
    const ConvertTypeChoice choice = ConvertTypeEntries(c.supported, c.bvh, c.stored);
    EXPECT_EQ(choice.labels, c.labels) << c.stored;
    EXPECT_EQ(choice.selection, c.selection) << c.stored;
  }
  // The tooltip follows the order of the labels, not of the argument: MAT is listed first although
  // VMLog is passed first.
  EXPECT_EQ(ConvertTypeEntries({LogFileType::VMLog, LogFileType::MAT}, false, "").tooltip,
            "Supported export formats:\nMAT: Matlab File\nVMLOG: Velmora Logfile (merge files "
            "together)");
  // The whole text is compared, so this also checks that the append line is absent when the flag
  // is false; the check after it needs to look only for that line.
  EXPECT_EQ(ExistBehaviourTooltip(false),
            "Select how to proceed when the filename is in use:\n - overwrite the file\n - add a "
            "number (_x) at the end of the filename\n - put the current local date and time in "
            "front of the filename\n - put the current UTC date and time in front of the filename");
  EXPECT_NE(ExistBehaviourTooltip(true).Find("\n - continue at the end of the file\n"),
            wxNOT_FOUND);
}

// Sources, type and merge settings; the preview, and the jobs a start queues.
TEST(ConvertRules, SeveralSourcesMergeIntoOneFileOrConvertEach) {
  // Merging depends on the target and on the sources. Several native logs into VMLOG merge even
  // with mergeEnable off, while Visual3D merges only with it on. CSV output, a mix of native and
  // CSV sources, and a single source stay unmerged although mergeEnable is set. The ending .VMLOG
  // in capitals counts as native.
  const struct {
    const char* name;
    std::vector<wxString> sources;
    const char* type;
    bool mergeEnable;
    bool useSourceName;
    ConvertMerge merge;
    const char* preview;
    std::vector<std::string> jobs;
  } cases[] = {
      {"native logs into VMLOG, after the file name",
       {"/data/a.vmlog", "/data/b.VMLOG"},
       "VMLOG",
       false,
       false,
       ConvertMerge::IntoNative,
       "/data/joined.vmlog",
       {"merge /data/joined.vmlog -> /data/joined.vmlog"}},
      {"native logs into VMLOG, after the first source",
       {"/data/a.vmlog", "/work/b.vmlog"},
       "VMLOG",
       false,
       true,
       ConvertMerge::IntoNative,
       "/data/a__merged__.vmlog",
       {"merge /data/a__merged__.vmlog -> /data/a__merged__.vmlog"}},
      {"native logs into CSV",
       {"/data/a.vmlog", "/data/b.vmlog"},
       "CSV",
       true,
       false,
       ConvertMerge::None,
       "/data/<filename>.csv",
       {"/data/a.vmlog -> /data/a.csv", "/data/b.vmlog -> /data/b.csv"}},
      {"V3D merged first, then a text file",
       {"/data/a.vmlog", "/data/b.vmlog"},
       "Visual3D",
       true,
       true,
       ConvertMerge::IntoV3D,
       "/data/a__merged__.txt",
       {"merge /data/a__merged__.vmlog -> /data/a__merged__.txt"}},
      {"V3D without merging",
       {"/data/a.vmlog", "/data/b.vmlog"},
       "Visual3D",
       false,
       true,
       ConvertMerge::None,
       "/data/<filename>.txt",
       {"/data/a.vmlog -> /data/a.txt", "/data/b.vmlog -> /data/b.txt"}},
      {"a native and a CSV file into VMLOG",
       {"/data/a.vmlog", "/data/b.csv"},
       "VMLOG",
       true,
       false,
       ConvertMerge::None,
       "/data/<filename>.vmlog",
       {"/data/a.vmlog -> /data/a.vmlog", "/data/b.csv -> /data/b.vmlog"}},
      {"one source",
       {"/data/a.vmlog"},
       "MAT",
       true,
       true,
       ConvertMerge::None,
       "/data/a.mat",
       {"/data/a.vmlog -> /data/a.mat"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestDisk disk;
    // Sources that are not merged must exist on the disk, or the start would end with an error
    // before the later jobs are queued.
    for (const wxString& source : c.sources) disk.With(source);
    VelmoraStudioConfig settings;
    settings.convertFormat = c.type;
    settings.convertCompression = 0;
    settings.mergeEnable = c.mergeEnable;
    settings.mergeUseSourceName = c.useSourceName;
    // This name is used only when mergeUseSourceName is off, and goes into the folder of the first
    // source: /data/joined.vmlog. Otherwise the name is built from the first source, as in
    // a__merged__.vmlog, even if another source lies in /work.
    settings.mergeFileName = "joined.vmlog";
    EXPECT_EQ(MergeDecision(GetLogFileType(c.type), c.sources, c.mergeEnable), c.merge);
    ConvertForm form = LoadConvertForm(settings);
    // Several sources converted one by one have no single output name, so the preview shows
    // <filename> in the first source's folder with the ending of the chosen type.
    EXPECT_EQ(Text(PreviewDestination(c.sources, form, settings, false).path), c.preview);

    ConvertQueue queue;
    const ConvertStartResult result =
        StartConvertJobs(queue, c.sources, settings, {}, disk.Probe());
    EXPECT_EQ(Text(result.error), "");
    EXPECT_EQ(Jobs(queue), c.jobs);
    // The start also writes the sources back to the settings, which is why it is given the
    // settings object itself and not only the form.
    EXPECT_EQ(settings.convertSources, c.sources);
    if (c.merge != ConvertMerge::None) {
      // A merge job works in two steps. The merge settings write a native log from mergeFiles to
      // job.source, and the export then takes that file to the planned destination. For Visual3D
      // this means /data/a__merged__.vmlog is written first and a__merged__.txt is made from it;
      // for VMLOG both names are the same.
      const ConvertItem& job = *queue.Items().front();
      EXPECT_EQ(job.mergeFiles, c.sources);
      EXPECT_EQ(job.mergeSettings.fileSettings.GetLogFileTypeUsed(), LogFileType::VMLog);
      EXPECT_EQ(wxString(job.mergeSettings.fileSettings.logfile), job.source);
    }
  }
}

// An export is named after its source without the source's compression
// ending; the output takes the one chosen. The preview shows the same name.
TEST(ConvertRules, ACompressedSourceOrMergedFileLosesItsEndingInTheOutputName) {
  // The chosen compression applies to the merged native file as well as to the final output.
  // /data/a.vmlog.bz2 with entry 1 loses .bz2 and .vmlog, becomes a__merged__.vmlog.gz as the
  // merge result and a__merged__.txt.gz as the export.
  const struct {
    std::vector<wxString> sources;
    const char* type;
    int compression;
    std::vector<std::string> jobs;
    const char* preview;
  } cases[] = {
      {{"/data/a.vmlog", "/data/b.vmlog"},
       "VMLOG",
       1,
       {"merge /data/a__merged__.vmlog.gz -> /data/a__merged__.vmlog.gz"},
       "/data/a__merged__.vmlog.gz"},
      {{"/data/a.vmlog.bz2", "/data/b.vmlog"},
       "Visual3D",
       1,
       {"merge /data/a__merged__.vmlog.gz -> /data/a__merged__.txt.gz"},
       "/data/a__merged__.txt.gz"},
      {{"/data/a.vmlog.bz2"}, "CSV", 0, {"/data/a.vmlog.bz2 -> /data/a.csv"}, "/data/a.csv"},
      {{"/data/a.vmlog.gz"}, "MAT", 3, {"/data/a.vmlog.gz -> /data/a.mat.Z"}, "/data/a.mat.Z"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.preview);
    TestDisk disk;
    for (const wxString& source : c.sources) disk.With(source);
    VelmoraStudioConfig settings;
    settings.convertFormat = c.type;
    settings.convertCompression = c.compression;
    settings.mergeEnable = true;
    settings.mergeUseSourceName = true;
    ConvertQueue queue;
    EXPECT_EQ(Text(StartConvertJobs(queue, c.sources, settings, {}, disk.Probe()).error), "");
    EXPECT_EQ(Jobs(queue), c.jobs);
    EXPECT_EQ(Text(PreviewDestination(c.sources, LoadConvertForm(settings), settings, false).path),
              c.preview);
  }
}

// "Append to File" cannot be kept for MAT: the note shows when it is chosen
// with MAT selected, and the job appends by number all the same.
TEST(ConvertRules, MatWithAppendShowsTheNoteOnlyFromTheExistChoiceAndNumbersTheFile) {
  // The exist entries count from 0: overwrite, append, auto-number, local date, UTC date. The note
  // depends on fromExist as well as on the entry: with MAT, append chosen in that box shows it,
  // another entry chosen there dismisses it, and a preview refreshed for another reason leaves it
  // alone. The queued behaviour does not depend on fromExist.
  const struct {
    int exist;
    bool fromExist;
    ConvertPreview::MatNote note;
    ExistBehaviour queued;
  } cases[] = {
      {1, true, ConvertPreview::MatNote::Show, ExistBehaviour::AutoNumber},
      {1, false, ConvertPreview::MatNote::None, ExistBehaviour::AutoNumber},
      {0, true, ConvertPreview::MatNote::Dismiss, ExistBehaviour::Overwrite},
      {3, false, ConvertPreview::MatNote::None, ExistBehaviour::DateTimeLocal},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.exist << " " << c.fromExist);
    TestDisk disk;
    disk.With("/data/a.vmlog");
    VelmoraStudioConfig settings;
    const ConvertForm form{"MAT", 0, c.exist, true, "0", 1};
    StoreConvertForm(form, settings);
    EXPECT_EQ(PreviewDestination({"/data/a.vmlog"}, form, settings, c.fromExist).matNote, c.note);
    ConvertQueue queue;
    // The first of the three flags is expert mode, the second asks for notice of fill loss, and
    // the third asks for the replaced source information.
    StartConvertJobs(queue, {"/data/a.vmlog"}, settings, {true, false, false}, disk.Probe());
    // This must stop the test on failure, because the next line indexes the first item and an
    // empty queue has none.
    ASSERT_EQ(queue.Items().size(), 1u);
    EXPECT_EQ(queue.Items()[0]->settings.logWriterSettings.fileSettings.existBehaviour, c.queued);
  }
  // Another type keeps the append.
  TestDisk disk;
  disk.With("/data/a.vmlog");
  VelmoraStudioConfig settings;
  // The same append entry with CSV: no note, and the job keeps Append, so the change to numbering
  // belongs to MAT alone.
  StoreConvertForm({"CSV", 0, 1, true, "0", 1}, settings);
  EXPECT_EQ(
      PreviewDestination({"/data/a.vmlog"}, LoadConvertForm(settings), settings, true).matNote,
      ConvertPreview::MatNote::None);
  ConvertQueue queue;
  StartConvertJobs(queue, {"/data/a.vmlog"}, settings, {true, false, false}, disk.Probe());
  EXPECT_EQ(queue.Items()[0]->settings.logWriterSettings.fileSettings.existBehaviour,
            ExistBehaviour::Append);
}

TEST(ConvertRules, TheSameExportWhileTheQueueIsBusyAddsNothing) {
  TestDisk disk;
  disk.With("/data/a.vmlog").With("/data/b.vmlog");
  VelmoraStudioConfig settings;
  settings.convertFormat = "CSV";
  // This queue keeps its first job for the rest of the test, which is what makes it busy;
  // duplicates are looked for only in that state.
  ConvertQueue queue;
  const FileSystemProbe probe = disk.Probe();
  StartConvertJobs(queue, {"/data/a.vmlog"}, settings, {}, probe);
  // The same file, named another way, to the same type: nothing, and no
  // message; the next file still goes on.
  const ConvertStartResult again =
      StartConvertJobs(queue, {"/data/../data/a.vmlog", "/data/b.vmlog"}, settings, {}, probe);
  EXPECT_EQ(Text(again.error), "");
  EXPECT_EQ(Jobs(queue), (std::vector<std::string>{"/data/a.vmlog -> /data/a.csv",
                                                   "/data/b.vmlog -> /data/b.csv"}));
  // Another type or another compression is another export.
  settings.convertCompression = 2;
  // The repeated source is accepted because a duplicate must match in source, type and
  // compression. The four items counted below are a and b as plain CSV, a as CSV with .bz2, and a
  // as MAT with .bz2.
  StartConvertJobs(queue, {"/data/a.vmlog"}, settings, {}, probe);
  settings.convertFormat = "MAT";
  StartConvertJobs(queue, {"/data/a.vmlog"}, settings, {}, probe);
  EXPECT_EQ(queue.Items().size(), 4u);
  // Into an idle queue the same export is queued again.
  ConvertQueue idle;
  // The same source twice in one start gives two jobs: a job added by this very start does not
  // make the queue busy for the sources after it.
  StartConvertJobs(idle, {"/data/a.vmlog", "/data/a.vmlog"}, settings, {}, probe);
  EXPECT_EQ(idle.Items().size(), 2u);
}

// Each refused source ends the start; the jobs queued before it stay.
TEST(ConvertRules, ARefusedSourceEndsTheStartAndKeepsTheEarlierJobs) {
  // Each problem adds one line to the error, so a source in a missing folder reports both the file
  // and the folder. Sources after the refused one are not tried: /data/b.vmlog exists in the first
  // case but is not queued.
  const struct {
    const char* name;
    std::vector<wxString> sources;
    const char* error;
    std::vector<std::string> jobs;
  } cases[] = {
      {"a missing source",
       {"/data/a.vmlog", "/data/missing.vmlog", "/data/b.vmlog"},
       "File does not exist!\n",
       {"/data/a.vmlog -> /data/a.csv"}},
      {"a missing folder",
       {"/data/a.vmlog", "/gone/c.vmlog"},
       "File does not exist!\nDirectory does not exist!\n",
       {"/data/a.vmlog -> /data/a.csv"}},
      {"a folder that refuses new files",
       {"/locked/d.vmlog", "/data/a.vmlog"},
       "Velmora Studio has no write access to this directory!\n",
       {}},
      {"a forbidden character",
       {"/data/a.vmlog", "/data/we|rd.vmlog"},
       "Invalid character(s) in filename!\n",
       {"/data/a.vmlog -> /data/a.csv"}},
      {"no name", {"/data/"}, "File does not exist!\nEmpty filename!\n", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestDisk disk;
    disk.With("/data/a.vmlog")
        .With("/data/b.vmlog")
        .With("/locked/d.vmlog")
        .With("/data/we|rd.vmlog");
    // The export is written beside its source, so a locked folder refuses the job even though the
    // source in it exists and can be read.
    disk.readOnly.insert("/locked");
    VelmoraStudioConfig settings;
    settings.convertFormat = "CSV";
    ConvertQueue queue;
    const ConvertStartResult result =
        StartConvertJobs(queue, c.sources, settings, {}, disk.Probe());
    EXPECT_EQ(Text(result.error), c.error);
    EXPECT_EQ(Jobs(queue), c.jobs);
    // The result lists only what this start queued, and it is filled even when the start ends with
    // an error.
    EXPECT_EQ(result.queued.size(), c.jobs.size());
  }
  // A merge is not refused for its sources: the merged file does not exist
  // yet. Its folder must.
  TestDisk disk;
  // Neither x nor y is put on this disk, yet the first start gives no error. In the second one
  // only the folder is reported, without the line about the missing file.
  VelmoraStudioConfig settings;
  settings.convertFormat = "VMLOG";
  ConvertQueue queue;
  EXPECT_EQ(
      Text(StartConvertJobs(queue, {"/data/x.vmlog", "/data/y.vmlog"}, settings, {}, disk.Probe())
               .error),
      "");
  EXPECT_EQ(
      Text(StartConvertJobs(queue, {"/gone/x.vmlog", "/gone/y.vmlog"}, settings, {}, disk.Probe())
               .error),
      "Directory does not exist!\n");
}

// A job may not write over or append to a file it reads: a native log
// exported to the native type in its own folder, a compressed one to its
// own compression, a merge named after one of its files or onto a link to
// one. The numbered and dated forms write a new name and go ahead; in a
// start of several files the jobs before the refused one stay.
TEST(ConvertRules, AJobThatWouldWriteOverItsOwnSourceIsRefused) {
  constexpr const char* kRefused = "Destination is a source file!\n";
  // The exist entries are 0 overwrite, 1 append, 2 auto-number and 4 UTC date. What counts is the
  // final name after compression: c.vmlog.gz with entry 1 leads back to itself and is refused,
  // while with entry 0 it becomes c.vmlog and goes ahead. In the last case the merge writes
  // /data/b.vmlog, which exists but is not a source, since the source of that name lies in /work.
  const struct {
    const char* name;
    std::vector<wxString> sources;
    int exist;
    int compression;
    const char* mergeName;
    const char* error;
    std::vector<std::string> jobs;
  } cases[] = {
      {"overwrite", {"/data/a.vmlog"}, 0, 0, "", kRefused, {}},
      {"append", {"/data/a.vmlog"}, 1, 0, "", kRefused, {}},
      {"auto-number", {"/data/a.vmlog"}, 2, 0, "", "", {"/data/a.vmlog -> /data/a.vmlog"}},
      {"date", {"/data/a.vmlog"}, 4, 0, "", "", {"/data/a.vmlog -> /data/a.vmlog"}},
      {"compressed to its own compression", {"/data/c.vmlog.gz"}, 0, 1, "", kRefused, {}},
      {"compressed, written plain",
       {"/data/c.vmlog.gz"},
       0,
       0,
       "",
       "",
       {"/data/c.vmlog.gz -> /data/c.vmlog"}},
      {"a link to the source", {"/data/in.csv"}, 0, 0, "", kRefused, {}},
      {"the second of two",
       {"/data/n.csv", "/data/a.vmlog"},
       0,
       0,
       "",
       kRefused,
       {"/data/n.csv -> /data/n.vmlog"}},
      {"a merge named after its second file",
       {"/data/a.vmlog", "/data/b.vmlog"},
       0,
       0,
       "b.vmlog",
       kRefused,
       {}},
      {"a merge onto a link to its first file",
       {"/data/a.vmlog", "/data/b.vmlog"},
       1,
       0,
       "joined.vmlog",
       kRefused,
       {}},
      {"a merge numbered",
       {"/data/a.vmlog", "/data/b.vmlog"},
       2,
       0,
       "b.vmlog",
       "",
       {"merge /data/b.vmlog -> /data/b.vmlog"}},
      {"a merge of files elsewhere",
       {"/data/a.vmlog", "/work/b.vmlog"},
       0,
       0,
       "b.vmlog",
       "",
       {"merge /data/b.vmlog -> /data/b.vmlog"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestDisk disk;
    disk.With("/data/a.vmlog")
        .With("/data/b.vmlog")
        .With("/work/b.vmlog")
        .With("/data/c.vmlog.gz")
        .With("/data/n.csv")
        .With("/data/in.csv");
    // The name the export would write leads to the file it reads.
    disk.links = {{"/data/in.vmlog", "/data/in.csv"}, {"/data/joined.vmlog", "/data/a.vmlog"}};
    VelmoraStudioConfig settings;
    settings.convertFormat = "VMLOG";
    settings.convertExists = c.exist;
    settings.convertCompression = c.compression;
    // The merge name has to come from the case, because a name built from the first source, such
    // as a__merged__.vmlog, would match none of the sources.
    settings.mergeUseSourceName = false;
    settings.mergeFileName = c.mergeName;
    ConvertQueue queue;
    const ConvertStartResult result =
        StartConvertJobs(queue, c.sources, settings, {true, false, false}, disk.Probe());
    EXPECT_EQ(Text(result.error), c.error);
    EXPECT_EQ(Jobs(queue), c.jobs);
  }
}

// A name without a folder is checked where the library opens it: in the
// working directory, not the program's.
TEST(ConvertRules, ASourceWithoutAFolderIsCheckedAndConvertedInTheWorkingDirectory) {
  TestDisk disk;
  disk.With("/work/rel.vmlog");
  VelmoraStudioConfig settings;
  settings.convertFormat = "CSV";
  ConvertQueue queue;
  EXPECT_EQ(Text(StartConvertJobs(queue, {"rel.vmlog"}, settings, {}, disk.Probe()).error), "");
  EXPECT_EQ(Jobs(queue), std::vector<std::string>{"/work/rel.vmlog -> /work/rel.csv"});
  // The settings keep the absolute name, so the stored source does not depend on the working
  // directory when it is read again.
  EXPECT_EQ(settings.convertSources, std::vector<wxString>{"/work/rel.vmlog"});
  EXPECT_EQ(wxString(queue.Items()[0]->settings.logWriterSettings.fileSettings.logfile),
            "/work/rel.csv");

  // With /work locked, the refusal shows that the folder is checked after the name has been
  // resolved.
  disk.readOnly.insert("/work");
  // A new queue is needed here. The first one already holds this export, so the source would be
  // skipped as a duplicate without any message.
  ConvertQueue refused;
  EXPECT_EQ(Text(StartConvertJobs(refused, {"rel.vmlog"}, settings, {}, disk.Probe()).error),
            "Velmora Studio has no write access to this directory!\n");
}

// The button is a check apart from the start itself. It is enabled with 50 jobs in the queue and
// disabled with 51, even for a new source, but StartConvertJobs still adds the 51st job when
// called.
TEST(ConvertRules, TheStartButtonWantsRoomAndASourceNotYetBeingExported) {
  TestDisk disk;
  for (int i = 0; i < 51; ++i) disk.With(wxString::Format("/data/f%d.vmlog", i));
  VelmoraStudioConfig settings;
  settings.convertFormat = "CSV";
  const FileSystemProbe probe = disk.Probe();
  ConvertQueue queue;
  EXPECT_FALSE(StartEnabled(queue, {}, "CSV"));
  for (int i = 0; i < 50; ++i)
    StartConvertJobs(queue, {wxString::Format("/data/f%d.vmlog", i)}, settings, {}, probe);
  EXPECT_TRUE(StartEnabled(queue, {"/data/f50.vmlog"}, "CSV"));
  // Every source already on its way to this type.
  EXPECT_FALSE(StartEnabled(queue, {"/data/f0.vmlog", "/data/f1.vmlog"}, "CSV"));
  // The match is by source and type together, so the same two files can be started for MAT while
  // their CSV exports are in the queue.
  EXPECT_TRUE(StartEnabled(queue, {"/data/f0.vmlog", "/data/f1.vmlog"}, "MAT"));
  StartConvertJobs(queue, {"/data/f50.vmlog"}, settings, {}, probe);
  ASSERT_EQ(queue.Items().size(), 51u);
  EXPECT_FALSE(StartEnabled(queue, {"/data/new.vmlog"}, "CSV"));
}

TEST(ConvertRules, DefaultModeForcesTheWriterOptionsExpertModeKeepsThem) {
  TestDisk disk;
  disk.With("/data/a.vmlog");
  VelmoraStudioConfig settings;
  settings.convertFormat = "CSV";
  // These values are chosen to differ from what default mode forces, so that a forced value can be
  // told from a kept one. includeInfo is the exception: 0 is expected in both modes.
  settings.csvSettings.onlyValidTimestamps = false;
  settings.csvSettings.onlyWithSamples = false;
  settings.csvSettings.includeAllConfigurations = true;
  settings.csvSettings.includeInfo = 0;
  for (velmora::LogColumns* columns : {&settings.csvSettings.columns, &settings.matSettings.columns,
                                       &settings.v3dSettings.columns}) {
    columns->custom = 3;
    columns->statusRaw = true;
  }
  settings.matSettings.sampleCount = 500;
  settings.matSettings.structName = L"run";
  settings.v3dSettings.owner = L"LAB";
  // Both rounds share one settings object and default mode runs first. The forced values must
  // therefore go only into the job: if they were written back to the settings, the expert round
  // would find onlyValidTimestamps true and fail.
  for (const bool expert : {false, true}) {
    SCOPED_TRACE(expert ? "expert" : "default");
    ConvertQueue queue;
    StartConvertJobs(queue, {"/data/a.vmlog"}, settings, {expert, false, false}, disk.Probe());
    ASSERT_EQ(queue.Items().size(), 1u);
    const velmora::LogWriterSettings& w = queue.Items()[0]->settings.logWriterSettings;
    EXPECT_EQ(w.csvSettings.onlyValidTimestamps, !expert);
    EXPECT_EQ(w.csvSettings.onlyWithSamples, !expert);
    EXPECT_EQ(w.csvSettings.includeAllConfigurations, expert);
    EXPECT_EQ(w.csvSettings.includeInfo, 0u);
    // The job carries the options of all three writers although its type is CSV, and default mode
    // clears the extra columns in each of them.
    for (const velmora::LogColumns* columns :
         {&w.csvSettings.columns, &w.matSettings.columns, &w.v3dSettings.columns}) {
      EXPECT_EQ(columns->custom, expert ? 3 : 0);
      EXPECT_EQ(columns->statusRaw, expert);
    }
    // The sample count does not follow the setting in either mode: 500 is stored and 0 reaches the
    // job. The structure name and the owner, in contrast, are kept in both.
    EXPECT_EQ(w.matSettings.sampleCount, 0u);
    EXPECT_EQ(w.matSettings.structName, L"run");
    EXPECT_EQ(w.v3dSettings.owner, L"LAB");
    EXPECT_EQ(w.sourceInfo.versionInfo, L"");
    EXPECT_TRUE(w.fileSettings.enableLogging);
    EXPECT_EQ(w.fileSettings.logFileType, LogFileType::CSV);
  }
}

TEST(ConvertRules, ExpertModeValidatesTheInputAsTheFormSays) {
  // The device column holds the form's entry and hardwareType the value it maps to: entry 3 gives
  // 32, and entry 7, which is out of range, gives 11. In default mode the stored node ID 4660, the
  // device and the header choice are all ignored, so the job has 0, 0 and true.
  const struct {
    bool expert;
    int device;
    bool validateHeader;
    uint32_t nodeID;
    uint32_t hardwareType;
  } cases[] = {
      {true, 3, false, 4660, 32},
      {true, 7, false, 4660, 11},
      {true, 0, false, 4660, 6},
      {false, 3, true, 0, 0},  // default mode keeps the defaults
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.expert << " " << c.device);
    TestDisk disk;
    disk.With("/data/a.vmlog");
    VelmoraStudioConfig settings;
    StoreConvertForm({"CSV", 0, 2, false, "4660", c.device}, settings);
    ConvertQueue queue;
    StartConvertJobs(queue, {"/data/a.vmlog"}, settings, {c.expert, false, false}, disk.Probe());
    ASSERT_EQ(queue.Items().size(), 1u);
    const velmora::ValidateFileSettings& v = queue.Items()[0]->settings.validateFileSettings;
    EXPECT_EQ(v.validateHeader, c.validateHeader);
    EXPECT_EQ(v.nodeID, c.nodeID);
    EXPECT_EQ(v.hardwareType, c.hardwareType);
  }
}

// The native export settings' information replaces the source's only in a
// native export asked for it; the job carries the mark for the library.
TEST(ConvertRules, TheReplacedSourceInformationGoesOnlyIntoANativeExportAskedForIt) {
  // Two conditions must both hold: the target is the native type and the replacement was asked
  // for. The CSV case asks for it and still gets empty fields, so the source's own information is
  // left in place.
  const struct {
    const char* type;
    bool asked;
    bool replaced;
  } cases[] = {
      {"VMLOG", true, true},
      {"VMLOG", false, false},
      {"CSV", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << " " << c.asked);
    TestDisk disk;
    disk.With("/data/a.vmlog");
    VelmoraStudioConfig settings;
    settings.convertFormat = c.type;
    settings.vmlogSettings.createDate = 1700000000;
    settings.vmlogSettings.description = L"field run";
    settings.vmlogSettings.versionInfo = L"logger 2";
    ConvertQueue queue;
    // Expert mode is off here, so the replacement depends only on its own flag. The second flag is
    // set in all cases and must reach the job as notifyFillLoss, whatever the type.
    StartConvertJobs(queue, {"/data/a.vmlog"}, settings, {false, true, c.asked}, disk.Probe());
    ASSERT_EQ(queue.Items().size(), 1u);
    const ConvertItem& job = *queue.Items()[0];
    EXPECT_EQ(job.settings.replaceSourceInfo, c.replaced);
    EXPECT_TRUE(job.notifyFillLoss);
    const velmora::LogWriterSourceInfo& info = job.settings.logWriterSettings.sourceInfo;
    EXPECT_EQ(info.description, c.replaced ? L"field run" : L"");
    EXPECT_EQ(info.createDate, c.replaced ? 1700000000 : 0);
    EXPECT_EQ(info.versionInfo, c.replaced ? L"logger 2" : L"");
  }
}

}  // namespace velmora::convert_rules_test
