// The facade's long operations: each function hands its arguments to the
// registry that owns the operation and returns its answer. Nothing is caught
// here: the registries log their own errors and raise what the caller must
// see.

#include "dll/VelmoraLongOps.h"

#include "calc/Calibrate.h"
#include "data/BinaryConverter.h"
#include "data/BinaryMerge.h"
#include "data/BinaryReader.h"
#include "data/TransformSample.h"
#include "io/FlashAPI.h"
#include "io/SourceRegistry.h"
#include "io/network/SocketConnection.h"

namespace velmora {

std::set<uint32_t> CalibrateUpdate(const CalibrationSettings& settings) {
  const auto calibration = Calibrate::Update(settings);
  if (!calibration) return {};
  return calibration->ReadLogfile();
}

CalibrationResults CalibrateGetResults(const std::wstring& logFile, uint32_t node,
                                       CalibrationSensor sensor) {
  const auto calibration = Calibrate::Find(logFile);
  if (!calibration) return CalibrationResults{};
  return calibration->GetResults(node, static_cast<int32_t>(sensor));
}

void CalibrateGetData(const std::wstring& logFile, uint32_t node, CalibrationSensor sensor,
                      std::vector<double>& x, std::vector<double>& y, std::vector<double>& z,
                      const CalibrationResults& results) {
  const auto calibration = Calibrate::Find(logFile);
  if (!calibration) return;
  calibration->GetData(node, static_cast<int32_t>(sensor), results, x, y, z);
}

bool CalibrateRemove(const std::wstring& logFile) { return Calibrate::Remove(logFile); }

bool DownloadFlashStart(const std::wstring& port, uint32_t node, const std::wstring& remoteFile,
                        const LogWriterSettings& settings) {
  return FlashAPI::DownloadStart(port, node, remoteFile, settings);
}

bool DownloadFlashStop(const std::wstring& port, uint32_t node, const std::wstring& remoteFile) {
  return FlashAPI::DownloadStop(port, node, remoteFile);
}

std::vector<std::wstring> DownloadFlashGetActive(const std::wstring& port, uint32_t node) {
  return FlashAPI::DownloadGetActive(port, node);
}

bool UploadFlashStart(const std::wstring& port, uint32_t node, const std::wstring& remoteFile,
                      const std::wstring& localFile) {
  return FlashAPI::UploadStart(port, node, remoteFile, localFile, {});
}

bool UploadFlashStop(const std::wstring& port, uint32_t node, const std::wstring& remoteFile) {
  return FlashAPI::UploadStop(port, node, remoteFile);
}

std::vector<std::wstring> UploadFlashGetActive(const std::wstring& port, uint32_t node) {
  return FlashAPI::UploadGetActive(port, node);
}

std::wstring LogFileProblem(const std::wstring& file) { return BinaryReader::OpenProblem(file); }

bool ConvertFileStart(const std::wstring& file, const ConvertFileSettings& settings,
                      std::wstring& outputName) {
  if (BinaryConverter::Find(file)) return false;
  // Two callers may both pass the look-up above and get the same converter:
  // it starts once, and the one it refuses learns so here. A start that
  // fails otherwise reports the failure through the conversion's progress.
  std::wstring name;
  const auto converter = BinaryConverter::GetConverter(file);
  if (!converter->StartConvertFile(file, settings, name)) return false;
  outputName = name;
  return true;
}

void ConvertFileStop(const std::wstring& file) {
  if (const auto converter = BinaryConverter::FindConverter(file)) {
    converter->StopConvertFile(true, true);
  }
}

bool ConvertFileIsActive(const std::wstring& file) {
  return SourceRegistry::IsActive(SourceRegistry::Kind::Conversion, file);
}

bool MergeFilesStart(const LogWriterSettings& settings, const std::vector<std::wstring>& files,
                     std::wstring& outputName) {
  return BinaryMerge::Start(settings, files, outputName);
}

void MergeFilesStop(const std::wstring& requestedName) { BinaryMerge::Stop(requestedName); }

bool MergeFilesIsActive(const std::wstring& requestedName) {
  return BinaryMerge::IsActive(requestedName);
}

std::shared_ptr<StreamListener> NetworkUpdateConnection(const SocketSettings& settings,
                                                        const StreamFilter& filter) {
  return SocketConnection::UpdateConnection(settings, filter);
}

bool NetworkFindConnection(const std::wstring& hostname, uint32_t port) {
  return SocketConnection::FindConnection(hostname, port);
}

bool NetworkRemoveConnection(const std::wstring& hostname, uint32_t port) {
  return SocketConnection::RemoveConnection(hostname, port);
}

void CustomChannelAdd(uint64_t serialNumber, int32_t channel, const Channel& layout) {
  TransformSample::addCustomChannel(serialNumber, channel, layout);
}

void CustomChannelRemove(uint64_t serialNumber, int32_t channel) {
  TransformSample::removeCustomChannel(serialNumber, channel);
}

std::map<uint32_t, Channel> CustomChannelGet(uint64_t serialNumber) {
  if (serialNumber == 0) return {};
  return TransformSample::getCustomChannels(serialNumber);
}

}  // namespace velmora
