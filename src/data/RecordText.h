#pragma once
// text::RecordText<R> binds options to a record's members, so the option
// set, the text constructor and ToString of a record are all driven by one
// declaration: each key, its default and its help are stated once.

#include <cstdint>
#include <exception>
#include <functional>
#include <initializer_list>
#include <source_location>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/EntryLog.h"
#include "data/OptionSet.h"
#include "data/TextBuilder.h"
#include "data/TextEscape.h"

namespace velmora::text {

// The name that stands, in a text order, for the base record's text.
inline constexpr std::string_view kBaseText = "<base text>";

// Binds options to members of R: one declaration drives the option
// description, the text constructor (Read, Parse) and ToString (Write, Text).
// Options are read in declaration order and written in the text order, which
// is the declaration order unless TextOrder gives another.
template <class R>
class RecordText {
public:
  using Reader = std::function<void(const ParsedText&, R&)>;
  using Writer = std::function<void(TextBuilder&, const R&)>;
  using Condition = std::function<bool(const R&)>;

  explicit RecordText(const std::string& caption) : options_(caption) {}

  // Who the record is in its texts: the class name that opens ToString (empty
  // for a base part), and the prefix and log threshold of its parse errors.
  RecordText& Named(std::wstring className, std::string errorPrefix, int threshold) {
    className_ = std::move(className);
    errorPrefix_ = std::move(errorPrefix);
    threshold_ = threshold;
    return *this;
  }

  // The base record's text, written where kBaseText stands in the text order
  // (after the own keys when no text order is given).
  RecordText& BaseText(std::function<std::wstring(const R&)> baseText) {
    entries_.push_back({std::string(kBaseText), {}, [baseText](TextBuilder& b, const R& r) {
                          b.Append(baseText(r));
                        }});
    return *this;
  }

  // The order ToString writes in: every written key exactly once (and
  // kBaseText when the record has a base text). A key left out, unknown or
  // given twice is a fault of the declaration and throws std::logic_error.
  RecordText& TextOrder(std::initializer_list<std::string_view> keys) {
    return TextOrder(std::span<const std::string_view>(keys.begin(), keys.size()));
  }
  RecordText& TextOrder(std::span<const std::string_view> keys) {
    std::vector<size_t> order;
    for (std::string_view key : keys) {
      const size_t i = IndexOf(key);
      for (size_t j : order) {
        if (j == i) throw std::logic_error("key written twice: " + std::string(key));
      }
      order.push_back(i);
    }
    for (size_t i = 0; i < entries_.size(); ++i) {
      bool listed = false;
      for (size_t j : order) listed = listed || j == i;
      if (entries_[i].write && !listed) {
        throw std::logic_error("key missing from the text order: " + entries_[i].key);
      }
    }
    order_ = std::move(order);
    return *this;
  }

  // `key` is read from the text but never written by ToString.
  RecordText& ReadOnly(std::string_view key) {
    entries_[IndexOf(key)].write = nullptr;
    return *this;
  }

  // `key` is written only when `when` holds for the record (it is read
  // whatever the record holds).
  RecordText& WrittenWhen(std::string_view key, Condition when) {
    entries_[IndexOf(key)].when = std::move(when);
    return *this;
  }
  RecordText& WrittenWhen(std::initializer_list<std::string_view> keys, const Condition& when) {
    for (std::string_view key : keys) WrittenWhen(key, when);
    return *this;
  }

  // Base record options first (their own RecordText or description).
  RecordText& Base(const po::options_description& base) {
    options_.AddAll(base);
    return *this;
  }

  // Option of type T kept in a member of type F; values are cut to F.
  template <class T, class F>
  RecordText& Add(const char* key, F R::*member, T def, const char* help) {
    options_.Add(key, def, help);
    entries_.push_back(
        {key,
         [key, member](const ParsedText& p, R& r) { r.*member = static_cast<F>(p.Get<T>(key)); },
         [key, member](TextBuilder& b, const R& r) { b.Add(key, static_cast<T>(r.*member)); }});
    return *this;
  }

  // As Add, but read only when the text itself gives the key: without it the
  // member keeps what it held before the read (the default shows only in the
  // option help). For keys whose absence means something of its own.
  template <class T, class F>
  RecordText& AddWhenGiven(const char* key, F R::*member, T def, const char* help) {
    options_.Add(key, def, help);
    entries_.push_back(
        {key,
         [key, member](const ParsedText& p, R& r) {
           if (p.Given(key)) r.*member = static_cast<F>(p.Get<T>(key));
         },
         [key, member](TextBuilder& b, const R& r) { b.Add(key, static_cast<T>(r.*member)); }});
    return *this;
  }

  // As Add, with the value passed through utils::checkRange first.
  template <class T, class F>
  RecordText& AddChecked(const char* key, F R::*member, T def, T minimum, T maximum,
                         const char* help) {
    options_.Add(key, def, help);
    entries_.push_back(
        {key,
         [key, member, minimum, maximum](const ParsedText& p, R& r) {
           r.*member = static_cast<F>(utils::checkRange(p.Get<T>(key), minimum, maximum));
         },
         [key, member](TextBuilder& b, const R& r) { b.Add(key, static_cast<T>(r.*member)); }});
    return *this;
  }

  // As Add, with the value passed through `adjust` first (silent corrections,
  // where a record keeps only some values and replaces the others).
  template <class T, class F>
  RecordText& AddAdjusted(const char* key, F R::*member, T def, std::function<T(T)> adjust,
                          const char* help) {
    options_.Add(key, def, help);
    entries_.push_back(
        {key,
         [key, member, adjust](const ParsedText& p, R& r) {
           r.*member = static_cast<F>(adjust(p.Get<T>(key)));
         },
         [key, member](TextBuilder& b, const R& r) { b.Add(key, static_cast<T>(r.*member)); }});
    return *this;
  }

  // As Add, with the value silently clamped to [minimum, maximum].
  template <class T, class F>
  RecordText& AddClamped(const char* key, F R::*member, T def, T minimum, T maximum,
                         const char* help) {
    return AddAdjusted<T, F>(
        key, member, def,
        [minimum, maximum](T v) { return v < minimum ? minimum : (v > maximum ? maximum : v); },
        help);
  }

  // A wide-text option that the text must give (no default).
  RecordText& AddRequiredText(const char* key, std::wstring R::*member, const char* help) {
    options_.AddRequiredText(key, help);
    entries_.push_back(
        {key, [key, member](const ParsedText& p, R& r) { r.*member = p.Get<std::wstring>(key); },
         [key, member](TextBuilder& b, const R& r) { b.Add(key, r.*member); }});
    return *this;
  }

  RecordText& AddText(const char* key, std::wstring R::*member, const wchar_t* def,
                      const char* help) {
    options_.Add(key, std::wstring(def), help);
    entries_.push_back(
        {key, [key, member](const ParsedText& p, R& r) { r.*member = p.Get<std::wstring>(key); },
         [key, member](TextBuilder& b, const R& r) { b.Add(key, r.*member); }});
    return *this;
  }

  RecordText& AddBytes(const char* key, std::vector<uint8_t> R::*member, const char* help);

  // What an absent or empty nested option gives: N's default constructor, or
  // N's text constructor from the empty text (for records whose text defaults
  // differ from their constructor's on purpose).
  enum class EmptyNested { Defaults, ParseEmpty };

  // A nested record N with a text constructor and ToString, written inside
  // double quotes. N is built after the outer parse, so its errors carry its
  // own prefix.
  template <class N>
  RecordText& AddNested(const char* key, N R::*member, const char* help,
                        EmptyNested empty = EmptyNested::Defaults) {
    options_.Add(key, std::wstring(), help);
    entries_.push_back(
        {key,
         [key, member, empty](const ParsedText& p, R& r) {
           const std::wstring t = p.Get<std::wstring>(key);
           r.*member = (t.empty() && empty == EmptyNested::Defaults) ? N() : N(t);
         },
         [key, member](TextBuilder& b, const R& r) { b.AddNested(key, (r.*member).ToString()); }});
    return *this;
  }

  // What becomes of a nested entry whose build throws: the hook gets its
  // text, the error and the place that asked for the parse (the record's
  // text constructor, where its log line belongs); the entry is left out.
  using SkipElement = std::function<void(const std::wstring& text, const std::exception& error,
                                         const std::source_location& where)>;

  // A skip hook that logs "<kind>exception=..., for arguments=..." at
  // `threshold`, at the record's text constructor.
  static SkipElement LogAndSkip(int threshold, std::string kind) {
    return [threshold, kind = std::move(kind)](const std::wstring& t, const std::exception& e,
                                               const std::source_location& where) {
      LogSkippedEntry(threshold, kind, e, t, where);
    };
  }

  // After every entry was tried, Parse refuses the text when some entry was
  // left out: its error is the left-out entries' errors joined, unlogged
  // (each entry has logged its own line).
  RecordText& RefuseSkipped() {
    refuseSkipped_ = true;
    return *this;
  }

  // A repeatable option whose every occurrence is one nested record, built by
  // `build` in the order given and written as one quoted option each. When
  // `skip` is set, an element whose build throws is handed to it and left
  // out; otherwise the error propagates.
  template <class N>
  RecordText& AddNestedList(const char* key, std::vector<N> R::*member, const char* help,
                            std::function<N(const std::wstring&)> build, SkipElement skip = {}) {
    options_.AddList(key, help);
    entries_.push_back({key,
                        [key, member, build, skip](const ParsedText& p, R& r) {
                          std::vector<N> items;
                          for (const std::wstring& t : p.List(key)) {
                            if (!skip) {
                              items.push_back(build(t));
                              continue;
                            }
                            try {
                              items.push_back(build(t));
                            } catch (const std::exception& e) {
                              skip(t, e, p.Where());
                              p.NoteSkipped(e.what());
                            }
                          }
                          r.*member = std::move(items);
                        },
                        [key, member](TextBuilder& b, const R& r) {
                          for (const N& n : r.*member) b.AddNested(key, n.ToString());
                        }});
    return *this;
  }

  // A nested record given at most once, without a default: built by `build`
  // from its text, or from the empty text when the key is absent, and always
  // written. A build that throws is handed to `skip`, and the member keeps
  // what it held.
  template <class N>
  RecordText& AddNestedOnce(const char* key, N R::*member, const char* help,
                            std::function<N(const std::wstring&)> build, SkipElement skip) {
    options_.template AddOptional<std::wstring>(key, help);
    entries_.push_back(
        {key,
         [key, member, build, skip](const ParsedText& p, R& r) {
           const std::wstring t = p.Has(key) ? p.Get<std::wstring>(key) : std::wstring();
           try {
             r.*member = build(t);
           } catch (const std::exception& e) {
             skip(t, e, p.Where());
             p.NoteSkipped(e.what());
           }
         },
         [key, member](TextBuilder& b, const R& r) { b.AddNested(key, (r.*member).ToString()); }});
    return *this;
  }

  // Anything else: declare the option yourself and give the read and write
  // steps; `key` names the step in TextOrder and WrittenWhen.
  RecordText& AddCustom(const std::function<void(OptionSet&)>& declare, Reader read, Writer write) {
    return AddCustom("", declare, std::move(read), std::move(write));
  }
  RecordText& AddCustom(std::string_view key, const std::function<void(OptionSet&)>& declare,
                        Reader read, Writer write) {
    declare(options_);
    entries_.push_back({std::string(key), std::move(read), std::move(write)});
    return *this;
  }

  const po::options_description& Description() const { return options_.Description(); }

  void Read(const ParsedText& parsed, R& record) const {
    for (const auto& e : entries_) {
      if (e.read) e.read(parsed, record);
    }
  }
  void Write(TextBuilder& builder, const R& record) const {
    if (order_.empty()) {
      for (const auto& e : entries_) WriteEntry(e, builder, record);
    } else {
      for (size_t i : order_) WriteEntry(entries_[i], builder, record);
    }
  }

  // The text constructor's work: parses `text` (errors logged at the
  // threshold as coming from `where`, the constructor, and thrown with the
  // error prefix) and reads the record's keys. Returns the parsed text for
  // the steps a constructor takes itself.
  ParsedText Parse(const std::wstring& text, R& record,
                   std::source_location where = std::source_location::current()) const {
    ParsedText parsed = ParseRecord(text, Description(), errorPrefix_, threshold_, where);
    Read(parsed, record);
    if (refuseSkipped_ && !parsed.Skipped().empty()) {
      throw std::runtime_error(parsed.Skipped());
    }
    return parsed;
  }

  // ToString: the class name, then the keys in text order.
  std::wstring Text(const R& record) const { return Text(record, className_); }
  // As Text, for records whose class name depends on what they hold.
  std::wstring Text(const R& record, std::wstring_view className) const {
    TextBuilder b(className);
    Write(b, record);
    return b.Str();
  }

private:
  struct Entry {
    Entry(std::string k, Reader r, Writer w)
        : key(std::move(k)), read(std::move(r)), write(std::move(w)) {}
    std::string key;
    Reader read;
    Writer write;
    Condition when;
  };

  static void WriteEntry(const Entry& e, TextBuilder& builder, const R& record) {
    if (e.write && (!e.when || e.when(record))) e.write(builder, record);
  }

  size_t IndexOf(std::string_view key) const {
    for (size_t i = 0; i < entries_.size(); ++i) {
      if (!key.empty() && entries_[i].key == key) return i;
    }
    throw std::logic_error("no such key in the record text: " + std::string(key));
  }

  OptionSet options_;
  std::vector<Entry> entries_;
  std::vector<size_t> order_;
  std::wstring className_;
  std::string errorPrefix_;
  int threshold_ = -1;
  bool refuseSkipped_ = false;
};

std::vector<uint8_t> BytesFromText(const std::wstring& text);

template <class R>
RecordText<R>& RecordText<R>::AddBytes(const char* key, std::vector<uint8_t> R::*member,
                                       const char* help) {
  options_.Add(key, std::wstring(), help);
  entries_.push_back({key,
                      [key, member](const ParsedText& p, R& r) {
                        r.*member = BytesFromText(p.Get<std::wstring>(key));
                      },
                      [key, member](TextBuilder& b, const R& r) { b.AddBytes(key, r.*member); }});
  return *this;
}

}  // namespace velmora::text
