#pragma once
// Feeds a byte parser every truncation of a valid buffer and a fixed set of
// random mutations of it. The parser may throw std::exception (bad bytes are
// an error, never a crash); under the sanitizers any read outside the buffer
// fails the test run. Each buffer is handed over in its own heap block of
// exactly its size, so a read past the end is caught.

#include <cstdint>
#include <functional>
#include <vector>

namespace velmora::test {

struct MutationStats {
  size_t runs = 0;
  size_t accepted = 0;  // parser returned normally
  size_t rejected = 0;  // parser threw std::exception
};

// `parse` gets (pointer, length). `randomRounds` random mutations (byte flips,
// insertions, deletions, length-field nudges) with a fixed seed.
MutationStats MutateAndParse(const std::vector<uint8_t>& valid,
                             const std::function<void(const uint8_t*, size_t)>& parse,
                             size_t randomRounds = 2000, uint32_t seed = 12345);

}  // namespace velmora::test
