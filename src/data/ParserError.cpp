#include "data/ParserError.h"

#include <boost/program_options/cmdline.hpp>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace velmora::text {

namespace po = boost::program_options;

namespace {

using Substitutions = std::map<std::string, std::string>;
using Defaults = std::map<std::string, std::pair<std::string, std::string>>;

// Reads the state an error keeps for its message. The members are protected;
// a pointer to member formed through a derived class reaches them on any
// error object without calling what().
struct ErrorState : po::error_with_option_name {
  static const Substitutions& Values(const po::error_with_option_name& e) {
    return e.*(&ErrorState::m_substitutions);
  }
  static const Defaults& DefaultsOf(const po::error_with_option_name& e) {
    return e.*(&ErrorState::m_substitution_defaults);
  }
  static int Style(const po::error_with_option_name& e) { return e.*(&ErrorState::m_option_style); }
  static std::string CanonicalName(const po::error_with_option_name& e) {
    return (e.*(&ErrorState::get_canonical_option_name))();
  }
  static std::string CanonicalPrefix(const po::error_with_option_name& e) {
    return (e.*(&ErrorState::get_canonical_option_prefix))();
  }
};

// Replaces every `from` in `text` by `to`, going on after each insertion.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  if (from.empty()) {
    return;
  }
  for (size_t pos = text.find(from); pos != std::string::npos;
       pos = text.find(from, pos + to.size())) {
    text.replace(pos, from.size(), to);
  }
}

// One pass over the template: each %name% with a value is replaced by it;
// inserted values are never looked at again.
std::string Substitute(const std::string& pattern, const Substitutions& values) {
  std::string out;
  out.reserve(pattern.size());
  size_t i = 0;
  while (i < pattern.size()) {
    if (pattern[i] == '%') {
      const size_t close = pattern.find('%', i + 1);
      if (close != std::string::npos) {
        const auto it = values.find(pattern.substr(i + 1, close - i - 1));
        if (it != values.end()) {
          out += it->second;
          i = close + 1;
          continue;
        }
      }
    }
    out.push_back(pattern[i]);
    ++i;
  }
  return out;
}

// The ambiguous-option template grows by the alternatives (long forms only),
// as the library's own message does.
std::string AmbiguousTemplate(const po::ambiguous_option& e, int style, std::string pattern) {
  if (style == po::command_line_style::allow_dash_for_short ||
      style == po::command_line_style::allow_slash_for_short) {
    return pattern;
  }
  const std::set<std::string> unique(e.alternatives().begin(), e.alternatives().end());
  const std::vector<std::string> names(unique.begin(), unique.end());
  if (names.empty()) {
    return pattern;
  }
  pattern += " and matches ";
  if (names.size() > 1) {
    for (size_t i = 0; i + 1 < names.size(); ++i) {
      pattern += "'%prefix%" + names[i] + "', ";
    }
    pattern += "and ";
  }
  if (e.alternatives().size() > 1 && names.size() == 1) {
    pattern += "different versions of ";
  }
  pattern += "'%prefix%" + names.back() + "'";
  return pattern;
}

}  // namespace

std::string ParserMessage(const po::error& error) {
  const auto* named = dynamic_cast<const po::error_with_option_name*>(&error);
  if (!named) {
    return error.what();  // a fixed text: nothing of the input is substituted
  }
  std::string pattern = named->m_error_template;
  if (const auto* ambiguous = dynamic_cast<const po::ambiguous_option*>(named)) {
    pattern = AmbiguousTemplate(*ambiguous, ErrorState::Style(*named), std::move(pattern));
  }
  Substitutions values = ErrorState::Values(*named);
  values["canonical_option"] = ErrorState::CanonicalName(*named);
  values["prefix"] = ErrorState::CanonicalPrefix(*named);
  // A placeholder without a value is replaced by its default wording first
  // ("argument ('%value%')" -> "argument"), on the template alone.
  for (const auto& [name, fromTo] : ErrorState::DefaultsOf(*named)) {
    const auto it = values.find(name);
    if (it == values.end() || it->second.empty()) {
      ReplaceAll(pattern, fromTo.first, fromTo.second);
    }
  }
  return Substitute(pattern, values);
}

}  // namespace velmora::text
