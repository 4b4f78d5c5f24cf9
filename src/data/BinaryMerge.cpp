#include "data/BinaryMerge.h"

#include <pthread.h>

#include <algorithm>
#include <exception>
#include <mutex>
#include <stdexcept>

#include "data/BinaryReader.h"
#include "data/DeviceInfo.h"
#include "data/EndingWorkers.h"
#include "data/FlashFile.h"
#include "data/JobStop.h"
#include "data/LogDecoding.h"
#include "data/LogSourceTransform.h"
#include "data/LongOperationHooks.h"
#include "data/SensorInfo.h"
#include "data/TransformSample.h"
#include "data/Utils.h"
#include "data/VelmoraConfig.h"
#include "data/command/FlashCommands.h"
#include "dll/DebugLog.h"
#include "io/AsyncThread.h"
#include "io/Context.h"
#include "io/logger/VmlogWriter.h"

namespace velmora {

// The merges, a part of the context, on the context's leaf lock: it guards
// the table and each merge's worker handle, and is held only to enter, remove
// or copy an entry or to move a handle out; never while opening, stopping,
// joining or destroying a merge. Whoever moves a worker's handle out joins
// it: a stop (Stop, RemoveAll) waits for the worker with no lock held and
// then removes the entry, so the name stays taken until the worker ended; a
// worker ending by itself takes its handle and its entry out together, unless
// a stop took the handle first, and counts among the workers RemoveAll waits
// for until its last report (`EndingWorkers`).
struct MergeRegistry {
  explicit MergeRegistry(std::mutex& leafLock) : leaf(leafLock) {}

  std::mutex& leaf;
  std::map<std::wstring, std::shared_ptr<BinaryMerge>> merges;
  EndingWorkers ending;  // under `leaf`
};

Context::Part<MergeRegistry> MakeMergeRegistry(std::mutex& leaf) {
  return {new MergeRegistry(leaf), [](MergeRegistry* registry) { delete registry; }};
}

void RemoveAllMerges() { BinaryMerge::RemoveAll(); }

namespace {

MergeRegistry& mergeRegistry() { return Context::Current().Merges(); }

// Removes the entry of `name` when it is `merge`; the entry is released by
// the caller, after the lock.
std::shared_ptr<BinaryMerge> takeMergeEntry(MergeRegistry& r, const std::wstring& name,
                                            const BinaryMerge* merge) {
  std::lock_guard<std::mutex> lock(r.leaf);
  const auto it = r.merges.find(name);
  if (it == r.merges.end() || it->second.get() != merge) return nullptr;
  std::shared_ptr<BinaryMerge> entry = std::move(it->second);
  r.merges.erase(it);
  return entry;
}

std::atomic<uint64_t> peakPending{0};

constexpr uint32_t kWritePeriod = 1000;  // passes between periodic writes

uint32_t readLength(const std::vector<uint8_t>& bytes) {
  return (static_cast<uint32_t>(bytes[0]) << 24) | (static_cast<uint32_t>(bytes[1]) << 16) |
         (static_cast<uint32_t>(bytes[2]) << 8) | bytes[3];
}

// A record kept as read, in the 4-byte length form of the output: a record
// behind a 1-byte length field L becomes one of length L + 3.
void toFourByteForm(std::vector<uint8_t>& record, uint32_t lengthBytes) {
  if (lengthBytes != 1 || record.empty()) return;
  const uint32_t length = static_cast<uint32_t>(record.size()) + 3;
  record[0] = static_cast<uint8_t>(length & 0xFF);
  const uint8_t head[3] = {static_cast<uint8_t>(length >> 24), static_cast<uint8_t>(length >> 16),
                           static_cast<uint8_t>(length >> 8)};
  record.insert(record.begin(), head, head + 3);
}

// The running minimum of the inputs' keys that `counts` selects: an input at
// key 0 sets it to 0, and the next input's key is then taken as it is.
template <typename Pred>
uint32_t runningMinimum(const std::vector<MergeInput>& inputs, Pred counts) {
  uint32_t m = 0;
  for (const auto& in : inputs) {
    if (!counts(in)) continue;
    if (m == 0 || in.sn < m) m = in.sn;
  }
  return m;
}

}  // namespace

MergeInput::MergeInput(const std::wstring& name)
    : fileName(name),
      reader(std::make_shared<BinaryReader>(name, true)),
      transform(std::make_shared<TransformSample>(name, SourceKind::File)),
      source(std::make_shared<LogSourceTransform>(transform, LogDecoding::GetCurrent())) {}

bool BinaryMerge::Start(const LogWriterSettings& settings, const std::vector<std::wstring>& files,
                        std::wstring& outputName) {
  if (files.empty() || settings.fileSettings.logfile.empty() ||
      settings.fileSettings.GetLogFileTypeUsed() != LogFileType::VMLog) {
    return false;
  }
  auto& r = mergeRegistry();
  const std::wstring& name = settings.fileSettings.logfile;
  std::shared_ptr<BinaryMerge> merge;
  {
    // Entered before it opens its output, so that one start of a name opens it.
    std::lock_guard<std::mutex> lock(r.leaf);
    if (r.merges.count(name) != 0) return false;
    merge = std::make_shared<BinaryMerge>(r.leaf, settings, files);
    r.merges.emplace(name, merge);
  }
  try {
    merge->Open();
  } catch (...) {
    takeMergeEntry(r, name, merge.get());
    throw;
  }
  outputName = merge->outputFileName;
  return true;
}

void BinaryMerge::Stop(const std::wstring& name) {
  auto& r = mergeRegistry();
  std::shared_ptr<BinaryMerge> merge;
  {
    std::lock_guard<std::mutex> lock(r.leaf);
    const auto it = r.merges.find(name);
    if (it == r.merges.end()) return;
    merge = it->second;
  }
  // The name stays taken until the worker ended.
  merge->StopMerge();
  takeMergeEntry(r, name, merge.get());
}

bool BinaryMerge::IsActive(const std::wstring& name) {
  auto& r = mergeRegistry();
  std::lock_guard<std::mutex> lock(r.leaf);
  return r.merges.count(name) != 0;
}

void BinaryMerge::RemoveAll() {
  auto& r = mergeRegistry();
  std::vector<std::pair<std::wstring, std::shared_ptr<BinaryMerge>>> all;
  {
    std::lock_guard<std::mutex> lock(r.leaf);
    all.assign(r.merges.begin(), r.merges.end());
  }
  for (auto& [name, merge] : all) merge->StopMerge();
  for (auto& [name, merge] : all) takeMergeEntry(r, name, merge.get());
  // A worker that took its own handle out before the copy above still posts
  // its join to "Serial" and reports its end: the teardown waits for it.
  r.ending.WaitNone(r.leaf);
}

uint64_t BinaryMerge::PeakPendingBytes() { return peakPending.load(); }
void BinaryMerge::ResetPeakPendingBytes() { peakPending.store(0); }

BinaryMerge::BinaryMerge(std::mutex& leafLock, const LogWriterSettings& settings_,
                         const std::vector<std::wstring>& files_)
    : leaf(leafLock),
      fileName(settings_.fileSettings.logfile),
      files(files_),
      settings(settings_) {}

void BinaryMerge::Open() {
  writer = std::make_shared<VmlogWriter>(settings, L"", 0, FlashFileItem{}, DeviceInfo{}, true);
  writer->SkipHeader();
  outputFileName = writer->GetFileName();
  startedFuture = started.get_future();
  std::jthread worker([this](std::stop_token stopToken) { StartMerge(std::move(stopToken)); });
  {
    std::lock_guard<std::mutex> lock(leaf);
    thread = std::move(worker);
  }
  started.set_value();
}

// A merge is destroyed by the registry; its worker has been stopped or has
// handed its handle over by then. One still attached (a stop that came while
// it opened took its entry before its handle was stored) is stopped and
// joined here, or by "Serial" when this is the worker itself.
BinaryMerge::~BinaryMerge() {
  if (thread.joinable()) {
    stop.store(true);
    thread.request_stop();
    AsyncThread::JoinOnSerial(std::move(thread));
  }
}

void BinaryMerge::StopMerge() {
  VM_LOG(1, "Stopping merge");
  // Set even before the handle is stored: a worker not yet started then
  // aborts at once.
  stop.store(true);
  std::jthread handle;
  {
    std::lock_guard<std::mutex> lock(leaf);
    handle = std::move(thread);
  }
  if (!handle.joinable()) return;
  if (utils::useInterrupts()) {
    VM_LOG(0, "Trying to interrupt thread");
    handle.request_stop();
  }
  AsyncThread::JoinOnSerial(std::move(handle));
  VM_LOG(0, "Thread destruction");
}

bool BinaryMerge::EndOnItsOwn(MergeRegistry& r) {
  std::jthread handle;
  std::shared_ptr<BinaryMerge> self;  // may be the last reference to this
  {
    std::lock_guard<std::mutex> lock(leaf);
    // A stop that took the handle first joins this worker and removes the entry.
    if (!thread.joinable()) return false;
    handle = std::move(thread);
    r.ending.BeganLocked();
    const auto it = r.merges.find(fileName);
    if (it != r.merges.end() && it->second.get() == this) {
      self = std::move(it->second);
      r.merges.erase(it);
    }
  }
  VM_LOG(1, "Stopping merge");
  // This thread cannot join itself: "Serial" does, once it has returned.
  AsyncThread::JoinOnSerial(std::move(handle));
  VM_LOG(0, "Thread destruction");
  return true;
}

int32_t BinaryMerge::GetFileWithFrameCounterIndex() {
  std::vector<MergeInput> inputs;
  for (const auto& name : files) {
    try {
      inputs.emplace_back(name);
    } catch (const std::runtime_error&) {
      // Not a native log: left out of the merge without a report.
    }
  }
  size_t withoutFrameCounters = 0;
  int32_t candidate = -1;
  bool anyFrameCounters = false;
  bool current = false;  // the input being read uses frame counters
  const auto classify = [&](size_t i) {
    if (current) {
      anyFrameCounters = true;
    } else {
      ++withoutFrameCounters;
      candidate = static_cast<int32_t>(i);
    }
  };
  size_t i = 0;
  try {
    std::vector<uint8_t> record;
    for (; i < inputs.size() && !stop.load(); ++i) {
      auto& in = inputs[i];
      current = false;
      uint64_t skipped = 0;
      while (!stop.load() && in.reader->ReadSegment(record, true, skipped)) {
        if (record.size() < 4) break;
        bool samples = false;
        try {
          const FlashFile f(record, in.reader->GetLengthBytes(), *in.source, in.nodeID);
          if (f.nodeID != 0) {
            in.nodeID = f.nodeID;
            if (in.transform->hasFrameCounter(f.nodeID)) current = true;
          }
          samples = !f.samples->empty();
        } catch (const std::exception& e) {
          VM_LOG(0, "skipping a record that cannot be parsed: " << e.what());
        }
        if (samples) break;
        JobStop::Check();
      }
      classify(i);
    }
  } catch (const JobStopped&) {
    VM_LOG(0, "Thread interrupt, aborting merge");
    // The input being read counts with what was learned of it.
    classify(i);
  }
  if (!anyFrameCounters) return -2;
  return withoutFrameCounters == 1 ? candidate : -1;
}

void BinaryMerge::StartMerge(std::stop_token stopToken) {
  // The handle is stored before the worker may hand it over at its end.
  startedFuture.wait();
  // The stop points below, in the readers and in a listener on this thread.
  const JobStop job(std::move(stopToken));
  pthread_setname_np(pthread_self(), "Merge");
  utils::setThreadName(0, L"Merge");
  const LongOperationHooks hooks = LongOperationHooks::Get();
  const auto report = [&](int value, const wchar_t* text) {
    hooks.Progress(fileName, 0, ProgressUpdateType::Merge, value, text);
  };

  int32_t reference = -2;
  try {
    reference = GetFileWithFrameCounterIndex();
  } catch (const JobStopped&) {
    // A stop outside the scan's own handling (opening the inputs).
    VM_LOG(0, "Thread interrupt, aborting merge");
  }

  std::vector<MergeInput> inputs;
  uint64_t totalSize = 0;
  std::map<uint32_t, std::vector<uint8_t>> pending;
  uint64_t pendingBytes = 0;
  const auto notePending = [&](uint64_t added) {
    pendingBytes += added;
    uint64_t peak = peakPending.load();
    while (pendingBytes > peak && !peakPending.compare_exchange_weak(peak, pendingBytes)) {
    }
  };
  const auto writeEntry = [&](std::map<uint32_t, std::vector<uint8_t>>::iterator it) {
    writer->WriteToFile(it->second, -1);
    pendingBytes -= it->second.size();
    return pending.erase(it);
  };

  try {
    for (const auto& name : files) {
      try {
        inputs.emplace_back(name);
        totalSize += inputs.back().reader->GetSize();
      } catch (const std::runtime_error&) {
        // Not a native log: left out without a report.
      }
    }
    // The scan and the merge open the inputs separately; an index the merge
    // does not have counts as no single reference.
    if (reference >= static_cast<int32_t>(inputs.size())) reference = -1;
    report(0, L"Merging...");

    const std::shared_ptr<const LogDecoding> decoding = LogDecoding::GetCurrent();
    const std::wstring ownDescription = settings.sourceInfo.description;
    int32_t lastPercentage = 0;
    uint32_t passes = 0;
    std::vector<uint8_t> record;
    const auto allFinished = [&] {
      return std::all_of(inputs.begin(), inputs.end(),
                         [](const MergeInput& in) { return in.finished; });
    };
    while (!stop.load() && !inputs.empty() && !allFinished()) {
      ++passes;
      size_t cursor = 0;
      while (cursor < inputs.size() && !stop.load()) {
        MergeInput& in = inputs[cursor];
        if (in.finished) {
          ++cursor;
          continue;
        }
        const uint32_t m = runningMinimum(inputs, [](const MergeInput& i) { return !i.finished; });
        if (in.sn > m) {
          ++cursor;
          continue;
        }
        uint64_t skipped = 0;
        if (!in.reader->ReadSegment(record, true, skipped)) {
          in.finished = true;
          ++cursor;
          continue;
        }
        if (record.size() < 4) {
          ++cursor;
          continue;
        }
        const uint32_t lengthBytes = in.reader->GetLengthBytes();
        std::unique_ptr<FlashFile> parsed;
        try {
          parsed = std::make_unique<FlashFile>(record, lengthBytes, *in.source, in.nodeID);
        } catch (const std::exception& e) {
          // One damaged record must not end the merge of every input.
          VM_LOG(0, "skipping a record that cannot be parsed: " << e.what());
          JobStop::Check();
          continue;
        }
        const FlashFile& f = *parsed;
        const uint32_t node = f.nodeID;
        uint32_t sn = f.sn;
        const bool samples = !f.samples->empty();

        if (node != 0 && sn != 0 && reference != -2 && in.transform->hasFrameCounter(node)) {
          MergeInput& ref = reference >= 0 ? inputs[static_cast<size_t>(reference)] : in;
          const uint32_t spm = decoding->getSamplesPerMessage(*ref.transform, node);
          // Without a number of samples per message there is no phase.
          const uint8_t phase =
              spm == 0 ? 0 : static_cast<uint8_t>(decoding->getLastSn(*ref.transform, node) % spm);
          const TimingInfo refTiming = decoding->getTimingInfo(*ref.transform, node);
          if (refTiming.valid) {
            sn = decoding->sampleIndexToSn(sn, phase, refTiming);
          } else if (in.sn != 0 || samples) {
            ++cursor;  // cannot be put on the reference scale: dropped
            continue;
          } else {
            sn = decoding->sampleIndexToSn(sn, phase, decoding->getTimingInfo(*in.transform, node));
          }
        }
        if (sn != 0) in.sn = sn;
        if (node != 0) in.nodeID = node;

        if (f.sourceInfo && (f.sourceInfo->description.empty() || !ownDescription.empty())) {
          continue;
        }

        uint32_t key = in.sn;
        if (!f.configs->empty() && !in.configWritten) {
          key = 0;
          in.configWritten = true;
        }
        if (f.payloadOffset != 0) {
          const std::vector<uint8_t> payload(
              record.begin() + static_cast<std::ptrdiff_t>(f.payloadOffset), record.end());
          record = VmlogWriter::CreateMessageRecord(in.nodeID, key,
                                                    in.transform->isRouted(in.nodeID), payload);
        } else {
          toFourByteForm(record, lengthBytes);
        }

        auto& entry = pending[key];
        bool append = true;
        if (key != 0) {
          if (entry.size() >= 4 && readLength(entry) == entry.size() &&
              record.size() > entry.size()) {
            pendingBytes -= entry.size();
            entry.clear();
          }
          if (!entry.empty() && reference != -1) append = false;
        }
        if (append) {
          entry.insert(entry.end(), record.begin(), record.end());
          notePending(record.size());
        }

        if (samples) ++cursor;
        JobStop::Check();
      }

      if (passes % kWritePeriod == 0 && !pending.empty()) {
        uint32_t t = runningMinimum(
            inputs, [](const MergeInput& i) { return i.configWritten && !i.finished; });
        // Inputs without configuration records would otherwise hold every
        // record back until the end.
        const bool anyConfigured = std::any_of(inputs.begin(), inputs.end(), [](const auto& i) {
          return i.configWritten && !i.finished;
        });
        if (!anyConfigured) {
          t = runningMinimum(inputs, [](const MergeInput& i) { return !i.finished; });
        }
        for (auto it = pending.begin(); it != pending.end() && it->first < t;) {
          it = writeEntry(it);
        }
      }

      uint64_t position = 0;
      for (const auto& in : inputs) position += in.reader->GetPosition();
      const int32_t percentage =
          totalSize == 0 ? 0 : static_cast<int32_t>(position * 100 / totalSize);
      if (percentage != lastPercentage) {
        report(percentage, L"Merging...");
        lastPercentage = percentage;
      }
      JobStop::Check();
    }
  } catch (const JobStopped&) {
    VM_LOG(0, "Thread interrupt, aborting merge");
  } catch (const std::exception& e) {
    // The output or an input failed beyond one record: the merge ends with
    // what it has.
    VM_LOG(0, "Merge error=" << e.what());
  }

  if (!stop.load()) report(100, L"Finalizing merge...");
  try {
    for (auto it = pending.begin(); it != pending.end() && !stop.load();) it = writeEntry(it);
  } catch (const std::exception& e) {
    VM_LOG(0, "Merge error=" << e.what());
  }
  pending.clear();
  try {
    writer->Close();
  } catch (const std::exception& e) {
    VM_LOG(0, "Merge error=" << e.what());
  }
  writer.reset();
  inputs.clear();

  const std::wstring name = fileName;
  const bool stopped = stop.load();
  MergeRegistry& registry = mergeRegistry();
  // May destroy this merge: nothing of it is touched afterwards.
  const bool tookItsHandle = !stopped && EndOnItsOwn(registry);
  hooks.Progress(name, 0, ProgressUpdateType::Merge, 100, stopped ? L"Aborted." : L"Finished.");
  if (tookItsHandle) registry.ending.Ended(registry.leaf);
}

}  // namespace velmora
