// The flash download dialog's file list under a virtual display with the
// dialog hidden: a node's listing of 10,000 files arrives in responses of 20
// files, handled as the main window hands them over (the list redrawn for
// the first and last response, the rows between shown by the once-a-second
// refresh, here once every 50 responses), and the full list sorted by each
// column as a header click sorts it.
//
// Reports the GUI thread's time for the whole listing, the slowest response
// and the mean of the first and the last 100 responses (a handling that grew
// with the rows shown would make the last ones slower), and the time of one
// sort of the 10,000 rows per column.

#include <benchmark/benchmark.h>

#include <wx/app.h>
#include <wx/choice.h>
#include <wx/init.h>
#include <wx/listctrl.h>
#include <wx/xrc/xmlres.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <numeric>
#include <vector>

#include "data/VelmoraCommands.h"
#include "data/command/FlashCommands.h"
#include "wx/DownloadWindow.h"
#include "wx/LayoutLookup.h"
#include "wx/VelmoraStudioConfig.h"
#include "wx/download/DownloadFrame.h"
#include "wx/download/DownloadLayout.h"

namespace {

constexpr uint32_t kNode = 5;
constexpr uint32_t kFiles = 10000;
constexpr uint32_t kChunk = 20;
// Responses between two runs of the once-a-second refresh.
constexpr uint32_t kChunksPerRefresh = 50;
const wxString kPort = "/dev/bench-download";

void StartToolkit() {
  static const bool started = [] {
    static int argc = 1;
    static char name[] = "bench_download_list";
    static char* argv[] = {name, nullptr};
    wxApp::SetInstance(new wxApp());
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) return false;
    wxXmlResource::Get()->InitAllHandlers();
    return wxXmlResource::Get()->Load(VELMORA_RESOURCE_SOURCE_DIR "/VelmoraStudio.xrc");
  }();
  if (!started) std::abort();
}

// The main window as the dialog sees it: one open port with one node.
class BenchFrame : public DownloadFrame {
public:
  BenchFrame() { settings_.portStates[kPort] = 2; }
  wxWindow* Window() override { return nullptr; }
  void AddStatusMessage(int, const wxString&) override {}
  VelmoraStudioConfig& GetSettings() override { return settings_; }
  int GetUserMode() const override { return 0; }
  wxString GetSelectedPort() const override { return kPort; }
  wxString GetNodeName(uint32_t node, const wxString&, bool) override {
    return wxString::Format("Node %u", node);
  }
  velmora::DeviceInfo GetDeviceInfo(const wxString&, uint32_t) override { return {}; }
  std::vector<uint32_t> GetNodeIDs(const wxString&) override { return {kNode}; }
  bool UpdateNodeChoice(wxItemContainer* choice, std::vector<uint32_t>& nodes, int,
                        const wxString&) override {
    if (!nodes.empty()) return false;
    nodes = {kNode};
    choice->Append("Node 5");
    static_cast<wxChoice*>(choice)->SetSelection(0);
    return true;
  }
  wxString SendCommand(const velmora::VelmoraCommands&, uint32_t, const wxString&) override {
    return {};
  }
  void SendFlashFormat(uint32_t, const wxString&, uint32_t) override {}
  wxBitmapBundle GetBitmapBundle(const wxString&, wxSize size, bool) override {
    return wxBitmapBundle::FromBitmap(wxBitmap(size));
  }
  void ShowConvertDialog() override {}
  ConvertDialog* Convert() override { return nullptr; }
  SensorConfigDialog* SensorDialog() override { return nullptr; }

private:
  VelmoraStudioConfig settings_;
};

std::shared_ptr<velmora::VelmoraCommands> Command(std::shared_ptr<velmora::VelmoraCommand> c) {
  return std::make_shared<velmora::VelmoraCommands>(std::move(c));
}

// The status of a node with kFiles files, then its listing responses.
std::shared_ptr<velmora::VelmoraCommands> Status() {
  uint8_t bytes[22] = {0x40, 3};
  auto status = std::make_shared<velmora::FlashStatusResponse>(bytes, sizeof bytes);
  status->memorySize = uint64_t{32} << 30;
  status->freeMemorySize = uint64_t{16} << 30;
  status->nFileSequences = kFiles;
  return Command(status);
}

std::vector<std::shared_ptr<velmora::VelmoraCommands>> Listing() {
  std::vector<std::shared_ptr<velmora::VelmoraCommands>> chunks;
  const uint8_t header = 0;
  for (uint32_t from = 0; from < kFiles; from += kChunk) {
    auto chunk = std::make_shared<velmora::FlashListExResponse>(&header, 1);
    for (uint32_t i = from; i < from + kChunk; ++i) {
      // Sizes across the 32-bit range, times in a different order.
      chunk->flashFile.emplace_back(L"LOG" + std::to_wstring(10000000 + i) + L".LOG",
                                    (i * 2654435761u) % 4000000000u,
                                    1'700'000'000 + (i * 7919) % kFiles, 0, 0);
    }
    chunks.push_back(Command(chunk));
  }
  return chunks;
}

// A hidden dialog with the node selected and its status known.
std::unique_ptr<DownloadWindow> NewDialog() {
  auto dialog = std::make_unique<DownloadWindow>(std::make_unique<BenchFrame>());
  dialog->OnNodeUpdate(kPort, static_cast<int>(kNode), false);
  dialog->OnCommandUpdate(kPort, kNode, Status());
  return dialog;
}

using Clock = std::chrono::steady_clock;
double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void BM_ListingOf10000Files(benchmark::State& state) {
  StartToolkit();
  const auto chunks = Listing();
  double slowest = 0, first = 0, last = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto dialog = NewDialog();
    std::vector<double> times;
    state.ResumeTiming();
    for (size_t i = 0; i < chunks.size(); ++i) {
      const auto start = Clock::now();
      dialog->OnCommandUpdate(kPort, kNode, chunks[i]);
      if ((i + 1) % kChunksPerRefresh == 0) dialog->UpdateTimeouts();
      times.push_back(Ms(Clock::now() - start));
    }
    state.PauseTiming();
    auto* list = FindLayoutControl<wxListCtrl>(dialog.get(), download_layout::kList);
    if (!list || list->GetItemCount() != static_cast<int>(kFiles)) std::abort();
    slowest = *std::max_element(times.begin(), times.end());
    first = std::accumulate(times.begin(), times.begin() + 100, 0.0) / 100;
    last = std::accumulate(times.end() - 100, times.end(), 0.0) / 100;
    dialog.reset();
    state.ResumeTiming();
  }
  state.counters["slowest_response_ms"] = slowest;
  state.counters["first_100_mean_ms"] = first;
  state.counters["last_100_mean_ms"] = last;
}
BENCHMARK(BM_ListingOf10000Files)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_SortOf10000Rows(benchmark::State& state) {
  StartToolkit();
  auto dialog = NewDialog();
  for (const auto& chunk : Listing()) dialog->OnCommandUpdate(kPort, kNode, chunk);
  auto* list = FindLayoutControl<wxListCtrl>(dialog.get(), download_layout::kList);
  if (!list || list->GetItemCount() != static_cast<int>(kFiles)) std::abort();
  wxListEvent click(wxEVT_LIST_COL_CLICK, list->GetId());
  click.SetEventObject(list);
  click.m_col = static_cast<int>(state.range(0));
  for (auto _ : state) list->GetEventHandler()->ProcessEvent(click);
}
BENCHMARK(BM_SortOf10000Rows)
    ->DenseRange(0, download_layout::kColumns.size() - 1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
