#pragma once
// What the hardware of a data-acquisition channel can do: the payload that the
// single-axis capability record of sensor ID 2 carries, an ordered list of
// channel capability items. On the wire the items follow each other up to the
// end of the carrying record; in text each item is one "channelCapability"
// option holding the item's own text in double quotes.
//
// A copy shares its items with its source.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/ByteCodec.h"
#include "data/config/ItemList.h"
#include "data/config/ZuvoDAQChannelCapability.h"

namespace velmora {

struct ZuvoDAQCapabilities : detail::ItemList<ZuvoDAQCapabilities, ZuvoDAQChannelCapability> {
  ZuvoDAQCapabilities() = default;
  // Reads the items from byte `offset` of the carrying record up to its end
  // (`totalLength` bytes from `data`, or the whole of `record`).
  // `endsInPadding`: the record pads its length to whole 4-byte words, so up
  // to three trailing zero bytes are padding, not items. Bad content is
  // logged and ends or skips the item; nothing is thrown.
  ZuvoDAQCapabilities(const uint8_t* data, unsigned offset, unsigned totalLength,
                      bool endsInPadding = false);
  ZuvoDAQCapabilities(const ByteReader& record, unsigned offset, bool endsInPadding = false);
  // Throws only when the text as a whole does not parse; values that fail to
  // build are logged and left out.
  explicit ZuvoDAQCapabilities(const std::wstring& text);

  // GetBytes (the base's) writes every item in list order from the offset it
  // is given and returns the offset after them.
  void Encode(ByteWriter& out) const override;
  // The list's name, caption, key and help, stated once (see ItemList.h).
  static const detail::ItemListText& ListText();
  const auto& ListItems() const { return channelCapabilities; }

  // In ascending kind order; items of one kind keep their arrival order.
  std::vector<std::shared_ptr<ZuvoDAQChannelCapability>> channelCapabilities;
};

}  // namespace velmora
