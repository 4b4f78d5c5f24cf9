/*
 * Calls a parser first with each prefix of a valid buffer, then with randomly edited copies of it,
 * and tallies the outcomes. Both phases go through runOne, which owns the bytes the parser sees
 * and turns a std::exception into a rejected count. Anything else thrown passes through
 * MutateAndParse and ends the whole run.
 */
#include "support/Mutation.h"

#include <exception>
#include <memory>
#include <random>

namespace velmora::test {

namespace {
void runOne(const std::vector<uint8_t>& bytes,
            const std::function<void(const uint8_t*, size_t)>& parse, MutationStats& stats) {
  // Exact-size heap copy so AddressSanitizer sees any overrun.
  std::unique_ptr<uint8_t[]> copy(new uint8_t[bytes.empty() ? 1 : bytes.size()]);
  std::copy(bytes.begin(), bytes.end(), copy.get());
  ++stats.runs;
  try {
    // Empty input arrives as a null pointer with length 0, so the parser has to look at the length
    // before it dereferences.
    parse(bytes.empty() ? nullptr : copy.get(), bytes.size());
    ++stats.accepted;
  } catch (const std::exception&) {
    ++stats.rejected;
  }
}
}  // namespace

MutationStats MutateAndParse(const std::vector<uint8_t>& valid,
                             const std::function<void(const uint8_t*, size_t)>& parse,
                             size_t randomRounds, uint32_t seed) {
  MutationStats stats;
  // The bound is inclusive: a 3-byte buffer gives lengths 0, 1, 2 and 3, the last being the intact
  // input.
  for (size_t len = 0; len <= valid.size(); ++len) {
    runOne(std::vector<uint8_t>(valid.begin(), valid.begin() + static_cast<long>(len)), parse,
           stats);
  }
  std::mt19937 rng(seed);
  for (size_t round = 0; round < randomRounds; ++round) {
    std::vector<uint8_t> m = valid;
    const int edits = 1 + static_cast<int>(rng() % 4);
    for (int e = 0; e < edits; ++e) {
      const uint32_t kind = rng() % 5;
      if (m.empty() || kind == 0) {
        m.insert(m.begin() + static_cast<long>(m.empty() ? 0 : rng() % (m.size() + 1)),
                 static_cast<uint8_t>(rng()));
      } else if (kind == 1) {
        m.erase(m.begin() + static_cast<long>(rng() % m.size()));
      } else if (kind == 2) {
        m[rng() % m.size()] ^= static_cast<uint8_t>(1u << (rng() % 8));
      } else if (kind == 3) {
        m[rng() % m.size()] = static_cast<uint8_t>(rng());
      } else {
        // Length and count fields are where parsers go wrong: push a byte to an extreme.
        m[rng() % m.size()] = (rng() % 2) ? 0xFF : 0x00;
      }
    }
    if (rng() % 4 == 0 && !m.empty()) {
      // The new size is below the old one, so at least one byte goes and possibly all.
      m.resize(rng() % m.size());
    }
    runOne(m, parse, stats);
  }
  return stats;
}

}  // namespace velmora::test
