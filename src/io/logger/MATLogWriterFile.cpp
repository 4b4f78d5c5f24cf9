// The MAT file a MATLogWriter writes when it closes: one structure variable
// (named by structName) holding one sub-structure per node and the source
// information, produced through matio in version 5 or 7.3. The tree is the
// same in both versions.

#include <matio.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>

#include "data/DeviceInfo.h"
#include "data/Utils.h"
#include "data/Version.h"
#include "dll/DebugLog.h"
#include "io/logger/MATLogWriter.h"
#include "io/platform/FileSpace.h"

namespace velmora {

namespace {

// matio, and HDF5 beneath it, are not safe to enter from two threads at once:
// every MAT file of the process is created, written and checked under this
// lock, so two writers closing together write one after the other.
std::mutex& matioMutex() {
  static std::mutex m;
  return m;
}

// The matio release these files are made with, as their header says.
constexpr const wchar_t* kMatioVersion = L"1.5.23";

struct MatVarDeleter {
  void operator()(matvar_t* v) const { Mat_VarFree(v); }
};
using MatVarPtr = std::unique_ptr<matvar_t, MatVarDeleter>;

// A variable matio could not make (out of memory, refused size) ends the file.
matvar_t* made(matvar_t* v, const char* what) {
  if (v == nullptr) {
    throw std::runtime_error(std::string("cannot create the MAT variable ") + what);
  }
  return v;
}

// Hands `value` to the structure; the structure owns it from here on.
void setField(matvar_t* parent, const std::string& name, size_t index, matvar_t* value) {
  MatVarPtr owned(value);
  MatVarPtr previous(Mat_VarSetStructFieldByName(parent, name.c_str(), index, value));
  if (Mat_VarGetStructFieldByName(parent, name.c_str(), index) != value) {
    throw std::runtime_error("cannot set the MAT structure field " + name);
  }
  owned.release();
}

matvar_t* createStruct(const char* name, size_t columns, const std::vector<std::string>& fields) {
  std::vector<const char*> names;
  names.reserve(fields.size());
  for (const auto& f : fields) names.push_back(f.c_str());
  size_t dims[2] = {1, columns};
  return Mat_VarCreateStruct(name, 2, dims, names.empty() ? nullptr : names.data(),
                             static_cast<unsigned>(names.size()));
}

matvar_t* createDoubles(size_t rows, size_t columns, const double* data, bool borrow) {
  size_t dims[2] = {rows, columns};
  // matio's interface takes the data as non-const even when it only reads it.
  return made(Mat_VarCreate(nullptr, MAT_C_DOUBLE, MAT_T_DOUBLE, 2, dims,
                            const_cast<double*>(rows * columns == 0 ? nullptr : data),
                            borrow ? MAT_F_DONT_COPY_DATA : 0),
              "double");
}

matvar_t* createScalar(double value) { return createDoubles(1, 1, &value, false); }

// UTF-8 to UTF-16 code units; a code point above U+FFFF becomes a surrogate
// pair (two units), a malformed byte U+FFFD.
std::vector<uint16_t> utf8ToUtf16(const std::string& text) {
  std::vector<uint16_t> units;
  units.reserve(text.size());
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    const auto b0 = static_cast<unsigned char>(text[i]);
    size_t follow = 0;
    uint32_t value = 0;
    if (b0 < 0x80) {
      value = b0;
    } else if ((b0 & 0xE0) == 0xC0) {
      follow = 1;
      value = b0 & 0x1Fu;
    } else if ((b0 & 0xF0) == 0xE0) {
      follow = 2;
      value = b0 & 0x0Fu;
    } else if ((b0 & 0xF8) == 0xF0) {
      follow = 3;
      value = b0 & 0x07u;
    } else {
      units.push_back(0xFFFD);
      ++i;
      continue;
    }
    bool ok = i + follow < n;
    for (size_t k = 1; ok && k <= follow; ++k) {
      const auto b = static_cast<unsigned char>(text[i + k]);
      ok = (b & 0xC0) == 0x80;
      value = (value << 6) | (b & 0x3Fu);
    }
    if (!ok || value > 0x10FFFF) {
      units.push_back(0xFFFD);
      ++i;
      continue;
    }
    if (value >= 0x10000) {
      value -= 0x10000;
      units.push_back(static_cast<uint16_t>(0xD800 + (value >> 10)));
      units.push_back(static_cast<uint16_t>(0xDC00 + (value & 0x3FF)));
    } else {
      units.push_back(static_cast<uint16_t>(value));
    }
    i += follow + 1;
  }
  return units;
}

matvar_t* createCharArray(const std::wstring& text) {
  std::vector<uint16_t> units = utf8ToUtf16(utils::wstr2str(text));
  size_t dims[2] = {1, units.size()};
  return made(Mat_VarCreate(nullptr, MAT_C_CHAR, MAT_T_UTF16, 2, dims,
                            units.empty() ? nullptr : units.data(), 0),
              "char");
}

}  // namespace

std::string MATLogWriter::HeaderText() const {
  const bool v73 = settings_.matSettings.matVersion >= 7;
  const std::wstring text =
      std::wstring(v73 ? L"MATLAB 7.3 MAT-file" : L"MATLAB 5.0 MAT-file") + L", Created with " +
      version::GetDescription() + L" v" + version::GetFullVersion() + L", libmatio " +
      kMatioVersion + L", on " +
      utils::timeToString(static_cast<int64_t>(std::time(nullptr)), L"%F %T", true);
  return utils::wstr2str(text);
}

bool MATLogWriter::CreateMatFile(const std::wstring& target) {
  // Field names per node; a name taken already (two nodes reporting the same
  // node ID) gets the node ID the samples came under appended. The lookups
  // take the source registries' locks, so they run before matioMutex is
  // taken: it stays a leaf.
  std::vector<std::pair<std::string, uint32_t>> nodeFields;
  std::set<std::string> taken{"sourceInfo"};
  for (const auto& [node, matrix] : nodeData) {
    const DeviceInfo info = LookupDeviceInfo(node);
    std::string name = (info.IsGateway() ? "gateway_" : "node_") + std::to_string(info.GetNodeID());
    if (taken.count(name) != 0) {
      name += "_" + std::to_string(node);
    }
    taken.insert(name);
    nodeFields.emplace_back(name, node);
  }
  std::vector<std::string> topFields;
  for (const auto& [name, node] : nodeFields) topFields.push_back(name);
  topFields.emplace_back("sourceInfo");

  const bool v73 = settings_.matSettings.matVersion >= 7;
  if (v73) {
    // HDF5 does not recover from a write that fails (a full disk, a file
    // size limit): the file stays half open and the process crashes when
    // HDF5 shuts down at exit. A file that might not fit is not begun.
    const uint64_t needed = EstimatedMat73Bytes();
    const uint64_t room = platform::WritableBytes(target);
    if (room < needed) {
      VM_LOG(-1, "Error creating MAT file " << target << ": it may need up to " << needed
                                            << " bytes, and " << room << " can be written there");
      return false;
    }
  }

  std::lock_guard<std::mutex> lock(matioMutex());
  const std::string header = HeaderText();
  const std::string file = utils::wstr2str(target);
  mat_t* mat = Mat_CreateVer(file.c_str(), header.c_str(), v73 ? MAT_FT_MAT73 : MAT_FT_MAT5);
  if (mat == nullptr) {
    VM_LOG(-1, "Error creating MAT file");
    return false;
  }

  const std::string structName = utils::wstr2str(settings_.matSettings.structName);
  MatVarPtr top(createStruct(structName.c_str(), 1, topFields));
  if (!top) {
    VM_LOG(-1, "Error creating variable for '" << settings_.matSettings.structName << "'");
    Mat_Close(mat);
    return false;
  }
  int written = -1;
  try {
    for (const auto& [name, node] : nodeFields) WriteNodeStruct(top.get(), node, name);
    WriteSourceInfo(top.get(), "sourceInfo");
    written = Mat_VarWrite(
        mat, top.get(),
        settings_.matSettings.matCompression ? MAT_COMPRESSION_ZLIB : MAT_COMPRESSION_NONE);
  } catch (const std::exception& e) {
    VM_LOG(-1, "Error building variable '" << settings_.matSettings.structName << "': " << e);
  }
  top.reset();
  const int closedResult = Mat_Close(mat);
  if (written != 0) {
    VM_LOG(-1, "Error writing variable '" << settings_.matSettings.structName << "' to " << target);
    return false;
  }
  if (closedResult != 0) {
    VM_LOG(-1, "Error closing MAT file " << target);
    return false;
  }
  // matio does not report every failed write (a full disk, a size limit):
  // the finished file is checked before it counts as written.
  if (!VerifyMatFile(target)) {
    VM_LOG(-1, "MAT file " << target << " is incomplete after writing");
    return false;
  }
  return true;
}

uint64_t MATLogWriter::EstimatedMat73Bytes() const {
  // Each HDF5 object (dataset or group with its attributes) takes well under
  // 4 KiB besides its data; compressed data can grow by a tenth of a percent
  // when it does not compress, plus its chunk index.
  constexpr uint64_t kPerObject = 4096;
  constexpr uint64_t kBase = 1 << 20;
  const LogColumns& c = settings_.matSettings.columns;
  uint64_t data = 0;
  uint64_t objects = 8;  // top structure and source information
  for (const auto* table : {&nodeData, &gpsData, &statusData}) {
    for (const auto& [node, matrix] : *table) data += matrix.Bytes();
  }
  for (const auto& [node, matrix] : nodeData) {
    objects += GetColumnCount() + 16;  // column directory, groups, data, rate
    if (c.gps) objects += GetGPSColumnNames().size() + 4;
    if (c.statusRaw) objects += GetStatusColumnNames().size() + 3;
    const auto info = nodeInfo.find(node);
    if (info != nodeInfo.end()) {
      for (const auto& [row, text] : info->second.configurations) {
        objects += 3;
        data += 2 * utils::wstr2str(text).size();
      }
    }
  }
  return kBase + data + data / 100 + objects * kPerObject;
}

bool MATLogWriter::VerifyMatFile(const std::wstring& target) const {
  const std::string file = utils::wstr2str(target);
  if (settings_.matSettings.matVersion >= 7) {
    // HDF5 refuses to open a file shorter than its superblock says.
    mat_t* mat = Mat_Open(file.c_str(), MAT_ACC_RDONLY);
    if (mat == nullptr) {
      return false;
    }
    matvar_t* info = Mat_VarReadNextInfo(mat);
    const bool ok = info != nullptr && info->name != nullptr &&
                    utils::wstr2str(settings_.matSettings.structName) == info->name &&
                    info->class_type == MAT_C_STRUCT;
    Mat_VarFree(info);
    Mat_Close(mat);
    return ok;
  }
  // Version 5: a 128-byte header, then the variable's element whose tag
  // states its length; the file ends exactly where that element ends.
  std::ifstream in(file, std::ios_base::in | std::ios_base::binary);
  unsigned char head[136];
  if (!in.read(reinterpret_cast<char*>(head), sizeof head)) {
    return false;
  }
  const bool littleEndian = head[126] == 'I' && head[127] == 'M';
  const bool bigEndian = head[126] == 'M' && head[127] == 'I';
  if (!littleEndian && !bigEndian) {
    return false;
  }
  auto u32 = [&](size_t at) {
    return littleEndian
               ? static_cast<uint32_t>(head[at]) | static_cast<uint32_t>(head[at + 1]) << 8 |
                     static_cast<uint32_t>(head[at + 2]) << 16 |
                     static_cast<uint32_t>(head[at + 3]) << 24
               : static_cast<uint32_t>(head[at + 3]) | static_cast<uint32_t>(head[at + 2]) << 8 |
                     static_cast<uint32_t>(head[at + 1]) << 16 |
                     static_cast<uint32_t>(head[at]) << 24;
  };
  constexpr uint32_t kMiMatrix = 14;
  constexpr uint32_t kMiCompressed = 15;
  const uint32_t type = u32(128);
  const uint64_t length = u32(132);
  if (type != kMiMatrix && type != kMiCompressed) {
    return false;
  }
  std::error_code ec;
  const uint64_t size = std::filesystem::file_size(std::filesystem::path(file), ec);
  return !ec && size == sizeof head + length;
}

void MATLogWriter::WriteNodeStruct(matvar_t* parent, uint32_t node, const std::string& fieldName) {
  const LogColumns& c = settings_.matSettings.columns;
  std::vector<std::string> fields{"columns", "fields", "data", "samplingRate", "configurations"};
  if (c.gps) {
    fields.insert(fields.end(), {"gps_columns", "gps_data", "gps_samplingRate"});
  }
  if (c.statusRaw) {
    fields.insert(fields.end(), {"status_columns", "status_data"});
  }
  matvar_t* self = made(createStruct(nullptr, 1, fields), "node structure");
  setField(parent, fieldName, 0, self);

  WriteColumnIndices(self, "columns", GetColumnNames());
  WriteFieldGroups(self, "fields");
  // The matrices are stored column by column already: matio borrows them.
  auto matrixField = [&](const char* name, const std::map<uint32_t, SampleMatrix>& table,
                         size_t columns) {
    const auto it = table.find(node);
    if (it == table.end()) {
      setField(self, name, 0, createDoubles(0, columns, nullptr, true));
    } else {
      const SampleMatrix& m = it->second;
      setField(self, name, 0, createDoubles(m.rows, m.columns, m.data.data(), true));
    }
  };
  matrixField("data", nodeData, columnCount_ != 0 ? columnCount_ : GetColumnCount());
  const MATNodeInfo& info = nodeInfo[node];  // all zero when the node had none
  setField(self, "samplingRate", 0, createScalar(info.samplingRate));
  WriteConfigurations(self, node, "configurations");
  if (c.gps) {
    WriteColumnIndices(self, "gps_columns", GetGPSColumnNames());
    matrixField("gps_data", gpsData, GetGPSColumnNames().size());
    setField(self, "gps_samplingRate", 0, createScalar(info.gpsSamplingRate));
  }
  if (c.statusRaw) {
    WriteColumnIndices(self, "status_columns", GetStatusColumnNames());
    matrixField("status_data", statusData, GetStatusColumnNames().size());
  }
}

void MATLogWriter::WriteColumnIndices(matvar_t* parent, const std::string& fieldName,
                                      const std::vector<std::string>& columns) {
  matvar_t* self = made(createStruct(nullptr, 1, columns), "column directory");
  setField(parent, fieldName, 0, self);
  for (size_t i = 0; i < columns.size(); ++i) {
    setField(self, columns[i], 0, createScalar(static_cast<double>(i + 1)));
  }
}

void MATLogWriter::WriteFieldGroups(matvar_t* parent, const std::string& fieldName) {
  const std::vector<ColumnSet::Group> groups = Columns().MatGroups();
  std::vector<std::string> names;
  for (const auto& g : groups) names.push_back(g.name);
  matvar_t* self = made(createStruct(nullptr, 1, names), "column groups");
  setField(parent, fieldName, 0, self);
  for (const auto& g : groups) {
    setField(self, g.name, 0, createDoubles(1, g.columns.size(), g.columns.data(), false));
  }
}

void MATLogWriter::WriteConfigurations(matvar_t* parent, uint32_t node,
                                       const std::string& fieldName) {
  const auto it = nodeInfo.find(node);
  if (it == nodeInfo.end() || it->second.configurations.empty()) {
    return;  // the field stays unset
  }
  const auto& texts = it->second.configurations;
  matvar_t* self = made(createStruct(nullptr, texts.size(), {"index", "config"}), "configurations");
  setField(parent, fieldName, 0, self);
  size_t element = 0;
  for (const auto& [row, text] : texts) {
    setField(self, "index", element, createScalar(static_cast<double>(row)));
    setField(self, "config", element, createCharArray(text));
    ++element;
  }
}

void MATLogWriter::WriteSourceInfo(matvar_t* parent, const std::string& fieldName) {
  matvar_t* self = made(
      createStruct(nullptr, 1, {"createDate", "description", "versionInfo", "originalFilename"}),
      "source information");
  setField(parent, fieldName, 0, self);
  setField(self, "createDate", 0,
           createScalar(static_cast<double>(settings_.sourceInfo.createDate)));
  setField(self, "description", 0, createCharArray(settings_.sourceInfo.description));
  setField(self, "versionInfo", 0, createCharArray(settings_.sourceInfo.versionInfo));
  setField(self, "originalFilename", 0, createCharArray(settings_.sourceInfo.originalFilename));
}

}  // namespace velmora
