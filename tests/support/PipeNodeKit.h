#pragma once
// What the end-to-end tests over the external byte pipe share: a simulated
// gateway attached to a connection that is already open, with the wait until
// its nodes are known on that port; a node configuration with transmission
// off; and file contents that show a shifted or lost byte.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/VelmoraConfig.h"
#include "dll/ExternalConnSettings.h"
#include "support/SimulatedGateway.h"

namespace velmora::test {

class RecordingListener;

// Attaches `gateway` to the reader of the open pipe connection `port`, then
// waits until `listener` has had the decoded configuration of each of
// `nodes` on that port. Returns the reader; empty, with a test failure
// recorded, when the connection has no reader or a node stays unknown.
std::shared_ptr<ExternalConnReader> AttachGateway(const std::wstring& port,
                                                  SimulatedGateway& gateway,
                                                  const RecordingListener& listener,
                                                  const std::vector<uint32_t>& nodes);

// Stops `gateway` answering, then waits until `listener` has heard on `port`
// every configuration set and every version or serial-number reply the
// gateway answered with, and the listen thread has handed each on. The
// library keeps asking until it has validated its nodes, and windows ask for
// sets as they list nodes: answers would otherwise land at times of their
// own, among what a test hands a window itself. False, with a test failure
// recorded, when the gateway or the listener stays busy past the watchdog.
bool SilenceGateway(const std::wstring& port, SimulatedGateway& gateway,
                    const RecordingListener& listener);
// The same for a listener cleared when the gateway was at `since`: only the
// answers given after it are waited for.
bool SilenceGateway(const std::wstring& port, SimulatedGateway& gateway,
                    const RecordingListener& listener, const SimulatedGateway::State& since);

// Leaves the gateway's nodes answering everything but requests for their
// sets, then waits until `listener` has heard on `port` every set they
// answered with, and the listen thread has handed each on. For tests that
// edit a window's sets while the node still takes what they send: the
// library's own re-asks (it asks again until it has validated a node) would
// otherwise land the node's set over the edits at a time of their own.
// False, with a test failure recorded, past the watchdog.
bool QuietSets(const std::wstring& port, SimulatedGateway& gateway,
               const RecordingListener& listener);

// Sends each of `nodes` on `port` a request for its interface list, which the
// simulated node takes in and leaves unanswered, and waits until each node
// has received it. A node's messages travel through its own transport, in
// order but in no order with other nodes' messages: what was sent to a node
// before has then reached it too (a frame held while the gateway was silent
// among them), and the request itself brings no answer to refresh a window.
// False, with a test failure recorded, when a node stays without it past the
// watchdog.
bool ReachedNodes(const std::wstring& port, SimulatedGateway& gateway,
                  const std::vector<uint32_t>& nodes);

// The simulated node's default configuration with transmission off: a flash
// transfer or data-file upload then has no transmission to switch off and
// back on (and no transmission wait runs on a manual clock).
VelmoraConfig QuietNodeConfig();

// `size` bytes that repeat neither within a flash block nor from one seed to
// the next.
std::vector<uint8_t> PatternBytes(size_t size, uint8_t seed = 1);

}  // namespace velmora::test
