#include "support/SourceText.h"

#include <gtest/gtest.h>

#include <fstream>

namespace velmora::test {

int LineOf(const std::string& relativePath, const std::string& snippet) {
  std::ifstream in(std::string(VELMORA_SOURCE_DIR) + "/" + relativePath);
  if (!in) {
    ADD_FAILURE() << "cannot read " << relativePath;
    return 0;
  }
  int found = 0;
  int count = 0;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (line.find(snippet) != std::string::npos) {
      found = number;
      ++count;
    }
  }
  if (count != 1) {
    ADD_FAILURE() << count << " lines of " << relativePath << " contain \"" << snippet << "\"";
    return 0;
  }
  return found;
}

}  // namespace velmora::test
