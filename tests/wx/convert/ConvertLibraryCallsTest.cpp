// The conversion queue and the native export settings' load against the
// real library: a native log recorded from a simulated node is exported to
// CSV through the queue's starts and the library's progress reports, and
// pandas reads the file back; a job whose file the library still converts
// ends with its message; the source information of a recorded log loads,
// and a log that is being replayed is left alone.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "data/BinaryConverter.h"
#include "data/Utils.h"
#include "dll/Velmora.h"
#include "dll/VelmoraLongOps.h"
#include "dll/VelmoraReplay.h"
#include "support/ListenerHold.h"
#include "support/LogCapture.h"
#include "support/ManualClock.h"
#include "support/PandasCsv.h"
#include "support/RecordedVmlog.h"
#include "support/RecordingListener.h"
#include "support/TempDir.h"
#include "wx/VelmoraStudioConfig.h"
#include "wx/convert/ConvertLibraryCalls.h"
#include "wx/convert/ConvertRules.h"
#include "wx/convert/VmlogSourceInfoRules.h"

namespace velmora::convert_library_calls_test {

using test::RecordedVmlog;
using test::RecordingListener;
using Events = RecordingListener::Events;

constexpr uint32_t kMessages = 25;

std::string Narrow(const std::wstring& text) { return utils::wstr2str(text); }

class ConvertOnTheLibrary : public ::testing::Test {
protected:
  void SetUp() override { ConnectionAddListener(listener, L""); }
  void TearDown() override {
    hold.Release();
    ConnectionRemoveListener(listener, L"");
    BinaryConverter::RemoveAll();
    listener->OnEvent({});
  }

  // Hands the queue every progress report of `file` since `from`, in order,
  // once the last of them ended the job; returns the status lines.
  std::vector<ConvertStatusLine> DeliverUntilEnded(ConvertQueue& queue, const wxString& file,
                                                   size_t& from) {
    const std::wstring port = file.ToStdWstring();
    EXPECT_TRUE(listener->WaitFor(
        [&](const Events& events) {
          for (size_t i = from; i < events.size(); ++i) {
            const auto& e = events[i];
            if (e.kind == RecordingListener::Kind::Progress && e.port == port &&
                (e.text == L"Finished." || e.text == L"Aborted."))
              return true;
          }
          return false;
        },
        std::chrono::seconds(60)));
    std::vector<ConvertStatusLine> lines;
    const Events events = listener->All();
    for (; from < events.size(); ++from) {
      const auto& e = events[from];
      if (e.kind != RecordingListener::Kind::Progress || e.port != port) continue;
      const ConvertQueue::Progress progress =
          queue.OnProgress(wxString(e.port), e.progressType, e.value, wxString(e.text));
      EXPECT_TRUE(progress.found) << Narrow(e.text);
      for (const auto& line : progress.lines) lines.push_back(line);
      if (progress.ended) {
        ++from;
        break;
      }
    }
    return lines;
  }

  test::IoThreadsGuard threads;
  test::LogCapture quiet{-3};
  test::TempDir dir;
  std::shared_ptr<RecordingListener> listener = std::make_shared<RecordingListener>();
  RecordedVmlog recorder;
  test::ListenerHold hold;
};

TEST_F(ConvertOnTheLibrary, ARecordedLogIsExportedToCsvThroughTheQueue) {
  ASSERT_TRUE(recorder.Connected());
  const wxString log(recorder.Record(dir.File("walk.vmlog"), kMessages));
  VelmoraStudioConfig settings;
  StoreConvertForm({"CSV", 0, 0, true, "0", 1}, settings);
  ConvertQueue queue;
  const ConvertStartResult start =
      StartConvertJobs(queue, {log}, settings, {}, FileSystemProbe::Real());
  ASSERT_EQ(start.error, "");
  ASSERT_EQ(start.queued.size(), 1u);
  const int id = start.queued[0];
  const wxString csv = queue.Find(id)->plannedDestination;
  EXPECT_EQ(csv, wxString(dir.File("walk.csv")));

  size_t from = listener->All().size();
  const ConvertQueueRun run = ProcessConvertQueue(queue, 2);
  EXPECT_TRUE(run.changed);
  EXPECT_EQ(run.lines,
            (std::vector<ConvertStatusLine>{{3, "Exporting 'walk.vmlog' to 'walk.csv'..."}}));
  EXPECT_EQ(queue.Find(id)->state, ConvertJobState::Converting);
  const std::vector<ConvertStatusLine> lines = DeliverUntilEnded(queue, log, from);
  EXPECT_EQ(
      lines,
      (std::vector<ConvertStatusLine>{{3, "Exporting 'walk.vmlog' to '" + csv + "' finished."}}));
  EXPECT_EQ(queue.Find(id)->status, "Finished.");
  EXPECT_EQ(queue.Find(id)->progress, 100);

  const ConvertTimerRun tick = RunConvertTimer(queue, 2);
  EXPECT_EQ(tick.refreshed, std::vector<int>{id});
  EXPECT_TRUE(tick.guiUpdate);
  EXPECT_FALSE(queue.Busy());
  EXPECT_EQ(queue.Rows().at(id).destination, csv);
  EXPECT_EQ(test::PandasCsvRows(csv.ToStdWstring(), dir),
            size_t{kMessages} * RecordedVmlog::kSamplesPerMessage);
}

// The queue's job finds the file still being converted by another caller:
// it ends with its message instead of starting a second conversion.
TEST_F(ConvertOnTheLibrary, AJobOfAFileStillConvertingEndsWithItsMessage) {
  ASSERT_TRUE(recorder.Connected());
  const std::wstring log = recorder.Record(dir.File("held.vmlog"), kMessages);
  // The other conversion stays at its first report until released.
  listener->OnEvent([this, log](const RecordingListener::Event& e) {
    if (e.kind == RecordingListener::Kind::Progress && e.port == log) hold.Wait();
  });
  ConvertFileSettings other;
  other.logWriterSettings.fileSettings = LogWriterFileSettings(
      true, dir.File("other.mat"), ExistBehaviour::Overwrite, L"", LogFileType::MAT);
  std::wstring otherName;
  ASSERT_TRUE(ConvertFileStart(log, other, otherName));
  ASSERT_TRUE(hold.Reached());

  VelmoraStudioConfig settings;
  StoreConvertForm({"CSV", 0, 0, true, "0", 1}, settings);
  ConvertQueue queue;
  const ConvertStartResult start =
      StartConvertJobs(queue, {wxString(log)}, settings, {}, FileSystemProbe::Real());
  ASSERT_EQ(start.queued.size(), 1u);
  const ConvertQueueRun run = ProcessConvertQueue(queue, 2);
  EXPECT_EQ(run.lines, (std::vector<ConvertStatusLine>{{0, "File conversion is still active!"}}));
  EXPECT_EQ(queue.Find(start.queued[0])->status, "Aborted. File conversion is still active!");
  // A second start in the library itself is refused: the queue's answer for
  // such a start ends the job as well.
  std::wstring second;
  EXPECT_FALSE(ConvertFileStart(log, ConvertFileSettings{}, second));
  hold.Release();
  RunConvertTimer(queue, 2);
  EXPECT_FALSE(queue.Busy());
  EXPECT_TRUE(listener->WaitFor(
      [&](const Events& events) {
        for (const auto& e : events) {
          if (e.kind == RecordingListener::Kind::Progress && e.port == log &&
              e.text == L"Finished.")
            return true;
        }
        return false;
      },
      std::chrono::seconds(60)));
}

// A merge whose output cannot be opened is a start refused, with the
// library's reason, and not a job that waits for ever.
TEST_F(ConvertOnTheLibrary, AMergeTheLibraryCannotStartEndsItsJob) {
  ASSERT_TRUE(recorder.Connected());
  const wxString a(recorder.Record(dir.File("a.vmlog"), 3));
  const wxString b(recorder.Record(dir.File("b.vmlog"), 3));
  VelmoraStudioConfig settings;
  StoreConvertForm({"VMLOG", 0, 0, true, "0", 1}, settings);
  settings.mergeUseSourceName = false;
  settings.mergeFileName = "joined.vmlog";
  ConvertQueue queue;
  const ConvertStartResult start =
      StartConvertJobs(queue, {a, b}, settings, {}, FileSystemProbe::Real());
  ASSERT_EQ(start.queued.size(), 1u);
  // The merged file's name became a folder since the job was queued.
  std::filesystem::create_directory(dir.Path() / "joined.vmlog");
  const ConvertQueueRun run = ProcessConvertQueue(queue, 2);
  ASSERT_EQ(run.lines.size(), 1u);
  EXPECT_EQ(run.lines[0].level, 0);
  // With the library's reason.
  EXPECT_TRUE(run.lines[0].text.StartsWith("File merge could not be started! "))
      << run.lines[0].text;
  EXPECT_EQ(queue.Find(start.queued[0])->status, "Aborted. File merge could not be started!");
  RunConvertTimer(queue, 2);
  EXPECT_FALSE(queue.Busy());
}

TEST_F(ConvertOnTheLibrary, TheSourceInformationOfARecordedLogLoads) {
  ASSERT_TRUE(recorder.Connected());
  LogWriterSourceInfo written;
  written.createDate = 1700000123;
  written.description = L"field run";
  written.originalFilename = L"node5.log";
  const std::wstring log = recorder.Record(dir.File("info.vmlog"), 3, written);

  LogWriterSourceInfo info;
  info.description = L"kept";
  EXPECT_EQ(LoadSourceInfo({}, info), SourceInfoLoad::NoSource);
  EXPECT_EQ(info.description, L"kept");
  EXPECT_EQ(LoadSourceInfo({wxString(dir.File("none.vmlog"))}, info), SourceInfoLoad::NotReadable);
  EXPECT_EQ(info.description, L"kept");

  EXPECT_EQ(LoadSourceInfo({wxString(log), "/data/second.vmlog"}, info), SourceInfoLoad::Loaded);
  EXPECT_EQ(info.description, L"field run");
  EXPECT_EQ(info.createDate, 1700000123);
  EXPECT_EQ(info.originalFilename, L"node5.log");
  // The load's replay is gone.
  EXPECT_FALSE(ReplayIsActive(log));

  // A replay of the file that runs is neither re-set nor removed.
  ASSERT_TRUE(ReplayUpdate(LogReaderSettings(log, 0, false, LogFileType::ByName)));
  ASSERT_TRUE(ReplayIsActive(log));
  LogWriterSourceInfo untouched;
  untouched.description = L"mine";
  EXPECT_EQ(LoadSourceInfo({wxString(log)}, untouched), SourceInfoLoad::ReplayActive);
  EXPECT_EQ(untouched.description, L"mine");
  EXPECT_TRUE(ReplayIsActive(log));
  EXPECT_FALSE(ReplayGetSamples(log, 1000).empty());
  ReplayRemove(log);
}

}  // namespace velmora::convert_library_calls_test
