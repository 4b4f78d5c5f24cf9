// The replay registry (see LogReader.h and ReplayRegistry.h). Its tables
// sit under the context's leaf lock, and no operation calls a reader, makes
// one or releases one while holding it: a reader's tick or synchronous read
// may look its own source up from inside readerMutex (the CSV replay copy's
// writer does), and making a reader asks for its loop and enters its
// buffers. Each operation finds or erases its entry under the lock, releases
// it, and then acts on the reader through a shared pointer.

#include <exception>
#include <utility>
#include <vector>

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

Context::Part<ReplayRegistry> MakeReplayRegistry(std::mutex& leaf) {
  return {new ReplayRegistry(leaf), [](ReplayRegistry* registry) { delete registry; }};
}

void ReplayRegistry::WaitForMaking(std::unique_lock<std::mutex>& lock, const std::wstring& key) {
  made.wait(lock, [this, &key] { return key.empty() ? making.empty() : making.count(key) == 0; });
}

std::shared_ptr<LogReader> ReplayRegistry::Find(const std::wstring& name) {
  const std::wstring key = LogReader::PortName(name);
  std::unique_lock<std::mutex> lock(leafLock);
  WaitForMaking(lock, key);
  const auto it = replays.find(key);
  return it == replays.end() ? nullptr : it->second;
}

ReplayRegistry::ListenerSet ReplayRegistry::TakeListeners(const std::wstring& logfile) {
  std::lock_guard<std::mutex> lock(leafLock);
  ListenerSet taken = allReplayListeners;
  // Pending registrations match the name exactly as the caller gave it.
  const auto pending = pendingListeners.find(logfile);
  if (pending != pendingListeners.end()) {
    taken.insert(pending->second.begin(), pending->second.end());
    pendingListeners.erase(pending);
  }
  return taken;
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

// The replays a listener given for `key` reaches (every one when `all`);
// with the leaf lock held.
std::vector<std::shared_ptr<LogReader>> replaysFor(const ReplayRegistry& registry,
                                                   const std::wstring& key, bool all) {
  std::vector<std::shared_ptr<LogReader>> readers;
  for (const auto& [port, reader] : registry.replays) {
    if (reader && (all || port == key)) readers.push_back(reader);
  }
  return readers;
}

}  // namespace

bool LogReader::Update(const LogReaderSettings& settings) {
  ReplayRegistry& registry = ReplayRegistry::Get();
  const std::wstring key = PortName(settings.logfile);
  std::shared_ptr<LogReader> reader;
  {
    std::unique_lock<std::mutex> lock(registry.leafLock);
    registry.WaitForMaking(lock, key);
    const auto it = registry.replays.find(key);
    if (it == registry.replays.end()) {
      registry.making.insert(key);
    } else {
      reader = it->second;
    }
  }
  if (!reader) {
    // A reader that failed after its construction goes after the
    // reservation has ended: its destructor stops it.
    std::shared_ptr<LogReader> created;
    // The name stays reserved until the reader is in the map, or the making
    // failed.
    struct Reservation {
      ReplayRegistry& registry;
      const std::wstring& key;
      ~Reservation() {
        {
          std::lock_guard<std::mutex> lock(registry.leafLock);
          registry.making.erase(key);
        }
        registry.made.notify_all();
      }
    } reservation{registry, key};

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
      // The first tick is armed before anyone else can reach the reader, so
      // it needs no lock; it holds only a weak reference.
      created->scheduleRead();
    } catch (const std::exception& e) {
      VM_LOG(0, "cannot replay " << settings.logfile << ": " << e.what());
      return false;
    }
    // In the source lookups while in the map: entered before it, while the
    // name is reserved, and removed after it leaves the map. A finished
    // replay is still found, with its transformer until it drops it.
    SourceRegistry::Register(
        SourceRegistry::Kind::Replay, key, created,
        [](const LogReader& replay) { return replay.currentTransformer(); },
        [](const LogReader& replay) { return !replay.isFinished(); });
    std::lock_guard<std::mutex> lock(registry.leafLock);
    registry.replays.emplace(key, created);
    return true;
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
  const std::wstring key = PortName(name);
  std::shared_ptr<LogReader> removed;
  {
    std::unique_lock<std::mutex> lock(registry.leafLock);
    registry.WaitForMaking(lock, key);
    const auto it = registry.replays.find(key);
    if (it == registry.replays.end()) {
      return true;
    }
    removed = std::move(it->second);
    registry.replays.erase(it);
  }
  // Only this reader's entry goes: a later replay of the name stays.
  SourceRegistry::Unregister(SourceRegistry::Kind::Replay, key, removed.get());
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
    std::unique_lock<std::mutex> lock(registry.leafLock);
    registry.WaitForMaking(lock, L"");
    removed.swap(registry.replays);
  }
  for (const auto& [key, reader] : removed) {
    SourceRegistry::Unregister(SourceRegistry::Kind::Replay, key, reader.get());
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
  // An empty listener is ignored, as connections ignore one: a replay calls
  // every listener it holds, and a caller's optional listener may be unset.
  if (!listener) return;
  ReplayRegistry& registry = ReplayRegistry::Get();
  const std::wstring key = name.empty() ? std::wstring() : PortName(name);
  std::vector<std::shared_ptr<LogReader>> readers;
  {
    // A replay is made with its name reserved and takes its listeners from
    // the lists: once no making of the name is in progress, the listener is
    // either in a reader found here or in the lists a later one takes.
    std::unique_lock<std::mutex> lock(registry.leafLock);
    registry.WaitForMaking(lock, key);
    if (name.empty()) registry.allReplayListeners.insert(listener);
    readers = replaysFor(registry, key, name.empty());
    if (readers.empty() && !name.empty()) registry.pendingListeners[name].insert(listener);
  }
  for (const auto& reader : readers) reader->insertListener(listener);
}

void LogReader::RemoveListener(std::shared_ptr<StreamListener> listener, const std::wstring& name) {
  ReplayRegistry& registry = ReplayRegistry::Get();
  const std::wstring key = name.empty() ? std::wstring() : PortName(name);
  std::vector<std::shared_ptr<LogReader>> readers;
  {
    std::unique_lock<std::mutex> lock(registry.leafLock);
    registry.WaitForMaking(lock, key);
    if (name.empty()) registry.allReplayListeners.erase(listener);
    readers = replaysFor(registry, key, name.empty());
    if (!name.empty()) {
      const auto pending = registry.pendingListeners.find(name);
      if (pending != registry.pendingListeners.end()) {
        pending->second.erase(listener);
        if (pending->second.empty()) registry.pendingListeners.erase(pending);
      }
    }
  }
  for (const auto& reader : readers) reader->eraseListener(listener);
}

}  // namespace velmora
