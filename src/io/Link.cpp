/*
 * Stores a link's kind, settings and owner, handing out settings as copies made under stateMutex.
 */
#include "io/Link.h"

namespace velmora {

Link::Link(const ConnectionSettings& s, SourceKind k) : settings(s), kind(k) {}

void Link::Bind(LinkOwner& owner) { owner_ = &owner; }

ConnectionSettings Link::GetSettings() const {
  std::lock_guard<std::mutex> lock(stateMutex);
  return settings;
}

}  // namespace velmora
