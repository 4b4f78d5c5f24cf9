/*
 * Compares the available bytes with the needed ones; an equal count passes, and a shortfall is
 * logged before false is returned.
 */
#include "data/config/DescriptorLength.h"

#include "dll/DebugLog.h"

namespace velmora::detail {

bool HasDescriptorBytes(unsigned length, unsigned needed, std::source_location where) {
  if (length >= needed) {
    return true;
  }
  VM_LOG_AT(where, 0, "_descrLength < descrLength: " << length << " < " << needed);
  return false;
}

}  // namespace velmora::detail
