#pragma once
// A test's own context (io/Context.h) for the hooks that are seams of a
// context: while scopes live, the current context is one built with the
// library's seams and then the seam of every living scope, in the order the
// scopes were made (a later seam's install replaces what an earlier one set).
// Making or ending a scope ends the current context (Context::End: what the
// test left of the library is torn down, every fill job, replay and link
// included) and makes the next one current, so a test never swaps a hook
// while the library's threads read it. Make a scope on the test's thread
// before the objects that use the library (so it goes after them). Scopes
// still alive when that thread ends (std::exit on the main thread, before
// any object of static storage goes) end together then; their own ends later
// do nothing.

#include <cstddef>

#include "io/Context.h"

namespace velmora::test {

class ContextScope {
public:
  explicit ContextScope(Context::Seam seam);
  ~ContextScope();
  ContextScope(const ContextScope&) = delete;
  ContextScope& operator=(const ContextScope&) = delete;

private:
  size_t id_;
};

}  // namespace velmora::test
