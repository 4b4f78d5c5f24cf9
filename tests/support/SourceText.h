#pragma once
// The project's own source text, for tests that pin where a log line says it
// comes from.

#include <string>

namespace velmora::test {

// The 1-based number of the one line of `relativePath` (from the project's
// root, "src/data/...") that contains `snippet`; 0, with a test failure, when
// the file cannot be read or not exactly one line contains it.
int LineOf(const std::string& relativePath, const std::string& snippet);

// The first and last line of the call that starts on the line LineOf finds:
// from that line to the one where the parenthesis opened first on it closes.
// A call spread over several lines is named by its first line (gcc) or its
// last (clang), so a log line's number is checked against this span.
struct LineSpan {
  int first = 0;
  int last = 0;
};
LineSpan CallLinesOf(const std::string& relativePath, const std::string& snippet);

// The whole text of `relativePath` (a kept expected output); empty, with a
// test failure, when it cannot be read.
std::string SourceFileText(const std::string& relativePath);

}  // namespace velmora::test
