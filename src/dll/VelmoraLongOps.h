#pragma once
// The facade's long operations: flash transfers, conversions, merges,
// calibrations, TCP forwarding links, custom channel layouts and the
// orientation switches, and the library's shutdown (Destruct). Each function
// forwards to the process-wide registry that owns the operation and returns
// its answer; none catches anything, so a registry's exception reaches the
// caller. An operation is named by the file it works on (a merge by the
// output file it was asked to write), a flash transfer by port, node and
// remote file, a TCP link by host name and port.
//
// Replays are in dll/VelmoraReplay.h, firmware updates in dll/FirmwareUpdate.h.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "data/config/ConfigChannel.h"
#include "dll/CalibrationSettings.h"
#include "dll/ConvertFileSettings.h"
#include "dll/LogSettings.h"
#include "dll/OrientationSettings.h"
#include "dll/SocketSettings.h"

namespace velmora {

struct StreamListener;

// ---- calibration ----

// Creates or updates the calibration of `settings.logfile` and reads the log;
// the nodes it calibrated (empty when no calibration results). Throws
// "Calibrate::Update error..." when the calibration cannot be made.
std::set<uint32_t> CalibrateUpdate(const CalibrationSettings& settings);
// The identity correction (target 1.0, scales 1.0, offsets 0, last squared
// step -1.0) for a log file never calibrated.
CalibrationResults CalibrateGetResults(const std::wstring& logFile, uint32_t node,
                                       CalibrationSensor sensor);
// The sample times, the recorded vector lengths and the lengths corrected by
// `results`; the lists stay untouched without a calibration of the file.
void CalibrateGetData(const std::wstring& logFile, uint32_t node, CalibrationSensor sensor,
                      std::vector<double>& x, std::vector<double>& y, std::vector<double>& z,
                      const CalibrationResults& results);
bool CalibrateRemove(const std::wstring& logFile);

// ---- flash transfers ----

bool DownloadFlashStart(const std::wstring& port, uint32_t node, const std::wstring& remoteFile,
                        const LogWriterSettings& settings);
bool DownloadFlashStop(const std::wstring& port, uint32_t node, const std::wstring& remoteFile);
std::vector<std::wstring> DownloadFlashGetActive(const std::wstring& port, uint32_t node);
// The upload reads `localFile`.
bool UploadFlashStart(const std::wstring& port, uint32_t node, const std::wstring& remoteFile,
                      const std::wstring& localFile);
bool UploadFlashStop(const std::wstring& port, uint32_t node, const std::wstring& remoteFile);
std::vector<std::wstring> UploadFlashGetActive(const std::wstring& port, uint32_t node);

// ---- conversion ----

// Why a file a user names as a log (a path given to the program) cannot be
// read as one, from no more than its first bytes; empty when it can. The
// texts are BinaryReader::OpenProblem's.
std::wstring LogFileProblem(const std::wstring& file);

// False, leaving `outputName` untouched, while a conversion of the file is
// registered or when the converter refuses a second start (two callers racing
// for one file). Otherwise true, also for a conversion that fails at once: it
// reports that failure through its progress reports.
bool ConvertFileStart(const std::wstring& file, const ConvertFileSettings& settings,
                      std::wstring& outputName);
// Stops the conversion, waits for its worker and unregisters it.
void ConvertFileStop(const std::wstring& file);
bool ConvertFileIsActive(const std::wstring& file);

// ---- merging ----

// `outputName` receives the name actually written; the merge stays known by
// the file named in `settings`.
bool MergeFilesStart(const LogWriterSettings& settings, const std::vector<std::wstring>& files,
                     std::wstring& outputName);
void MergeFilesStop(const std::wstring& requestedName);
bool MergeFilesIsActive(const std::wstring& requestedName);

// ---- orientation (calc/orientation/OrientationFilter.cpp) ----

// The node's orientation engine of that source starts over.
void OrientationUpdate(const std::wstring& port, uint32_t node);
// Drops the engines of the source (of every source for an empty name).
void OrientationRemove(const std::wstring& port);
bool OrientationIsEnabled();
void OrientationEnable(bool enable);
void OrientationUpdateSettings(const OrientationSettings& settings);

// ---- TCP forwarding links ----

// The link of the settings' host and port, created with these settings and
// this filter when there is none. The caller registers the returned listener
// with ConnectionAddListener itself.
std::shared_ptr<StreamListener> NetworkUpdateConnection(const SocketSettings& settings,
                                                        const StreamFilter& filter);
bool NetworkFindConnection(const std::wstring& hostname, uint32_t port);
// Always true.
bool NetworkRemoveConnection(const std::wstring& hostname, uint32_t port);

// ---- custom channel layouts, by node serial number ----

void CustomChannelAdd(uint64_t serialNumber, int32_t channel, const Channel& layout);
// Channel -1 removes every custom channel of the serial number.
void CustomChannelRemove(uint64_t serialNumber, int32_t channel);
// Empty for serial number 0.
std::map<uint32_t, Channel> CustomChannelGet(uint64_t serialNumber);

// ---- shutdown ----

// Stops every long operation and registry in a fixed order, then the I/O
// threads; joins them only when every connection finished closing in time.
// Every step is guarded: its exception is logged and the next step runs; a
// connection the connection steps left registered is closed before the
// threads stop. Never call it on a library thread or from a
// listener callback (it waits for those threads). The library is usable
// again afterwards: registries and I/O threads come back on first use.
void Destruct();

namespace internal {

// One step of the registries' shutdown: the text logged before the step's
// error and the action. The I/O threads' end follows the steps and is not
// one of them: it runs whatever the steps did.
struct DestructStep {
  std::string failureMessage;
  std::function<void(bool& join)> action;
};
// The shutdown's steps in order.
std::vector<DestructStep> DestructSteps();
// A change Destruct makes to its steps before it runs them (tests make a
// step fail); empty: none. Returns the one it replaces.
using DestructStepsEdit = std::function<void(std::vector<DestructStep>&)>;
DestructStepsEdit SetDestructStepsEdit(DestructStepsEdit edit);

}  // namespace internal

}  // namespace velmora
