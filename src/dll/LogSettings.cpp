#include "dll/LogSettings.h"

#include "data/EntryLog.h"
#include "data/Utils.h"
#include "data/Version.h"
#include "dll/DebugLog.h"
#include "dll/SettingsText.h"

namespace velmora {

namespace {
// Parser errors of the log settings are logged at 0.
constexpr int kLogSettingsErrorThreshold = 0;

const char* const kColumnsHelp = "Add logColumns description, surround its options with \"quotes\"";

const text::RecordText<LogWriterFileSettings>& fileFields() {
  using R = LogWriterFileSettings;
  static const text::RecordText<R> f = [] {
    text::RecordText<R> f("Allowed LogWriterFileSettings options");
    f.Add<bool>("enableLogging", &R::enableLogging, false,
                "enable logging(true) or disable(false)");
    f.AddText("logfile", &R::logfile, L"", "logfile for writing samples");
    f.AddClamped<uint32_t>("logFileType", &R::logFileType, 0, 0, 5,
                           "Type of file to create: based on extension (0), vmlog (1), csv (2), "
                           "bvh (3)");
    f.AddClamped<uint32_t>("existBehaviour", &R::existBehaviour, 2, 0, 4,
                           "when logfile exists: Overwrite (0), Append(1), Auto-number(2), "
                           "Date-time(3)");
    f.AddText("logfilePostfix", &R::logfilePostfix, L"",
              "extra string to add to logfile name, e.g. 'replay'");
    f.Add<int32_t>("maxFileSize", &R::maxFileSize, 0,
                   "maximum size of the file (in bytes), after which a new file is started");
    f.Add<int32_t>("maxDuration", &R::maxDuration, 0,
                   "maximum duration of the file (in seconds), after which a new file is started");
    f.Add<bool>("useFlashCreateDate", &R::useFlashCreateDate, false,
                "set the timestamps of the file to the timestamps of the source file");
    return f;
  }();
  return f;
}

const text::RecordText<LogWriterSourceInfo>& sourceInfoFields() {
  using R = LogWriterSourceInfo;
  static const text::RecordText<R> f = [] {
    text::RecordText<R> f("Allowed LogWriterSourceInfo options");
    f.Add<int64_t>("createDate", &R::createDate, 0, "timestamp the file was created");
    f.AddText("description", &R::description, L"", "base64 encoded description of the file");
    f.AddText("versionInfo", &R::versionInfo, L"",
              "base64 encoded version string of software that created the file");
    f.AddText("originalFilename", &R::originalFilename, L"",
              "original name of the file, e.g. when downloaded from flash");
    return f;
  }();
  return f;
}

const text::RecordText<LogWriterCSVSettings>& csvFields() {
  using R = LogWriterCSVSettings;
  static const text::RecordText<R> f = [] {
    text::RecordText<R> f("Allowed LogWriterCSVSettings options");
    f.Add<bool>("perNode", &R::perNode, false, "logfile per node (true) or a combined one (false)");
    f.AddClamped<uint32_t>("includeInfo", &R::includeInfo, 0, 0, 2,
                           "Add the configuration of the node(s) to the beginning of the logfile");
    f.AddNested("columns", &R::columns, kColumnsHelp);
    f.Add<bool>("usePrevious", &R::usePrevious, false,
                "when value is missing: use previous value(true) or leave blank(false)");
    f.Add<bool>("interpolateMissingSample", &R::interpolateMissingSample, false,
                "interpolate missing sample when exporting from vmlog");
    f.Add<bool>("onlyValidTimestamps", &R::onlyValidTimestamps, true,
                "do not print samples that do not have a valid timestamp (true) or write anyway "
                "(false)");
    f.Add<bool>("onlyWithSamples", &R::onlyWithSamples, true,
                "do not print lines that have no sample data");
    f.Add<bool>("includeAllConfigurations", &R::includeAllConfigurations, false,
                "when includeInfo is enabled, add all received configurations to the file");
    return f;
  }();
  return f;
}

const text::RecordText<BVHJoint>& jointFields() {
  using R = BVHJoint;
  static const text::RecordText<R> f = [] {
    text::RecordText<R> f("Allowed BVHJoint options");
    f.AddText("name", &R::name, L"", "name of the joint");
    f.Add<uint32_t>("nodeID", &R::nodeID, 0, "nodeID of the joint");
    f.Add<uint32_t>("parentID", &R::parentID, 0, "parent nodeID of the joint");
    f.Add<uint32_t>("childIndex", &R::childIndex, 0, "index within parent node");
    f.Add<double>("offsetX", &R::offsetX, 0, "x offset in meters");
    f.Add<double>("offsetY", &R::offsetY, 0, "y offset in meters");
    f.Add<double>("offsetZ", &R::offsetZ, 0, "z offset in meters");
    f.Add<double>("posX", &R::posX, 0, "x position in meters");
    f.Add<double>("posY", &R::posY, 0, "y position in meters");
    f.Add<double>("posZ", &R::posZ, 0, "z position in meters");
    return f;
  }();
  return f;
}

// A joint of a BVH settings text: its failure is reported once, by the
// caller's skip line, so it is parsed here without logging of its own.
BVHJoint jointOfList(const std::wstring& jointText) {
  BVHJoint joint;
  try {
    jointFields().Read(text::Parse(jointText, jointFields().Description()), joint);
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string("BVHJoint exception: ") + e.what());
  }
  return joint;
}

// Logged here rather than at the settings' constructor, as it always was.
void skipBadJoint(const std::wstring& jointText, const std::exception& error,
                  const std::source_location& /*where*/) {
  LogSkippedEntry(kLogSettingsErrorThreshold, "BVHJoint ", error, jointText);
}

const text::RecordText<LogWriterBVHSettings>& bvhFields() {
  using R = LogWriterBVHSettings;
  static const text::RecordText<R> f = [] {
    text::RecordText<R> f("Allowed LogWriterBVHSettings options");
    f.AddNestedList<BVHJoint>("BVHJoint", &R::bvhJoints,
                              "list of bvhJoints, surround its options with \"quotes\"",
                              jointOfList, skipBadJoint);
    return f;
  }();
  return f;
}

const text::RecordText<LogWriterMATSettings>& matFields() {
  using R = LogWriterMATSettings;
  static const text::RecordText<R> f = [] {
    text::RecordText<R> f("Allowed LogWriterMATSettings options");
    f.AddNested("columns", &R::columns, kColumnsHelp);
    f.Add<uint64_t>("sampleCount", &R::sampleCount, 0,
                    "Number of samples (when logging directly to MAT)");
    f.AddText("structName", &R::structName, L"velmora", "Name of structure in MAT file");
    f.Add<bool>("matCompression", &R::matCompression, true, "Use MAT compression");
    f.Add<uint32_t>("matVersion", &R::matVersion, 7,
                    "MAT file version: 6 (matio 5) or 7 (for 7.3, default)");
    // Described first but written last.
    f.TextOrder({"sampleCount", "structName", "matCompression", "matVersion", "columns"});
    return f;
  }();
  return f;
}

const text::RecordText<LogWriterV3DSettings>& v3dFields() {
  using R = LogWriterV3DSettings;
  static const text::RecordText<R> f = [] {
    text::RecordText<R> f("Allowed LogWriterV3DSettings options");
    f.AddNested("columns", &R::columns, kColumnsHelp);
    f.Add<bool>("usePrevious", &R::usePrevious, false,
                "when value is missing: use previous value(true) or use emptyValue (false)");
    f.AddText("owner", &R::owner, L"GLOBAL", "Source of data");
    f.AddText("emptyValue", &R::emptyValue, L"", "Value to use when data is missing");
    f.Add<bool>("enablePointRate", &R::enablePointRate, true, "Add point rate column");
    f.Add<double>("pointRateStartTime", &R::pointRateStartTime, 0,
                  "Start value in point rate column");
    f.Add<bool>("enableAnalogRate", &R::enableAnalogRate, false, "Add analog rate column");
    f.Add<double>("analogRateStartTime", &R::analogRateStartTime, 0,
                  "Start value in analog rate column");
    return f;
  }();
  return f;
}

const text::RecordText<LogWriterSettings>& writerFields() {
  using R = LogWriterSettings;
  constexpr auto parseEmpty = text::RecordText<R>::EmptyNested::ParseEmpty;
  static const text::RecordText<R> f = [] {
    text::RecordText<R> f("Allowed LogWriterSettings options");
    f.AddNested("fileSettings", &R::fileSettings,
                "Add fileSettings description, surround its options with \"quotes\"", parseEmpty);
    f.AddNested("csvSettings", &R::csvSettings,
                "Add csvSettings description, surround its options with \"quotes\"", parseEmpty);
    f.AddNested("bvhSettings", &R::bvhSettings,
                "Add bvhSettings description (experimental), surround its options with "
                "\"quotes\"",
                parseEmpty);
    f.AddNested("matSettings", &R::matSettings,
                "Add matSettings description, surround its options with \"quotes\"", parseEmpty);
    f.AddNested("v3dSettings", &R::v3dSettings,
                "Add v3dSettings description, surround its options with \"quotes\"", parseEmpty);
    f.AddNested("sourceInfo", &R::sourceInfo,
                "Add sourceInfo description, surround its options with \"quotes\"", parseEmpty);
    return f;
  }();
  return f;
}

const text::RecordText<ValidateFileSettings>& validateFields() {
  using R = ValidateFileSettings;
  static const text::RecordText<R> f = [] {
    text::RecordText<R> f("Allowed ValidateFileSettings options");
    f.Add<bool>("validateHeader", &R::validateHeader, true, "Validate the (VMLOG) header.");
    f.Add<uint32_t>("nodeID", &R::nodeID, 0, "NodeID to use when it is not encoded in the file");
    f.Add<uint32_t>("hardwareType", &R::hardwareType, 0,
                    "HardwareType to use when it is not encoded in the file");
    return f;
  }();
  return f;
}

const text::RecordText<LogReaderSettings>& readerFields() {
  using R = LogReaderSettings;
  static const text::RecordText<R> f = [] {
    text::RecordText<R> f("Allowed LogReaderSettings options");
    f.AddText("logfile", &R::logfile, L"", "logfile with samples");
    f.Add<bool>("autoRead", &R::autoRead, true,
                "automatic read with given readInterval (true), or synchronously (false)");
    f.Add<uint32_t>("maxDataBuffer", &R::maxDataBuffer, 0,
                    "maximum number of samples to buffer for DataReadAPI (0 for default)");
    f.Add<uint32_t>("readInterval", &R::readInterval, 5000,
                    "interval between subsequent line reads in microseconds");
    f.Add<bool>("writeReplay", &R::writeReplay, false,
                "true: write logging of replay (e.g. to update orientation)");
    f.AddClamped<uint32_t>("logFileType", &R::logFileType, 0, 0, 5,
                           "Type of file to read: based on extension (0), vmlog (1), csv (2), bvh "
                           "(3)");
    f.AddNested("validateSettings", &R::validateSettings,
                "Add ValidateSettings description, surround its options with \"quotes\"");
    return f;
  }();
  return f;
}
}  // namespace

LogFileType ResolveLogFileType(LogFileType type, const std::wstring& logfile) {
  if (type != LogFileType::ByName) {
    return static_cast<uint32_t>(type) == 6 ? LogFileType::VMLog : type;
  }
  std::wstring name = logfile;
  utils::toLower(name);
  for (const wchar_t* compressed : {L".gz", L".bz2", L".z"}) {
    if (utils::hasSuffix(name, compressed)) {
      name.erase(name.rfind(L'.'));
      break;
    }
  }
  struct Suffix {
    const wchar_t* text;
    LogFileType type;
  };
  for (const Suffix& s : {Suffix{L".vmlog", LogFileType::VMLog}, Suffix{L".csv", LogFileType::CSV},
                          Suffix{L".bvh", LogFileType::BVH}, Suffix{L".mat", LogFileType::MAT},
                          Suffix{L".v3d", LogFileType::V3D}}) {
    if (utils::hasSuffix(name, s.text)) {
      return s.type;
    }
  }
  return LogFileType::VMLog;
}

LogWriterFileSettings::LogWriterFileSettings(bool enableLogging_, const std::wstring& logfile_,
                                             ExistBehaviour existBehaviour_,
                                             const std::wstring& logfilePostfix_,
                                             LogFileType logFileType_)
    : enableLogging(enableLogging_),
      logfile(logfile_),
      logFileType(logFileType_),
      existBehaviour(existBehaviour_),
      logfilePostfix(logfilePostfix_) {}

LogFileType LogWriterFileSettings::GetLogFileTypeUsed() const {
  return ResolveLogFileType(logFileType, logfile);
}

VM_SETTINGS_TEXT_FACES(LogWriterFileSettings, fileFields, kLogSettingsErrorThreshold)

LogWriterSourceInfo::LogWriterSourceInfo()
    : versionInfo(version::GetDescription() + L" v" + version::GetVersion(true, true) + L" (" +
                  version::GetRevision() + L")") {}

VM_SETTINGS_TEXT_FACES(LogWriterSourceInfo, sourceInfoFields, kLogSettingsErrorThreshold)

LogWriterCSVSettings::LogWriterCSVSettings(bool perNode_, uint32_t includeInfo_,
                                           const LogColumns& columns_, bool usePrevious_,
                                           bool interpolateMissingSample_,
                                           bool onlyValidTimestamps_, bool onlyWithSamples_)
    : perNode(perNode_),
      includeInfo(includeInfo_),
      columns(columns_),
      usePrevious(usePrevious_),
      interpolateMissingSample(interpolateMissingSample_),
      onlyValidTimestamps(onlyValidTimestamps_),
      onlyWithSamples(onlyWithSamples_) {}

VM_SETTINGS_TEXT_FACES(LogWriterCSVSettings, csvFields, kLogSettingsErrorThreshold)

BVHJoint::BVHJoint(const std::wstring& name_, uint32_t nodeID_, uint32_t parentID_,
                   uint32_t childIndex_)
    : name(name_), nodeID(nodeID_), parentID(parentID_), childIndex(childIndex_) {}

void BVHJoint::SetOffset(double x, double y, double z) {
  offsetX = x;
  offsetY = y;
  offsetZ = z;
}

void BVHJoint::SetPosition(double x, double y, double z) {
  posX = x;
  posY = y;
  posZ = z;
}

VM_SETTINGS_TEXT_FACES(BVHJoint, jointFields, kLogSettingsErrorThreshold)
VM_SETTINGS_TEXT_FACES(LogWriterBVHSettings, bvhFields, kLogSettingsErrorThreshold)

VM_SETTINGS_TEXT_FACES(LogWriterMATSettings, matFields, kLogSettingsErrorThreshold)

VM_SETTINGS_TEXT_FACES(LogWriterV3DSettings, v3dFields, kLogSettingsErrorThreshold)
VM_SETTINGS_TEXT_FACES(LogWriterSettings, writerFields, kLogSettingsErrorThreshold)
VM_SETTINGS_TEXT_FACES(ValidateFileSettings, validateFields, kLogSettingsErrorThreshold)

LogReaderSettings::LogReaderSettings(const std::wstring& logfile_, uint32_t readInterval_,
                                     bool autoRead_, LogFileType logFileType_)
    : logfile(logfile_),
      readInterval(readInterval_),
      autoRead(autoRead_),
      logFileType(logFileType_) {}

LogFileType LogReaderSettings::GetLogFileTypeUsed() const {
  return ResolveLogFileType(logFileType, logfile);
}

VM_SETTINGS_TEXT_FACES(LogReaderSettings, readerFields, kLogSettingsErrorThreshold)

}  // namespace velmora
