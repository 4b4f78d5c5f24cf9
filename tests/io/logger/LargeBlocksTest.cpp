// The matrices' storage: blocks of every size are whole and writable, large
// ones start on a huge-page boundary, and a container over them keeps its
// values as it grows from ordinary blocks into large ones and back.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "io/platform/LargeBlocks.h"

namespace velmora {
namespace large_blocks_test {

using platform::kHugePageBytes;
using platform::kLargeBlockBytes;

TEST(LargeBlocks, EveryByteOfABlockIsItsOwn) {
  const struct {
    const char* name;
    std::size_t bytes;
    std::size_t alignment;
  } cases[] = {
      {"empty", 0, alignof(std::max_align_t)},
      {"one byte", 1, alignof(std::max_align_t)},
      {"just below a large block", kLargeBlockBytes - 8, alignof(std::max_align_t)},
      {"a large block", kLargeBlockBytes, kHugePageBytes},
      {"huge pages and a part of one", 3 * kHugePageBytes + 5, kHugePageBytes},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto* block = static_cast<unsigned char*>(platform::AllocateLargeBlock(c.bytes));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % c.alignment, 0u);
    // Written through to its last byte (the sanitizer build checks the
    // bounds), then read back.
    std::memset(block, 0x5A, c.bytes);
    if (c.bytes > 0) {
      EXPECT_EQ(block[0], 0x5A);
      EXPECT_EQ(block[c.bytes - 1], 0x5A);
    }
    platform::FreeLargeBlock(block);
  }
}

TEST(LargeBlocks, AContainerKeepsItsValuesAcrossBlockKinds) {
  std::vector<double, platform::LargeBlockAllocator<double>> cells(1000);
  for (std::size_t i = 0; i < cells.size(); ++i) cells[i] = 0.5 * static_cast<double>(i);
  // From an ordinary block into a large one, and back by shrinking.
  const std::size_t large = kLargeBlockBytes / sizeof(double) + 1;
  cells.resize(large, -1.0);
  ASSERT_EQ(reinterpret_cast<std::uintptr_t>(cells.data()) % kHugePageBytes, 0u);
  for (std::size_t i = 0; i < 1000; ++i) ASSERT_EQ(cells[i], 0.5 * static_cast<double>(i)) << i;
  EXPECT_EQ(cells[1000], -1.0);
  EXPECT_EQ(cells[large - 1], -1.0);
  cells.resize(10);
  cells.shrink_to_fit();
  for (std::size_t i = 0; i < 10; ++i) EXPECT_EQ(cells[i], 0.5 * static_cast<double>(i)) << i;
}

}  // namespace large_blocks_test
}  // namespace velmora
