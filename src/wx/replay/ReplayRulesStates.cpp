// The replay rules' state machine: real-time replays through the library,
// analyses through their thread.
#include <system_error>

#include "dll/DebugLog.h"
#include "dll/VelmoraReplay.h"
#include "io/FFTHandler.h"
#include "wx/VelmoraStudioConfig.h"
#include "wx/replay/ReplayRules.h"

namespace {

const wxString kReplayPrefix = "log:";

}  // namespace

ReplayRules::ReplayRules(VelmoraStudioConfig& settings, ReplayHost& host)
    : settings_(settings), host_(host) {
  flags_->Set(settings_.replayShowRollbacks, settings_.replayShowDuplicates,
              settings_.replayShowGaps, settings_.replayEnableAnalysisPlots);
}

ReplayRules::~ReplayRules() {
  if (analysis_) analysis_->Stop();
}

wxString ReplayRules::GetReplayPort() const { return kReplayPrefix + settings_.replayLogfile; }

bool ReplayRules::StopsBeforeStart(const wxString& path) const {
  return !path.empty() && (path != settings_.replayLogfile || state_ != State::Idle);
}

void ReplayRules::Start(bool realTime) {
  if (state_ == State::Idle) startedRealTime_ = realTime;
  if (startedRealTime_) {
    SetReplayState(state_ == State::Running ? State::Paused : State::Running);
  } else {
    StartAnalysis();
  }
}

void ReplayRules::ApplySettings() {
  if (state_ != State::Idle && startedRealTime_) SetReplayState(state_);
}

void ReplayRules::SetReplayState(State requested) {
  if (requested == State::Idle) return;
  const std::wstring file = settings_.replayLogfile.ToStdWstring();
  const uint32_t samplesPerSec =
      static_cast<uint32_t>(std::max(settings_.replaySamplesPerSec, int32_t{0}));
  const velmora::LogReaderSettings reader =
      ReaderSettings(settings_, requested == State::Running, ReadInterval(samplesPerSec));
  // The library keeps each listener once per replay (and keeps those given
  // before the replay exists), so a pause, resume or change adds none. An
  // empty one (no TCP forwarding in default mode) is left out: a replay
  // calls every listener it holds.
  for (const auto& listener : host_.FrameListeners()) {
    if (listener) velmora::ReplayAddListener(listener, file);
  }
  velmora::ReplayAddListener(velmora::FFTGetListener(), file);

  const bool wasIdle = state_ == State::Idle;
  bool updated = false;
  try {
    updated = velmora::ReplayUpdate(reader);
  } catch (const std::exception& e) {
    VM_LOG(0, L"Replay of " << file << L" refused: " << e.what());
  }
  if (!updated) {
    host_.AddStatusMessage(
        0, "Unable to replay logfile (correct file type?): " + settings_.replayLogfile);
    return;
  }
  state_ = requested;
  // Only a replay that exists is shown as an open port: a port marked open
  // without one would show a source that does not run and hold up every
  // switch that waits for it to close.
  if (wasIdle) {
    analysisDeviceInfo_.clear();
    const wxString port = GetReplayPort();
    host_.SetPortOpen(port, true);
    host_.SelectPort(PortInfo{port, wxString(), 4, 0});
  }
}

void ReplayRules::Stop(bool realTime) {
  const bool stopRealTime = state_ == State::Idle ? realTime : startedRealTime_;
  if (stopRealTime) {
    velmora::ReplayRemove(settings_.replayLogfile.ToStdWstring());
    host_.SetPortOpen(GetReplayPort(), false);
  } else {
    StopAnalysis();
  }
  state_ = State::Idle;
}

bool ReplayRules::OnSerialUpdate(const wxString& port, bool open, bool realTime) {
  if (open || port != GetReplayPort()) return false;
  Stop(realTime);
  return true;
}

void ReplayRules::StartAnalysis() {
  if (analysis_) {
    const bool pause = state_ == State::Running;
    analysis_->SetPaused(pause);
    state_ = pause ? State::Paused : State::Running;
    return;
  }
  host_.PrintLine(wxString(), true);
  host_.UpdateProgress(0);
  analysisSamples_.clear();
  analysisDeviceInfo_.clear();
  host_.RemovePortDeviceInfo(GetReplayPort());
  flags_->Set(settings_.replayShowRollbacks, settings_.replayShowDuplicates,
              settings_.replayShowGaps, settings_.replayEnableAnalysisPlots);

  // Everything the thread reads of the settings is copied here, on the GUI
  // thread; the calls it posts carry the host, never the thread.
  ReplayHost* host = &host_;
  analysisRun_ = std::make_shared<const bool>(true);
  const std::weak_ptr<const bool> run = analysisRun_;
  LogAnalyzerThread::Output output{
      [host](std::function<void()> call) { host->Post(std::move(call)); },
      [host](const wxString& text) { host->PrintLine(text, false); },
      [host](int percent) { host->UpdateProgress(percent); },
      [host, run] {
        if (!run.expired()) host->AnalysisEnded();
      }};
  try {
    analysis_ = std::make_unique<LogAnalyzerThread>(ReaderSettings(settings_, false, 0), flags_,
                                                    std::move(output));
  } catch (const std::system_error& e) {
    analysisRun_.reset();
    VM_LOG(-1, L"Unable to create thread: error=" << e.code().value());
    return;
  }
  state_ = State::Running;
}

void ReplayRules::StopAnalysis() {
  if (!analysis_) return;
  analysisRun_.reset();
  analysis_->Stop();
  LogAnalyzerThread::Results results = analysis_->TakeResults();
  analysis_.reset();
  host_.PrintLine(results.summary, false);
  for (auto& [node, result] : results.nodes) {
    if (!result.samples.empty()) analysisSamples_[node] = std::move(result.samples);
    analysisDeviceInfo_[node] = result.deviceInfo;
  }
  Plot();
}

void ReplayRules::SetAnalysisOptions(bool rollbacks, bool duplicates, bool gaps, bool plots) {
  settings_.replayShowRollbacks = rollbacks;
  settings_.replayShowDuplicates = duplicates;
  settings_.replayShowGaps = gaps;
  settings_.replayEnableAnalysisPlots = plots;
  flags_->Set(rollbacks, duplicates, gaps, plots);
}

void ReplayRules::Clear() {
  host_.PrintLine(wxString(), true);
  analysisSamples_.clear();
}

void ReplayRules::Plot() {
  if (analysisSamples_.empty()) return;
  // Queued, as a click's follow-up: the plots reload behind what is queued.
  host_.Post([this] { host_.PlotReplaySamples(GetReplayPort(), analysisSamples_); });
}

velmora::DeviceInfo ReplayRules::GetDeviceInfo(uint32_t node) const {
  const auto it = analysisDeviceInfo_.find(node);
  return DeviceInfoFor(it == analysisDeviceInfo_.end() ? nullptr : &it->second, node,
                       IsCsv(settings_.replayLogfile), HardwareID(settings_.replayHardwareType));
}
