#include "support/ContextScope.h"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace velmora::test {

namespace {

struct Scoped {
  size_t id;
  Context::Seam seam;
};

// The living scopes' seams, in the order they were made. The test's thread
// alone makes and ends scopes. Never destroyed: a scope held by an object of
// static storage ends after the statics made since, and still finds the
// list there.
std::vector<Scoped>& scopes() {
  static auto* const living = new std::vector<Scoped>();
  return *living;
}

size_t nextId = 0;

// False when the ended context kept a link still closing and stayed current.
bool buildNext() {
  std::vector<Context::Seam> seams = Context::LibrarySeams();
  for (const Scoped& scoped : scopes()) seams.push_back(scoped.seam);
  auto next = std::make_unique<Context>(std::move(seams));
  const Context* wanted = next.get();
  Context::End(true, std::move(next));
  return &Context::Current() == wanted;
}

// Ends the scopes still alive as the thread that made them ends. On the main
// thread that is also std::exit (a return from main included), and a
// thread's objects go before any object of static storage: the context is
// torn down while everything it reaches (the clock, the log, the library's
// tables) still exists. A scope's own end after it finds nothing to do.
struct ScopesEndWithTheirThread {
  bool made = false;
  ~ScopesEndWithTheirThread() {
    if (!made || scopes().empty()) return;
    scopes().clear();
    buildNext();
  }
};
thread_local ScopesEndWithTheirThread endWithThread;

}  // namespace

ContextScope::ContextScope(Context::Seam seam) : id_(nextId++) {
  endWithThread.made = true;
  scopes().push_back({id_, std::move(seam)});
  if (!buildNext()) {
    scopes().pop_back();
    throw std::runtime_error("a link of the ended context is still closing: no test context");
  }
}

ContextScope::~ContextScope() {
  auto& living = scopes();
  const auto own = std::find_if(living.begin(), living.end(),
                                [this](const Scoped& scoped) { return scoped.id == id_; });
  if (own == living.end()) return;  // ended with the thread that made it
  living.erase(own);
  buildNext();
}

}  // namespace velmora::test
