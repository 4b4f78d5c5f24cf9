#pragma once
// Converting one log file (a native log, a raw serial capture or a node
// configuration file) into a log of a chosen type: vmlog (the records are
// copied), CSV, BVH, MAT or V3D (the decoded samples and configurations are
// written). A conversion reads its input in one pass, with fresh orientation
// engines; a writer may ask for a second one (a MAT writer whose matrices
// would pass its memory limit: LogWriter::NeedsWritingRun), which starts
// afresh again and reads under a full bar. Each conversion runs on its own
// worker thread ("Convert") and reports progress (type Conversion, the source
// file name as port). From its start to its end a conversion is entered in
// the source lookups (SourceRegistry, kind Conversion) under the source
// name; its transformer is found there during a pass.
//
// Converters live in a registry of the context keyed by the source file name,
// which owns them. Lock: the context's leaf lock guards the registry and each
// converter's worker handle and transformer, held only to enter, remove or
// copy an entry or to move a handle out: never while stopping, joining,
// calling out or destroying what an entry held. Whoever moves a worker's
// handle out joins it; RemoveAll takes every entry out at once and then
// waits for the workers with no lock held, so Find and FindConverter find
// none of them meanwhile, and a worker ending by itself, its entry gone,
// leaves its join to RemoveAll (see the .cpp). A worker that took its own
// entry out is waited for too, until its last report: a context's teardown
// goes on to its I/O loops only after that.

#include <atomic>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "dll/ConvertFileSettings.h"

namespace velmora {

class LogWriter;
class TransformSample;

class BinaryConverter : public std::enable_shared_from_this<BinaryConverter> {
public:
  // Whether a converter is registered under the name; false without looking
  // while a RemoveAll tears the registry down.
  static bool Find(const std::wstring& name);
  // The registered converter, or none; never registers one. Like Find, none
  // without looking while a RemoveAll tears the registry down. A stop uses
  // this: a conversion may end and unregister itself at any moment, and a
  // stop must not leave an idle converter behind in its place.
  static std::shared_ptr<BinaryConverter> FindConverter(const std::wstring& name);
  // The registered converter, or a new idle one registered under the name.
  static std::shared_ptr<BinaryConverter> GetConverter(const std::wstring& name);
  // Stops every conversion in name order, waiting for each, and empties the
  // registry.
  static void RemoveAll();
  // The output types whose writer reports itself supported.
  static std::vector<LogFileType> GetSupportedFileTypes();

  // An idle converter: no name, no writer, no thread. `leaf` is its
  // registry's lock (the context's leaf lock), which outlives it.
  explicit BinaryConverter(std::mutex& leaf);
  ~BinaryConverter();
  BinaryConverter(const BinaryConverter&) = delete;
  BinaryConverter& operator=(const BinaryConverter&) = delete;

  // Creates the writer, gives its file name back and starts the worker.
  // A converter starts once: false, changing nothing, when it was started
  // before. A thread that cannot be started throws std::system_error (the
  // writer and settings stay).
  bool StartConvertFile(const std::wstring& source, const ConvertFileSettings& settings,
                        std::wstring& outputName);
  // Stops the worker: with `wait` returns once it ended (the worker itself
  // asking to wait gets std::system_error, resource_deadlock_would_occur);
  // with `unregister` removes the converter's entry from the registry.
  void StopConvertFile(bool wait, bool unregister);
  bool IsActive() const;
  // The transformer of the running pass; empty before the first and after
  // the end.
  std::shared_ptr<TransformSample> getTransformer() const;

private:
  class Progress;  // the bar's value and the reports (BinaryConverter.cpp)
  struct Pass;     // what one pass over the input reads with

  // The worker's body: its passes, then the writer's close and the last
  // report. `stopToken` ends a pass at its next stop point.
  void ConvertFile(std::stop_token stopToken);
  // One pass: set up with a transformer of its own, its records read, its
  // engines dropped.
  void ConvertPass(uint32_t index, Progress& progress);
  // The pass's records, from the reader to the writer.
  void ReadRecords(Pass& pass, Progress& progress);
  // After the passes: the writer closed, the conversion's state let go and
  // the last report given (the converter may be gone after it).
  void Finish(Progress& progress);
  // The worker's own end: takes its entry and handle out when still
  // registered (else the one who took the entry joins it) and counts itself
  // among the workers RemoveAll waits for; true when it did.
  bool EndOnItsOwn();

  std::wstring name;
  std::atomic<bool> stop{false};
  std::atomic<bool> started_{false};
  std::shared_ptr<LogWriter> writer;
  std::shared_ptr<const ConvertFileSettings> settings;
  LogFileType outputType = LogFileType::CSV;

  // Guards `thread` and `transformer`: held only to copy, move or test them.
  std::mutex& leaf;
  std::jthread thread;
  std::shared_ptr<TransformSample> transformer;

  std::promise<void> threadStored;  // set once `thread` holds the worker
  std::future<void> threadStoredFuture;
};

}  // namespace velmora
