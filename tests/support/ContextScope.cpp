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
// alone makes and ends scopes.
std::vector<Scoped>& scopes() {
  static std::vector<Scoped> living;
  return living;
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

}  // namespace

ContextScope::ContextScope(Context::Seam seam) : id_(nextId++) {
  scopes().push_back({id_, std::move(seam)});
  if (!buildNext()) {
    scopes().pop_back();
    throw std::runtime_error("a link of the ended context is still closing: no test context");
  }
}

ContextScope::~ContextScope() {
  auto& living = scopes();
  living.erase(std::remove_if(living.begin(), living.end(),
                              [this](const Scoped& scoped) { return scoped.id == id_; }),
               living.end());
  buildNext();
}

}  // namespace velmora::test
