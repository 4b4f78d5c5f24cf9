#pragma once
// The listeners waiting for a port name that has no link yet: each is handed
// to the first link of that name, then forgotten there.
//
// One listener waits under at most kMaxNamesPerListener names. A peer's
// console registers its link for every name it is asked to open, listed or
// not; without a bound, a peer repeating "open" with new long names grew the
// process for as long as the link lived. The oldest name of a listener goes
// first.
//
// Not thread-safe: the connection registry guards it with its listener lock.
// It holds listeners strongly; whatever it hands out (taken or removed) is
// released by the caller, outside that lock.

#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "dll/StreamListener.h"

namespace velmora {

class WaitingListeners {
public:
  using Listener = std::shared_ptr<StreamListener>;

  static constexpr size_t kMaxNamesPerListener = 64;

  // Waits `listener` for `name` (nothing changes when it waits there
  // already). Returns the name it no longer waits for when that made it
  // wait under more than kMaxNamesPerListener names.
  std::optional<std::wstring> Add(const std::wstring& name, const Listener& listener);
  // False when the listener did not wait for the name.
  bool Remove(const std::wstring& name, const Listener& listener);
  // The listeners of `name`; none of them waits for it afterwards.
  std::vector<Listener> Take(const std::wstring& name);
  // The names `listener` waits for, oldest first; it waits for none afterwards.
  std::vector<std::wstring> RemoveEverywhere(const Listener& listener);
  // Every listener, once for each name it waited for; none waits afterwards.
  std::vector<Listener> Clear();

  // The names `listener` waits for, oldest first.
  std::vector<std::wstring> NamesOf(const Listener& listener) const;
  size_t NameCount() const { return byName_.size(); }

private:
  void forgetName(const Listener& listener, const std::wstring& name);

  std::map<std::wstring, std::set<Listener>> byName_;
  // Per listener, its names in the order it began waiting for them.
  std::map<Listener, std::deque<std::wstring>> namesOf_;
};

}  // namespace velmora
