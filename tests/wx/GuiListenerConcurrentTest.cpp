// The library event bridge between real library threads and a GUI thread of
// the test's own: a flash download from a simulated node reports progress
// while the handlers that the bridge's posted calls run ask the library for
// the node's active downloads and send it commands, as the download dialog
// does. A handler that ran while the bridge held its lock would wait for the
// flash registry, whose holder waits for the bridge to take its report.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/SensorInfo.h"
#include "data/ServiceMessage.h"
#include "data/TransformSample.h"
#include "data/VelmoraCommands.h"
#include "data/VelmoraConfig.h"
#include "data/command/FlashCommands.h"
#include "data/command/LoggingCommands.h"
#include "dll/LogSettings.h"
#include "dll/Velmora.h"
#include "dll/VelmoraLongOps.h"
#include "io/AsyncThread.h"
#include "io/ConnectionHandler.h"
#include "io/FlashAPI.h"
#include "support/ConnectionKit.h"
#include "support/GuiQueue.h"
#include "support/ManualClock.h"
#include "support/PipeNodeKit.h"
#include "support/RecordingListener.h"
#include "support/SimulatedFlash.h"
#include "support/SimulatedGateway.h"
#include "support/TempDir.h"
#include "support/Watchdog.h"
#include "wx/GuiListener.h"
#include "wx/GuiListenerTarget.h"

namespace velmora::gui_listener_concurrent_test {

constexpr uint32_t kNode = 5;

using test::GuiQueue;

// A download dialog as the window's handlers drive it: every progress report
// and every received command makes it look at the node's active downloads
// and send the node a command.
class DownloadDialogRecorder : public GuiListenerTarget {
public:
  explicit DownloadDialogRecorder(std::wstring port) : port_(std::move(port)) {}

  std::vector<std::wstring> messages;
  size_t activeSeen = 0;
  size_t commandsSent = 0;
  size_t finished = 0;

  void ClearPortNodes(const std::wstring&, bool) override {}
  void StatusUpdate(const std::wstring&, bool, const std::wstring&) override {}
  void PortMessage(const std::wstring&, const std::wstring&) override {}
  void UpdateNodeList(const std::wstring&, uint32_t, bool, bool) override {}
  void ReceivedConfig(const std::wstring&, uint32_t, std::shared_ptr<VelmoraConfig>) override {}
  void ReceivedCommand(const std::wstring& port, uint32_t node,
                       std::shared_ptr<VelmoraCommands>) override {
    if (port == port_ && node == kNode) CallIntoLibrary();
  }
  void SyncRTC(const std::wstring&, uint32_t, uint32_t) override {}
  void HandleGpsSample(const std::wstring&, uint32_t, const Sample&) override {}
  void ProgressUpdate(const std::wstring& port, uint32_t node, ProgressUpdateType type, int,
                      const std::wstring& text) override {
    if (port != port_ || node != kNode || type != ProgressUpdateType::FlashDownload) return;
    messages.push_back(text);
    CallIntoLibrary();
    if (text.find(L":Finished.:") != std::wstring::npos ||
        text.find(L":Aborted.:") != std::wstring::npos)
      ++finished;
  }
  void ReceivedServiceResponse(const std::wstring&, uint32_t,
                               std::shared_ptr<ServiceResponse>) override {}

private:
  void CallIntoLibrary() {
    activeSeen += DownloadFlashGetActive(port_, kNode).size();
    const VelmoraCommands command(std::make_shared<LoggingGetFirstRequest>());
    commandsSent += SendCommand(port_, command, kNode) ? 1 : 0;
  }
  std::wstring port_;
};

class GuiListenerConcurrent : public ::testing::Test {
protected:
  void TearDown() override {
    FlashAPI::RemoveAll(port);
    ConnectionRemoveListener(recorder, L"");
    ConnectionRemoveListener(bridge, L"");
  }

  test::IoThreadsGuard threads;
  test::TempDir dir;
  const std::wstring port = L"/dev/ttyUSB7";
  GuiQueue queue;
  DownloadDialogRecorder dialog{port};
  std::shared_ptr<GuiListener> bridge = std::make_shared<GuiListener>(
      &dialog, [this](std::function<void()> call) { queue.Post(std::move(call)); });
  std::shared_ptr<test::SimulatedFlash> flash = std::make_shared<test::SimulatedFlash>();
  std::shared_ptr<test::SimulatedGateway> gateway = std::make_shared<test::SimulatedGateway>();
  std::shared_ptr<test::RecordingListener> recorder = std::make_shared<test::RecordingListener>();
  test::RegistryGuard registry;
};

TEST_F(GuiListenerConcurrent, HandlersCallTheLibraryWhileAFlashDownloadReportsProgress) {
  const auto content = test::PatternBytes(20000);
  const std::vector<std::wstring> files = {L"RUN1.BIN", L"RUN2.BIN", L"RUN3.BIN"};
  for (const auto& file : files) flash->PutFile(file, content);
  flash->SetBlockSize(50);
  test::SimulatedNodeSpec spec(kNode);
  spec.config = test::QuietNodeConfig();
  spec.flash = flash;
  gateway->AddNode(spec);
  FlashAPI::ResetShutdown();
  ConnectionAddListener(recorder, L"");
  ConnectionAddListener(bridge, L"");
  ASSERT_TRUE(ConnectionUpdate(test::PipeSettings(port, gateway)));
  ASSERT_TRUE(test::AttachGateway(port, *gateway, *recorder, {kNode}));
  test::DrainIoThread(AsyncThread::Listen);

  // The node's listing, as its FlashListEx response gives it.
  const auto transformer = ConnectionHandler::getTransformer(port);
  ASSERT_TRUE(transformer);
  for (const auto& file : files) {
    std::vector<uint8_t> listing{0};
    for (uint32_t v :
         {1'700'000'000u, 1'700'000'001u, 1'700'000'002u, static_cast<uint32_t>(content.size())}) {
      for (int shift = 24; shift >= 0; shift -= 8) listing.push_back(uint8_t(v >> shift));
    }
    for (wchar_t c : file) listing.push_back(static_cast<uint8_t>(c));
    listing.insert(listing.end(), {0, 0});
    transformer->addFlashFiles(
        kNode, FlashListExResponse(listing.data(), static_cast<uint32_t>(listing.size())));
  }

  LogWriterSettings settings;
  settings.fileSettings =
      LogWriterFileSettings(true, L"", ExistBehaviour::Overwrite, L"", LogFileType::VMLog);
  {
    // Under ThreadSanitizer on a busy machine the three downloads take tens
    // of seconds; only a lock cycle takes minutes.
    test::Watchdog watchdog("flash download beside the GUI thread's handlers",
                            std::chrono::minutes(5));
    for (const auto& file : files) {
      settings.fileSettings.logfile = dir.File(std::string(file.begin(), file.end()));
      ASSERT_TRUE(DownloadFlashStart(port, kNode, file, settings));
    }
    queue.RunUntil([&] { return dialog.finished == files.size(); });
  }
  for (const auto& file : files) {
    const std::wstring finished = file + L":Finished.:";
    EXPECT_EQ(std::count_if(dialog.messages.begin(), dialog.messages.end(),
                            [&](const std::wstring& m) { return m.starts_with(finished); }),
              1)
        << std::string(file.begin(), file.end());
  }
  // The handlers did reach the library while the download ran.
  EXPECT_GT(dialog.activeSeen, 0u);
  EXPECT_GT(dialog.commandsSent, 0u);
  // Queued, started and ended at least, for each: reports from the flash
  // worker while it held its queue lock.
  EXPECT_GE(dialog.messages.size(), 3 * files.size());
}

}  // namespace velmora::gui_listener_concurrent_test
