#pragma once
// One status measurement of a node (battery, temperatures, power input,
// consumption, charge current) as it sits in a sample's status map.

#include <boost/container/flat_map.hpp>
#include <boost/container/small_vector.hpp>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>

namespace velmora {

struct StatusValue {
  constexpr StatusValue() = default;
  // Arguments in the order the fields are read: version, value, raw.
  constexpr StatusValue(uint8_t version, double scaled, uint32_t transmitted)
      : value(scaled), raw(transmitted), statusVersion(version) {}

  // The members are laid out widest first (16 bytes, not 24): every sample
  // carries a few of these inside it, and samples are copied into buffers.
  // The scaled value.
  double value = 0.0;
  // The value's field as transmitted.
  uint32_t raw = 0;
  // 0: decoded from the fixed 3-byte legacy layout; 1: from the 2-byte
  // measurement-id layout.
  uint8_t statusVersion = 0;
};

// Keyed by status key: 0, 2, 4 for the legacy layout, the measurement id
// (0 to 7) for the measurement-id layout, 9 for the battery percentage.
//
// Every decoded sample of a node with a status channel carries one of these,
// so it is a sorted vector (iteration in key order, as a map) that keeps up
// to kStatusInline entries inside the sample: the usual battery voltage plus
// percentage, or the legacy layout's three bytes plus percentage, cost no heap
// allocation; more entries move to the heap. Unlike a std::map, inserting
// invalidates iterators and references into the map.
inline constexpr std::size_t kStatusInline = 4;
using StatusMap = boost::container::flat_map<
    int32_t, StatusValue, std::less<int32_t>,
    boost::container::small_vector<std::pair<int32_t, StatusValue>, kStatusInline>>;

}  // namespace velmora
