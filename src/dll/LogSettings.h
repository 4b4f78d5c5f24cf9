#pragma once
// Settings of log writing and replay: the file settings, the provenance of a
// log, the per-format parts (CSV, BVH, MAT, V3D), the bundle of them all, and
// the settings of replaying a log file.

#include <cstdint>
#include <string>
#include <vector>

#include "dll/LogColumns.h"

namespace boost::program_options {
class options_description;
}

namespace velmora {

// 0 chooses by the file name; an explicit 6 stands for 1.
enum class LogFileType : uint32_t { ByName = 0, VMLog = 1, CSV = 2, BVH = 3, MAT = 4, V3D = 5 };

// What a writer does when its file exists. The date-time variants put the
// current time, "%Y%m%dT%H%M%S", into the name.
enum class ExistBehaviour : uint32_t {
  Overwrite = 0,
  Append = 1,
  AutoNumber = 2,
  DateTimeLocal = 3,
  DateTimeUTC = 4,
};

// An explicit type as it stands (6 as 1); ByName by the lower-cased file name
// after a trailing ".gz", ".bz2" or ".z" is cut: ".vmlog" 1, ".csv" 2, ".bvh"
// 3, ".mat" 4, ".v3d" 5, anything else 1.
LogFileType ResolveLogFileType(LogFileType type, const std::wstring& logfile);

struct LogWriterFileSettings {
  LogWriterFileSettings() = default;
  LogWriterFileSettings(bool enableLogging, const std::wstring& logfile,
                        ExistBehaviour existBehaviour, const std::wstring& logfilePostfix,
                        LogFileType logFileType);
  // logFileType is capped at 5 and existBehaviour at 4.
  explicit LogWriterFileSettings(const std::wstring& text);
  static const boost::program_options::options_description& GetOptionDescription();
  const std::wstring ToString() const;
  LogFileType GetLogFileTypeUsed() const;

  bool enableLogging = false;
  std::wstring logfile;
  LogFileType logFileType = LogFileType::ByName;
  ExistBehaviour existBehaviour = ExistBehaviour::AutoNumber;
  std::wstring logfilePostfix;
  int32_t maxFileSize = 0;  // bytes; below 1 no limit (native writer)
  int32_t maxDuration = 0;  // seconds of sample time; below 1 no limit
  bool useFlashCreateDate = false;
};

// Provenance of a log; the texts are plain here (the native log stores them
// Base64-encoded).
struct LogWriterSourceInfo {
  // versionInfo is this library's description and version.
  LogWriterSourceInfo();
  // Absent texts are empty, versionInfo included.
  explicit LogWriterSourceInfo(const std::wstring& text);
  static const boost::program_options::options_description& GetOptionDescription();
  const std::wstring ToString() const;

  int64_t createDate = 0;  // Unix seconds; 0 when not set
  std::wstring description;
  std::wstring versionInfo;
  std::wstring originalFilename;
};

struct LogWriterCSVSettings {
  LogWriterCSVSettings() = default;
  LogWriterCSVSettings(bool perNode, uint32_t includeInfo, const LogColumns& columns,
                       bool usePrevious, bool interpolateMissingSample, bool onlyValidTimestamps,
                       bool onlyWithSamples);
  // includeInfo is 0 when absent (unlike the default constructor) and capped at 2.
  explicit LogWriterCSVSettings(const std::wstring& text);
  static const boost::program_options::options_description& GetOptionDescription();
  const std::wstring ToString() const;

  bool perNode = false;
  // 0 legend only; 1 also a header of source, configurations and units; 2 also
  // the gyroscope bias tables.
  uint32_t includeInfo = 2;
  LogColumns columns;
  bool usePrevious = false;
  bool interpolateMissingSample = false;
  bool onlyValidTimestamps = true;
  bool onlyWithSamples = true;
  bool includeAllConfigurations = false;
};

// One joint of a BVH skeleton. Its children are the joints whose parentID is
// its nodeID, ordered by childIndex.
struct BVHJoint {
  BVHJoint() = default;
  BVHJoint(const std::wstring& name, uint32_t nodeID, uint32_t parentID, uint32_t childIndex);
  explicit BVHJoint(const std::wstring& text);
  static const boost::program_options::options_description& GetOptionDescription();
  const std::wstring ToString() const;

  bool IsRoot() const { return parentID == 0; }
  bool IsEndSite() const { return nodeID == 0; }
  bool IsJoint() const { return parentID != 0 && nodeID != 0; }
  void SetOffset(double x, double y, double z);
  void SetPosition(double x, double y, double z);

  std::wstring name;
  uint32_t nodeID = 0;  // the node whose samples drive the joint
  uint32_t parentID = 0;
  uint32_t childIndex = 0;
  double offsetX = 0;  // metres
  double offsetY = 0;
  double offsetZ = 0;
  double posX = 0;
  double posY = 0;
  double posZ = 0;
};

struct LogWriterBVHSettings {
  LogWriterBVHSettings() = default;
  // A joint whose text fails is logged and left out; only the outer parse throws.
  explicit LogWriterBVHSettings(const std::wstring& text);
  static const boost::program_options::options_description& GetOptionDescription();
  const std::wstring ToString() const;

  std::vector<BVHJoint> bvhJoints;
};

struct LogWriterMATSettings {
  LogWriterMATSettings() = default;
  explicit LogWriterMATSettings(const std::wstring& text);
  static const boost::program_options::options_description& GetOptionDescription();
  // Writes columns last.
  const std::wstring ToString() const;

  LogColumns columns;
  // Samples per node the arrays are sized for when writing straight into the
  // file; 0 only counts them.
  uint64_t sampleCount = 0;
  std::wstring structName = L"velmora";  // the one top-level structure
  bool matCompression = true;
  uint32_t matVersion = 7;  // 7 or more: MAT 7.3; less: MAT 5
};

struct LogWriterV3DSettings {
  LogWriterV3DSettings() = default;
  explicit LogWriterV3DSettings(const std::wstring& text);
  static const boost::program_options::options_description& GetOptionDescription();
  const std::wstring ToString() const;

  LogColumns columns;
  bool usePrevious = false;
  std::wstring owner = L"GLOBAL";
  std::wstring emptyValue;
  bool enablePointRate = true;
  double pointRateStartTime = 0;
  bool enableAnalogRate = false;
  double analogRateStartTime = 0;
};

struct LogWriterSettings {
  LogWriterSettings() = default;
  // Each part is built by its own text constructor, from the empty text when
  // its option is absent (so includeInfo is 0 and versionInfo empty).
  explicit LogWriterSettings(const std::wstring& text);
  static const boost::program_options::options_description& GetOptionDescription();
  const std::wstring ToString() const;

  LogWriterFileSettings fileSettings;
  LogWriterCSVSettings csvSettings;
  LogWriterBVHSettings bvhSettings;
  LogWriterMATSettings matSettings;
  LogWriterV3DSettings v3dSettings;
  LogWriterSourceInfo sourceInfo;
};

struct ValidateFileSettings {
  ValidateFileSettings() = default;
  explicit ValidateFileSettings(const std::wstring& text);
  static const boost::program_options::options_description& GetOptionDescription();
  const std::wstring ToString() const;

  bool validateHeader = true;  // insist on the native file's magic
  // Non-zero: replay a file without node identity as this node.
  uint32_t nodeID = 0;
  uint32_t hardwareType = 0;
};

struct LogReaderSettings {
  LogReaderSettings() = default;
  LogReaderSettings(const std::wstring& logfile, uint32_t readInterval, bool autoRead,
                    LogFileType logFileType);
  // logFileType is capped at 5.
  explicit LogReaderSettings(const std::wstring& text);
  static const boost::program_options::options_description& GetOptionDescription();
  const std::wstring ToString() const;
  LogFileType GetLogFileTypeUsed() const;

  std::wstring logfile;
  uint32_t readInterval = 5000;  // microseconds between reads
  bool autoRead = true;          // false: read only on demand
  uint32_t maxDataBuffer = 0;    // samples; 0 means 10000
  bool writeReplay = false;      // log the replay again ("-replay")
  LogFileType logFileType = LogFileType::ByName;
  ValidateFileSettings validateSettings;
};

}  // namespace velmora
