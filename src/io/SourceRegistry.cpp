/*
 * Keeps a map per kind from a source's key to a handle, and answers name lookups from it.
 * Entering, removing and looking up all build the key the same way, then take the context's lock
 * for the map access alone. Lookups copy the shared handles out and question them after the lock
 * is released, so a source's own code runs outside it. An entry can outlast its source, in which
 * case its handle reports the source as gone.
 */
#include "io/SourceRegistry.h"

#include <array>
#include <map>
#include <mutex>

#include "io/Context.h"
#include "io/logger/LogReader.h"

namespace velmora {

// Must equal the number of `Kind` enumerators, whose values index the arrays of this size.
constexpr size_t kSourceRegistryKinds = 3;
constexpr std::array<SourceRegistry::Kind, kSourceRegistryKinds> kSourceRegistryOrder = {
    SourceRegistry::Kind::Live, SourceRegistry::Kind::Conversion, SourceRegistry::Kind::Replay};

struct SourceEntry {
  const void* source = nullptr;  // the identity Unregister compares
  std::shared_ptr<const SourceRegistry::Handle> handle;
};

// A part of the context. Sources may end (and unregister) during the
// process's exit: the current context is never destroyed then.
struct SourceTable {
  // The context's leaf lock: held only to enter, remove or copy an entry.
  std::mutex& lock;
  std::array<std::map<std::wstring, SourceEntry>, kSourceRegistryKinds> byKind;

  static SourceTable& Get() { return Context::Current().Sources(); }
};

Context::Part<SourceTable> MakeSourceTable(std::mutex& leaf) {
  // The table keeps a reference to `leaf`, so that mutex must outlive it.
  return {new SourceTable{leaf, {}}, [](SourceTable* table) { delete table; }};
}

namespace {

size_t sourceIndex(SourceRegistry::Kind kind) { return static_cast<size_t>(kind); }

// The name a kind's sources are entered under.
std::wstring sourceKey(SourceRegistry::Kind kind, const std::wstring& name) {
  return kind == SourceRegistry::Kind::Replay ? LogReader::PortName(name) : name;
}

std::shared_ptr<const SourceRegistry::Handle> findSource(SourceRegistry::Kind kind,
                                                         const std::wstring& name) {
  const std::wstring key = sourceKey(kind, name);
  SourceTable& t = SourceTable::Get();
  std::lock_guard<std::mutex> lock(t.lock);
  const auto& entries = t.byKind[sourceIndex(kind)];
  const auto it = entries.find(key);
  // The handle is copied into the return value before `lock` is destroyed, so it stays usable if
  // another thread then removes the entry.
  return it == entries.end() ? nullptr : it->second.handle;
}

// Every kind's handle for the name, in the lookup order, copied under one
// hold of the lock.
std::array<std::shared_ptr<const SourceRegistry::Handle>, kSourceRegistryKinds> findSources(
    const std::wstring& name) {
  std::array<std::wstring, kSourceRegistryKinds> keys;
  for (const SourceRegistry::Kind kind : kSourceRegistryOrder) {
    keys[sourceIndex(kind)] = sourceKey(kind, name);
  }
  std::array<std::shared_ptr<const SourceRegistry::Handle>, kSourceRegistryKinds> found;
  SourceTable& t = SourceTable::Get();
  std::lock_guard<std::mutex> lock(t.lock);
  for (const SourceRegistry::Kind kind : kSourceRegistryOrder) {
    const size_t i = sourceIndex(kind);
    const auto it = t.byKind[i].find(keys[i]);
    if (it != t.byKind[i].end()) found[i] = it->second.handle;
  }
  // Slots follow the numeric value of `Kind`, with null where there is no entry. First and All
  // walk them by index, so their order comes from the enumerator values (0 live, 1 conversion, 2
  // replay).
  return found;
}

}  // namespace

void SourceRegistry::Enter(Kind kind, const std::wstring& name, const void* source,
                           std::shared_ptr<const Handle> handle) {
  const std::wstring key = sourceKey(kind, name);
  SourceTable& t = SourceTable::Get();
  std::shared_ptr<const Handle> replaced;  // released after the lock (it holds no source)
  std::lock_guard<std::mutex> lock(t.lock);
  // Creates an empty entry for a new key, which leaves `replaced` null.
  SourceEntry& entry = t.byKind[sourceIndex(kind)][key];
  replaced = std::exchange(entry.handle, std::move(handle));
  entry.source = source;
}

void SourceRegistry::Unregister(Kind kind, const std::wstring& name, const void* source) {
  const std::wstring key = sourceKey(kind, name);
  SourceTable& t = SourceTable::Get();
  std::shared_ptr<const Handle> removed;
  {
    std::lock_guard<std::mutex> lock(t.lock);
    auto& entries = t.byKind[sourceIndex(kind)];
    const auto it = entries.find(key);
    // If A is entered under a name and B then replaces it, A's late call finds B's pointer here
    // and leaves B in place.
    if (it == entries.end() || it->second.source != source) return;
    removed = std::move(it->second.handle);
    entries.erase(it);
  }
}

bool SourceRegistry::Has(Kind kind, const std::wstring& name) {
  const auto handle = findSource(kind, name);
  return handle && handle->Present();
}

std::optional<std::shared_ptr<TransformSample>> SourceRegistry::Transformer(
    Kind kind, const std::wstring& name) {
  const auto handle = findSource(kind, name);
  // An outer nullopt means no entry or an expired source; a null pointer inside means the source
  // lives but has no transformer.
  return handle ? handle->Transformer() : std::nullopt;
}

bool SourceRegistry::IsActive(Kind kind, const std::wstring& name) {
  const auto handle = findSource(kind, name);
  return handle && handle->IsActive().value_or(false);
}

std::shared_ptr<TransformSample> SourceRegistry::First(const std::wstring& name) {
  for (const auto& handle : findSources(name)) {
    if (!handle) continue;
    // `value_or` folds an expired source into the null case, so both move on to the next kind.
    if (auto transformer = handle->Transformer().value_or(nullptr)) return transformer;
  }
  return nullptr;
}

std::vector<std::shared_ptr<TransformSample>> SourceRegistry::All(const std::wstring& name) {
  std::vector<std::shared_ptr<TransformSample>> found;
  for (const auto& handle : findSources(name)) {
    if (!handle) continue;
    if (auto transformer = handle->Transformer().value_or(nullptr)) {
      found.push_back(std::move(transformer));
    }
  }
  return found;
}

}  // namespace velmora
