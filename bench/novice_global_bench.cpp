// One keystroke in the rate box of the default-mode sensor dialog's "Global"
// page, under a virtual display with the dialog hidden: 63 checked nodes,
// each with a global sampling and a radio record, every keystroke turning the
// page into two records per node, comparing them with the received ones,
// marking the tree and updating the hints. The rate alternates between 200
// and 100 Hz, so every keystroke changes every node's record and its mark.
// Reports the 50th and 99th percentiles of one keystroke against one frame
// of 16 ms.

#include <benchmark/benchmark.h>

#include <wx/app.h>
#include <wx/combobox.h>
#include <wx/filesys.h>
#include <wx/init.h>
#include <wx/xrc/xmlres.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

#include "data/DeviceInfo.h"
#include "data/VelmoraConfig.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/RadioConfig.h"
#include "wx/LayoutLookup.h"
#include "wx/SensorSettingsDialog.h"
#include "wx/VelmoraStudioConfig.h"
#include "wx/controls/wxCheckedListCtrl.h"
#include "wx/novice/NoviceLayout.h"
#include "wx/sensor/SensorConfigFrame.h"

namespace {

constexpr uint32_t kNodes = 63;
constexpr double kFrameMs = 16;
const wxString kPort = "/dev/bench-novice";

void StartToolkit() {
  static const bool started = [] {
    static int argc = 1;
    static char name[] = "bench_novice_global";
    static char* argv[] = {name, nullptr};
    wxApp::SetInstance(new wxApp());
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) return false;
    wxXmlResource::Get()->InitAllHandlers();
    return wxXmlResource::Get()->Load(VELMORA_RESOURCE_SOURCE_DIR "/ConfigNovice.xrc");
  }();
  if (!started) std::abort();
}

// The main window as the dialog sees it: one started port with the nodes.
class BenchFrame : public SensorConfigFrame {
public:
  void AddStatusMessage(int, const wxString&) override {}
  wxString GetSelectedPort() const override { return kPort; }
  int GetPortState(const wxString&) const override { return kPortStarted; }
  velmora::DeviceInfo GetDeviceInfo(const wxString&, uint32_t node) override {
    velmora::DeviceInfo device;
    device.hardwareID = velmora::ServiceHardwareTypeID::Kavel;
    device.serialNr = velmora::DeviceInfo::ToSerialNr(device.hardwareID, node);
    return device;
  }
  wxString GetNodeName(uint32_t node, const wxString&, bool) override {
    return wxString::Format("Node %u", node);
  }
  std::vector<uint32_t> GetNodeIDs(const wxString&) override {
    std::vector<uint32_t> nodes;
    for (uint32_t node = 1; node <= kNodes; ++node) nodes.push_back(node);
    return nodes;
  }
  VelmoraStudioConfig& GetSettings() override { return settings_; }
  void StartStoreConfigTimer(const wxString&, uint32_t, int, bool) override {}
  void SendConfigStore(uint32_t, const wxString&) override {}
  void CancelStoreConfigTimer(const wxString&, uint32_t) override {}
  bool IsFlashLogging(const wxString&, uint32_t) override { return false; }
  size_t RemoveFFTNode(uint32_t) override { return 0; }
  void UpdatePlotBufferSize() override {}
  void IOConfigUpdate(const wxString&, uint32_t, std::shared_ptr<velmora::VelmoraConfig>) override {
  }
  void Post(std::function<void()> call) override { wxTheApp->CallAfter(std::move(call)); }

private:
  VelmoraStudioConfig settings_;
};

velmora::VelmoraConfig BenchNodeSet() {
  velmora::VelmoraConfig set;
  auto global = std::make_shared<velmora::GlobalSamplingConfig>();
  global->freq = 100;
  set.AddConfig(global);
  set.AddConfig(std::make_shared<velmora::RadioConfig>());
  return set;
}

void BM_GlobalKeystroke(benchmark::State& state) {
  StartToolkit();
  auto* dialog = new SensorConfigNoviceDialog(std::make_unique<BenchFrame>());
  for (uint32_t node = 1; node <= kNodes; ++node) {
    dialog->Store().Received(kPort)[node] = BenchNodeSet();
    dialog->Store().Current(kPort)[node] = BenchNodeSet();
  }
  dialog->UpdateNodeID(-1, false);
  dialog->SelectNode(1);
  wxTheApp->ProcessPendingEvents();
  dialog->GetNodeList()->CheckAll(true);
  dialog->AddSensorsToTree(dialog->Store().Current(kPort)[1], 1);
  dialog->SelectInTree("Global");
  dialog->UseGlobalConfig(dialog->Store().Current(kPort)[1]);
  wxTheApp->ProcessPendingEvents();
  if (dialog->GetCheckedNodes().size() != kNodes) {
    state.SkipWithError("not every node is checked");
    dialog->Destroy();
    return;
  }
  auto* rate =
      FindLayoutControl<wxComboBox>(dialog, sensor_config_novice_layout::kGlobalSamplingRate);

  std::vector<double> keystrokes;
  bool high = false;
  for (auto _ : state) {
    high = !high;
    const auto start = std::chrono::steady_clock::now();
    rate->SetValue(high ? "200" : "100");
    keystrokes.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count());
  }
  // Every node carries the last rate and its mark.
  if (dialog->Store().Current(kPort)[kNodes].GetGlobalSamplingConfig().freq != (high ? 200 : 100))
    state.SkipWithError("the keystroke did not reach the last node");
  std::sort(keystrokes.begin(), keystrokes.end());
  const auto at = [&](double q) {
    return keystrokes.empty() ? 0.0
                              : keystrokes[static_cast<std::size_t>(q * (keystrokes.size() - 1))];
  };
  state.counters["p50_ms"] = at(0.50);
  state.counters["p99_ms"] = at(0.99);
  state.counters["max_ms"] = keystrokes.empty() ? 0.0 : keystrokes.back();
  state.counters["budget_ms"] = kFrameMs;
  state.counters["nodes"] = kNodes;
  dialog->Destroy();
  wxTheApp->ProcessPendingEvents();
}
BENCHMARK(BM_GlobalKeystroke)->Unit(benchmark::kMillisecond)->Iterations(400);

}  // namespace
