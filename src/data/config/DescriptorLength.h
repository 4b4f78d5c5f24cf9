#pragma once
// The length check that opens the byte constructor of a descriptor item.

#include <source_location>

namespace velmora::detail {

// True when `length` bytes hold the `needed` ones. Otherwise logs
// "_descrLength < descrLength: <length> < <needed>" at level 0, reported at the
// caller's location, and returns false: the item then keeps its defaults.
bool HasDescriptorBytes(unsigned length, unsigned needed,
                        std::source_location where = std::source_location::current());

}  // namespace velmora::detail
