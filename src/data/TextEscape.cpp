#include "data/TextEscape.h"

#include <stdexcept>

#include "data/Utils.h"

namespace velmora::utils {

std::vector<std::wstring> splitCommandLine(const std::wstring& text, const wchar_t& separator) {
  std::vector<std::wstring> tokens;
  std::wstring token;
  int depth = 0;        // double-quote nesting
  bool single = false;  // inside single quotes
  bool escape = false;  // previous character was a backslash
  int quotedCount = 0;  // characters seen inside single quotes at depth 0

  auto emit = [&]() {
    // A token whose only single-quoted content is '' is left out, so an
    // empty text value leaves its option at the default.
    if (!token.empty() && quotedCount != 1) {
      tokens.push_back(token);
    }
    token.clear();
    quotedCount = 0;
  };

  for (wchar_t c : text) {
    if (escape) {
      escape = false;
      // An escaped character inside single quotes is content too: a value
      // made of escaped characters only ("'\''") is not the empty value.
      if (depth == 0 && single) {
        ++quotedCount;
      }
    } else {
      if (c == L'\\') {
        escape = true;
        if (depth == 0) {
          continue;
        }
      } else if (depth == 0 && single) {
        ++quotedCount;
      }
      if (c == L'\'') {
        single = !single;
        if (depth == 0) {
          continue;
        }
      } else if (c == L'"' && !single) {
        if (!token.empty() && token.back() == L'=') {
          ++depth;
          if (depth == 1) {
            continue;
          }
        } else {
          if (depth > 0) {
            --depth;
          }
          if (depth == 0) {
            continue;
          }
        }
      }
    }
    if (c == separator && depth == 0 && !single) {
      emit();
    } else {
      token.push_back(c);
    }
  }
  emit();
  return tokens;
}

std::wstring textForLog(const std::wstring& text, size_t maxChars) {
  static const wchar_t* const kHex = L"0123456789ABCDEF";
  std::wstring out;
  const size_t kept = std::min(text.size(), maxChars);
  out.reserve(kept + 8);
  for (size_t i = 0; i < kept; ++i) {
    const wchar_t c = text[i];
    switch (c) {
      case L'\n': out += L"\\n"; break;
      case L'\r': out += L"\\r"; break;
      case L'\t': out += L"\\t"; break;
      default:
        if ((c >= 0 && c < 0x20) || c == 0x7F || (c >= 0x80 && c < 0xA0)) {
          out += L"\\x";
          out.push_back(kHex[(c >> 4) & 0xF]);
          out.push_back(kHex[c & 0xF]);
        } else {
          out.push_back(c);
        }
    }
  }
  if (kept < text.size()) {
    out += L"...";
  }
  return out;
}

std::wstring textForLog(const std::string& utf8Text, size_t maxChars) {
  return textForLog(str2wstr(utf8Text), maxChars);
}

std::wstring escapeVmString(const std::wstring& text) {
  std::wstring out;
  out.reserve(text.size() + 2);
  out.push_back(L'\'');
  for (wchar_t c : text) {
    if (c == L'\\' || c == L'\'' || c == L'"') {
      out.push_back(L'\\');
    }
    out.push_back(c);
  }
  out.push_back(L'\'');
  return out;
}

std::wstring boolToString(bool value) { return value ? L"true" : L"false"; }
std::wstring boolToYesNo(bool value) { return value ? L"yes" : L"no"; }

void throwOutOfRange(const std::string& value, const std::string& minimum,
                     const std::string& maximum) {
  throw std::runtime_error("number=" + value + " out of range[" + minimum + "," + maximum + "]");
}

}  // namespace velmora::utils
