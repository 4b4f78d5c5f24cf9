// Flash download throughput over the external byte pipe: a simulated node
// streams a 256 KiB file as read responses of a given block size; the
// library stores each block at its position in the local file. One
// iteration is one whole download, from the start request to "Finished.".

#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/TransformSample.h"
#include "data/command/FlashCommands.h"
#include "data/config/GlobalSamplingConfig.h"
#include "io/ConnectionHandler.h"
#include "io/FlashAPI.h"
#include "support/ConnectionKit.h"
#include "support/SimulatedFlash.h"
#include "support/SimulatedGateway.h"

namespace velmora {
namespace {

constexpr uint32_t kNode = 5;
constexpr size_t kFileSize = 256 * 1024;

// Counts the downloads that ended.
class EndListener : public StreamListener {
public:
  void ProgressUpdate(const std::wstring&, uint32_t, ProgressUpdateType, int,
                      const std::wstring& text) const override {
    if (text.find(L":Finished.:") == std::wstring::npos &&
        text.find(L":Aborted.:") == std::wstring::npos) {
      return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    ++ended_;
    if (text.find(L":Aborted.:") != std::wstring::npos) ++aborted_;
    changed_.notify_all();
  }
  // Waits for the `n`th end; false when it did not come or was an abort.
  bool Wait(uint64_t n) const {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(60), [&] { return ended_ >= n; }) &&
           aborted_ == 0;
  }

private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  mutable uint64_t ended_ = 0;
  mutable uint64_t aborted_ = 0;
};

void BM_FlashDownload(benchmark::State& state) {
  const auto blockSize = static_cast<size_t>(state.range(0));
  const std::wstring port = L"bench-flash-" + std::to_wstring(blockSize);
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("velmora-flash-bench-" + std::to_string(blockSize));
  std::filesystem::create_directories(dir);

  std::vector<uint8_t> file(kFileSize);
  for (size_t i = 0; i < file.size(); ++i) file[i] = static_cast<uint8_t>(i * 31 + 7);
  auto flash = std::make_shared<test::SimulatedFlash>();
  flash->PutFile(L"BENCH.BIN", file);
  flash->SetBlockSize(blockSize);

  auto gateway = std::make_shared<test::SimulatedGateway>();
  test::SimulatedNodeSpec spec(kNode);
  VelmoraConfig config = test::SimulatedGateway::DefaultConfig();
  auto global = std::make_shared<GlobalSamplingConfig>();
  global->transmitEnable = false;
  config.AddConfig(global);
  spec.config = config;
  spec.flash = flash;
  gateway->AddNode(spec);
  auto listener = std::make_shared<EndListener>();
  ConnectionHandler::AddListener(L"", listener);
  if (!ConnectionHandler::AddConnection(test::PipeSettings(port, gateway))) {
    state.SkipWithError("no connection");
    return;
  }
  gateway->Attach(ConnectionHandler::GetSettings(port).Link<ExternalConnSettings>().reader);
  // The node is known once its listing can be stored in the transformer.
  const auto transformer = ConnectionHandler::getTransformer(port);
  std::vector<uint8_t> listing{0};
  for (uint32_t v : {1u, 1u, 1u, static_cast<uint32_t>(kFileSize)}) {
    for (int shift = 24; shift >= 0; shift -= 8) listing.push_back(uint8_t(v >> shift));
  }
  for (char c : std::string("BENCH.BIN")) listing.push_back(static_cast<uint8_t>(c));
  listing.push_back(0);
  listing.push_back(0);
  transformer->addFlashFiles(
      kNode, FlashListExResponse(listing.data(), static_cast<uint32_t>(listing.size())));
  gateway->WaitFor(
      [](const test::SimulatedGateway::State& s) { return s.configRequests.count(kNode); });

  LogWriterSettings settings;
  settings.fileSettings = LogWriterFileSettings(true, (dir / "bench.bin").wstring(),
                                                ExistBehaviour::Overwrite, L"", LogFileType::VMLog);
  uint64_t downloads = 0;
  for (auto _ : state) {
    if (!FlashAPI::DownloadStart(port, kNode, L"BENCH.BIN", settings) ||
        !listener->Wait(++downloads)) {
      state.SkipWithError("download did not finish");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(downloads * kFileSize));
  state.counters["blocks"] = static_cast<double>((kFileSize + blockSize - 1) / blockSize);

  FlashAPI::RemoveAll(port);
  ConnectionHandler::RemoveListener(L"", listener);
  ConnectionHandler::RemoveAll();
  gateway->Stop();
  std::filesystem::remove_all(dir);
}

// Radio-sized blocks up to the largest a command container carries.
BENCHMARK(BM_FlashDownload)
    ->Arg(128)
    ->Arg(512)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace velmora
