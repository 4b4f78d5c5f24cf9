#pragma once
// The settings of a data-acquisition channel: the payload that the
// single-axis configuration of sensor ID 2 carries, an ordered list of channel
// configuration items. On the wire the items follow each other up to the end
// of the carrying record, with no count and no terminator; in text each item
// is one "channelConfig" option holding the item's own text in double quotes.
//
// A copy shares its items with its source (the GUI edits them in place); to
// get independent items, build a new list from the source's ToString.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/ByteCodec.h"
#include "data/config/ItemList.h"
#include "data/config/ZuvoDAQChannelConfig.h"

namespace velmora {

struct ZuvoDAQSettings : detail::ItemList<ZuvoDAQSettings, ZuvoDAQChannelConfig> {
  ZuvoDAQSettings() = default;
  // Reads the items from byte `offset` of the carrying record up to its end
  // (`totalLength` bytes from `data`, or the whole of `record`).
  // `endsInPadding`: the record pads its length to whole 4-byte words, so up
  // to three trailing zero bytes are padding, not items. Bad content is
  // logged and ends or skips the item; nothing is thrown.
  ZuvoDAQSettings(const uint8_t* data, unsigned offset, unsigned totalLength,
                  bool endsInPadding = false);
  ZuvoDAQSettings(const ByteReader& record, unsigned offset, bool endsInPadding = false);
  // Throws only when the text as a whole does not parse; entries that fail to
  // build are logged and left out.
  explicit ZuvoDAQSettings(const std::wstring& text);

  // GetBytes (the base's) writes every item in list order from the offset it
  // is given and returns the offset after them.
  void Encode(ByteWriter& out) const override;
  // The list's name, caption, key and help, stated once (see ItemList.h).
  static const detail::ItemListText& ListText();
  const auto& ListItems() const { return channelConfigs; }

  // In ascending kind order; items of one kind keep their arrival order.
  std::vector<std::shared_ptr<ZuvoDAQChannelConfig>> channelConfigs;
};

}  // namespace velmora
