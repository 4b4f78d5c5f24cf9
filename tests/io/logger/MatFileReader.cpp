#include "io/logger/MatFileReader.h"

#include <matio.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "data/Utils.h"
#include "support/TempDir.h"

namespace velmora::test {

namespace {

std::string trimRight(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}

std::string className(const matvar_t* v) {
  switch (v->class_type) {
    case MAT_C_DOUBLE: return "double";
    case MAT_C_CHAR: return "char";
    case MAT_C_STRUCT: return "struct";
    default: return "class" + std::to_string(static_cast<int>(v->class_type));
  }
}

size_t elements(const matvar_t* v) {
  size_t n = 1;
  for (int i = 0; i < v->rank; ++i) n *= v->dims[i];
  return n;
}

std::vector<uint16_t> charUnits(const matvar_t* v) {
  std::vector<uint16_t> units;
  const size_t n = elements(v);
  if (n == 0 || v->data == nullptr) return units;
  if (v->data_type == MAT_T_UTF16 || v->data_type == MAT_T_UINT16 || v->data_type == MAT_T_INT16) {
    const auto* p = static_cast<const uint16_t*>(v->data);
    units.assign(p, p + n);
  } else if (v->data_type == MAT_T_UTF8 || v->data_type == MAT_T_UINT8 ||
             v->data_type == MAT_T_INT8) {
    const auto* p = static_cast<const uint8_t*>(v->data);
    units.assign(p, p + n);
  } else {
    throw std::runtime_error("char data of type " + std::to_string(v->data_type));
  }
  return units;
}

void dump(const matvar_t* v, const std::string& path, std::ostringstream& out) {
  out << path << ' ' << className(v) << ' ' << v->dims[0] << 'x' << (v->rank > 1 ? v->dims[1] : 1);
  if (v->class_type == MAT_C_STRUCT) {
    const unsigned nf = Mat_VarGetNumberOfFields(const_cast<matvar_t*>(v));
    char* const* names = Mat_VarGetStructFieldnames(v);
    out << " fields=";
    for (unsigned f = 0; f < nf; ++f) out << (f ? "," : "") << names[f];
    out << '\n';
    const size_t n = elements(v);
    for (size_t e = 0; e < n; ++e) {
      const std::string prefix = n == 1 ? path : path + "(" + std::to_string(e + 1) + ")";
      for (unsigned f = 0; f < nf; ++f) {
        const matvar_t* field = Mat_VarGetStructFieldByName(const_cast<matvar_t*>(v), names[f], e);
        if (field == nullptr) {
          out << prefix << '.' << names[f] << " unset\n";
        } else {
          dump(field, prefix + "." + names[f], out);
        }
      }
    }
    return;
  }
  if (v->class_type == MAT_C_CHAR) {
    out << ' ';
    const auto units = charUnits(v);
    for (size_t i = 0; i < units.size(); ++i) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "%s%04x", i ? "," : "", units[i]);
      out << hex;
    }
    out << '\n';
    return;
  }
  if (v->class_type == MAT_C_DOUBLE) {
    out << ' ';
    const size_t n = elements(v);
    const auto* p = static_cast<const double*>(v->data);
    for (size_t i = 0; i < n; ++i) {
      uint64_t bits = 0;
      std::memcpy(&bits, p + i, sizeof bits);
      char hex[24];
      std::snprintf(hex, sizeof hex, "%s%016" PRIx64, i ? "," : "", bits);
      out << hex;
    }
    out << '\n';
    return;
  }
  out << " ?\n";
}

// Splits "a.b(2).c" into (name, element) steps.
std::vector<std::pair<std::string, size_t>> steps(const std::string& path) {
  std::vector<std::pair<std::string, size_t>> result;
  std::stringstream in(path);
  std::string part;
  while (std::getline(in, part, '.')) {
    size_t element = 0;
    const size_t open = part.find('(');
    if (open != std::string::npos) {
      element = std::stoul(part.substr(open + 1)) - 1;
      part = part.substr(0, open);
    }
    result.emplace_back(part, element);
  }
  return result;
}

// The canonical description through Python: SciPy for version 5, h5py for
// 7.3. The format is the one `dump` writes.
constexpr const char* kPythonDumper = R"PY(
import struct, sys
import numpy as np

path, version = sys.argv[1], int(sys.argv[2])
out = []
with open(path, "rb") as f:
    out.append("header " + f.read(116).rstrip(b" \0").decode("latin-1"))

def doubles(a):
    a = np.asarray(a, dtype=np.float64)
    return ",".join("%016x" % int(b) for b in a.view(np.uint64))

def units(codes):
    return ",".join("%04x" % c for c in codes)

if version == 5:
    import scipy.io
    m = scipy.io.loadmat(path, squeeze_me=False, struct_as_record=True,
                         chars_as_strings=False, mat_dtype=True)
    names = [k for k in m if not k.startswith("__")]
    assert len(names) == 1, names

    def node(v, p):
        dims = v.shape if v.ndim == 2 else (1, v.size)
        if v.dtype.names is not None:
            out.append("%s struct %dx%d fields=%s" % (p, dims[0], dims[1], ",".join(v.dtype.names)))
            flat = v.ravel(order="F")
            for e in range(flat.size):
                prefix = p if flat.size == 1 else "%s(%d)" % (p, e + 1)
                for name in v.dtype.names:
                    node(flat[e][name], prefix + "." + name)
        elif v.dtype.kind == "U":
            out.append("%s char %dx%d %s" % (p, dims[0], dims[1],
                                            units(ord(c) for c in v.ravel(order="F"))))
        else:
            out.append("%s double %dx%d %s" % (p, dims[0], dims[1],
                                              doubles(v.ravel(order="F"))))
    node(m[names[0]], names[0])
else:
    import h5py
    f = h5py.File(path, "r")
    names = [k for k in f if not k.startswith("#")]
    assert len(names) == 1, names

    def fields(g):
        return [b"".join(x).decode() for x in g.attrs["MATLAB_fields"]]

    def node(o, p):
        cls = o.attrs["MATLAB_class"].decode()
        if cls == "struct":
            names = fields(o)
            refs = [o[n] for n in names if isinstance(o[n], h5py.Dataset) and o[n].dtype.kind == "O"]
            if refs:
                dims = tuple(reversed(refs[0].shape))
                out.append("%s struct %dx%d fields=%s" % (p, dims[0], dims[1], ",".join(names)))
                count = dims[0] * dims[1]
                for e in range(count):
                    prefix = p if count == 1 else "%s(%d)" % (p, e + 1)
                    for n in names:
                        node(f[o[n][()].ravel()[e]], prefix + "." + n)
            else:
                out.append("%s struct 1x1 fields=%s" % (p, ",".join(names)))
                for n in names:
                    node(o[n], p + "." + n)
            return
        data = o[()]
        if o.attrs.get("MATLAB_empty", 0):
            dims = tuple(int(d) for d in data)
            flat = np.zeros(0)
        else:
            dims = tuple(reversed(o.shape))
            flat = np.asarray(data).ravel()
        if cls == "char":
            out.append("%s char %dx%d %s" % (p, dims[0], dims[1], units(int(c) for c in flat)))
        else:
            out.append("%s %s %dx%d %s" % (p, cls, dims[0], dims[1], doubles(flat)))
    node(f[names[0]], names[0])

print("\n".join(out))
)PY";

}  // namespace

MatFileReader::MatFileReader(const std::wstring& path) {
  const std::string file = utils::wstr2str(path);
  mat_ = Mat_Open(file.c_str(), MAT_ACC_RDONLY);
  if (mat_ == nullptr) throw std::runtime_error("matio cannot open " + file);
  header_ = trimRight(Mat_GetHeader(mat_) ? Mat_GetHeader(mat_) : "");
  version_ = Mat_GetVersion(mat_) == MAT_FT_MAT73 ? 7 : 5;
  var_ = Mat_VarReadNext(mat_);
  if (var_ == nullptr) throw std::runtime_error("matio reads no variable from " + file);
  matvar_t* extra = Mat_VarReadNextInfo(mat_);
  if (extra != nullptr) {
    Mat_VarFree(extra);
    throw std::runtime_error("more than one variable in " + file);
  }
}

MatFileReader::~MatFileReader() {
  Mat_VarFree(var_);
  if (mat_ != nullptr) Mat_Close(mat_);
}

std::string MatFileReader::Name() const { return var_->name ? var_->name : ""; }

const matvar_t* MatFileReader::Find(const std::string& path) const {
  const auto parts = steps(path);
  if (parts.empty() || parts[0].first != Name()) return nullptr;
  const matvar_t* v = var_;
  for (size_t i = 1; i < parts.size() && v != nullptr; ++i) {
    if (v->class_type != MAT_C_STRUCT) return nullptr;
    // The element index belongs to the step before the field.
    const size_t element = parts[i - 1].second;
    if (element >= elements(v)) return nullptr;
    v = Mat_VarGetStructFieldByName(const_cast<matvar_t*>(v), parts[i].first.c_str(), element);
  }
  return v;
}

bool MatFileReader::Has(const std::string& path) const { return Find(path) != nullptr; }

std::vector<size_t> MatFileReader::Dims(const std::string& path) const {
  const matvar_t* v = Find(path);
  if (!v) throw std::runtime_error("no " + path);
  return {v->dims[0], v->rank > 1 ? v->dims[1] : 1};
}

std::string MatFileReader::ClassName(const std::string& path) const {
  const matvar_t* v = Find(path);
  if (!v) throw std::runtime_error("no " + path);
  return className(v);
}

std::vector<std::string> MatFileReader::FieldNames(const std::string& path) const {
  const matvar_t* v = Find(path);
  if (!v || v->class_type != MAT_C_STRUCT) throw std::runtime_error("no struct " + path);
  std::vector<std::string> names;
  char* const* n = Mat_VarGetStructFieldnames(v);
  for (unsigned i = 0; i < Mat_VarGetNumberOfFields(const_cast<matvar_t*>(v)); ++i) {
    names.emplace_back(n[i]);
  }
  return names;
}

std::vector<double> MatFileReader::Doubles(const std::string& path) const {
  const matvar_t* v = Find(path);
  if (!v || v->class_type != MAT_C_DOUBLE) throw std::runtime_error("no double " + path);
  const auto* p = static_cast<const double*>(v->data);
  return p ? std::vector<double>(p, p + elements(v)) : std::vector<double>();
}

double MatFileReader::Scalar(const std::string& path) const {
  const auto values = Doubles(path);
  if (values.size() != 1) throw std::runtime_error(path + " is not a scalar");
  return values[0];
}

std::vector<double> MatFileReader::Row(const std::string& path, size_t r) const {
  const auto dims = Dims(path);
  const auto values = Doubles(path);
  if (r >= dims[0]) throw std::runtime_error(path + " has no row " + std::to_string(r));
  std::vector<double> row;
  for (size_t c = 0; c < dims[1]; ++c) row.push_back(values[c * dims[0] + r]);
  return row;
}

std::vector<uint16_t> MatFileReader::Chars(const std::string& path) const {
  const matvar_t* v = Find(path);
  if (!v || v->class_type != MAT_C_CHAR) throw std::runtime_error("no char " + path);
  return charUnits(v);
}

std::string MatFileReader::Text(const std::string& path) const {
  std::wstring w;
  for (const uint16_t u : Chars(path)) w.push_back(static_cast<wchar_t>(u));
  return utils::wstr2str(w);
}

std::string MatFileReader::Dump() const {
  std::ostringstream out;
  out << "header " << header_ << '\n';
  dump(var_, Name(), out);
  return out.str();
}

std::string DumpWithIndependentReader(const std::wstring& path, int version) {
  TempDir dir;
  const std::wstring script = dir.File("dump_mat.py");
  {
    std::ofstream s(utils::wstr2str(script));
    s << kPythonDumper;
  }
  // Debian's python3-scipy is unpacked there by scripts/install-deps.sh.
  const std::string command =
      "PYTHONPATH=/opt/velmora/python3-scipy/usr/lib/python3/dist-packages "
      "/usr/bin/python3 '" +
      utils::wstr2str(script) + "' '" + utils::wstr2str(path) + "' " + std::to_string(version) +
      " 2>&1";
  int status = 0;
  const std::vector<uint8_t> output = RunCommand(command, status);
  std::string text(output.begin(), output.end());
  if (status != 0) {
    return "independent reader failed (status " + std::to_string(status) + "):\n" + text;
  }
  return text;
}

}  // namespace velmora::test
