#pragma once
// Reading a CSV file back with an independent reader: pandas, run by the
// system's python3, counts its rows (information header lines are comments).
// A file pandas cannot read is a test failure, with what python3 said.

#include <cstddef>
#include <string>

namespace velmora::test {

class TempDir;

// The number of rows pandas reads; the script is written into `dir`.
size_t PandasCsvRows(const std::wstring& csv, const TempDir& dir);

}  // namespace velmora::test
