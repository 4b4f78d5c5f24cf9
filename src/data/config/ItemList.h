#pragma once
// What the list payloads of the other-axis records (I/O configuration and
// capability, power-management settings and capabilities) share: writing a
// list of shared items and printing it as nested texts under one key.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "data/ByteCodec.h"
#include "data/RecordText.h"

namespace velmora::detail {

// Writes every non-empty item in list order. The items go to a scratch
// buffer (its writer named `owner`) first, so a refused item leaves `out` as
// it was.
template <class List>
void WriteItemList(const List& items, ByteWriter& out, const char* owner) {
  std::vector<uint8_t> scratch;
  ByteWriter w(scratch, owner);
  for (const auto& item : items) {
    if (item) {
      item->Encode(w);
    }
  }
  out.Write(scratch);
}

// "<className> --<key>="<item text>" ..." for every non-empty item.
template <class List>
std::wstring ItemListText(const wchar_t* className, const char* key, const List& items) {
  text::TextBuilder b(className);
  for (const auto& item : items) {
    if (item) {
      b.AddNested(key, item->ToString());
    }
  }
  return b.Str();
}

}  // namespace velmora::detail
