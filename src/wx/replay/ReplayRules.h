// The replay dialog without its window: the rules of its settings (read
// interval, slider, rate times nodes, the three checks and their messages,
// the hardware type of a choice entry), its controls for a state, the
// identity it gives a replayed node, and its state machine over the
// library's replay functions and the analysis thread.
//
// One state for both modes: idle, running, paused. In real time Start
// creates the replay running, then pauses and resumes it (the replay is told
// to stop reading by itself, then to read on from where it stands); a
// setting changed meanwhile is applied to the running replay. The
// pseudo-port ("log:" and the file) is marked open and selected in the main
// window only once the replay exists: a file the library refuses (a ".bvh",
// an unreadable file) leaves the state idle and the port untouched, with the
// error in the status list. Stop removes the replay and marks the port
// closed; so does the library's report that the pseudo-port closed.
//
// In analysis mode Start starts a LogAnalyzerThread, then pauses and resumes
// it; Stop (or the analysis's own end, posted by the thread) joins it, then
// takes its results: the summary goes to the results area, each node's
// samples and identity into this object, and the samples to the plots. Only
// the GUI thread touches those results, so they need no lock; the four
// check boxes reach the running thread as atomic copies.
//
// Window-free (wxBase only). GUI thread only.
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "data/DeviceInfo.h"
#include "data/SensorInfo.h"
#include "dll/LogSettings.h"
#include "wx/replay/AnalysisFlags.h"
#include "wx/replay/LogAnalyzerThread.h"
#include "wx/replay/ReplayHost.h"

class VelmoraStudioConfig;

class ReplayRules {
public:
  enum class State { Idle, Running, Paused };

  // ---- settings ----

  // The slider's range; its maximum means unlimited (0 samples a second).
  static constexpr int kSliderMin = 1;
  static constexpr int kSliderMax = 10001;
  // Microseconds between reads; 0 (no wait) for 0 samples a second.
  static uint32_t ReadInterval(uint32_t samplesPerSec);
  // "Read Interval\n" and the rate with " samples/s", or the infinity sign
  // when the read interval would be 0.
  static wxString IntervalLabel(uint32_t samplesPerSec);
  static int SliderPosition(uint32_t samplesPerSec);
  static uint32_t SamplesPerSecFromSlider(int value);
  // In 64 bits, capped at 2147483647.
  static uint32_t SamplesPerSecFromRate(uint32_t rate, uint32_t nodes);
  // A base-10 integer of at least 1 (that fits the 32-bit setting).
  static std::optional<uint32_t> ParseCount(const wxString& text);
  // The hardware type of a "replay/hardwareType" entry.
  static uint32_t HardwareID(int32_t entry);
  static bool IsCsv(const wxString& path);

  // The dialog's inputs as SaveSettings reads them.
  struct Inputs {
    wxString logfile;
    bool fileExists = false;
    wxString samplingRate;
    wxString nodes;
    int slider = kSliderMax;
    int hardwareSelection = 0;
    bool hardwareLastEntry = false;  // the "not CSV" entry is selected
    bool rewrite = false;
  };
  // The outcome: which boxes are red, the collected messages (one line
  // each, ending in a line break), and where the slider goes.
  struct Saved {
    bool fileValid = true;
    bool rateValid = true;
    bool nodesValid = true;
    wxString message;
    std::optional<int> sliderPosition;
    bool Passed() const { return message.empty(); }
  };
  // Checks the inputs and, when all are valid, stores them; nothing is
  // stored otherwise.
  static Saved SaveSettings(VelmoraStudioConfig& settings, const Inputs& inputs, bool sliderMoved,
                            bool rateOrNodesChanged);
  // The info bar's text: the message without one trailing line break.
  static wxString InfoText(const wxString& message);

  // The reader settings of a replay of the "replay/logfile" file; in expert
  // mode with the conversion's validation and the chosen hardware type.
  static velmora::LogReaderSettings ReaderSettings(const VelmoraStudioConfig& settings,
                                                   bool autoRead, uint32_t readInterval);

  // ---- controls ----

  struct Controls {
    bool fileEnabled = false;  // the file box and its browse button
    bool hardwareEnabled = false;
    int hardwareSelection = 0;  // the last entry for a file that is no CSV
    bool rewriteTextEnabled = false;
    bool rewriteEnabled = false;
    bool stopEnabled = false;
    bool plotEnabled = false;
    bool modeEnabled = false;  // both radio buttons
    wxString startLabel;
    wxString startTooltip;
    wxString intervalLabel;
  };
  // `lastEntry` is the index of the choice's last entry.
  static Controls ControlsFor(State state, const VelmoraStudioConfig& settings, bool hasSamples,
                              int lastEntry);

  // The identity of a replayed node: the analysis's record, for a CSV file
  // given the node number and the chosen hardware type when it lacks them.
  static velmora::DeviceInfo DeviceInfoFor(const velmora::DeviceInfo* analysed, uint32_t node,
                                           bool csv, uint32_t hardwareId);

  // ---- the state machine ----

  // Both outlive this object.
  ReplayRules(VelmoraStudioConfig& settings, ReplayHost& host);
  // Joins a running analysis; a real-time replay is left to the library.
  ~ReplayRules();
  ReplayRules(const ReplayRules&) = delete;
  ReplayRules& operator=(const ReplayRules&) = delete;

  State GetState() const { return state_; }
  bool IsReplaying() const { return state_ != State::Idle; }
  bool IsPaused() const { return state_ == State::Paused; }
  // "log:" and the "replay/logfile" setting.
  wxString GetReplayPort() const;

  // Whether a start with this path (the main window's Connect on a "log:"
  // port) must stop first: a path is given and it is another file or a
  // replay runs.
  bool StopsBeforeStart(const wxString& path) const;
  // After the settings were saved: start, pause or resume in the mode given
  // (the mode of a started replay is the one it started in).
  void Start(bool realTime);
  // A setting changed: a running or paused real-time replay takes it.
  void ApplySettings();
  void Stop(bool realTime);
  // A port opened or closed; true when it was the pseudo-port closing,
  // which stops the replay.
  bool OnSerialUpdate(const wxString& port, bool open, bool realTime);

  // Stores the four check boxes and hands them to a running analysis.
  void SetAnalysisOptions(bool rollbacks, bool duplicates, bool gaps, bool plots);
  // Empties the results area and forgets the collected samples (the
  // identities stay).
  void Clear();
  // Queues the collected samples for the plots; nothing without samples.
  void Plot();
  bool HasAnalysisSamples() const { return !analysisSamples_.empty(); }
  const std::map<uint32_t, std::vector<velmora::Sample>>& AnalysisSamples() const {
    return analysisSamples_;
  }
  velmora::DeviceInfo GetDeviceInfo(uint32_t node) const;

private:
  void SetReplayState(State requested);
  void StartAnalysis();
  void StopAnalysis();

  VelmoraStudioConfig& settings_;
  ReplayHost& host_;
  State state_ = State::Idle;
  bool startedRealTime_ = true;
  std::shared_ptr<AnalysisFlags> flags_ = std::make_shared<AnalysisFlags>();
  std::unique_ptr<LogAnalyzerThread> analysis_;
  // Alive while its analysis is: the end an analysis posts is acted on
  // only while it is, so an end still queued when that analysis was stopped
  // (and another started in the same call) stops nothing.
  std::shared_ptr<const bool> analysisRun_;
  std::map<uint32_t, std::vector<velmora::Sample>> analysisSamples_;
  std::map<uint32_t, velmora::DeviceInfo> analysisDeviceInfo_;
};
