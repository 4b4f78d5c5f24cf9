#pragma once
// The message of an option-parser error, made safe for outside text.
//
// The option library builds its messages on demand from a template with
// placeholders ("%value%", "%canonical_option%", ...) and replaces each one,
// again and again from the start of the text, until none is left. A value
// that itself holds a placeholder ("--baudrate=%value%") is therefore
// replaced into itself for ever. Every text constructor reaches the parser
// with outside text, so no parser error's own what() may be called: the
// message is built here instead, in one pass over the template that never
// reads its own output. For text without placeholders it is the library's
// message, word for word.

#include <boost/program_options/errors.hpp>
#include <string>

namespace velmora::text {

// The message the option library would give for `error`, with echoed values
// inserted as they stand.
std::string ParserMessage(const boost::program_options::error& error);

// What text::Parse throws in place of the option library's errors: one of
// them (so handlers of the library's errors still catch it), with its
// message fixed at construction.
class ParserError : public boost::program_options::error {
public:
  explicit ParserError(const std::string& message) : boost::program_options::error(message) {}
};

}  // namespace velmora::text
