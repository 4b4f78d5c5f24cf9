// The progress of a log conversion reaches the listeners registered with the
// connection registry, with nothing set up by the caller: the library points
// the long operations' progress hook at the registry when it loads.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "data/BinaryConverter.h"
#include "dll/ConvertFileSettings.h"
#include "io/ConnectionHandler.h"
#include "io/logger/VmlogWriter.h"
#include "support/LogCapture.h"
#include "support/RecordingListener.h"
#include "support/SampleMessages.h"
#include "support/TempDir.h"

namespace velmora {
namespace conversion_progress_test {

using test::RecordingListener;
using Kind = RecordingListener::Kind;

// A native log of a few sample messages of node 1.
std::wstring writeLog(const test::TempDir& dir) {
  LogWriterSettings s;
  s.fileSettings.enableLogging = true;
  s.fileSettings.logfile = dir.File("in.vmlog");
  s.fileSettings.existBehaviour = ExistBehaviour::Overwrite;
  s.fileSettings.logFileType = LogFileType::VMLog;
  s.sourceInfo = LogWriterSourceInfo(std::wstring());
  VmlogWriter writer(s, L"", 0, FlashFileItem{}, DeviceInfo{}, false);
  writer.SkipHeader();
  for (uint32_t m = 1; m <= 50; ++m) {
    writer.WriteToFile(
        VmlogWriter::CreateMessageRecord(
            1, 40 * m, false, test::sampleMessage({0}, {test::words({int32_t(m), 2, 3})})),
        -1);
  }
  writer.Close();
  return s.fileSettings.logfile;
}

bool finished(const RecordingListener::Events& events) {
  return std::any_of(events.begin(), events.end(), [](const RecordingListener::Event& e) {
    return e.kind == Kind::Progress && e.text == L"Finished.";
  });
}

TEST(ConversionProgress, ReachesTheListenersForAllPorts) {
  test::LogCapture quiet{-3};
  test::TempDir dir;
  const std::wstring input = writeLog(dir);
  const auto all = std::make_shared<RecordingListener>();
  const auto named = std::make_shared<RecordingListener>();
  ConnectionHandler::AddListener(L"", all);
  ConnectionHandler::AddListener(input, named);

  ConvertFileSettings settings;
  settings.validateFileSettings.validateHeader = true;
  settings.logWriterSettings.fileSettings.enableLogging = true;
  settings.logWriterSettings.fileSettings.logfile = dir.File("out.csv");
  settings.logWriterSettings.fileSettings.existBehaviour = ExistBehaviour::Overwrite;
  settings.logWriterSettings.fileSettings.logFileType = LogFileType::CSV;
  std::wstring output;
  ASSERT_TRUE(BinaryConverter::GetConverter(input)->StartConvertFile(input, settings, output));
  ASSERT_TRUE(all->WaitFor(finished));
  BinaryConverter::RemoveAll();

  const auto reports = all->Of(Kind::Progress);
  ASSERT_GE(reports.size(), 3u);
  for (size_t i = 0; i < reports.size(); ++i) {
    EXPECT_EQ(reports[i].port, input);
    EXPECT_EQ(reports[i].thread, reports.front().thread) << "the converter's worker";
    if (i > 0) {
      EXPECT_GE(reports[i].value, reports[i - 1].value);
    }
  }
  EXPECT_EQ(reports.front().text, L"Converting...");
  EXPECT_EQ(reports.front().value, 0);
  EXPECT_EQ(reports.back().value, 100);
  // Progress goes to the listeners for all ports only, not to those waiting
  // for one name.
  EXPECT_EQ(named->Count(Kind::Progress), 0u);

  ConnectionHandler::RemoveListener(L"", all);
  ConnectionHandler::RemoveListener(input, named);
}

}  // namespace conversion_progress_test
}  // namespace velmora
