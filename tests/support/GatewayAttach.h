#pragma once
// The common start of the end-to-end tests over the external byte pipe: a
// simulated gateway attached to a connection that is already open, and the
// wait until its nodes are known on that port.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dll/ExternalConnSettings.h"

namespace velmora::test {

class RecordingListener;
class SimulatedGateway;

// Attaches `gateway` to the reader of the open pipe connection `port`, then
// waits until `listener` has had the decoded configuration of each of
// `nodes` on that port. Returns the reader; empty, with a test failure
// recorded, when the connection has no reader or a node stays unknown.
std::shared_ptr<ExternalConnReader> AttachGateway(const std::wstring& port,
                                                  SimulatedGateway& gateway,
                                                  const RecordingListener& listener,
                                                  const std::vector<uint32_t>& nodes);

}  // namespace velmora::test
