#pragma once
// What the list payloads of the other-axis and data-acquisition records (I/O
// configuration and capability, power-management settings and capabilities,
// ZuvoDAQ settings and capabilities) share:
// - detail::ItemList, their base: each list states its class name, caption,
//   key and help once (an ItemListText, in its .cpp), which gives its option
//   set, the parse of its text (errors "<Name> exception: ") and ToString;
// - reading the entries of the text form and writing the items in list order.
// Reading the bytes stays with each list: the item forms differ.
//
// Include only from the lists' headers and .cpp files.

#include <cstdint>
#include <exception>
#include <memory>
#include <source_location>
#include <string>
#include <vector>

#include "data/ByteCodec.h"
#include "data/EntryLog.h"
#include "data/TextFwd.h"
#include "data/config/SensorSpecificSettings.h"

namespace velmora::detail {

// The one declaration of a list's text face: the list's class name (which
// opens its text and its error prefix), the caption of its option set, the
// key each item is given under and that key's help.
class ItemListText {
public:
  ItemListText(const char* className, const char* caption, const char* key, const char* help);
  ~ItemListText();
  ItemListText(const ItemListText&) = delete;
  ItemListText& operator=(const ItemListText&) = delete;

  const std::string& ClassName() const { return className_; }
  const char* Key() const { return key_; }
  const boost::program_options::options_description& Description() const;

  // The item texts of `text`. A text that does not parse as a whole is
  // logged at -1 as coming from `where` (the list's text constructor) and
  // thrown as "<className> exception: <reason>".
  std::vector<std::wstring> Entries(
      const std::wstring& text, std::source_location where = std::source_location::current()) const;

  // "<className> --<key>="<item text>" ..." for every non-empty item.
  template <class List>
  std::wstring Text(const List& items) const {
    std::vector<std::wstring> texts;
    for (const auto& item : items) {
      if (item) {
        texts.push_back(item->ToString());
      }
    }
    return Text(texts);
  }

private:
  std::wstring Text(const std::vector<std::wstring>& itemTexts) const;

  std::string className_;
  const char* key_;
  struct Options;
  std::unique_ptr<Options> options_;
};

// The base of a list of shared items of family Item. `List` gives its
// declaration as `static const ItemListText& ListText()` and its items as
// `const std::vector<std::shared_ptr<Item>>& ListItems() const`.
template <class List, class Item>
struct ItemList : SpecificSensorSettings {
  std::wstring ToString() const override {
    return List::ListText().Text(static_cast<const List&>(*this).ListItems());
  }
  // The list adds nothing to the single-axis summary unless it says otherwise.
  std::wstring ToSimpleString() const { return {}; }
  static const boost::program_options::options_description& GetOptionDescription() {
    return List::ListText().Description();
  }

protected:
  ItemList() = default;
  ItemList(const ItemList&) = default;
  ItemList& operator=(const ItemList&) = default;
};

// Builds the entries of a text form in order with `build`; an entry whose
// build throws is logged as left out at `where` (the list's text
// constructor), and the other entries are still read.
template <class Build>
void ReadEntries(const std::vector<std::wstring>& entries, const std::source_location& where,
                 Build build) {
  for (const std::wstring& entry : entries) {
    try {
      build(entry);
    } catch (const std::exception& e) {
      LogSkippedEntry(0, "", e, entry, where);
    }
  }
}

// Whether an entry text holds nothing but blanks.
bool IsBlankEntry(const std::wstring& entry);

// The log lines of the lists, at threshold 0, reported at `where` (the
// list's constructor): "<unknownKind><id>" for an entry or item of no kind,
// "<listName> invalid length: channelLength=.., offset=.., totalLength=.."
// for an item whose length cannot be right (it ends the list).
void LogUnknownKind(const std::source_location& where, const char* unknownKind, unsigned id);
void LogInvalidLength(const std::source_location& where, const std::string& listName, size_t length,
                      size_t offset, size_t totalLength);

// The entries of a list whose item texts name their kind (descrID): blank
// entries are passed over; `make(descrID, entry)` builds the item of that
// kind, or nothing for a kind without a class (logged with `unknownKind`);
// `add` keeps a built item. A failing entry is logged and left out.
template <class Item, class Make, class Add>
void ReadKindEntries(const std::vector<std::wstring>& entries, const char* unknownKind,
                     const std::source_location& where, Make make, Add add) {
  for (const std::wstring& entry : entries) {
    if (IsBlankEntry(entry)) {
      continue;
    }
    try {
      const Item probe(entry);
      auto item = make(probe.GetDescrID(), entry);
      if (!item) {
        LogUnknownKind(where, unknownKind, static_cast<unsigned>(probe.GetDescrID()));
        continue;
      }
      add(std::move(item));
    } catch (const std::exception& e) {
      LogSkippedEntry(0, "", e, entry, where);
    }
  }
}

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

}  // namespace velmora::detail
