#pragma once
// Option sets and parsing of the text form:
// - text::OptionSet declares options (key, type, default, help) once, numbers
//   parsed in the classic locale.
// - text::Parse tokenises and parses a text against a description;
//   text::ParseRecord wraps parser errors as "<prefix><reason>" after logging
//   them under the caller's name.

#include <boost/program_options.hpp>
#include <functional>
#include <memory>
#include <source_location>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "data/ClassicNumbers.h"

namespace velmora::text {

namespace po = boost::program_options;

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

// The parsed options of one text, with the text's tokens and the place that
// asked for the parse (a record's text constructor): steps that read the
// record later log there, so a line names the record, not the helper.
class ParsedText {
public:
  explicit ParsedText(po::variables_map vm, std::vector<std::wstring> tokens = {},
                      std::source_location where = std::source_location::current())
      : vm_(std::move(vm)), tokens_(std::move(tokens)), where_(where) {}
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
  // The text split at blanks, as the parser saw it.
  const std::vector<std::wstring>& Tokens() const { return tokens_; }
  // Where the parse was asked for: the place read steps log at.
  const std::source_location& Where() const { return where_; }

  // The errors of list entries left out while reading, joined in the order
  // they came (for records that refuse the whole text afterwards). Reading
  // happens through a const ParsedText, hence mutable.
  void NoteSkipped(std::string_view error) const { skipped_ += error; }
  const std::string& Skipped() const { return skipped_; }

private:
  po::variables_map vm_;
  std::vector<std::wstring> tokens_;
  std::source_location where_;
  mutable std::string skipped_;
};

// Splits at blanks and parses with unregistered options allowed. A parser
// failure is thrown as text::ParserError (an option-library error whose
// message is safe to read whatever the text holds; see ParserError.h).
ParsedText Parse(const std::wstring& text, const po::options_description& desc,
                 std::source_location where = std::source_location::current());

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

}  // namespace velmora::text
