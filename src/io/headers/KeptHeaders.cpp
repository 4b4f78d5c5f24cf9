/*
 * Removes one header from the map and its direct index together.
 */
#include "io/headers/KeptHeaders.h"

namespace velmora {

void KeptHeaders::Erase(VelmoraProtocol type) {
  const auto i = static_cast<uint32_t>(type);
  if (i < kIndexed) index_[i] = nullptr;
  map_.erase(type);
}

}  // namespace velmora
