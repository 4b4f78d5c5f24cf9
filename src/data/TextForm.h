#pragma once
// The text form shared by every record, message and settings record:
//   ClassName --key=value --other=value --nested="Inner --a=1"
//
// - utils::splitCommandLine / escapeVmString / checkRange: the helpers every
//   text constructor uses.
// - text::OptionSet: declares options (key, type, default, help) once.
// - text::ParseRecord: tokenises and parses a text against a description,
//   wrapping parser errors as "<prefix><reason>" after logging them under the
//   caller's name.
// - text::TextBuilder: writes the text form, numbers in the classic locale.
// - text::Fields<R>: binds options to a record's members, so the text
//   constructor and ToString of a record are both driven by one declaration.
//
// All numbers are formatted and parsed in the classic locale, whatever locale
// the host program sets.

#include <boost/program_options.hpp>
#include <cstdint>
#include <functional>
#include <limits>
#include <locale>
#include <memory>
#include <source_location>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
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

namespace velmora::text {

namespace po = boost::program_options;

// Classic-locale number text: integers in decimal, floating point like a
// stream's default (six significant digits).
std::wstring FormatNumber(double v);
std::wstring FormatNumber(float v);
std::wstring FormatNumber(int64_t v);
std::wstring FormatNumber(uint64_t v);
template <class T>
  requires std::is_integral_v<T> && (!std::is_same_v<T, bool>)
std::wstring FormatNumber(T v) {
  if constexpr (std::is_signed_v<T>) {
    return FormatNumber(static_cast<int64_t>(v));
  } else {
    return FormatNumber(static_cast<uint64_t>(v));
  }
}

// Classic-locale parsing; false when the text is not a whole number of the
// type (integers: optional sign and decimal digits; a minus sign on an
// unsigned type wraps, as the option library has always accepted).
bool ParseNumber(const std::wstring& s, uint64_t& out, uint64_t max);
bool ParseNumber(const std::wstring& s, int64_t& out, int64_t min, int64_t max);
bool ParseNumber(const std::wstring& s, double& out);

// Parses one option value of type T in the classic locale; false when the
// text is not a value of T.
template <class T>
bool ParseClassic(const std::wstring& s, T& value) {
  bool ok;
  if constexpr (std::is_floating_point_v<T>) {
    double d = 0;
    ok = ParseNumber(s, d);
    value = static_cast<T>(d);
  } else if constexpr (std::is_signed_v<T>) {
    int64_t v = 0;
    ok = ParseNumber(s, v, std::numeric_limits<T>::min(), std::numeric_limits<T>::max());
    value = static_cast<T>(v);
  } else {
    uint64_t v = 0;
    ok = ParseNumber(s, v, std::numeric_limits<T>::max());
    value = static_cast<T>(v);
  }
  return ok;
}

// An option value parsed in the classic locale.
template <class T>
class ClassicValue : public po::typed_value<T, wchar_t> {
public:
  ClassicValue() : po::typed_value<T, wchar_t>(nullptr) {}
  void xparse(boost::any& store, const std::vector<std::wstring>& tokens) const override {
    po::validators::check_first_occurrence(store);
    const std::wstring& s = po::validators::get_single_string(tokens);
    T value{};
    if (!ParseClassic(s, value)) {
      throw po::invalid_option_value(s);
    }
    store = boost::any(value);
  }
};

// A list of numbers, one element per occurrence of the option, each parsed in
// the classic locale.
template <class T>
class ClassicListValue : public po::typed_value<std::vector<T>, wchar_t> {
public:
  ClassicListValue() : po::typed_value<std::vector<T>, wchar_t>(nullptr) { this->composing(); }
  void xparse(boost::any& store, const std::vector<std::wstring>& tokens) const override {
    if (store.empty()) {
      store = std::vector<T>();
    }
    auto& list = boost::any_cast<std::vector<T>&>(store);
    for (const std::wstring& s : tokens) {
      T value{};
      if (!ParseClassic(s, value)) {
        throw po::invalid_option_value(s);
      }
      list.push_back(value);
    }
  }
};

class OptionSet {
public:
  explicit OptionSet(const std::string& caption);

  // T: bool, an arithmetic type or std::wstring.
  template <class T>
  OptionSet& Add(const char* key, const T& def, const char* help) {
    if constexpr (std::is_same_v<T, bool>) {
      desc_->add_options()(key, po::wvalue<bool>()->default_value(def, def ? "true" : "false"),
                           help);
    } else if constexpr (std::is_arithmetic_v<T>) {
      auto* v = new ClassicValue<T>();
      v->default_value(def, Narrow(FormatNumber(def)));
      desc_->add_options()(key, v, help);
    } else {
      static_assert(std::is_same_v<T, std::wstring>, "unsupported option type");
      desc_->add_options()(key, po::wvalue<std::wstring>()->default_value(def, Narrow(def)), help);
    }
    return *this;
  }
  OptionSet& Add(const char* key, const wchar_t* def, const char* help) {
    return Add(key, std::wstring(def), help);
  }
  // An option without a default: absent from the parsed text unless given.
  template <class T>
  OptionSet& AddOptional(const char* key, const char* help) {
    if constexpr (std::is_same_v<T, bool>) {
      desc_->add_options()(key, po::wvalue<bool>(), help);
    } else if constexpr (std::is_arithmetic_v<T>) {
      desc_->add_options()(key, new ClassicValue<T>(), help);
    } else {
      static_assert(std::is_same_v<T, std::wstring>, "unsupported option type");
      desc_->add_options()(key, po::wvalue<std::wstring>(), help);
    }
    return *this;
  }
  // A list of wide texts, one element per occurrence; no default.
  OptionSet& AddList(const char* key, const char* help);
  // A wide-text option without default that the text must give (a parse
  // without it fails like any other parser error).
  OptionSet& AddRequiredText(const char* key, const char* help);
  // A list of numbers, one element per occurrence; no default.
  template <class T>
  OptionSet& AddNumberList(const char* key, const char* help) {
    desc_->add_options()(key, new ClassicListValue<T>(), help);
    return *this;
  }
  // Adds every option of another description (a base record's, first).
  OptionSet& AddAll(const po::options_description& other);

  const po::options_description& Description() const { return *desc_; }

private:
  static std::string Narrow(const std::wstring& s);
  std::shared_ptr<po::options_description> desc_;
};

// The parsed options of one text.
class ParsedText {
public:
  explicit ParsedText(po::variables_map vm) : vm_(std::move(vm)) {}
  // Present in the text or through its default.
  bool Has(const char* key) const { return vm_.count(key) > 0; }
  // Present in the text itself.
  bool Given(const char* key) const { return Has(key) && !vm_[key].defaulted(); }
  template <class T>
  T Get(const char* key) const {
    if (!Has(key)) {
      throw std::runtime_error(std::string("missing option ") + key);
    }
    return vm_[key].as<T>();
  }
  std::vector<std::wstring> List(const char* key) const {
    return Has(key) ? vm_[key].as<std::vector<std::wstring>>() : std::vector<std::wstring>{};
  }
  template <class T>
  std::vector<T> NumberList(const char* key) const {
    return Has(key) ? vm_[key].as<std::vector<T>>() : std::vector<T>{};
  }
  const po::variables_map& Map() const { return vm_; }

private:
  po::variables_map vm_;
};

// Splits at blanks and parses with unregistered options allowed. A parser
// failure is thrown as text::ParserError (an option-library error whose
// message is safe to read whatever the text holds; see ParserError.h).
ParsedText Parse(const std::wstring& text, const po::options_description& desc);

// Parse, with any failure turned into std::runtime_error("<prefix><reason>"),
// logged first at `threshold` as coming from `where` (the caller: a record's
// text constructor).
ParsedText ParseRecord(const std::wstring& text, const po::options_description& desc,
                       std::string_view prefix, int threshold,
                       std::source_location where = std::source_location::current());

// Runs `body`, turning any std::exception into std::runtime_error
// "<prefix><reason>" logged at `threshold` as coming from `where` (for
// constructors whose parse and read steps are one unit).
void WrapErrors(const std::function<void()>& body, std::string_view prefix, int threshold,
                std::source_location where = std::source_location::current());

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

// Binds options to members of R: one declaration drives the option
// description, the text constructor (Read) and ToString (Write). Options are
// read and written in declaration order.
template <class R>
class Fields {
public:
  using Reader = std::function<void(const ParsedText&, R&)>;
  using Writer = std::function<void(TextBuilder&, const R&)>;

  explicit Fields(const std::string& caption) : options_(caption) {}

  // Base record options first (their own Fields or description).
  Fields& Base(const po::options_description& base) {
    options_.AddAll(base);
    return *this;
  }

  // Option of type T kept in a member of type F; values are cut to F.
  template <class T, class F>
  Fields& Add(const char* key, F R::*member, T def, const char* help) {
    options_.Add(key, def, help);
    entries_.push_back(
        {[key, member](const ParsedText& p, R& r) { r.*member = static_cast<F>(p.Get<T>(key)); },
         [key, member](TextBuilder& b, const R& r) { b.Add(key, static_cast<T>(r.*member)); }});
    return *this;
  }

  // As Add, with the value passed through utils::checkRange first.
  template <class T, class F>
  Fields& AddChecked(const char* key, F R::*member, T def, T minimum, T maximum, const char* help) {
    options_.Add(key, def, help);
    entries_.push_back(
        {[key, member, minimum, maximum](const ParsedText& p, R& r) {
           r.*member = static_cast<F>(utils::checkRange(p.Get<T>(key), minimum, maximum));
         },
         [key, member](TextBuilder& b, const R& r) { b.Add(key, static_cast<T>(r.*member)); }});
    return *this;
  }

  // As Add, with the value passed through `adjust` first (silent corrections,
  // where a record keeps only some values and replaces the others).
  template <class T, class F>
  Fields& AddAdjusted(const char* key, F R::*member, T def, std::function<T(T)> adjust,
                      const char* help) {
    options_.Add(key, def, help);
    entries_.push_back(
        {[key, member, adjust](const ParsedText& p, R& r) {
           r.*member = static_cast<F>(adjust(p.Get<T>(key)));
         },
         [key, member](TextBuilder& b, const R& r) { b.Add(key, static_cast<T>(r.*member)); }});
    return *this;
  }

  // As Add, with the value silently clamped to [minimum, maximum].
  template <class T, class F>
  Fields& AddClamped(const char* key, F R::*member, T def, T minimum, T maximum, const char* help) {
    return AddAdjusted<T, F>(
        key, member, def,
        [minimum, maximum](T v) { return v < minimum ? minimum : (v > maximum ? maximum : v); },
        help);
  }

  // A wide-text option that the text must give (no default).
  Fields& AddRequiredText(const char* key, std::wstring R::*member, const char* help) {
    options_.AddRequiredText(key, help);
    entries_.push_back(
        {[key, member](const ParsedText& p, R& r) { r.*member = p.Get<std::wstring>(key); },
         [key, member](TextBuilder& b, const R& r) { b.Add(key, r.*member); }});
    return *this;
  }

  Fields& AddText(const char* key, std::wstring R::*member, const wchar_t* def, const char* help) {
    options_.Add(key, std::wstring(def), help);
    entries_.push_back(
        {[key, member](const ParsedText& p, R& r) { r.*member = p.Get<std::wstring>(key); },
         [key, member](TextBuilder& b, const R& r) { b.Add(key, r.*member); }});
    return *this;
  }

  Fields& AddBytes(const char* key, std::vector<uint8_t> R::*member, const char* help);

  // What an absent or empty nested option gives: N's default constructor, or
  // N's text constructor from the empty text (for records whose text defaults
  // differ from their constructor's on purpose).
  enum class EmptyNested { Defaults, ParseEmpty };

  // A nested record N with a text constructor and ToString, written inside
  // double quotes. N is built after the outer parse, so its errors carry its
  // own prefix.
  template <class N>
  Fields& AddNested(const char* key, N R::*member, const char* help,
                    EmptyNested empty = EmptyNested::Defaults) {
    options_.Add(key, std::wstring(), help);
    entries_.push_back(
        {[key, member, empty](const ParsedText& p, R& r) {
           const std::wstring t = p.Get<std::wstring>(key);
           r.*member = (t.empty() && empty == EmptyNested::Defaults) ? N() : N(t);
         },
         [key, member](TextBuilder& b, const R& r) { b.AddNested(key, (r.*member).ToString()); }});
    return *this;
  }

  // A repeatable option whose every occurrence is one nested record, built by
  // `build` in the order given and written as one quoted option each. When
  // `skip` is set, an element whose build throws is handed to it and left
  // out; otherwise the error propagates.
  using SkipElement = std::function<void(const std::wstring& text, const std::exception& error)>;
  template <class N>
  Fields& AddNestedList(const char* key, std::vector<N> R::*member, const char* help,
                        std::function<N(const std::wstring&)> build, SkipElement skip = {}) {
    options_.AddList(key, help);
    entries_.push_back({[key, member, build, skip](const ParsedText& p, R& r) {
                          std::vector<N> items;
                          for (const std::wstring& t : p.List(key)) {
                            if (!skip) {
                              items.push_back(build(t));
                              continue;
                            }
                            try {
                              items.push_back(build(t));
                            } catch (const std::exception& e) {
                              skip(t, e);
                            }
                          }
                          r.*member = std::move(items);
                        },
                        [key, member](TextBuilder& b, const R& r) {
                          for (const N& n : r.*member) b.AddNested(key, n.ToString());
                        }});
    return *this;
  }

  // Anything else: declare the option yourself and give the read and write steps.
  Fields& AddCustom(const std::function<void(OptionSet&)>& declare, Reader read, Writer write) {
    declare(options_);
    entries_.push_back({std::move(read), std::move(write)});
    return *this;
  }

  const po::options_description& Description() const { return options_.Description(); }

  void Read(const ParsedText& parsed, R& record) const {
    for (const auto& e : entries_) {
      if (e.read) e.read(parsed, record);
    }
  }
  void Write(TextBuilder& builder, const R& record) const {
    for (const auto& e : entries_) {
      if (e.write) e.write(builder, record);
    }
  }

private:
  struct Entry {
    Reader read;
    Writer write;
  };
  OptionSet options_;
  std::vector<Entry> entries_;
};

std::vector<uint8_t> BytesFromText(const std::wstring& text);

template <class R>
Fields<R>& Fields<R>::AddBytes(const char* key, std::vector<uint8_t> R::*member, const char* help) {
  options_.Add(key, std::wstring(), help);
  entries_.push_back({[key, member](const ParsedText& p, R& r) {
                        r.*member = BytesFromText(p.Get<std::wstring>(key));
                      },
                      [key, member](TextBuilder& b, const R& r) { b.AddBytes(key, r.*member); }});
  return *this;
}

}  // namespace velmora::text
