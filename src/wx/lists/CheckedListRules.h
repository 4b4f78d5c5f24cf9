// The rules of the check-box node list that need no window: how a row's sort
// information is packed into its item data, how two rows compare, which check
// image a row and the header show, and what a click on the header's check box
// does.
//
// Item data: bits 0-15 hold the caller's 16-bit id (a node key). Where the
// item data has 64 bits, bits 16-47 hold the sort key and bit 63 pins the row
// (first in ascending order, last in descending order), so every node number
// fits. Where it has 32 bits, bits 16-30 hold the key, saturated at 32767, and
// bit 31 is the pin; a large node number never reaches the pin bit.
#pragma once

#include <cstdint>

namespace checked_list_rules {

using ItemData = std::uintptr_t;

inline constexpr bool kWideItemData = sizeof(ItemData) >= 8;
// The largest key a row can carry.
inline constexpr uint64_t kMaxKey = kWideItemData ? 0xFFFFFFFFull : 0x7FFFull;

// Own state flags of a row, kept by the control beside the native states.
inline constexpr long kChecked = 0x1000;
inline constexpr long kEnabled = 0x2000;

// Indices of the check images: unchecked, checked, mixed, then the same three
// disabled.
enum CheckImage : int {
  kImageUnchecked = 0,
  kImageChecked = 1,
  kImageMixed = 2,
  kImageDisabledOffset = 3,
  kCheckImageCount = 6,
};

ItemData PackItemKey(uint16_t id, uint64_t key, bool top);
uint16_t ItemId(ItemData data);
uint64_t ItemKey(ItemData data);
bool IsPinned(ItemData data);

// Sort comparison on packed item data: direction 1 ascending, anything else
// descending. A pinned row comes before an unpinned one in ascending order;
// otherwise the smaller key comes first; equal keys compare equal.
int CompareItemKeys(ItemData first, ItemData second, long direction);

// The image of a row from its own flags.
int ItemImage(long flags);

// The header check image for checked of count rows (a negative checked count:
// the count could not be read), disabled look when the list is disabled.
int HeaderImage(int checked, int count, bool listEnabled);

// Whether a click on the header's check box checks (true) or unchecks all
// rows: none checked checks, all checked unchecks, a mix (or an empty list)
// follows the toggle.
bool HeaderClickChecks(int checked, int count, bool toggle);

}  // namespace checked_list_rules
