/*
 * Carries the file page's values from the form to the stored settings and on to the writer
 * settings of a recording. A form is checked first, and the check's derived values (total seconds,
 * parsed interval, full path) are what gets stored; loading splits them up again for the controls.
 * The stored path keeps its compression ending, so the path alone carries the compression choice.
 * The remaining functions derive control states, button texts, file filters and node names from
 * their arguments and keep nothing.
 */
#include "wx/logging/LoggingFileRules.h"

#include <algorithm>
#include <array>
#include <limits>

#include "wx/VelmoraStudioConfig.h"
#include "wx/common/LogFileTexts.h"

namespace {

// The index is the entry number, so the order must match what CompressionEntryOf returns.
constexpr std::array<const char*, 4> kCompressionEndings{"", ".gz", ".bz2", ".Z"};
constexpr int32_t kBytesPerMegabyte = 1048576;

// The comparison is case-sensitive, so the extension has to arrive in lower case.
int CompressionEntryOf(const wxString& extension) {
  if (extension == "gz") return 1;
  if (extension == "bz2") return 2;
  if (extension == "z") return 3;
  return 0;
}

}  // namespace

CompressedPath ParseCompression(const wxString& path, int entry, bool cut) {
  const int found = CompressionEntryOf(NameExtension(path));
  // An ending already in the path wins over the chosen entry: "run.csv" with entry 1 becomes
  // "run.csv.gz", while "run.csv.gz" with entry 2 stays as it is and reports entry 1. An entry
  // outside the table appends nothing and is handed back unchanged.
  if (found == 0) {
    const bool known = entry > 0 && entry < static_cast<int>(kCompressionEndings.size());
    return {known ? path + kCompressionEndings[static_cast<size_t>(entry)] : path, entry};
  }
  if (!cut) return {path, found};
  // The search runs from the right, so "run.csv.gz" loses only ".gz" and keeps its file type.
  const int dot = path.Find('.', true);
  return {dot == wxNOT_FOUND ? path : path.Left(static_cast<size_t>(dot)), found};
}

std::optional<int32_t> ParseLoggingInterval(const wxString& text, int intervalType) {
  long value = 0;
  // ToLong fails on empty text and on trailing characters, so "10s" is refused rather than read as
  // 10. Base 10 keeps a leading zero from meaning octal.
  if (!text.ToLong(&value, 10) || value < 1) return std::nullopt;
  const long most = intervalType == 0 ? kMaxIntervalMegabytes : std::numeric_limits<int32_t>::max();
  if (value > most) return std::nullopt;
  return static_cast<int32_t>(value);
}

// 3661 seconds give "01:01:01" and 360000 give "100:00:00", as the hours are not wrapped.
wxString HoursMinutesSeconds(int64_t seconds) {
  return wxString::Format("%02ld:%02ld:%02ld", static_cast<long>(seconds / 3600),
                          static_cast<long>((seconds / 60) % 60), static_cast<long>(seconds % 60));
}

wxString FileLoggingCheck::Messages() const {
  wxString lines = name.Messages();
  if (timerTooShort) lines += "A minimum timer duration of 1 second is required!\n";
  if (intervalInvalid) lines += "Invalid value!\n";
  return lines;
}

FileLoggingCheck CheckFileLoggingForm(const FileLoggingForm& form) {
  FileLoggingCheck check;
  check.name = CheckLogFileName(form.fileName);
  check.timerSeconds = form.hours * 3600 + form.minutes * 60 + form.seconds;
  // A zero duration is an error only while the timer is in use; the seconds are computed
  // regardless, so they can be stored with the timer off.
  check.timerTooShort = form.useTimer && check.timerSeconds <= 0;
  if (form.useInterval) {
    const auto interval = ParseLoggingInterval(form.interval, form.intervalType);
    check.intervalInvalid = !interval;
    // An invalid interval leaves 0 here, and intervalInvalid tells it apart from splitting being
    // off.
    check.interval = interval.value_or(0);
  }
  check.dest = ParseCompression(form.fileName, form.compression, false).path;
  return check;
}

// The check must come from this same form. Failed() is not consulted here, so the caller has to
// stop on a failed check before storing.
void StoreFileLoggingForm(const FileLoggingForm& form, const FileLoggingCheck& check,
                          VelmoraStudioConfig& settings) {
  settings.loggingUseTimer = form.useTimer;
  settings.loggingTimerSeconds = check.timerSeconds;
  settings.loggingUseInterval = form.useInterval;
  settings.loggingInterval = check.interval;
  settings.loggingIntervalType = form.intervalType;
  settings.loggingDest = check.dest;
  settings.loggingExists = form.existBehaviour;
  settings.loggingDescription = form.description;
}

FileLoggingForm LoadFileLoggingForm(const VelmoraStudioConfig& settings, bool defaultMode) {
  FileLoggingForm form;
  // Reverses the path built by the check: "a.csv.bz2" fills the name with "a.csv" and selects
  // entry 2. Entry 0 applies when the path has no compression ending.
  const CompressedPath path = ParseCompression(settings.loggingDest, 0, true);
  form.fileName = path.path;
  form.compression = path.entry;
  const int append = static_cast<int>(velmora::ExistBehaviour::Append);
  form.existBehaviour = defaultMode && settings.loggingExists == append
                            ? static_cast<int>(velmora::ExistBehaviour::AutoNumber)
                            : settings.loggingExists;
  form.description = settings.loggingDescription;
  form.useTimer = settings.loggingUseTimer;
  const int32_t seconds = settings.loggingTimerSeconds;
  // 3725 seconds are shown as 1 hour, 2 minutes and 5 seconds.
  form.hours = seconds / 3600;
  form.minutes = (seconds / 60) % 60;
  form.seconds = seconds % 60;
  form.useInterval = settings.loggingUseInterval;
  form.interval = wxString::Format("%ld", static_cast<long>(settings.loggingInterval));
  form.intervalType = settings.loggingIntervalType;
  return form;
}

// The writer's own settings class resolves the type from the name; the temporary object serves
// only to ask it.
velmora::LogFileType RecordedFileType(const wxString& fileName) {
  return velmora::LogWriterFileSettings(true, fileName.ToStdWstring(),
                                        velmora::ExistBehaviour::AutoNumber, L"",
                                        velmora::LogFileType::ByName)
      .GetLogFileTypeUsed();
}

RecordingFill FillRecordingSettings(velmora::LogWriterSettings& writer,
                                    const VelmoraStudioConfig& settings, bool start,
                                    bool defaultMode, int64_t now) {
  RecordingFill fill;
  // A stored value outside the writer's range is the writer's default rule.
  const int32_t stored = settings.loggingExists;
  auto exist = stored >= 0 && stored <= static_cast<int32_t>(velmora::ExistBehaviour::DateTimeUTC)
                   ? static_cast<velmora::ExistBehaviour>(stored)
                   : velmora::ExistBehaviour::AutoNumber;
  // The replacement has to happen before the file settings are built below, since they take the
  // rule as a constructor argument.
  if (RecordedFileType(settings.loggingDest) == velmora::LogFileType::MAT &&
      exist == velmora::ExistBehaviour::Append) {
    exist = velmora::ExistBehaviour::AutoNumber;
    fill.appendReplaced = true;
  }
  // This replaces the whole file settings object, so the size and duration limits can only be set
  // after it.
  writer.fileSettings = velmora::LogWriterFileSettings(start, settings.loggingDest.ToStdWstring(),
                                                       exist, L"", velmora::LogFileType::ByName);
  if (settings.loggingUseInterval && settings.loggingIntervalType == 0) {
    // The clamp keeps the product within a signed 32-bit number: 2047 megabytes are 2146435072
    // bytes, while 2048 would be 2147483648, one past the maximum.
    const int32_t megabytes = std::clamp(settings.loggingInterval, 0, kMaxIntervalMegabytes);
    writer.fileSettings.maxFileSize = megabytes * kBytesPerMegabyte;
  } else if (settings.loggingUseInterval && settings.loggingIntervalType == 1) {
    writer.fileSettings.maxDuration = std::max(settings.loggingInterval, 0);
  }
  writer.csvSettings = settings.csvSettings;
  writer.bvhSettings = settings.bvhSettings;
  writer.matSettings = settings.matSettings;
  writer.v3dSettings = settings.v3dSettings;
  writer.sourceInfo.description = settings.loggingDescription.ToStdWstring();
  writer.sourceInfo.createDate = now;
  // Default mode overrides the copies made above, so it must follow them; the user's stored format
  // settings stay unchanged.
  if (defaultMode) {
    writer.csvSettings.onlyValidTimestamps = true;
    writer.csvSettings.onlyWithSamples = true;
    writer.csvSettings.includeAllConfigurations = false;
    for (velmora::LogColumns* columns :
         {&writer.csvSettings.columns, &writer.matSettings.columns, &writer.v3dSettings.columns}) {
      columns->custom = 0;
      columns->statusRaw = false;
    }
  }
  return fill;
}

FilePageState FilePageControls(bool logging, bool timerChecked, const wxString& fileName,
                               const VelmoraStudioConfig& settings) {
  FilePageState state;
  state.settingsEnabled = !logging;
  state.timerPanelEnabled = !logging && timerChecked;
  const bool native = RecordedFileType(fileName) == velmora::LogFileType::VMLog;
  // Filling losses applies to native files only. While it does, the start-flash box is shown
  // checked and locked, whatever its own setting says.
  const bool fillNative = native && settings.loggingFillLoss;
  state.startFlashEnabled = !logging && !fillNative;
  state.startFlashChecked = settings.loggingStartFlash || fillNative;
  // Splitting leaves pieces that neither filling nor conversion takes.
  const bool split = native && !settings.loggingFillLoss && !settings.loggingConvert;
  state.intervalEnabled = !logging && split;
  // The box shows unchecked while splitting is ruled out, but the stored choice is untouched and
  // shows again once splitting is possible.
  state.intervalChecked = settings.loggingUseInterval && split;
  state.intervalPanelEnabled = settings.loggingUseInterval && split && !logging;
  state.fillLossEnabled = native;
  state.fillLossChecked = fillNative;
  state.convertEnabled = native;
  state.convertChecked = native && settings.loggingConvert;
  return state;
}

FileStartButton FileStartButtonState(const wxString& port, bool connected, bool logging,
                                     bool forceDisabled) {
  FileStartButton button;
  button.pagesEnabled = !port.empty();
  const bool live = !port.empty() && connected && !forceDisabled;
  // A port that is not live shows a disabled "Start" even if logging is true; the pages depend
  // only on a port being chosen.
  const bool stopping = live && logging;
  button.enabled = live;
  const wxString word = stopping ? "Stop" : "Save and start";
  button.tooltip = wxString::Format("%s logging to file.", word);
  button.label = stopping ? "Stop" : "Start";
  return button;
}

wxString RecordingWildcard(const std::vector<velmora::LogFileType>& supported, bool bvhEnabled) {
  using velmora::LogFileType;
  const auto offers = [&](LogFileType type) {
    return std::find(supported.begin(), supported.end(), type) != supported.end();
  };
  // Each filter is a description and its patterns separated by a bar, and ends in a bar so that
  // the closing "All Files" entry can always follow. The order is fixed here and does not depend
  // on the order of the supported types.
  wxString wildcard;
  if (bvhEnabled && offers(LogFileType::BVH))
    wildcard += "BVH (Biovision Hierarchy) File (*.bvh)|*.bvh;*.BVH|";
  if (offers(LogFileType::CSV))
    wildcard += "CSV (Comma-Separated Values) File (*.csv)|*.csv;*.CSV|";
  if (offers(LogFileType::VMLog)) wildcard += "Velmora Log File (*.vmlog)|*.vmlog;*.VMLOG|";
  if (offers(LogFileType::MAT)) wildcard += "MAT (Matlab) File (*.mat)|*.mat;*.MAT|";
  return wildcard + "All Files (*.*)|*.*";
}

wxString LoggingNodeNames(const std::map<uint32_t, bool>& nodes,
                          const std::function<wxString(uint32_t)>& name) {
  wxString names;
  for (const auto& [node, fine] : nodes) {
    if (fine) continue;
    // The separator depends on the text so far, not on the position in the map, so skipped nodes
    // leave no stray comma.
    if (!names.empty()) names += ", ";
    names += name(node);
  }
  return names;
}
