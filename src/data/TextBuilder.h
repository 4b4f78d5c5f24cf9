#pragma once
// Writes the text form of a record, numbers in the classic locale.

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "data/ClassicNumbers.h"

namespace velmora::text {

class TextBuilder {
public:
  explicit TextBuilder(std::wstring_view className = L"") : out_(className) {}

  TextBuilder& Add(std::string_view key, bool value);
  template <class T>
    requires std::is_arithmetic_v<T> && (!std::is_same_v<T, bool>)
  TextBuilder& Add(std::string_view key, T value) {
    return AddRaw(key, FormatNumber(value));
  }
  // Free text, single-quoted and escaped.
  TextBuilder& Add(std::string_view key, const std::wstring& value);
  TextBuilder& Add(std::string_view key, const wchar_t* value) {
    return Add(key, std::wstring(value));
  }
  // Bytes as quoted hexadecimal text (read back with utils::fromHex).
  TextBuilder& AddBytes(std::string_view key, const std::vector<uint8_t>& bytes);
  // A nested record's full text inside double quotes.
  TextBuilder& AddNested(std::string_view key, const std::wstring& nestedText);
  // The value text exactly as given.
  TextBuilder& AddRaw(std::string_view key, std::wstring_view valueText);
  // Text appended as it stands (a base part's options, for example).
  TextBuilder& Append(std::wstring_view text) {
    out_ += text;
    return *this;
  }

  const std::wstring& Str() const { return out_; }

private:
  void Key(std::string_view key);
  std::wstring out_;
};

}  // namespace velmora::text
