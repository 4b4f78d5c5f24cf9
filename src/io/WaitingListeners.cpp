#include "io/WaitingListeners.h"

#include <algorithm>
#include <utility>

namespace velmora {

std::optional<std::wstring> WaitingListeners::Add(const std::wstring& name,
                                                  const Listener& listener) {
  if (!listener || !byName_[name].insert(listener).second) return std::nullopt;
  std::deque<std::wstring>& names = namesOf_[listener];
  names.push_back(name);
  if (names.size() <= kMaxNamesPerListener) return std::nullopt;
  std::wstring oldest = std::move(names.front());
  names.pop_front();
  const auto it = byName_.find(oldest);
  if (it != byName_.end()) {
    it->second.erase(listener);
    if (it->second.empty()) byName_.erase(it);
  }
  return oldest;
}

bool WaitingListeners::Remove(const std::wstring& name, const Listener& listener) {
  const auto it = byName_.find(name);
  if (it == byName_.end() || it->second.erase(listener) == 0) return false;
  if (it->second.empty()) byName_.erase(it);
  forgetName(listener, name);
  return true;
}

std::vector<WaitingListeners::Listener> WaitingListeners::Take(const std::wstring& name) {
  const auto it = byName_.find(name);
  if (it == byName_.end()) return {};
  std::vector<Listener> taken(it->second.begin(), it->second.end());
  byName_.erase(it);
  for (const Listener& listener : taken) forgetName(listener, name);
  return taken;
}

std::vector<std::wstring> WaitingListeners::RemoveEverywhere(const Listener& listener) {
  const auto it = namesOf_.find(listener);
  if (it == namesOf_.end()) return {};
  std::vector<std::wstring> names(it->second.begin(), it->second.end());
  namesOf_.erase(it);
  for (const std::wstring& name : names) {
    const auto entry = byName_.find(name);
    if (entry == byName_.end()) continue;
    entry->second.erase(listener);
    if (entry->second.empty()) byName_.erase(entry);
  }
  return names;
}

std::vector<WaitingListeners::Listener> WaitingListeners::Clear() {
  std::vector<Listener> released;
  for (const auto& [name, listeners] : byName_) {
    released.insert(released.end(), listeners.begin(), listeners.end());
  }
  byName_.clear();
  namesOf_.clear();
  return released;
}

std::vector<std::wstring> WaitingListeners::NamesOf(const Listener& listener) const {
  const auto it = namesOf_.find(listener);
  if (it == namesOf_.end()) return {};
  return std::vector<std::wstring>(it->second.begin(), it->second.end());
}

void WaitingListeners::forgetName(const Listener& listener, const std::wstring& name) {
  const auto it = namesOf_.find(listener);
  if (it == namesOf_.end()) return;
  auto& names = it->second;
  names.erase(std::remove(names.begin(), names.end(), name), names.end());
  if (names.empty()) namesOf_.erase(it);
}

}  // namespace velmora
