#pragma once
// The mechanics of the two data-acquisition item lists (ZuvoDAQSettings and
// ZuvoDAQCapabilities) beyond what every item list shares (ItemList.h):
// reading the items that run to the end of the carrying record, building the
// entries of the text form by kind, and the kind order the lists keep. Item is the family's base
// (ZuvoDAQChannelConfig or ZuvoDAQChannelCapability); each item is built by its kind's own class.
//
// Internal to the two lists: include it only from their .cpp files.

#include <algorithm>
#include <array>
#include <memory>
#include <source_location>
#include <string>
#include <vector>

#include "data/ByteCodec.h"
#include "data/config/ItemList.h"
#include "data/config/ZuvoDAQDescriptorID.h"
#include "data/config/ZuvoDAQItemLayout.h"

namespace velmora::zuvo {

// The kinds of a family in kind order (the first is kind 0): builds the
// item that a kind number names from bytes or from text.
template <class Item, class... Kinds>
struct KindTable {
  static_assert(sizeof...(Kinds) == static_cast<size_t>(ZuvoDAQDescriptorID::None));

  static std::shared_ptr<Item> FromBytes(ZuvoDAQDescriptorID id, const uint8_t* data,
                                         unsigned length) {
    using Make = std::shared_ptr<Item> (*)(const uint8_t*, unsigned);
    static constexpr std::array<Make, sizeof...(Kinds)> table = {
        +[](const uint8_t* d, unsigned n) -> std::shared_ptr<Item> {
          return std::make_shared<Kinds>(d, n);
        }...};
    return table.at(static_cast<size_t>(id))(data, length);
  }

  static std::shared_ptr<Item> FromText(ZuvoDAQDescriptorID id, const std::wstring& text) {
    using Make = std::shared_ptr<Item> (*)(const std::wstring&);
    static constexpr std::array<Make, sizeof...(Kinds)> table = {
        +[](const std::wstring& t) -> std::shared_ptr<Item> {
          return std::make_shared<Kinds>(t);
        }...};
    return table.at(static_cast<size_t>(id))(text);
  }
};

// Keeps the list in ascending kind order; a newcomer goes after the items of
// its own kind, so reading back what a list wrote gives the same list.
template <class Item>
void InsertOrdered(std::vector<std::shared_ptr<Item>>& list, std::shared_ptr<Item> item) {
  const uint8_t kind = static_cast<uint8_t>(item->GetDescrID());
  const auto at = std::find_if(list.begin(), list.end(), [kind](const auto& other) {
    return other && static_cast<uint8_t>(other->GetDescrID()) > kind;
  });
  list.insert(at, std::move(item));
}

// Reads the items from byte `offset` of the carrying record to its end. A
// kind byte of no kind is one byte long and passed over; an item that would
// run past the end stops the reading with a log line, keeping what was read.
// Log lines come from `where`, the list's constructor.
// When the area ends in the carrying record's padding (`endsInPadding`), a
// run of at most three zero bytes at the end is that padding, not items.
template <class Table, class Item>
void ReadItems(const ByteReader& record, unsigned offset, bool endsInPadding,
               std::vector<std::shared_ptr<Item>>& list, const std::string& listName,
               std::source_location where = std::source_location::current()) {
  const size_t totalLength = record.Size();
  if (offset >= totalLength) {
    return;
  }
  ByteReader r = record;
  r.Seek(offset);
  while (!r.AtEnd()) {
    const size_t at = r.Position();
    const size_t left = r.Remaining();
    if (endsInPadding && left <= 3) {
      bool zeros = true;
      for (size_t i = at; i < totalLength; ++i) zeros = zeros && r.PeekU8(i) == 0;
      if (zeros) {
        break;
      }
    }
    const Item probe(r.Current(), static_cast<unsigned>(left));
    const unsigned length = probe.GetLength();
    if (length > left) {
      detail::LogInvalidLength(where, listName, length, at, totalLength);
      break;
    }
    const ByteReader span = r.Sub(length);
    if (IsKnownZuvoDAQKind(probe.GetDescrID())) {
      InsertOrdered(list, Table::FromBytes(probe.GetDescrID(), span.Data(), length));
    }
  }
}

// Builds one item per entry text, by the entry's descrID. Blank entries are
// passed over; an entry of no kind, or one that fails to build, is logged and
// left out, and the other entries are still read. Log lines come from
// `where`, the list's constructor.
template <class Table, class Item>
void ReadItems(const std::vector<std::wstring>& entries, std::vector<std::shared_ptr<Item>>& list,
               const char* unknownKind,
               std::source_location where = std::source_location::current()) {
  detail::ReadKindEntries<Item>(
      entries, unknownKind, where,
      [](ZuvoDAQDescriptorID id, const std::wstring& entry) -> std::shared_ptr<Item> {
        return IsKnownZuvoDAQKind(id) ? Table::FromText(id, entry) : nullptr;
      },
      [&list](std::shared_ptr<Item> item) { InsertOrdered(list, std::move(item)); });
}

// Appends the items in list order. Each item writes into a scratch buffer
// that holds any kind, whatever its descrID says, and the bytes it wrote go
// through the bounded writer.
template <class Item>
void WriteItems(const std::vector<std::shared_ptr<Item>>& list, ByteWriter& out) {
  for (const auto& item : list) {
    if (!item) continue;
    std::array<uint8_t, kMaxItemLength> scratch{};
    const unsigned end = item->GetBytes(scratch.data(), 0);
    out.Write(scratch.data(), std::min<size_t>(end, scratch.size()));
  }
}

}  // namespace velmora::zuvo
