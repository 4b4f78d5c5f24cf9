#include "support/SourceText.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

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

LineSpan CallLinesOf(const std::string& relativePath, const std::string& snippet) {
  const int first = LineOf(relativePath, snippet);
  if (first == 0) return {};
  std::ifstream in(std::string(VELMORA_SOURCE_DIR) + "/" + relativePath);
  std::string line;
  for (int number = 1; number < first && std::getline(in, line); ++number) {
  }
  // Counts parentheses from the snippet on; the source's calls hold no
  // parenthesis inside a string or character literal.
  int depth = 0;
  bool opened = false;
  for (int number = first; std::getline(in, line); ++number) {
    const size_t from = number == first ? line.find(snippet) : 0;
    for (size_t i = from; i < line.size(); ++i) {
      if (line[i] == '(') {
        ++depth;
        opened = true;
      } else if (line[i] == ')' && --depth == 0 && opened) {
        return {first, number};
      }
    }
  }
  ADD_FAILURE() << "the call at line " << first << " of " << relativePath << " does not close";
  return {first, first};
}

std::string SourceFileText(const std::string& relativePath) {
  std::ifstream in(std::string(VELMORA_SOURCE_DIR) + "/" + relativePath, std::ios::binary);
  if (!in) {
    ADD_FAILURE() << "cannot read " << relativePath;
    return {};
  }
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace velmora::test
