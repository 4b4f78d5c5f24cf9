/*
 * Turns the window's form, source list and stored settings into display texts, a destination
 * preview and queued jobs. StartConvertJobs reads the stored settings, not the form, so
 * StoreConvertForm has to run before it. A start makes its sources absolute, lets MergeDecision
 * choose between one merge job and a job for each source, and hands them to StartRun, which plans
 * the output name, builds the writer settings, checks both and appends to the queue. The preview
 * goes through the same merge, extension and compression helpers as the start, so changing one of
 * them moves both.
 */
#include "wx/convert/ConvertRules.h"

#include <wx/filename.h>

#include <algorithm>
#include <array>
#include <limits>

#include "wx/VelmoraStudioConfig.h"
#include "wx/common/LogFileNames.h"
#include "wx/common/LogFileTexts.h"
#include "wx/logging/LoggingFileRules.h"

namespace {

using velmora::ExistBehaviour;
using velmora::LogFileType;

// StartEnabled tests for more than this, so a start is still offered at exactly 50 items, and that
// start may add several jobs. The number gates the button, not the size of the queue.
constexpr size_t kMostQueuedForStart = 50;
// Measured from the previous path, not from the first of the list: ten paths arriving 90 ms apart
// still make one list.
constexpr int64_t kAccumulateMilliseconds = 100;

struct TypeEntry {
  LogFileType type;
  // More than display text: ConvertTypeEntries matches it against the stored format, and
  // ConvertExtension makes the file ending from it, except for Visual3D.
  const char* label;
  // Starts with its own line break, as it is appended directly to the tooltip's heading.
  const char* tooltipLine;
};
// In the order the choice offers them.
constexpr std::array<TypeEntry, 5> kTypeEntries{{
    {LogFileType::BVH, "BVH", "\nBVH: Biovision Hierarchy File"},
    {LogFileType::CSV, "CSV", "\nCSV: Comma-Separated Values File"},
    {LogFileType::MAT, "MAT", "\nMAT: Matlab File"},
    {LogFileType::V3D, "Visual3D", "\nV3D: Visual3D ascii File"},
    {LogFileType::VMLog, "VMLOG", "\nVMLOG: Velmora Logfile (merge files together)"},
}};

// A stored value outside the writer's range is the writer's default rule.
ExistBehaviour StoredExistBehaviour(int32_t stored) {
  // The range is tested before the cast, so -1 gives AutoNumber. A behaviour added after
  // DateTimeUTC would give AutoNumber too until this bound is moved.
  return stored >= 0 && stored <= static_cast<int32_t>(ExistBehaviour::DateTimeUTC)
             ? static_cast<ExistBehaviour>(stored)
             : ExistBehaviour::AutoNumber;
}

// The destination checks: a name, no forbidden character, a folder that
// exists and takes new files, as the probe sees it.
wxString DestinationProblems(const wxString& destination, const FileSystemProbe& probe) {
  LogFileNameCheck check = CheckLogFileName(destination);
  // The volume is kept so that a path on another drive is checked on that drive.
  const wxString directory = wxFileName(destination).GetPath(wxPATH_GET_VOLUME);
  const wxString checked = directory.empty() ? probe.workingDirectory() : directory;
  check.directoryMissing = !probe.dirExists(checked);
  // Asked only of a folder that exists, so a missing folder is not reported as unwritable as well.
  check.notWritable = !check.directoryMissing && !probe.dirWritable(checked);
  return check.Messages();
}

// Whether a job would write into the file it reads: its output names one
// of its inputs and the exist behaviour opens that name as it is (the
// numbered and dated forms always write a new name).
bool WritesOverItsInput(const wxString& output, velmora::ExistBehaviour behaviour,
                        const std::vector<wxString>& inputs, const FileSystemProbe& probe) {
  if (behaviour != ExistBehaviour::Overwrite && behaviour != ExistBehaviour::Append) return false;
  // The probe's sameFile needs both files to exist, so an output that is not there yet matches no
  // input and its first write is let through.
  return std::any_of(inputs.begin(), inputs.end(),
                     [&](const wxString& input) { return probe.sameFile(output, input); });
}
constexpr const char* kOutputIsInput = "Destination is a source file!\n";

// A source as an export names its output after it: without a compression
// ending, which the output takes from the compression choice instead.
wxFileName ExportStem(const wxString& source) {
  // "a.vmlog.gz" becomes "a.vmlog", so GetName() then gives "a" and not "a.vmlog".
  return wxFileName(ParseCompression(source, 0, true).path);
}

// What Add needs besides the source. A default request is a plain conversion; files and
// mergeSettings are filled only for a merge.
struct ConvertRequest {
  bool merge = false;
  std::vector<wxString> files;
  velmora::LogWriterSettings mergeSettings;
};

// Carries one start through its jobs. It keeps references to the queue, settings, context and
// probe, so these must outlive it, and it has to be built before the first job of the start is
// added.
class StartRun {
public:
  StartRun(ConvertQueue& queue, const VelmoraStudioConfig& settings,
           const ConvertStartContext& context, const FileSystemProbe& probe)
      : queue_(queue),
        settings_(settings),
        context_(context),
        probe_(probe),
        queueWasBusy_(queue.Busy()) {}

  // Validates one job and queues it; false when it is refused.
  bool Add(const wxString& source, const ConvertRequest& request, ConvertStartResult& result) {
    // The output lies beside its source: "/d/a.vmlog.gz" exported as CSV gives "/d/a.csv", before
    // the chosen compression adds its ending.
    const wxFileName file = ExportStem(source);
    const wxString destination =
        wxFileName(file.GetPath(), file.GetName(), ConvertExtension(settings_.convertFormat))
            .GetFullPath();
    const wxString planned = AppendCompression(destination, settings_.convertCompression).path;
    // The same export asked for again while the first is still queued.
    if (queueWasBusy_ &&
        std::any_of(queue_.Items().begin(), queue_.Items().end(), [&](const auto& item) {
          // Source and planned name must both agree; the same source going to another type or
          // compression is a new job. A match returns true without an entry in result.queued, so
          // the caller's loop goes on to the next source.
          return item && SameConvertFile(item->source, source) &&
                 item->plannedDestination == planned;
        }))
      return true;
    const velmora::LogWriterSettings writer = WriterSettings(planned);
    // The checks add to one text instead of stopping at the first finding, so a refused job
    // reports its problems together.
    wxString problems;
    // A merge is excused because its source is the merged file, which the job itself has yet to
    // write.
    if (!request.merge && !probe_.fileExists(source)) problems += "File does not exist!\n";
    problems += DestinationProblems(destination, probe_);
    // A merge writes its file from the files it merges, a conversion its
    // output from its source: neither may be read while it is written over.
    const bool overInput =
        request.merge
            ? WritesOverItsInput(source, request.mergeSettings.fileSettings.existBehaviour,
                                 request.files, probe_)
            : WritesOverItsInput(planned, writer.fileSettings.existBehaviour, {source}, probe_);
    if (overInput) problems += kOutputIsInput;
    if (!problems.empty()) {
      result.error = problems;
      return false;
    }

    ConvertItem item;
    item.source = source;
    item.merge = request.merge;
    item.mergeFiles = request.files;
    item.mergeSettings = request.mergeSettings;
    item.plannedDestination = planned;
    item.notifyFillLoss = context_.notifyFillLoss;
    item.settings.logWriterSettings = writer;
    // Has to follow the assignment above and take the item's own settings: the call also fills in
    // their source information, which would be lost on the local writer.
    item.settings.replaceSourceInfo = ReplacesSourceInfo(item.settings.logWriterSettings);
    // Outside expert mode the item keeps its default validation settings, even if other values are
    // stored.
    if (context_.expert) {
      velmora::ValidateFileSettings& validate = item.settings.validateFileSettings;
      validate.validateHeader = settings_.convertValidateHeader;
      // Undoes the signed storage: a stored -1 is node ID 4294967295.
      validate.nodeID = static_cast<uint32_t>(settings_.convertFlashNodeID);
      validate.hardwareType = DeviceHardwareType(settings_.convertFlashHardwareType);
    }
    result.queued.push_back(queue_.Append(std::move(item)));
    return true;
  }

private:
  // Copies the stored settings of each format whatever the chosen type, then narrows the copies.
  // The overrides stay in this job and never reach the configuration.
  velmora::LogWriterSettings WriterSettings(const wxString& planned) const {
    velmora::LogWriterSettings writer;
    writer.fileSettings = velmora::LogWriterFileSettings(
        true, planned.ToStdWstring(), StoredExistBehaviour(settings_.convertExists), L"",
        static_cast<LogFileType>(GetLogFileType(settings_.convertFormat)));
    // MAT files cannot be appended to.
    if (writer.fileSettings.GetLogFileTypeUsed() == LogFileType::MAT &&
        writer.fileSettings.existBehaviour == ExistBehaviour::Append)
      writer.fileSettings.existBehaviour = ExistBehaviour::AutoNumber;
    writer.csvSettings = settings_.csvSettings;
    writer.bvhSettings = settings_.bvhSettings;
    writer.matSettings = settings_.matSettings;
    // Reset for each job, so a stored count does not reach the writer.
    writer.matSettings.sampleCount = 0;
    writer.v3dSettings = settings_.v3dSettings;
    // Expert choices may still be stored after a return to default mode; they are overruled here.
    if (!context_.expert) {
      writer.csvSettings.onlyValidTimestamps = true;
      writer.csvSettings.onlyWithSamples = true;
      writer.csvSettings.includeAllConfigurations = false;
      // Pointers, so that the loop changes the writer's own columns and not copies of them.
      for (velmora::LogColumns* columns : {&writer.csvSettings.columns, &writer.matSettings.columns,
                                           &writer.v3dSettings.columns}) {
        columns->custom = 0;
        columns->statusRaw = false;
      }
    }
    // Matters for jobs that leave replaceSourceInfo off; for the others ReplacesSourceInfo later
    // overwrites the whole of sourceInfo.
    writer.sourceInfo.versionInfo.clear();
    return writer;
  }
  // Answers whether the source information is replaced and, if so, also writes the stored one into
  // the writer. Other types than VMLog are left untouched.
  bool ReplacesSourceInfo(velmora::LogWriterSettings& writer) const {
    if (!context_.replaceSourceInfo ||
        writer.fileSettings.GetLogFileTypeUsed() != LogFileType::VMLog)
      return false;
    writer.sourceInfo = settings_.vmlogSettings;
    return true;
  }

  ConvertQueue& queue_;
  const VelmoraStudioConfig& settings_;
  const ConvertStartContext& context_;
  const FileSystemProbe& probe_;
  // Sampled once before the first Add, so the jobs this start queues cannot switch the duplicate
  // check on midway. With an idle queue, a source listed twice is not passed over by that check.
  const bool queueWasBusy_;
};

}  // namespace

void StoreConvertForm(const ConvertForm& form, VelmoraStudioConfig& settings) {
  settings.convertFormat = form.typeLabel;
  settings.convertCompression = form.compression;
  settings.convertExists = form.existBehaviour;
  settings.convertValidateHeader = form.validateHeader;
  long long nodeId = 0;
  // Shown unsigned, so any 32-bit pattern is a node ID.
  if (!form.nodeId.ToLongLong(&nodeId, 10) || nodeId < std::numeric_limits<int32_t>::min() ||
      nodeId > std::numeric_limits<uint32_t>::max())
    nodeId = 0;
  // The two casts keep the bit pattern: "4294967295" and "-1" both store -1, which LoadConvertForm
  // shows as 4294967295. "5000000000" is out of range and stores 0.
  settings.convertFlashNodeID = static_cast<int32_t>(static_cast<uint32_t>(nodeId));
  settings.convertFlashHardwareType = form.device;
}

ConvertForm LoadConvertForm(const VelmoraStudioConfig& settings) {
  ConvertForm form;
  form.typeLabel = settings.convertFormat;
  form.compression = settings.convertCompression;
  form.existBehaviour = settings.convertExists;
  form.validateHeader = settings.convertValidateHeader;
  form.nodeId = wxString::Format("%u", static_cast<uint32_t>(settings.convertFlashNodeID));
  form.device = settings.convertFlashHardwareType;
  return form;
}

uint32_t DeviceHardwareType(int entry) {
  constexpr std::array<uint32_t, 5> kTypes{6, 11, 10, 32, 64};
  // The bounds are tested while the entry is signed; -1 cast to size_t would index far past the
  // end.
  return entry >= 0 && entry < static_cast<int>(kTypes.size()) ? kTypes[static_cast<size_t>(entry)]
                                                               : 11;
}

void ConvertSources::Add(const wxString& path, int64_t nowMilliseconds,
                         const FileSystemProbe& probe) {
  // A gap of exactly 100 ms still joins the list, 101 ms clears it.
  if (nowMilliseconds - lastAdd_ > kAccumulateMilliseconds) files_.clear();
  lastAdd_ = nowMilliseconds;
  files_.push_back(probe.Absolute(path));
}

// The paths must not be this object's own Files(), which is cleared before they are read. The time
// of the last Add stays as it was, so a later Add usually starts a new list.
void ConvertSources::Replace(const std::vector<wxString>& paths, const FileSystemProbe& probe) {
  files_.clear();
  for (const wxString& path : paths) files_.push_back(probe.Absolute(path));
}

ConvertSourceBox SourceBoxText(const std::vector<wxString>& sources) {
  ConvertSourceBox box;
  box.tooltip =
      "Select the file(s) to export.\nThis is automatically filled in when exporting after "
      "creating a logfile.";
  if (sources.empty()) return box;
  wxFileName first(sources.front());
  // Replaces the extension too: "/d/a.vmlog" is shown as "/d/<filename>".
  if (sources.size() > 1) first.SetFullName("<filename>");
  box.text = first.GetFullPath();
  box.tooltip += wxString::Format("\n\nFiles (%u):", static_cast<unsigned>(sources.size()));
  for (const wxString& source : sources) box.tooltip += "\n" + source;
  return box;
}

ConvertBrowseStart SourceBrowseStart(const std::vector<wxString>& sources) {
  if (sources.empty()) return {};
  const wxFileName first(sources.front());
  return {first.GetPath(), sources.size() == 1 ? first.GetFullName() : wxString()};
}

ConvertTypeChoice ConvertTypeEntries(const std::vector<LogFileType>& supported, bool bvhEnabled,
                                     const wxString& storedFormat) {
  ConvertTypeChoice choice;
  choice.tooltip = "Supported export formats:";
  for (const TypeEntry& entry : kTypeEntries) {
    if (entry.type == LogFileType::BVH && !bvhEnabled) continue;
    if (std::find(supported.begin(), supported.end(), entry.type) == supported.end()) continue;
    // The index is taken before the label is added, so it counts the offered entries and not the
    // table's: without BVH, CSV is 0. A stored format that is not offered leaves the first entry
    // selected.
    if (storedFormat.IsSameAs(entry.label, false))
      choice.selection = static_cast<int>(choice.labels.size());
    choice.labels.emplace_back(entry.label);
    choice.tooltip += entry.tooltipLine;
  }
  return choice;
}

wxString ExistBehaviourTooltip(bool expert) {
  wxString tip = "Select how to proceed when the filename is in use:\n - overwrite the file";
  if (expert) tip += "\n - continue at the end of the file";
  return tip +
         "\n - add a number (_x) at the end of the filename"
         "\n - put the current local date and time in front of the filename"
         "\n - put the current UTC date and time in front of the filename";
}

wxString ConvertExtension(const wxString& typeLabel) {
  // Visual3D needs its own case, as its label in lower case would give the ending "visual3d".
  return GetLogFileType(typeLabel) == static_cast<int>(LogFileType::V3D) ? wxString("txt")
                                                                         : typeLabel.Lower();
}

ConvertCompressed AppendCompression(const wxString& path, int compression) {
  const CompressedPath compressed = ParseCompression(path, compression, false);
  return {compressed.path, compressed.entry};
}

// Merging into V3D takes sources of any kind but needs mergeEnable; merging native logs ignores
// that setting. A single source never merges.
ConvertMerge MergeDecision(int type, const std::vector<wxString>& sources, bool mergeEnable) {
  if (sources.size() < 2) return ConvertMerge::None;
  if (type == static_cast<int>(LogFileType::V3D) && mergeEnable) return ConvertMerge::IntoV3D;
  const bool allNative = std::all_of(sources.begin(), sources.end(), [](const wxString& source) {
    // The whole ending must match, so one "a.vmlog.gz" among the sources prevents the native merge
    // and each is exported on its own.
    return source.Lower().EndsWith(".vmlog");
  });
  if (type == static_cast<int>(LogFileType::VMLog) && allNative) return ConvertMerge::IntoNative;
  return ConvertMerge::None;
}

wxString MergedFilePath(const std::vector<wxString>& sources, const VelmoraStudioConfig& settings) {
  if (sources.empty()) return {};
  const wxFileName first = ExportStem(sources.front());
  // Only the bare name of mergeFileName counts: "/x/all.csv" gives "all". With the source's name,
  // "/d/a.vmlog" leads to "/d/a__merged__.vmlog".
  const wxString name = settings.mergeUseSourceName ? first.GetName() + "__merged__"
                                                    : wxFileName(settings.mergeFileName).GetName();
  return wxFileName(first.GetPath(), name, first.GetExt()).GetFullPath();
}

ConvertPreview PreviewDestination(const std::vector<wxString>& sources, const ConvertForm& form,
                                  const VelmoraStudioConfig& settings, bool fromExistBehaviour) {
  const int type = GetLogFileType(form.typeLabel);
  wxString directory;
  // Stays as the placeholder for no source, or for several that are not merged.
  wxString name = "<filename>";
  if (!sources.empty()) directory = wxFileName(sources.front()).GetPath();
  if (sources.size() == 1) name = ExportStem(sources.front()).GetName();
  if (MergeDecision(type, sources, settings.mergeEnable) != ConvertMerge::None)
    name = wxFileName(MergedFilePath(sources, settings)).GetName();
  const wxString path = wxFileName(directory, name, ConvertExtension(form.typeLabel)).GetFullPath();
  const ConvertCompressed compressed = AppendCompression(path, form.compression);
  ConvertPreview preview{compressed.path, compressed.compression, ConvertPreview::MatNote::None};
  if (type == static_cast<int>(LogFileType::MAT) && fromExistBehaviour) {
    preview.matNote = form.existBehaviour == static_cast<int>(ExistBehaviour::Append)
                          ? ConvertPreview::MatNote::Show
                          : ConvertPreview::MatNote::Dismiss;
  }
  return preview;
}

bool StartEnabled(const ConvertQueue& queue, const std::vector<wxString>& sources,
                  const wxString& typeLabel) {
  if (queue.Items().size() > kMostQueuedForStart) return false;
  const auto type = static_cast<LogFileType>(GetLogFileType(typeLabel));
  // An empty source list gives false, so the button is off without sources.
  return std::any_of(sources.begin(), sources.end(),
                     [&](const wxString& source) { return !queue.Pending(source, type); });
}

ConvertStartResult StartConvertJobs(ConvertQueue& queue, const std::vector<wxString>& sources,
                                    VelmoraStudioConfig& settings,
                                    const ConvertStartContext& context,
                                    const FileSystemProbe& probe) {
  std::vector<wxString> files;
  files.reserve(sources.size());
  for (const wxString& source : sources) files.push_back(probe.Absolute(source));
  // Kept before any check runs, so a refused start remembers its sources too.
  settings.convertSources = files;
  ConvertStartResult result;
  StartRun run(queue, settings, context, probe);
  const int type = GetLogFileType(settings.convertFormat);
  if (MergeDecision(type, files, settings.mergeEnable) != ConvertMerge::None) {
    const wxString merged =
        AppendCompression(MergedFilePath(files, settings), settings.convertCompression).path;
    ConvertRequest request{true, files, {}};
    // The merged file is written as VMLog even when the export goes to V3D; Add then plans the
    // export from its name.
    request.mergeSettings.fileSettings = velmora::LogWriterFileSettings(
        true, merged.ToStdWstring(), StoredExistBehaviour(settings.convertExists), L"",
        LogFileType::VMLog);
    // The return value is not needed: there is no further job to stop, and a refusal is already in
    // result.error.
    run.Add(merged, request, result);
    return result;
  }
  for (const wxString& file : files) {
    // With the second of three files missing, the first stays queued and the third is not looked
    // at.
    if (!run.Add(file, {}, result)) break;
  }
  return result;
}
