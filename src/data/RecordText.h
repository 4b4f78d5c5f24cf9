#pragma once
// text::RecordText<R> binds options to a record's members, so the option
// set, the text constructor and ToString of a record are all driven by one
// declaration.

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "data/OptionSet.h"
#include "data/TextBuilder.h"
#include "data/TextEscape.h"

namespace velmora::text {

// Binds options to members of R: one declaration drives the option
// description, the text constructor (Read) and ToString (Write). Options are
// read and written in declaration order.
template <class R>
class RecordText {
public:
  using Reader = std::function<void(const ParsedText&, R&)>;
  using Writer = std::function<void(TextBuilder&, const R&)>;

  explicit RecordText(const std::string& caption) : options_(caption) {}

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
        {[key, member](const ParsedText& p, R& r) { r.*member = static_cast<F>(p.Get<T>(key)); },
         [key, member](TextBuilder& b, const R& r) { b.Add(key, static_cast<T>(r.*member)); }});
    return *this;
  }

  // As Add, with the value passed through utils::checkRange first.
  template <class T, class F>
  RecordText& AddChecked(const char* key, F R::*member, T def, T minimum, T maximum,
                         const char* help) {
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
  RecordText& AddAdjusted(const char* key, F R::*member, T def, std::function<T(T)> adjust,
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
        {[key, member](const ParsedText& p, R& r) { r.*member = p.Get<std::wstring>(key); },
         [key, member](TextBuilder& b, const R& r) { b.Add(key, r.*member); }});
    return *this;
  }

  RecordText& AddText(const char* key, std::wstring R::*member, const wchar_t* def,
                      const char* help) {
    options_.Add(key, std::wstring(def), help);
    entries_.push_back(
        {[key, member](const ParsedText& p, R& r) { r.*member = p.Get<std::wstring>(key); },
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
  RecordText& AddNestedList(const char* key, std::vector<N> R::*member, const char* help,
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
  RecordText& AddCustom(const std::function<void(OptionSet&)>& declare, Reader read, Writer write) {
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
RecordText<R>& RecordText<R>::AddBytes(const char* key, std::vector<uint8_t> R::*member,
                                       const char* help) {
  options_.Add(key, std::wstring(), help);
  entries_.push_back({[key, member](const ParsedText& p, R& r) {
                        r.*member = BytesFromText(p.Get<std::wstring>(key));
                      },
                      [key, member](TextBuilder& b, const R& r) { b.AddBytes(key, r.*member); }});
  return *this;
}

}  // namespace velmora::text
