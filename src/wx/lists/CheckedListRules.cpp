/*
 * Packs a row's id, sort key and pin into one integer and unpacks them by mask and shift, so two
 * rows compare from item data alone; flags and counts decide the check images and the header
 * click.
 */
#include "wx/lists/CheckedListRules.h"

#include <algorithm>

namespace checked_list_rules {

namespace {

constexpr int kKeyShift = 16;
constexpr ItemData kIdMask = 0xFFFF;
constexpr ItemData kPinBit = ItemData{1} << (sizeof(ItemData) * 8 - 1);
constexpr ItemData kKeyMask = static_cast<ItemData>(kMaxKey) << kKeyShift;

}  // namespace

ItemData PackItemKey(uint16_t id, uint64_t key, bool top) {
  // Clamped before the shift: with 32-bit item data, key bit 15 would land on the pin bit.
  const auto clamped = static_cast<ItemData>(std::min(key, kMaxKey));
  return (clamped << kKeyShift) | (top ? kPinBit : 0) | (ItemData{id} & kIdMask);
}

uint16_t ItemId(ItemData data) { return static_cast<uint16_t>(data & kIdMask); }

uint64_t ItemKey(ItemData data) { return (data & kKeyMask) >> kKeyShift; }

bool IsPinned(ItemData data) { return (data & kPinBit) != 0; }

int CompareItemKeys(ItemData first, ItemData second, long direction) {
  const int sign = direction == 1 ? 1 : -1;
  // The pin outranks the key and follows the direction: pinned against unpinned is -1 ascending, 1
  // descending.
  if (IsPinned(first) != IsPinned(second)) return IsPinned(first) ? -sign : sign;
  const uint64_t a = ItemKey(first);
  const uint64_t b = ItemKey(second);
  if (a < b) return -sign;
  if (a > b) return sign;
  return 0;
}

int ItemImage(long flags) {
  const int image = (flags & kChecked) ? kImageChecked : kImageUnchecked;
  return (flags & kEnabled) ? image : image + kImageDisabledOffset;
}

int HeaderImage(int checked, int count, bool listEnabled) {
  int image = kImageUnchecked;
  // 2 of 5 gives mixed; zero or a negative count, unchecked.
  if (checked > 0) image = checked < count ? kImageMixed : kImageChecked;
  return listEnabled ? image : image + kImageDisabledOffset;
}

bool HeaderClickChecks(int checked, int count, bool toggle) {
  if (count > 0 && checked == 0) return true;
  if (count > 0 && checked >= count) return false;
  return toggle;
}

}  // namespace checked_list_rules
