#pragma once
// Replay of a native vmlog log file. The native log reader hands out the
// records (framing, resynchronisation, decompression) and the record parser
// turns each into what a live connection would have delivered; this reader
// paces them.
//
// A paced tick reads whole records until at least `batchSize` samples have
// come. Samples beyond the batch are held back by one per-sample wait each
// (`tickInterval` / `batchSize` ms, in steps of at most 10 ms that an update
// or a removal cuts short), or, when a sample takes under a millisecond,
// counted in `lag`, which turns into one extra 10 ms pause before the next
// tick once more than 10 ms worth has gathered. Samples reach the data
// buffers one by one; the listeners get each record's samples together.
// A synchronous read takes whole records until `count` samples have come.
//
// The record parser decodes data payloads through a FlashFileTransform made
// for the replay's transformer (SetTransformFactory; by default the log
// decoding that conversions use, so sample messages are replayed too).

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "io/logger/LogReader.h"

namespace velmora {

class BinaryReader;
class FlashFileTransform;

class VmlogReader : public LogReader {
public:
  using TransformFactory =
      std::function<std::shared_ptr<FlashFileTransform>(std::shared_ptr<TransformSample>)>;
  // Observes every per-sample wait (its length in ms) before it starts.
  using WaitObserver = std::function<void(uint32_t milliseconds)>;

  // Opens the file (strict about the "VMLOG" magic with `validateHeader`).
  // Throws std::runtime_error "Log filename is empty" for an empty name and
  // "No VMLOG file format." from the strict check.
  explicit VmlogReader(const LogReaderSettings& settings);
  // Cuts a running tick's waits short, then stops the replay.
  ~VmlogReader() override;

  SampleMap getSamples(uint32_t count) override;
  LogWriterSourceInfo getFileSourceInfo() override;
  bool scheduleRead() override;
  void Stop(bool releaseTransformer) override;
  bool isFinished() const override;
  void interruptWait() override;

  // Seams of the current context (io/Context.h): set only as a context
  // becomes current or ends, with no other call into the library in flight
  // (a test builds a context with its own); no lock. An empty factory
  // restores the default; it is called as a reader is made.
  static void SetTransformFactory(TransformFactory factory);
  // Empty for none. Called on the Replay thread.
  static void SetWaitObserver(WaitObserver observer);

protected:
  void readHandler(const boost::system::error_code& error) override;

private:
  // One record parsed. False at the end of the file.
  struct Record;
  bool readRecord(Record& record);
  // Waits `milliseconds` in steps of at most 10 ms, leaving early once
  // interruptWait was called.
  void waitPerSample(uint32_t milliseconds);
  uint32_t computeProgress() const;

  std::shared_ptr<FlashFileTransform> recordTransform;  // readerMutex
  std::shared_ptr<BinaryReader> fileReader;             // readerMutex
  std::atomic<bool> finished{false};
  std::atomic<bool> interruptRequested{false};
  uint32_t currentNodeID = 0;  // readerMutex
  int32_t lag = 0;             // readerMutex
  // Under the context's leaf lock (leafLock): the source information, which
  // lookups read without readerMutex, and with waitWake the per-sample
  // waits, which interruptWait ends (a wait releases it while it sleeps).
  LogWriterSourceInfo sourceInfo;  // leafLock
  std::vector<uint8_t> buffer;     // readerMutex: one record, reused
  std::condition_variable waitWake;
};

}  // namespace velmora
