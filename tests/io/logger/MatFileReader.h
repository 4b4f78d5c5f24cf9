#pragma once
// Reads a MAT file back for the tests: through matio (values by path), and
// through independent readers (SciPy's loadmat for version 5, h5py for 7.3,
// both Debian's) that describe the file in the same canonical text as
// Dump(), so the two can be compared line by line.
//
// Paths name fields with '.', elements of a structure array with "(i)"
// counting from 1: "velmora.node_3.configurations(1).config".

#include <cstdint>
#include <string>
#include <vector>

struct matvar_t;
struct _mat_t;

namespace velmora::test {

class MatFileReader {
public:
  // Opens the file and reads its single variable; throws when either fails.
  explicit MatFileReader(const std::wstring& path);
  ~MatFileReader();
  MatFileReader(const MatFileReader&) = delete;
  MatFileReader& operator=(const MatFileReader&) = delete;

  std::string Header() const { return header_; }
  // 5 or 7 (7.3).
  int Version() const { return version_; }
  // The name of the variable.
  std::string Name() const;

  bool Has(const std::string& path) const;
  // Rows and columns; throws for a missing path.
  std::vector<size_t> Dims(const std::string& path) const;
  std::string ClassName(const std::string& path) const;  // "double", "char", "struct"
  std::vector<std::string> FieldNames(const std::string& path) const;
  // Column-major values of a double matrix.
  std::vector<double> Doubles(const std::string& path) const;
  double Scalar(const std::string& path) const;
  // Row r (from 0) of a double matrix.
  std::vector<double> Row(const std::string& path, size_t r) const;
  // UTF-16 code units of a char row.
  std::vector<uint16_t> Chars(const std::string& path) const;
  // A char row of ASCII / Latin-1 text as UTF-8.
  std::string Text(const std::string& path) const;

  // The canonical description of the whole file: the header text, then one
  // line per variable, structure, field and element.
  std::string Dump() const;

private:
  const matvar_t* Find(const std::string& path) const;

  _mat_t* mat_ = nullptr;
  matvar_t* var_ = nullptr;
  std::string header_;
  int version_ = 0;
};

// The same description as Dump(), made by SciPy (version 5) or h5py (7.3) in
// a Python process. Fails the calling test (returns the reader's error text)
// when Python or the reader cannot be run: these checks are never skipped.
std::string DumpWithIndependentReader(const std::wstring& path, int version);

}  // namespace velmora::test
