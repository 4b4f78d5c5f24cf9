// The replay registry (see LogReader.h). No operation waits for a reader
// while holding registryMutex: a reader's tick or synchronous read may look
// its own source up in the registry from inside readerMutex (the CSV replay
// copy's writer does), so each operation finds or erases its entry under the
// lock, releases it, and then acts on the reader through a shared pointer.

#include <exception>

#include "data/DataBuffer.h"
#include "dll/DebugLog.h"
#include "dll/StreamListener.h"
#include "io/Context.h"
#include "io/SourceRegistry.h"
#include "io/logger/CSVLogReader.h"
#include "io/logger/FileExists.h"
#include "io/logger/LogReader.h"
#include "io/logger/ReplayRegistry.h"
#include "io/logger/VmlogReader.h"

namespace velmora {

ReplayRegistry& ReplayRegistry::Get() { return Context::Current().Replays(); }

Context::Part<ReplayRegistry> MakeReplayRegistry() {
  return {new ReplayRegistry, [](ReplayRegistry* registry) { delete registry; }};
}

std::shared_ptr<LogReader> ReplayRegistry::Find(const std::wstring& name) {
  const std::wstring key = LogReader::PortName(name);
  std::lock_guard<std::mutex> lock(registryMutex);
  const auto it = replays.find(key);
  return it == replays.end() ? nullptr : it->second;
}

namespace {

// A new reader of the file's type; empty for a type replay does not read.
std::shared_ptr<LogReader> createReader(const LogReaderSettings& settings) {
  switch (settings.GetLogFileTypeUsed()) {
    case LogFileType::VMLog: return std::make_shared<VmlogReader>(settings);
    case LogFileType::CSV: return std::make_shared<CSVLogReader>(settings);
    default: return nullptr;
  }
}

}  // namespace

bool LogReader::Update(const LogReaderSettings& settings) {
  ReplayRegistry& registry = ReplayRegistry::Get();
  const std::wstring key = PortName(settings.logfile);
  std::shared_ptr<LogReader> reader;
  // A reader that failed after its construction is destroyed only after
  // registryMutex is released: its destructor stops it under readerMutex,
  // which comes before registryMutex.
  std::shared_ptr<LogReader> created;
  {
    std::lock_guard<std::mutex> lock(registry.registryMutex);
    const auto it = registry.replays.find(key);
    if (it == registry.replays.end()) {
      if (!fileExists(settings.logfile)) {
        return false;
      }
      // Samples an earlier replay of the same port left behind go.
      DataBuffer::Remove(key);
      try {
        created = createReader(settings);
        if (!created) {
          return false;
        }
        // The first tick is armed before anyone else can reach the reader,
        // so it needs no lock; it holds only a weak reference.
        created->scheduleRead();
      } catch (const std::exception& e) {
        VM_LOG(0, "cannot replay " << settings.logfile << ": " << e.what());
        return false;
      }
      // In the source lookups while in the map, entered and removed with it
      // under registryMutex (the lookups' lock is a leaf). A finished
      // replay is still found, with its transformer until it drops it.
      SourceRegistry::Register(
          SourceRegistry::Kind::Replay, key, created,
          [](const LogReader& replay) { return replay.currentTransformer(); },
          [](const LogReader& replay) { return !replay.isFinished(); });
      registry.replays.emplace(key, std::move(created));
      return true;
    }
    reader = it->second;
  }

  // A running replay is updated, not restarted. A tick holds readerMutex
  // through its pacing waits, so they are cut short first.
  reader->interruptWait();
  std::lock_guard<std::mutex> lock(reader->readerMutex);
  const bool wasAutoRead = reader->autoRead;
  reader->readInterval = settings.readInterval;
  reader->autoRead = settings.autoRead;
  reader->maxDataBuffer = settings.maxDataBuffer;
  reader->writeReplay = settings.writeReplay;
  reader->validateSettings = settings.validateSettings;
  reader->setPacing();
  if (!wasAutoRead) {
    reader->scheduleRead();  // a paused replay resumes, a synchronous one becomes paced
  }
  return true;
}

bool LogReader::Remove(const std::wstring& name) {
  ReplayRegistry& registry = ReplayRegistry::Get();
  std::shared_ptr<LogReader> removed;
  {
    std::lock_guard<std::mutex> lock(registry.registryMutex);
    const auto it = registry.replays.find(PortName(name));
    if (it == registry.replays.end()) {
      return true;
    }
    removed = std::move(it->second);
    registry.replays.erase(it);
    SourceRegistry::Unregister(SourceRegistry::Kind::Replay, PortName(name), removed.get());
  }
  // Returns after a tick in progress, with "stopped" reported. The reader
  // itself goes with the last reference (a synchronous read still running
  // on another thread may hold one).
  removed->shutdown();
  return true;
}

bool LogReader::RemoveAll() {
  ReplayRegistry& registry = ReplayRegistry::Get();
  std::map<std::wstring, std::shared_ptr<LogReader>> removed;
  {
    std::lock_guard<std::mutex> lock(registry.registryMutex);
    removed.swap(registry.replays);
    for (const auto& [key, reader] : removed) {
      SourceRegistry::Unregister(SourceRegistry::Kind::Replay, key, reader.get());
    }
  }
  for (auto& [key, reader] : removed) {
    reader->shutdown();
  }
  return true;
}

bool LogReader::Find(const std::wstring& name, bool onlyActive) {
  return onlyActive ? SourceRegistry::IsActive(SourceRegistry::Kind::Replay, name)
                    : SourceRegistry::Has(SourceRegistry::Kind::Replay, name);
}

std::shared_ptr<TransformSample> LogReader::getTransformer(const std::wstring& name) {
  return SourceRegistry::Transformer(SourceRegistry::Kind::Replay, name).value_or(nullptr);
}

LogReader::SampleMap LogReader::GetSamples(const std::wstring& name, uint32_t count) {
  const std::shared_ptr<LogReader> reader = ReplayRegistry::Get().Find(name);
  return reader ? reader->getSamples(count) : SampleMap();
}

LogWriterSourceInfo LogReader::GetSourceInfo(const std::wstring& name) {
  const std::shared_ptr<LogReader> reader = ReplayRegistry::Get().Find(name);
  return reader ? reader->getFileSourceInfo() : LogWriterSourceInfo();
}

uint32_t LogReader::GetProgress(const std::wstring& name) {
  const std::shared_ptr<LogReader> reader = ReplayRegistry::Get().Find(name);
  return reader ? reader->progress.load() : 0;
}

void LogReader::AddListener(std::shared_ptr<StreamListener> listener, const std::wstring& name) {
  ReplayRegistry& registry = ReplayRegistry::Get();
  // One lock for the lists and the replays, so a replay created meanwhile
  // either got the listener here or takes it from the lists.
  std::lock_guard<std::mutex> lock(registry.registryMutex);
  if (name.empty()) registry.allReplayListeners.insert(listener);
  const std::wstring key = PortName(name);
  bool given = false;
  for (const auto& [port, reader] : registry.replays) {
    if (reader && (name.empty() || port == key)) {
      reader->insertListener(listener);
      given = true;
    }
  }
  if (!given && !name.empty()) registry.pendingListeners[name].insert(listener);
}

void LogReader::RemoveListener(std::shared_ptr<StreamListener> listener, const std::wstring& name) {
  ReplayRegistry& registry = ReplayRegistry::Get();
  std::lock_guard<std::mutex> lock(registry.registryMutex);
  if (name.empty()) registry.allReplayListeners.erase(listener);
  const std::wstring key = PortName(name);
  for (const auto& [port, reader] : registry.replays) {
    if (reader && (name.empty() || port == key)) {
      reader->eraseListener(listener);
    }
  }
  if (!name.empty()) {
    const auto pending = registry.pendingListeners.find(name);
    if (pending != registry.pendingListeners.end()) {
      pending->second.erase(listener);
      if (pending->second.empty()) registry.pendingListeners.erase(pending);
    }
  }
}

}  // namespace velmora
