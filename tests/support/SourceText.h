#pragma once
// The project's own source text, for tests that pin where a log line says it
// comes from.

#include <string>

namespace velmora::test {

// The 1-based number of the one line of `relativePath` (from the project's
// root, "src/data/...") that contains `snippet`; 0, with a test failure, when
// the file cannot be read or not exactly one line contains it.
int LineOf(const std::string& relativePath, const std::string& snippet);

}  // namespace velmora::test
