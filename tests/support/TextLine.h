#pragma once
// One line of text from its parts, each written as a stream writes it: the
// tests' journals and status rows are lists of such lines.

#include <sstream>
#include <string>

namespace velmora::test {

template <class... Parts>
std::string Line(const Parts&... parts) {
  std::ostringstream line;
  ((line << parts), ...);
  return line.str();
}

}  // namespace velmora::test
