#pragma once
// The tokenizer and escaping of the text form every record, message and
// settings record shares:
//   ClassName --key=value --other=value --nested="Inner --a=1"
// and the range check every text constructor uses.

#include <cstddef>
#include <locale>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

namespace velmora::utils {

std::vector<std::wstring> splitCommandLine(const std::wstring& text, const wchar_t& separator);
std::wstring escapeVmString(const std::wstring& text);
std::wstring boolToString(bool value);
std::wstring boolToYesNo(bool value);

// Outside text (a node's bytes, a caller's record text, a parser message that
// quotes it) made fit for one diagnostics line: control characters are
// escaped (\n, \r, \t, \xNN) and at most `maxChars` characters
// of the text are kept, the cut marked by "...".
std::wstring textForLog(const std::wstring& text, size_t maxChars = 256);
std::wstring textForLog(const std::string& utf8Text, size_t maxChars = 256);

[[noreturn]] void throwOutOfRange(const std::string& value, const std::string& minimum,
                                  const std::string& maximum);

// Returns value when minimum <= value <= maximum, else throws
// std::runtime_error "number=<v> out of range[<min>,<max>]" (numbers as a
// classic narrow stream writes them). A NaN passes.
template <class T>
  requires std::is_arithmetic_v<T>
T checkRange(T value, T minimum, T maximum) {
  if (value < minimum || value > maximum) {
    auto fmt = [](T v) {
      std::ostringstream out;
      out.imbue(std::locale::classic());
      if constexpr (sizeof(T) == 1 && std::is_integral_v<T>) {
        out << static_cast<int>(v);
      } else {
        out << v;
      }
      return out.str();
    };
    throwOutOfRange(fmt(value), fmt(minimum), fmt(maximum));
  }
  return value;
}

}  // namespace velmora::utils
