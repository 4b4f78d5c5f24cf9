/*
 * Gives the list payloads their shared text handling: one option set with a single list key,
 * through which a list's text is parsed into item texts and under which item texts are written
 * back. The rest is the blank-entry test and the log lines the lists report at their own
 * constructor's location.
 */
#include "data/config/ItemList.h"

#include "data/RecordText.h"
#include "data/TextEscape.h"
#include "dll/DebugLog.h"

namespace velmora::detail {

struct ItemListText::Options {
  text::OptionSet set;
};

ItemListText::ItemListText(const char* className, const char* caption, const char* key,
                           const char* help)
    : className_(className),
      key_(key),
      options_(std::make_unique<Options>(Options{text::OptionSet(caption)})) {
  options_->set.AddList(key, help);
}

// Defined here because destroying the unique_ptr needs Options complete, and the header only
// declares it.
ItemListText::~ItemListText() = default;

const boost::program_options::options_description& ItemListText::Description() const {
  return options_->set.Description();
}

std::vector<std::wstring> ItemListText::Entries(const std::wstring& text,
                                                std::source_location where) const {
  return text::ParseRecord(text, Description(), className_ + " exception: ", -1, where).List(key_);
}

std::wstring ItemListText::Text(const std::vector<std::wstring>& itemTexts) const {
  // Class names are plain ASCII.
  text::TextBuilder b(std::wstring(className_.begin(), className_.end()));
  // The key is repeated once per item, in list order; two items give two entries under key_.
  for (const std::wstring& t : itemTexts) {
    b.AddNested(key_, t);
  }
  return b.Str();
}

bool IsBlankEntry(const std::wstring& entry) {
  return utils::splitCommandLine(entry, L' ').empty();
}

void LogUnknownKind(const std::source_location& where, const char* unknownKind, unsigned id) {
  // The last argument is a stream fragment for the macro to splice in, not a shift.
  VM_LOG_AT(where, 0, unknownKind << id);
}

void LogInvalidLength(const std::source_location& where, const std::string& listName, size_t length,
                      size_t offset, size_t totalLength) {
  VM_LOG_AT(where, 0,
            listName << " invalid length: channelLength=" << length << ", offset=" << offset
                     << ", totalLength=" << totalLength);
}

}  // namespace velmora::detail
