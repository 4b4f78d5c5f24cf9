/*
 * Checks how a checked list packs a row's ID, sort key and pin into one item value, and how it
 * sorts, draws and toggles rows from that. PackItemKey writes the value, ItemId, ItemKey and
 * IsPinned read it back, and CompareItemKeys orders two values without looking at the rows. Image
 * numbers and header clicks are derived from plain counts and flags.
 */
#include "wx/lists/CheckedListRules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace velmora::checked_list_rules_test {

using namespace checked_list_rules;

TEST(CheckedListRules, KeyPackingKeepsIdKeyAndPinApart) {
  // The values sit at the edges where one field could spill into another: an ID with its top bit
  // set, keys around 32768 and 65536, and a pin beside the largest ID.
  const struct {
    uint16_t id;
    uint64_t key;
    bool top;
  } cases[] = {
      {0, 0, false},      {7, 3, false},          {0xFFFF, 32767, false}, {0xFFFF, 32767, true},
      {12, 32768, false}, {40000, 40000, false},  {1, 65535, true},       {0x8001, 0, true},
      {2, 65536, false},  {3, 0xFFFFFFFF, false},
  };
  for (const auto& c : cases) {
    const ItemData data = PackItemKey(c.id, c.key, c.top);
    EXPECT_EQ(ItemId(data), c.id) << c.id << " " << c.key;
    EXPECT_EQ(IsPinned(data), c.top) << c.id << " " << c.key;
    // A key above kMaxKey is stored as kMaxKey, so very large keys compare as equal but never
    // change the ID or the pin.
    EXPECT_EQ(ItemKey(data), std::min(c.key, kMaxKey)) << c.id << " " << c.key;
  }
  // Node numbers beyond 15 bits stay unpinned and keep their value where the
  // item data has room for them.
  if (kWideItemData) {
    EXPECT_EQ(ItemKey(PackItemKey(1, 40000, false)), 40000u);
  } else {
    EXPECT_EQ(ItemKey(PackItemKey(1, 40000, false)), 32767u);
  }
}

TEST(CheckedListRules, PinnedRowsLeadAscendingAndTrailDescending) {
  const ItemData gateway = PackItemKey(9, 500, true);
  const ItemData node300 = PackItemKey(1, 300, false);
  const ItemData node40000 = PackItemKey(2, 40000, false);
  const ItemData node3 = PackItemKey(3, 3, false);
  const ItemData other3 = PackItemKey(4, 3, false);
  // The pin outranks the key: gateway has key 500 yet comes before node3 when ascending. Direction
  // 1 ascends, while 0 and -1 descend. Equal keys give 0 even when the IDs differ.
  const struct {
    ItemData a, b;
    long direction;
    int result;
  } cases[] = {
      {gateway, node3, 1, -1},    {node3, gateway, 1, 1},      {gateway, node3, 0, 1},
      {node3, gateway, 0, -1},    {node3, node300, 1, -1},     {node300, node3, 1, 1},
      {node3, node300, 0, 1},     {node300, node40000, 1, -1}, {node40000, node300, 1, 1},
      {node40000, gateway, 1, 1}, {node3, other3, 1, 0},       {node3, other3, 0, 0},
      {node3, node300, -1, 1},    {gateway, gateway, 1, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CompareItemKeys(c.a, c.b, c.direction), c.result)
        << ItemId(c.a) << " vs " << ItemId(c.b) << " direction " << c.direction;

  std::vector<ItemData> rows = {node40000, node3, gateway, node300};
  // std::sort needs a strict order, so only a negative result counts as "before".
  std::sort(rows.begin(), rows.end(),
            [](ItemData x, ItemData y) { return CompareItemKeys(x, y, 1) < 0; });
  EXPECT_EQ(rows, (std::vector<ItemData>{gateway, node3, node300, node40000}));
  std::sort(rows.begin(), rows.end(),
            [](ItemData x, ItemData y) { return CompareItemKeys(x, y, 0) < 0; });
  EXPECT_EQ(rows, (std::vector<ItemData>{node40000, node300, node3, gateway}));
}

// The image is 0 for unchecked, 1 for checked and 2 for a partly checked header, plus 3 when
// disabled: 2 of 5 disabled is 2 + 3 = 5. An empty list and a count of -1 show as unchecked.
TEST(CheckedListRules, ImagesOfRowsAndHeader) {
  EXPECT_EQ(ItemImage(kEnabled), 0);
  EXPECT_EQ(ItemImage(kEnabled | kChecked), 1);
  EXPECT_EQ(ItemImage(0), 3);
  EXPECT_EQ(ItemImage(kChecked), 4);

  const struct {
    int checked, count;
    bool enabled;
    int image;
  } header[] = {
      {0, 5, true, 0},  {2, 5, true, 2},  {5, 5, true, 1},  {0, 0, true, 0}, {-1, 5, true, 0},
      {0, 5, false, 3}, {2, 5, false, 5}, {5, 5, false, 4}, {1, 1, true, 1},
  };
  for (const auto& c : header)
    EXPECT_EQ(HeaderImage(c.checked, c.count, c.enabled), c.image)
        << c.checked << "/" << c.count << " enabled " << c.enabled;
}

// With toggle, a click checks unless all rows are checked, so 2 of 5 checks the rest. Without it,
// a partly checked list is cleared.
TEST(CheckedListRules, HeaderClickChoosesCheckOrUncheck) {
  const struct {
    int checked, count;
    bool toggle, checks;
  } cases[] = {
      {0, 5, false, true}, {0, 5, true, true},   {5, 5, true, false}, {5, 5, false, false},
      {2, 5, true, true},  {2, 5, false, false}, {0, 0, true, true},  {0, 0, false, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(HeaderClickChecks(c.checked, c.count, c.toggle), c.checks)
        << c.checked << "/" << c.count << " toggle " << c.toggle;
}

}  // namespace velmora::checked_list_rules_test
