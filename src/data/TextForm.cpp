/*
 * Turns records into option text and back. For reading, Parse splits the text with
 * splitCommandLine and lets Boost.Program_options match the tokens against a description;
 * ParseRecord and WrapErrors log a failure and rethrow it as std::runtime_error with a prefix.
 * Writing goes through TextBuilder, whose quoting has to stay in step with the tokenizer. The
 * ParseNumber overloads accept a whole string or refuse it, leaving the output untouched on
 * failure.
 */
#include "data/TextForm.h"

#include <algorithm>
#include <charconv>
#include <locale>

#include "data/Fields.h"
#include "data/ParserError.h"
#include "data/Utils.h"
#include "dll/DebugLog.h"

namespace velmora::utils {

// Splits at separators outside quotes. At depth 0 quotes and backslashes are syntax and are
// removed; deeper down they are kept, so that the nested text can be tokenized again. For example
// A --x="B --y='q r'" gives A and --x=B --y='q r'. Repeated separators give no empty tokens.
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
        // The closing quote is counted too, because single is still set here: '' gives 1, 'a'
        // gives 2, an unquoted value 0. Hence the test for exactly 1 in emit.
        ++quotedCount;
      }
      if (c == L'\'') {
        single = !single;
        if (depth == 0) {
          continue;
        }
      } else if (c == L'"' && !single) {
        // A double quote opens a level right after '=' and closes one anywhere else, so --x="B
        // --y="C"" nests without escapes.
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

// The limit counts input characters, so escapes can make the result longer than maxChars.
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
        // wchar_t is signed on some platforms, hence the test against 0. Two hex digits suffice,
        // as the values caught here are below 0xA0.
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

namespace velmora::text {

namespace {
// The stream's default precision is six significant digits, so 0.1234567 is written as 0.123457.
template <class T>
std::wstring formatClassic(T v) {
  std::wostringstream out;
  out.imbue(std::locale::classic());
  out << v;
  return out.str();
}

bool toAscii(const std::wstring& s, std::string& out) {
  out.clear();
  out.reserve(s.size());
  for (wchar_t c : s) {
    if (c <= 0 || c > 0x7F) {
      return false;
    }
    out.push_back(static_cast<char>(c));
  }
  return true;
}

// Requires digits from start to the very end: a lone sign, trailing characters or a value beyond
// 64 bits fails.
bool parseDigits(const std::string& s, size_t start, uint64_t& out) {
  if (start >= s.size()) {
    return false;
  }
  uint64_t v = 0;
  const auto [ptr, ec] = std::from_chars(s.data() + start, s.data() + s.size(), v, 10);
  if (ec != std::errc() || ptr != s.data() + s.size()) {
    return false;
  }
  out = v;
  return true;
}
}  // namespace

std::wstring FormatNumber(double v) { return formatClassic(v); }
std::wstring FormatNumber(float v) { return formatClassic(v); }
std::wstring FormatNumber(int64_t v) { return std::to_wstring(v); }
std::wstring FormatNumber(uint64_t v) { return std::to_wstring(v); }

bool ParseNumber(const std::wstring& ws, uint64_t& out, uint64_t max) {
  std::string s;
  if (!toAscii(ws, s) || s.empty()) {
    return false;
  }
  const bool negative = s[0] == '-';
  const size_t start = (s[0] == '-' || s[0] == '+') ? 1 : 0;
  if (start < s.size() && (s[start] < '0' || s[start] > '9')) {
    return false;
  }
  uint64_t v = 0;
  // The magnitude is checked before the sign is applied: with max 255, "-300" is refused while
  // "-2" wraps to 254. The mask below wraps correctly only when max is a power of two minus one.
  if (!parseDigits(s, start, v) || v > max) {
    return false;
  }
  // "-1" for an unsigned option has always meant the largest value; keep it.
  out = negative ? ((~v + 1) & max) : v;
  return true;
}

// The range must include zero: a negative input is compared with min alone, any other with max
// alone.
bool ParseNumber(const std::wstring& ws, int64_t& out, int64_t min, int64_t max) {
  std::string s;
  if (!toAscii(ws, s) || s.empty()) {
    return false;
  }
  const bool negative = s[0] == '-';
  const size_t start = (s[0] == '-' || s[0] == '+') ? 1 : 0;
  if (start < s.size() && (s[start] < '0' || s[start] > '9')) {
    return false;
  }
  uint64_t magnitude = 0;
  if (!parseDigits(s, start, magnitude)) {
    return false;
  }
  if (negative) {
    // Adding 1 before negating avoids overflow for the smallest int64_t. With min -128 the limit
    // is 127 + 1 = 128.
    if (magnitude > static_cast<uint64_t>(-(min + 1)) + 1) {
      return false;
    }
    // Same precaution in reverse: 128 becomes -127 - 1 = -128, and a magnitude of 2^63 never has
    // to fit in int64_t.
    out = magnitude == 0 ? 0 : -static_cast<int64_t>(magnitude - 1) - 1;
  } else {
    if (magnitude > static_cast<uint64_t>(max)) {
      return false;
    }
    out = static_cast<int64_t>(magnitude);
  }
  return true;
}

bool ParseNumber(const std::wstring& ws, double& out) {
  std::string s;
  if (!toAscii(ws, s) || s.empty()) {
    return false;
  }
  size_t start = 0;
  // from_chars takes no leading plus, so it is skipped; without the inner test "+-5" would be read
  // as -5.
  if (s[0] == '+') {
    start = 1;
    if (s.size() == 1 || s[1] == '-' || s[1] == '+') {
      return false;
    }
  }
  double v = 0;
  const auto [ptr, ec] = std::from_chars(s.data() + start, s.data() + s.size(), v);
  if (ec != std::errc() || ptr != s.data() + s.size()) {
    return false;
  }
  out = v;
  return true;
}

OptionSet::OptionSet(const std::string& caption)
    : desc_(std::make_shared<po::options_description>(caption, 80, 40)) {}

OptionSet& OptionSet::AddList(const char* key, const char* help) {
  desc_->add_options()(key, po::wvalue<std::vector<std::wstring>>()->composing(), help);
  return *this;
}

// The requirement is enforced by po::notify in Parse. An empty value written as '' counts as
// missing, since the tokenizer drops that token.
OptionSet& OptionSet::AddRequiredText(const char* key, const char* help) {
  desc_->add_options()(key, po::wvalue<std::wstring>()->required(), help);
  return *this;
}

// Adds the options one by one, so they join this description directly instead of forming a
// captioned group.
OptionSet& OptionSet::AddAll(const po::options_description& other) {
  for (const auto& opt : other.options()) {
    desc_->add(opt);
  }
  return *this;
}

std::string OptionSet::Narrow(const std::wstring& s) { return utils::wstr2str(s); }

ParsedText Parse(const std::wstring& text, const po::options_description& desc) {
  const std::vector<std::wstring> tokens = utils::splitCommandLine(text, L' ');
  po::variables_map vm;
  try {
    // Unregistered options are tolerated, so a record may carry keys this description lacks; the
    // leading class name is a positional token and is not stored. notify must follow store, as it
    // checks the required options.
    po::store(po::wcommand_line_parser(tokens).options(desc).allow_unregistered().run(), vm);
    po::notify(vm);
  } catch (const po::error& e) {
    // Never let the library format its own message: the tokens are outside
    // text, and a placeholder among them makes that formatting loop.
    throw ParserError(ParserMessage(e));
  }
  return ParsedText(std::move(vm));
}

namespace {
// The log line is escaped and shortened, but the exception carries the full message. The original
// exception type is lost.
[[noreturn]] void rethrowWrapped(const std::exception& e, std::string_view prefix, int threshold,
                                 const std::source_location& where) {
  const std::string message = std::string(prefix) + e.what();
  // The parser's message quotes the offending text, which comes from outside.
  VM_LOG_AT(where, threshold, utils::textForLog(message));
  throw std::runtime_error(message);
}
}  // namespace

ParsedText ParseRecord(const std::wstring& text, const po::options_description& desc,
                       std::string_view prefix, int threshold, std::source_location where) {
  try {
    return Parse(text, desc);
  } catch (const std::exception& e) {
    rethrowWrapped(e, prefix, threshold, where);
  }
}

// Nested calls stack their prefixes, outermost first, and each level logs its own line.
void WrapErrors(const std::function<void()>& body, std::string_view prefix, int threshold,
                std::source_location where) {
  try {
    body();
  } catch (const std::exception& e) {
    rethrowWrapped(e, prefix, threshold, where);
  }
}

TextBuilder& TextBuilder::Add(std::string_view key, bool value) {
  return AddRaw(key, utils::boolToString(value));
}

TextBuilder& TextBuilder::Add(std::string_view key, const std::wstring& value) {
  return AddRaw(key, utils::escapeVmString(value));
}

TextBuilder& TextBuilder::AddBytes(std::string_view key, const std::vector<uint8_t>& bytes) {
  return AddRaw(key, utils::escapeVmString(utils::toHexString(bytes, 0)));
}

// The text must be a well-formed record, because an unbalanced double quote in it would shift the
// tokenizer's depth.
TextBuilder& TextBuilder::AddNested(std::string_view key, const std::wstring& nestedText) {
  Key(key);
  out_.push_back(L'"');
  out_ += nestedText;
  out_.push_back(L'"');
  return *this;
}

// Nothing is quoted here, so a value containing a space would split into separate tokens when read
// back.
TextBuilder& TextBuilder::AddRaw(std::string_view key, std::wstring_view valueText) {
  Key(key);
  out_ += valueText;
  return *this;
}

// The leading space is the separator Parse splits at. The key is widened character by character,
// which suits ASCII keys only.
void TextBuilder::Key(std::string_view key) {
  out_ += L" --";
  out_.append(key.begin(), key.end());
  out_.push_back(L'=');
}

std::vector<uint8_t> BytesFromText(const std::wstring& text) { return utils::fromHex(text); }

}  // namespace velmora::text
