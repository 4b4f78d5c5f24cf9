#pragma once
// The library's replay functions: a log file replayed as a data source under
// the port name "log:" followed by the file name (names may be given with or
// without the prefix). Each passes its arguments to the replay registry
// (io/logger/LogReader.h) unchanged and returns its result unchanged.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "data/SensorInfo.h"
#include "dll/LogSettings.h"

namespace velmora {

struct StreamListener;

// Starts the replay of `logfile`, or changes the pacing, `autoRead`,
// `writeReplay` and validation values of a running one. False when the file
// cannot be opened or is neither a native log nor a CSV file.
bool ReplayUpdate(const LogReaderSettings& settings);
// Stops and drops the replay; returns after a tick in progress.
void ReplayRemove(const std::wstring& name);
// A replay of that name exists and has not finished.
bool ReplayIsActive(const std::wstring& name);
// Percent read; 0 for an unknown name.
uint32_t ReplayGetProgress(const std::wstring& name);
// Synchronous read (a replay created with `autoRead` false) of at least
// `count` samples, by node; throws std::runtime_error on a paced replay.
std::map<uint32_t, std::vector<Sample>> ReplayGetSamples(const std::wstring& name, uint32_t count);
LogWriterSourceInfo ReplayGetSourceInfo(const std::wstring& name);
// An empty name: every present and future replay.
void ReplayAddListener(std::shared_ptr<StreamListener> listener, const std::wstring& name);
void ReplayRemoveListener(std::shared_ptr<StreamListener> listener, const std::wstring& name);

}  // namespace velmora
