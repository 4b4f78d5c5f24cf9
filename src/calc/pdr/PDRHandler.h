#pragma once
// One data source's dead reckoning: a track generator per node, the source's
// step log (a CSV file beside the source's own CSV log, postfix "-pdr"), and
// the tracks of a closed source kept for the preserve interval so that a quick
// reconnection continues them.
//
// Every handler lives in one process-wide registry under the handlers lock,
// and all generator work of all sources runs under that lock. Lock order:
// handlers lock, then the orientation registry's lock, then the current
// context's leaf lock (the settings store, PDR_API.h). The handlers lock also
// guards the step listeners' set (every step is found under it, so the set is
// read where the steps are made), the step-log settings per source and each
// handler's step writer, made, written and released under it (the writer's
// lock and its source lookups come after it).
//
// Threads: a handler works on the thread that delivers its source's samples
// ("Listen" for connections and replays, a conversion's worker); the step
// listeners (held at most once each) are called there with the handlers lock
// held, so a step listener must not add or remove step listeners.
// A closed source's handler expires by the orientation registry's clock, so
// its tracks and its orientation engines go together.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace velmora {
class VelmoraConfig;
class CSVLogWriter;
struct Sample;
struct LogWriterSettings;
}  // namespace velmora

namespace velmora::pdr {

class GeneratePDR;
class PDRListener;
struct PDRStep;

class PDRHandler {
public:
  // The entry for data: samples (and possibly configurations) of one node of
  // a source. Nothing while dead reckoning is off.
  static void Receive(const std::wstring& source, uint32_t node,
                      const std::shared_ptr<std::vector<VelmoraConfig>>& configs,
                      const std::shared_ptr<std::vector<Sample>>& samples);
  // The same samples once more, after a Reset of the source (a conversion's
  // writing pass over the input its first pass read): the tracks, and the
  // gains they steer in the orientation engines, follow them as before, and
  // nobody hears their steps again (neither the step listeners nor the step
  // log).
  static void Replay(const std::wstring& source, uint32_t node,
                     const std::shared_ptr<std::vector<VelmoraConfig>>& configs,
                     const std::shared_ptr<std::vector<Sample>>& samples);
  // The source has closed: its handler goes, or stays (tracks, no step log)
  // for the preserve interval while dead reckoning is on.
  static void Remove(const std::wstring& source);
  // The source's logging settings changed; true when a step log was
  // (re)opened.
  static bool UpdateLogging(const std::wstring& source, const LogWriterSettings& settings);

  // Drops every handler (dead reckoning switched off).
  static void RemoveAll();
  static void AddListener(const std::shared_ptr<PDRListener>& listener);
  static void RemoveListener(const std::shared_ptr<PDRListener>& listener);
  // The handlers lock, for callers that reset handlers and the orientation
  // engines in one step.
  static std::mutex& HandlersMutex();
  // Drops generators: `node` 0 every node of the source, else that node;
  // an empty source means every source. The caller holds the handlers lock.
  static void ResetLocked(const std::wstring& source, uint32_t node);

  explicit PDRHandler(const std::wstring& source);
  ~PDRHandler();
  PDRHandler(const PDRHandler&) = delete;
  PDRHandler& operator=(const PDRHandler&) = delete;

  // With `tell` off the steps are made but reach nobody (Replay).
  void AddSamples(uint32_t node, const std::vector<Sample>& samples, bool tell = true);
  void OnStep(uint32_t node, const std::shared_ptr<PDRStep>& step);
  void Reset(uint32_t node);
  // Makes (or releases) the step writer from the source's stored log
  // settings; see the .cpp for the result.
  bool OpenLog();
  void CloseLog();
  uint32_t GetRate(uint32_t node) const;
  uint32_t GetConfiguredRate(uint32_t node) const;

  // The step log's header line.
  static const std::wstring& StepLogHeader();

private:
  static void Deliver(const std::wstring& source, uint32_t node,
                      const std::shared_ptr<std::vector<VelmoraConfig>>& configs,
                      const std::shared_ptr<std::vector<Sample>>& samples, bool tell);

  std::map<uint32_t, std::shared_ptr<GeneratePDR>> nodes;
  std::wstring source;
  std::shared_ptr<CSVLogWriter> stepWriter;
  std::map<uint32_t, bool> headerWritten;
  int64_t expiry = 0;  // seconds since 1970; 0 none
};

}  // namespace velmora::pdr
