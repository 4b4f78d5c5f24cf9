/*
 * Ties the key strings of the stored settings to members of VelmoraStudioConfig in one table,
 * which SettingKeys builds on its first call and hands out by reference. A row gives the key, the
 * kind of value, the section, the member and the default, either as a constant or as a function
 * that writes it into a config. The small functions before the table are those defaults, the
 * column choices for records that are absent, and the unit converters for older keys. Rows marked
 * LoadOnly give a member a second key beside its regular row. Nothing here reads or writes a
 * profile; the rows only describe how.
 */
#include "wx/SettingKeyTable.h"

#include "dll/CalibrationSettings.h"
#include "wx/VelmoraStudioConfig.h"

namespace {

using C = VelmoraStudioConfig;

// The calibration dialog's defaults are those of a calibration record made
// with a burst of 100 samples.
const velmora::CalibrationSettings& CalibrationDefaults() {
  // Built on the first call and shared afterwards, so the nine calibration rows that copy a field
  // from it agree with one another. Those rows cover the three filters and the target and
  // threshold of accelerometer, compass and gyroscope; calibration/showGyro and calibration/file
  // carry their own constants. The arguments are positional, with three booleans and then six
  // doubles in a row, so the compiler does not notice two of them being swapped. A changed number
  // here changes the default of the matching setting without any edit to the table.
  static const velmora::CalibrationSettings defaults(L"", 100, true, false, true, 2.0, 0.1, 50.0,
                                                     9.80665, 0.4905, 360.0);
  // The reference stays valid after the return because the record is static, and const keeps a
  // caller from altering the defaults for the others.
  return defaults;
}

// Declared ahead because the trackerBackgroundColor row takes its address, while the definition
// follows the table. Both stand in the unnamed namespace, which is the same one throughout a
// source file, so they name one function. Moving the definition out of that namespace would leave
// this declaration without a body.
void SetPanelBackgroundDefault(C& c);

// The source information names no program version by default: a log's
// writer adds its own.
void SetSourceInfoDefault(C& c) {
  // The whole record is replaced first, so whatever the config held in vmlogSettings before is
  // gone and every field starts from its constructor's value. The clearing has to come second: in
  // the other order the assignment would bring back the version text of a fresh record. The
  // vmlogSettings row is the only Record row whose default is a function; the others leave
  // SettingComputed empty.
  c.vmlogSettings = velmora::LogWriterSourceInfo();
  // Only this one field departs from a fresh record. A field added to LogWriterSourceInfo later
  // therefore gets its own constructor's value here without a change to this function.
  c.vmlogSettings.versionInfo.clear();
}

// A profile without stored CSV settings gets the columns that suit its
// nodes: the analog columns for K-Ryn boards, else the motion sensors'.
void CsvColumnsWhenAbsent(C& c, const wxString& profile) {
  // The test ignores case and position: a profile \"MyKryn2\" becomes \"mykryn2\", which contains
  // the four letters, and gets the analog columns. They must stand together in the string. An
  // empty profile does not match and takes the other branch. Lower works on a copy, so the
  // caller's string keeps its spelling.
  if (profile.Lower().Contains("kryn")) {
    // Touches the columns alone; the other members of csvSettings keep what the config already
    // holds. This is why the row can leave its default empty and still set columns when the record
    // is absent.
    c.csvSettings.columns.SetAnalogDefaults();
  } else {
    // Also the branch for a board of a new type. If such a board needs other columns, its test has
    // to come before this fallback.
    c.csvSettings.columns.SetIMUDefaults();
  }
}
// The profile is unnamed because the columns do not depend on it, but the parameter has to stay:
// the row stores this function in the same whenAbsent field as CsvColumnsWhenAbsent, so the
// signatures must agree.
void MatColumnsWhenAbsent(C& c, const wxString&) { c.matSettings.columns.SetAllDefaults(); }
// Has the same form as the function for matSettings, but works on a separate record, so a change
// to the default columns of one format leaves the other as it is.
void V3dColumnsWhenAbsent(C& c, const wxString&) { c.v3dSettings.columns.SetAllDefaults(); }

// Used by the zoomX row, whose value is in seconds while the member zoomXms is in milliseconds: a
// stored 20 becomes 20000, which is also the default of the zoomXms row. The product is formed in
// 64 bits, so 3000000 seconds gives 3000000000 rather than wrapping at 32 bits. There is no range
// check: 0 stays 0 and a negative value stays negative.
int64_t SecondsToMilliseconds(int64_t seconds) { return seconds * 1000; }
// The older replay setting was the pause between reads in microseconds.
int64_t IntervalToSamplesPerSecond(int64_t interval) {
  // Used by the replay/interval row to fill replaySamplesPerSec. A pause of 1000 microseconds
  // gives 1000000 / 1000 = 1000 samples per second, the default of the replay/samplesPerSec row,
  // and 2000 gives 500. The division drops the remainder, so 3000 gives 333, and a pause longer
  // than one second gives 0. Testing for zero and below first keeps the division from failing on a
  // stored 0 and turns negative values into 0 as well.
  return interval <= 0 ? 0 : 1000000 / interval;
}

}  // namespace

// clang-format off
const std::vector<SettingKey>& SettingKeys() {
  // Rows that set only the first five fields list them by position; those that also need use,
  // convert, whenAbsent or the olderItem fields name them, in the order SettingKey declares them.
  // A default's type follows its kind: int64_t{0} for Integer64, 0.0 rather than 0 for Real, a
  // wide string for Text, Path and Base64. The section is set by hand and need not match the key's
  // prefix: mapSettings/mapEnablePDR belongs to DeadReckoning, like the pdrEnabled row that shares
  // its member. Key and member names can differ too, as with plotUpdateMaxSamples and
  // plotUpdateMaxFetch.
  static const std::vector<SettingKey> keys = {
    {"autoUpdate", SettingKind::Boolean, SettingSection::General, &C::autoUpdate, true},
    {"autoUpdateIgnoredVersion", SettingKind::Integer, SettingSection::General, &C::autoUpdateIgnoredVersion, 0},
    {"autoUpdateLastCheck_2", SettingKind::Integer64, SettingSection::General, &C::autoUpdateLastCheck, int64_t{0}},
    {.key = "autoUpdateLastCheck", .kind = SettingKind::Integer, .section = SettingSection::General, .field = &C::autoUpdateLastCheck, .def = SettingComputed{}, .use = SettingUse::LoadOnly},
    {"updateInformation", SettingKind::Text, SettingSection::General, &C::updateInformation, L""},
    {"registerFileExt", SettingKind::Boolean, SettingSection::General, &C::registerFileExt, true},
    {"showProjectManagerOnStartup", SettingKind::Boolean, SettingSection::General, &C::showProjectManagerOnStartup, false},
    {"showSaveSettingsInfoMessage", SettingKind::Boolean, SettingSection::General, &C::showSaveSettingsInfoMessage, true},
    {"autoStoreSettings", SettingKind::Boolean, SettingSection::General, &C::autoStoreSettings, true},
    {"timeoutStoreConfig", SettingKind::Integer, SettingSection::General, &C::timeoutStoreConfig, 15},
    {"syncRTCthreshold", SettingKind::Integer, SettingSection::General, &C::syncRTCthreshold, 5},
    {"enableOrientation", SettingKind::Boolean, SettingSection::General, &C::enableOrientation, true},
    {"enableBVHformat", SettingKind::Boolean, SettingSection::General, &C::enableBVHformat, false},
    {"ignoreMaxRate", SettingKind::Boolean, SettingSection::General, &C::ignoreMaxRate, false},
    {"showAvailableSensorsOnly", SettingKind::Boolean, SettingSection::General, &C::showAvailableSensorsOnly, false},
    {"minAdcInputs", SettingKind::Integer, SettingSection::General, &C::minAdcInputs, 4},
    {"layoutWizardPage", SettingKind::Integer, SettingSection::General, &C::layoutWizardPage, 0},
    {"infobarOnTop", SettingKind::Boolean, SettingSection::General, &C::infobarOnTop, false},
    {"autoOpenExportWindow", SettingKind::Boolean, SettingSection::General, &C::autoOpenExportWindow, false},
    {"showFwDetails", SettingKind::Boolean, SettingSection::General, &C::showFwDetails, false},
    {"fwuFile", SettingKind::Path, SettingSection::General, &C::fwuFile, L""},
    {"showNetworkAdapters", SettingKind::Boolean, SettingSection::General, &C::showNetworkAdapters, true},
    {"lastSelectedPort", SettingKind::Text, SettingSection::General, &C::lastSelectedPort, L""},
    {"connectionSortCol", SettingKind::Integer, SettingSection::General, &C::connectionSortCol, 0},
    {"connectionSortASC", SettingKind::Boolean, SettingSection::General, &C::connectionSortASC, false},
    {"downloadSortCol", SettingKind::Integer, SettingSection::General, &C::downloadSortCol, 0},
    {"downloadSortASC", SettingKind::Boolean, SettingSection::General, &C::downloadSortASC, true},
    {"legendShowCol", SettingKind::Integer, SettingSection::General, &C::legendShowCol, -1},
    {"legendSortCol", SettingKind::Integer, SettingSection::General, &C::legendSortCol, 0},
    {"legendSortASC", SettingKind::Boolean, SettingSection::General, &C::legendSortASC, true},
    {"legendBitmapSize", SettingKind::Integer, SettingSection::General, &C::legendBitmapSize, 32},
    {"statuslogSortASC", SettingKind::Boolean, SettingSection::General, &C::statuslogSortASC, true},
    {"statsPeriod", SettingKind::Integer, SettingSection::General, &C::statsPeriod, 1},
    {"windowX", SettingKind::Integer, SettingSection::General, &C::windowX, 0},
    {"windowY", SettingKind::Integer, SettingSection::General, &C::windowY, 0},
    {"windowWidth", SettingKind::Integer, SettingSection::General, &C::windowWidth, 1024},
    {"windowHeight", SettingKind::Integer, SettingSection::General, &C::windowHeight, 768},
    {"windowMax", SettingKind::Boolean, SettingSection::General, &C::windowMax, false},
    {"splitterPosMain", SettingKind::Integer, SettingSection::General, &C::splitterPosMain, 470},
    {"splitterPosLogLegend", SettingKind::Integer, SettingSection::General, &C::splitterPosLogLegend, 600},
    {"toolbarBitmapSize", SettingKind::Integer, SettingSection::General, &C::toolbarBitmapSize, 32},
    {"toolbarIconText", SettingKind::Boolean, SettingSection::General, &C::toolbarIconText, false},
    {"toolbarShowIOButtons", SettingKind::Boolean, SettingSection::General, &C::toolbarShowIOButtons, false},
    {"toolboxShowLegendAndLog", SettingKind::Boolean, SettingSection::General, &C::toolboxShowLegendAndLog, true},
    {"toolboxShowRTC", SettingKind::Boolean, SettingSection::General, &C::toolboxShowRTC, false},
    {"toolboxShowZoom", SettingKind::Boolean, SettingSection::General, &C::toolboxShowZoom, false},
    {"visualizeData", SettingKind::Boolean, SettingSection::General, &C::visualizeData, true},
    {"guiTimerInterval", SettingKind::Integer, SettingSection::General, &C::guiTimerInterval, 25},
    {"flashTimerEnabled", SettingKind::Boolean, SettingSection::General, &C::flashTimerEnabled, false},
    {"flashTimerSeconds", SettingKind::Integer, SettingSection::General, &C::flashTimerSeconds, 300},
    {"statusWidth", SettingKind::Integer, SettingSection::General, &C::statusWidth, 600},
    {"statusHeight", SettingKind::Integer, SettingSection::General, &C::statusHeight, 400},
    {"statusShowPlots", SettingKind::Integer, SettingSection::General, &C::statusShowPlots, 27},
    {"plotUpdateInterval", SettingKind::Integer, SettingSection::General, &C::plotUpdateInterval, 50},
    {"paintInterval", SettingKind::Integer, SettingSection::General, &C::paintInterval, 25},
    {"mapUpdateInterval", SettingKind::Integer, SettingSection::General, &C::mapUpdateInterval, 200},
    {"plotUpdateFFTinterval", SettingKind::Integer, SettingSection::General, &C::plotUpdateFFTinterval, 500},
    {"plotHistorySeconds", SettingKind::Integer, SettingSection::General, &C::plotHistorySeconds, 120},
    {"plotUpdateBuffer", SettingKind::Integer, SettingSection::General, &C::plotUpdateBuffer, 10000},
    {.key = "plotUpdateMaxSamples", .kind = SettingKind::Integer, .section = SettingSection::General, .field = &C::plotUpdateMaxFetch, .def = SettingComputed{}, .use = SettingUse::LoadOnly},
    {"plotUpdateMaxFetch", SettingKind::Integer, SettingSection::General, &C::plotUpdateMaxFetch, 3200},
    {"plotUpdateDownSampling", SettingKind::Integer, SettingSection::General, &C::plotUpdateDownSampling, 1},
    {"zoomXms", SettingKind::Integer, SettingSection::General, &C::zoomXms, 20000},
    {.key = "zoomX", .kind = SettingKind::Integer, .section = SettingSection::General, .field = &C::zoomXms, .def = SettingComputed{}, .use = SettingUse::LoadOnly, .convert = &SecondsToMilliseconds},
    {"zoomXmsMax", SettingKind::Integer, SettingSection::General, &C::zoomXmsMax, 60000},
    {"antiAliasing", SettingKind::Boolean, SettingSection::General, &C::antiAliasing, false},
    {"autoScaleY", SettingKind::Boolean, SettingSection::General, &C::autoScaleY, true},
    {"multithreadRendering", SettingKind::Boolean, SettingSection::General, &C::multithreadRendering, true},
    {"graphicsRenderer", SettingKind::Integer, SettingSection::General, &C::graphicsRenderer, 1},
    {"plotBackgroundWhite", SettingKind::Boolean, SettingSection::General, &C::plotBackgroundWhite, false},
    {"plotLossAsGap", SettingKind::Boolean, SettingSection::General, &C::plotLossAsGap, true},
    {"plotXaxisSeconds", SettingKind::Boolean, SettingSection::General, &C::plotXaxisSeconds, false},
    {"xAxisGrid", SettingKind::Boolean, SettingSection::General, &C::xAxisGrid, false},
    {"yAxisGrid", SettingKind::Boolean, SettingSection::General, &C::yAxisGrid, true},
    {"plotUpdateFFTpower", SettingKind::Integer, SettingSection::General, &C::plotUpdateFFTpower, 12},
    {"plotUpdateFFTaveraging", SettingKind::Integer, SettingSection::General, &C::plotUpdateFFTaveraging, 1},
    {"plotUpdateFFTwindow", SettingKind::Integer, SettingSection::General, &C::plotUpdateFFTwindow, 0},
    {"plotUpdateFFTremoveDC", SettingKind::Boolean, SettingSection::General, &C::plotUpdateFFTremoveDC, true},
    {"plotUpdateFFTlogaritmic", SettingKind::Boolean, SettingSection::General, &C::plotUpdateFFTlogaritmic, false},
    {"plotUpdateFFTlogaritmicFreq", SettingKind::Boolean, SettingSection::General, &C::plotUpdateFFTlogaritmicFreq, false},
    {"showTrackerAngles", SettingKind::Boolean, SettingSection::General, &C::showTrackerAngles, true},
    {"showTrackerAxes", SettingKind::Boolean, SettingSection::General, &C::showTrackerAxes, false},
    {"showTrackerCustomObj", SettingKind::Boolean, SettingSection::General, &C::showTrackerCustomObj, false},
    {"showTrackerFrame", SettingKind::Boolean, SettingSection::General, &C::showTrackerFrame, false},
    {"showTrackerNodes", SettingKind::Boolean, SettingSection::General, &C::showTrackerNodes, true},
    {"trackerBackgroundColor", SettingKind::Colour, SettingSection::General, &C::trackerBackgroundColor, SettingComputed{&SetPanelBackgroundDefault}},
    {"trackerObjName", SettingKind::Path, SettingSection::General, &C::trackerObjName, L"TarsynMini.obj"},
    {"trackerView", SettingKind::Text, SettingSection::General, &C::trackerView, L""},
    {"trackerScaleFactor", SettingKind::Integer, SettingSection::General, &C::trackerScaleFactor, 50},
    {"trackerZoom", SettingKind::Integer, SettingSection::General, &C::trackerZoom, 25},
    {"trackerX", SettingKind::Integer, SettingSection::General, &C::trackerX, 0},
    {"trackerY", SettingKind::Integer, SettingSection::General, &C::trackerY, 0},
    {"trackerWidth", SettingKind::Integer, SettingSection::General, &C::trackerWidth, 200},
    {"trackerHeight", SettingKind::Integer, SettingSection::General, &C::trackerHeight, 200},
    {"orientationSettings", SettingKind::Record, SettingSection::Orientation, &C::orientationSettings, SettingComputed{}},
    {"calibration/accelFilter", SettingKind::Boolean, SettingSection::Tools, &C::calibrationAccelFilter, SettingComputed{[](C& c) { c.calibrationAccelFilter = CalibrationDefaults().accelFilter; }}},
    {"calibration/compassFilter", SettingKind::Boolean, SettingSection::Tools, &C::calibrationCompassFilter, SettingComputed{[](C& c) { c.calibrationCompassFilter = CalibrationDefaults().compassFilter; }}},
    {"calibration/gyroFilter", SettingKind::Boolean, SettingSection::Tools, &C::calibrationGyroFilter, SettingComputed{[](C& c) { c.calibrationGyroFilter = CalibrationDefaults().gyroFilter; }}},
    {"calibration/showGyro", SettingKind::Boolean, SettingSection::Tools, &C::calibrationShowGyro, false},
    {"calibration/accelNorm", SettingKind::Real, SettingSection::Tools, &C::calibrationAccelNorm, SettingComputed{[](C& c) { c.calibrationAccelNorm = CalibrationDefaults().accelTarget; }}},
    {"calibration/accelThr", SettingKind::Real, SettingSection::Tools, &C::calibrationAccelThr, SettingComputed{[](C& c) { c.calibrationAccelThr = CalibrationDefaults().accelThresh; }}},
    {"calibration/compassNorm", SettingKind::Real, SettingSection::Tools, &C::calibrationCompassNorm, SettingComputed{[](C& c) { c.calibrationCompassNorm = CalibrationDefaults().compassTarget; }}},
    {"calibration/compassThr", SettingKind::Real, SettingSection::Tools, &C::calibrationCompassThr, SettingComputed{[](C& c) { c.calibrationCompassThr = CalibrationDefaults().compassThresh; }}},
    {"calibration/gyroNorm", SettingKind::Real, SettingSection::Tools, &C::calibrationGyroNorm, SettingComputed{[](C& c) { c.calibrationGyroNorm = CalibrationDefaults().gyroTarget; }}},
    {"calibration/gyroThr", SettingKind::Real, SettingSection::Tools, &C::calibrationGyroThr, SettingComputed{[](C& c) { c.calibrationGyroThr = CalibrationDefaults().gyroThresh; }}},
    {"calibration/file", SettingKind::Text, SettingSection::Tools, &C::calibrationFile, L""},
    {"replay/logfile", SettingKind::Path, SettingSection::Tools, &C::replayLogfile, L"logfile.vmlog"},
    {"replay/rewrite", SettingKind::Boolean, SettingSection::Tools, &C::replayRewrite, false},
    {"replay/enableAnalysisPlots", SettingKind::Boolean, SettingSection::Tools, &C::replayEnableAnalysisPlots, false},
    {"replay/showGaps", SettingKind::Boolean, SettingSection::Tools, &C::replayShowGaps, true},
    {"replay/showDuplicates", SettingKind::Boolean, SettingSection::Tools, &C::replayShowDuplicates, true},
    {"replay/showRollbacks", SettingKind::Boolean, SettingSection::Tools, &C::replayShowRollbacks, true},
    {"replay/hardwareType", SettingKind::Integer, SettingSection::Tools, &C::replayHardwareType, 1},
    {"replay/samplesPerSec", SettingKind::Integer, SettingSection::Tools, &C::replaySamplesPerSec, 1000},
    {.key = "replay/interval", .kind = SettingKind::Integer, .section = SettingSection::Tools, .field = &C::replaySamplesPerSec, .def = SettingComputed{}, .use = SettingUse::LoadOnly, .convert = &IntervalToSamplesPerSecond},
    {"replay/nrOfNodes", SettingKind::Integer, SettingSection::Tools, &C::replayNrOfNodes, 1},
    {"replay/samplingRate", SettingKind::Integer, SettingSection::Tools, &C::replaySamplingRate, 200},
    {"logging/dest", SettingKind::Path, SettingSection::Tools, &C::loggingDest, L"logfile.vmlog"},
    {"logging/description", SettingKind::Base64, SettingSection::Tools, &C::loggingDescription, L""},
    {"logging/compression", SettingKind::Integer, SettingSection::Tools, &C::loggingCompression, 0},
    {"logging/exists", SettingKind::Integer, SettingSection::Tools, &C::loggingExists, 2},
    {"logging/startFlash", SettingKind::Boolean, SettingSection::Tools, &C::loggingStartFlash, true},
    {"logging/fillLoss", SettingKind::Boolean, SettingSection::Tools, &C::loggingFillLoss, true},
    {"logging/convert", SettingKind::Boolean, SettingSection::Tools, &C::loggingConvert, true},
    {"logging/useTimer", SettingKind::Boolean, SettingSection::Tools, &C::loggingUseTimer, false},
    {"logging/timerSeconds", SettingKind::Integer, SettingSection::Tools, &C::loggingTimerSeconds, 5},
    {"logging/useInterval", SettingKind::Boolean, SettingSection::Tools, &C::loggingUseInterval, false},
    {"logging/interval", SettingKind::Integer, SettingSection::Tools, &C::loggingInterval, 300},
    {"logging/intervalType", SettingKind::Integer, SettingSection::Tools, &C::loggingIntervalType, 1},
    {"download/dest", SettingKind::Path, SettingSection::Tools, &C::downloadDest, L"{id}-{name}.vmlog"},
    {"download/exists", SettingKind::Integer, SettingSection::Tools, &C::downloadExists, 2},
    {"download/convert", SettingKind::Boolean, SettingSection::Tools, &C::downloadConvert, false},
    {"download/useFlashDate", SettingKind::Boolean, SettingSection::Tools, &C::downloadUseFlashDate, false},
    {"upload/flashfile", SettingKind::Path, SettingSection::Tools, &C::uploadFlashfile, L""},
    {"upload/sourcefile", SettingKind::Path, SettingSection::Tools, &C::uploadSourcefile, L""},
    {.key = "convert/sources", .kind = SettingKind::List, .section = SettingSection::Tools, .field = &C::convertSources, .def = SettingOneItem{L"logfile.vmlog"}, .olderItemKey = "convert/source", .olderItemDefault = L"logfile.vmlog"},
    {"convert/exists", SettingKind::Integer, SettingSection::Tools, &C::convertExists, 2},
    {"convert/compression", SettingKind::Integer, SettingSection::Tools, &C::convertCompression, 0},
    {"convert/format", SettingKind::Text, SettingSection::Tools, &C::convertFormat, L"CSV"},
    {"convert/validateHeader", SettingKind::Boolean, SettingSection::Tools, &C::convertValidateHeader, true},
    {"convert/flashNodeID", SettingKind::Integer, SettingSection::Tools, &C::convertFlashNodeID, 0},
    {"convert/flashHardwareType", SettingKind::Integer, SettingSection::Tools, &C::convertFlashHardwareType, 1},
    {.key = "fillLoss/sources", .kind = SettingKind::List, .section = SettingSection::Tools, .field = &C::fillLossSources, .def = SettingNoItem{}, .olderItemKey = "fillLoss/source", .olderItemDefault = L""},
    {"fillLoss/convert", SettingKind::Boolean, SettingSection::Tools, &C::fillLossConvert, false},
    {"fillLoss/requestRetries", SettingKind::Integer, SettingSection::Tools, &C::fillLossRequestRetries, 10},
    {"fillLoss/backup", SettingKind::Boolean, SettingSection::Tools, &C::fillLossBackup, false},
    {"fillLoss/slots", SettingKind::Integer, SettingSection::Tools, &C::fillLossSlots, 0},
    {"fillLoss/maxFlashDiff", SettingKind::Integer, SettingSection::Tools, &C::fillLossMaxFlashDiff, 60},
    {"merge/enable", SettingKind::Boolean, SettingSection::Tools, &C::mergeEnable, true},
    {"merge/useSourceName", SettingKind::Boolean, SettingSection::Tools, &C::mergeUseSourceName, true},
    {"merge/fileName", SettingKind::Text, SettingSection::Tools, &C::mergeFileName, L"merged.vmlog"},
    {.key = "csvSettings", .kind = SettingKind::Record, .section = SettingSection::Tools, .field = &C::csvSettings, .def = SettingComputed{}, .whenAbsent = &CsvColumnsWhenAbsent},
    {"bvhSettings", SettingKind::Record, SettingSection::Tools, &C::bvhSettings, SettingComputed{}},
    {.key = "matSettings", .kind = SettingKind::Record, .section = SettingSection::Tools, .field = &C::matSettings, .def = SettingComputed{}, .whenAbsent = &MatColumnsWhenAbsent},
    {.key = "v3dSettings", .kind = SettingKind::Record, .section = SettingSection::Tools, .field = &C::v3dSettings, .def = SettingComputed{}, .whenAbsent = &V3dColumnsWhenAbsent},
    {"vmlogSettings", SettingKind::Record, SettingSection::Tools, &C::vmlogSettings, SettingComputed{&SetSourceInfoDefault}},
    {"mapSettings/mapShowSettings", SettingKind::Boolean, SettingSection::Map, &C::mapShowSettings, false},
    {"mapSettings/mapSelection", SettingKind::Integer, SettingSection::Map, &C::mapSelection, 0},
    {"mapSettings/mapShowPDRtracks", SettingKind::Boolean, SettingSection::Map, &C::mapShowPDRtracks, true},
    {"mapSettings/mapShowGPStracks", SettingKind::Boolean, SettingSection::Map, &C::mapShowGPStracks, true},
    {"mapSettings/mapShowPDRmarkers", SettingKind::Boolean, SettingSection::Map, &C::mapShowPDRmarkers, true},
    {"mapSettings/mapShowGPSmarkers", SettingKind::Boolean, SettingSection::Map, &C::mapShowGPSmarkers, true},
    {"mapSettings/mapShowOpenStreetMapHDLayers", SettingKind::Boolean, SettingSection::Map, &C::mapShowOpenStreetMapHDLayers, false},
    {"mapSettings/mapShowGoogleMapsLayers", SettingKind::Boolean, SettingSection::Map, &C::mapShowGoogleMapsLayers, false},
    {"mapSettings/mapAutoFitTrack", SettingKind::Boolean, SettingSection::Map, &C::mapAutoFitTrack, true},
    {"mapSettings/mapPDRstartCoordX", SettingKind::Real, SettingSection::Map, &C::mapPDRstartCoordX, 0.0},
    {"mapSettings/mapPDRstartCoordY", SettingKind::Real, SettingSection::Map, &C::mapPDRstartCoordY, 0.0},
    {"mapSettings/mapPDRstartHeading", SettingKind::Real, SettingSection::Map, &C::mapPDRstartHeading, 0.0},
    {"mapSettings/mapImgPDRstartCoordX", SettingKind::Real, SettingSection::Map, &C::mapImgPDRstartCoordX, 0.0},
    {"mapSettings/mapImgPDRstartCoordY", SettingKind::Real, SettingSection::Map, &C::mapImgPDRstartCoordY, 0.0},
    {"mapSettings/mapImgPDRstartHeading", SettingKind::Real, SettingSection::Map, &C::mapImgPDRstartHeading, 0.0},
    {"mapSettings/mapPDRmarkerHeadingOffset", SettingKind::Real, SettingSection::Map, &C::mapPDRmarkerHeadingOffset, 0.0},
    {"mapSettings/mapImageSource", SettingKind::Base64, SettingSection::Map, &C::mapImageSource, L""},
    {"mapSettings/mapImgBoundsX1", SettingKind::Real, SettingSection::Map, &C::mapImgBoundsX1, 0.0},
    {"mapSettings/mapImgBoundsY1", SettingKind::Real, SettingSection::Map, &C::mapImgBoundsY1, 0.0},
    {"mapSettings/mapImgBoundsX2", SettingKind::Real, SettingSection::Map, &C::mapImgBoundsX2, 1.0},
    {"mapSettings/mapImgBoundsY2", SettingKind::Real, SettingSection::Map, &C::mapImgBoundsY2, 1.0},
    {"mapSettings/mapX", SettingKind::Integer, SettingSection::Map, &C::mapX, 100},
    {"mapSettings/mapY", SettingKind::Integer, SettingSection::Map, &C::mapY, 100},
    {"mapSettings/mapWidth", SettingKind::Integer, SettingSection::Map, &C::mapWidth, 800},
    {"mapSettings/mapHeight", SettingKind::Integer, SettingSection::Map, &C::mapHeight, 600},
    {"mapSettings/mapShowGPSFilter", SettingKind::Integer, SettingSection::Map, &C::mapShowGPSFilter, 1},
    {"mapSettings/mapShowPlots", SettingKind::Integer, SettingSection::Map, &C::mapShowPlots, 56},
    {"mapSettings/mapShowPDRPlots", SettingKind::Integer, SettingSection::Map, &C::mapShowPDRPlots, 15},
    {.key = "mapSettings/mapEnablePDR", .kind = SettingKind::Boolean, .section = SettingSection::DeadReckoning, .field = &C::pdrEnabled, .def = SettingComputed{}, .use = SettingUse::LoadOnly},
    {"pdrEnabled", SettingKind::Boolean, SettingSection::DeadReckoning, &C::pdrEnabled, false},
    {"pdrSettings", SettingKind::Record, SettingSection::DeadReckoning, &C::pdrSettings, SettingComputed{}},
  };
  // Each call returns the same vector, which is const and does not grow, so pointers to its rows
  // stay good while the program runs. The five LoadOnly rows leave their default empty, because
  // the regular row for the same member supplies it: zoomX relies on zoomXms, and replay/interval
  // on replay/samplesPerSec. The pair may differ in kind, as autoUpdateLastCheck is an Integer and
  // autoUpdateLastCheck_2 an Integer64. Whoever removes a regular row has to give its LoadOnly
  // partner a default or remove it as well.
  return keys;
}
// clang-format on

namespace {
// A function rather than a constant in the row, because the colour is asked of the config at the
// moment the default is applied, not when the table is built. The calibration lambdas work the
// same way: building the table only stores them, and CalibrationDefaults is first called when one
// of them runs. The config passed in is both the source of the colour and the object changed, so
// no other state is involved here.
void SetPanelBackgroundDefault(C& c) { c.trackerBackgroundColor = c.PanelBackground(); }
}  // namespace
