/*
 * Reads option text into values with boost::program_options. Chained calls build the description
 * of the keys, then Parse splits the text at spaces, matches the tokens against that description
 * and returns values and tokens together. A library error leaves Parse as ParserError; ParseRecord
 * and WrapErrors log a std::exception under a prefix and throw it on as std::runtime_error.
 */
#include "data/OptionSet.h"

#include "data/ParserError.h"
#include "data/TextEscape.h"
#include "data/Utils.h"
#include "dll/DebugLog.h"

namespace velmora::text {

OptionSet::OptionSet(const std::string& caption)
    : desc_(std::make_shared<po::options_description>(caption, 80, 40)) {}

OptionSet& OptionSet::AddList(const char* key, const char* help) {
  // A key that occurs twice, with values a and b, yields both in that order.
  desc_->add_options()(key, po::wvalue<std::vector<std::wstring>>()->composing(), help);
  return *this;
}

OptionSet& OptionSet::AddRequiredText(const char* key, const char* help) {
  desc_->add_options()(key, po::wvalue<std::wstring>()->required(), help);
  return *this;
}

OptionSet& OptionSet::AddAll(const po::options_description& other) {
  for (const auto& opt : other.options()) {
    // Adds each option singly, so they join this set's own list instead of forming a nested group.
    desc_->add(opt);
  }
  return *this;
}

std::string OptionSet::Narrow(const std::wstring& s) { return utils::wstr2str(s); }

ParsedText Parse(const std::wstring& text, const po::options_description& desc,
                 std::source_location where) {
  std::vector<std::wstring> tokens = utils::splitCommandLine(text, L' ');
  po::variables_map vm;
  try {
    // Unregistered keys raise no error and get no entry in vm.
    po::store(po::wcommand_line_parser(tokens).options(desc).allow_unregistered().run(), vm);
    // Required keys are checked here, not in store, so a missing one also becomes a ParserError.
    po::notify(vm);
  } catch (const po::error& e) {
    // Never let the library format its own message: the tokens are outside
    // text, and a placeholder among them makes that formatting loop.
    throw ParserError(ParserMessage(e));
  }
  return ParsedText(std::move(vm), std::move(tokens), where);
}

namespace {
// The original exception type is lost, and nested wrapping stacks prefixes: "b: " inside "a: "
// gives "a: b: ..." and logs twice.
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
    return Parse(text, desc, where);
  } catch (const std::exception& e) {
    rethrowWrapped(e, prefix, threshold, where);
  }
}

void WrapErrors(const std::function<void()>& body, std::string_view prefix, int threshold,
                std::source_location where) {
  try {
    // Anything thrown that does not derive from std::exception passes through unlogged and without
    // the prefix.
    body();
  } catch (const std::exception& e) {
    rethrowWrapped(e, prefix, threshold, where);
  }
}

}  // namespace velmora::text
