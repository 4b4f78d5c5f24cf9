/*
 * Hands replay calls to LogReader's static functions and keeps no state of its own, so running
 * replays and their listeners are tracked there.
 */
#include "dll/VelmoraReplay.h"

#include "dll/StreamListener.h"
#include "io/logger/LogReader.h"

namespace velmora {

bool ReplayUpdate(const LogReaderSettings& settings) { return LogReader::Update(settings); }

void ReplayRemove(const std::wstring& name) { LogReader::Remove(name); }

// A finished replay and an unknown name both give false, so the result cannot tell them apart.
bool ReplayIsActive(const std::wstring& name) { return LogReader::Find(name, true); }

uint32_t ReplayGetProgress(const std::wstring& name) { return LogReader::GetProgress(name); }

std::map<uint32_t, std::vector<Sample>> ReplayGetSamples(const std::wstring& name, uint32_t count) {
  return LogReader::GetSamples(name, count);
}

LogWriterSourceInfo ReplayGetSourceInfo(const std::wstring& name) {
  return LogReader::GetSourceInfo(name);
}

void ReplayAddListener(std::shared_ptr<StreamListener> listener, const std::wstring& name) {
  // The by-value pointer is moved on, which spares a second reference count change.
  LogReader::AddListener(std::move(listener), name);
}

void ReplayRemoveListener(std::shared_ptr<StreamListener> listener, const std::wstring& name) {
  LogReader::RemoveListener(std::move(listener), name);
}

}  // namespace velmora
