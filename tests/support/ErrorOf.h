#pragma once
// The message of the std::exception that `f` throws, or "" when it does not.

#include <exception>
#include <string>

namespace velmora::test {

template <class F>
std::string ErrorOf(F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

}  // namespace velmora::test
