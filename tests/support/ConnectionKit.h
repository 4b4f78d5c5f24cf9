#pragma once
// Helpers of the connection tests: settings of an external byte pipe, a wait
// for what an I/O thread has queued, and a guard that closes every
// connection of the registry when a test ends.

#include <cstdint>
#include <memory>
#include <string>

#include "dll/ConnectionSettings.h"

namespace velmora::test {

// Settings of an external pipe named `port` with `writer` as the host's
// writer; keep-alive and reconnect off.
ConnectionSettings PipeSettings(const std::wstring& port,
                                std::shared_ptr<ExternalConnWriter> writer);

// Returns once the I/O thread of `type` has run everything queued on it
// before the call (a marker queued behind it has run).
void DrainIoThread(int32_t type);

// Removes every connection of the registry (and waits for them to go) when
// it goes; declare it after the I/O threads guard and the gateways, so it
// goes first.
struct RegistryGuard {
  RegistryGuard() = default;
  ~RegistryGuard();
  RegistryGuard(const RegistryGuard&) = delete;
  RegistryGuard& operator=(const RegistryGuard&) = delete;
};

}  // namespace velmora::test
