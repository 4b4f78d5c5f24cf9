/*
 * Appends options to one growing string: the typed overloads turn their value into text and go
 * through AddRaw, while AddNested quotes a whole record; both start with Key.
 */
#include "data/TextBuilder.h"

#include "data/Fields.h"
#include "data/TextEscape.h"
#include "data/Utils.h"

namespace velmora::text {

TextBuilder& TextBuilder::Add(std::string_view key, bool value) {
  return AddRaw(key, utils::boolToString(value));
}

TextBuilder& TextBuilder::Add(std::string_view key, const std::wstring& value) {
  return AddRaw(key, utils::escapeVmString(value));
}

TextBuilder& TextBuilder::AddBytes(std::string_view key, const std::vector<uint8_t>& bytes) {
  return AddRaw(key, utils::escapeVmString(utils::toHexString(bytes, 0)));
}

// Nested text goes in unescaped: splitCommandLine counts depth and strips just the outermost
// quotes, so inner ones survive for the next parse.
TextBuilder& TextBuilder::AddNested(std::string_view key, const std::wstring& nestedText) {
  Key(key);
  out_.push_back(L'"');
  out_ += nestedText;
  out_.push_back(L'"');
  return *this;
}

TextBuilder& TextBuilder::AddRaw(std::string_view key, std::wstring_view valueText) {
  Key(key);
  out_ += valueText;
  return *this;
}

void TextBuilder::Key(std::string_view key) {
  out_ += L" --";
  out_.append(key.begin(), key.end());
  out_.push_back(L'=');
}

}  // namespace velmora::text
