#pragma once
// The flat interface's state, one object under one lock, and its listener.
//
// The state holds the listener of the connected port and what that listener
// reported: per port and node, the samples that carry status values or an
// RSSI (and one made from each valid status response) for the status rows,
// and a firmware update followed through its progress reports; beside them
// the last merged IMU and status sample per port and node, and the caller's
// clock. The interface's own (Interface()) is never destroyed: an outside
// program may call in from its own exit.
//
// Lock: one leaf, held only while the state is touched: never while calling
// into the library (a listener is added and removed outside it, since
// removing one waits for its calls in progress, which take it), nor while the
// caller's clock runs or a reader waits for samples.
//
// A listener is made per connection and hands what it hears to its state,
// which keeps only the current listener's: a replaced or removed one, whose
// calls in progress may still arrive, leaves nothing behind.

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "data/SensorInfo.h"
#include "dll/StreamListener.h"
#include "dll/VelmoraFlat.h"

namespace velmora {

class FlatListener;
struct RRPProgress;

class FlatState {
public:
  // What is kept for the status rows: at most this many samples a port and
  // node after each report, trimmed by kTrim from the oldest end.
  static constexpr size_t kMaxBuffered = 1000;
  static constexpr size_t kTrim = 100;

  // The flat interface's own.
  static FlatState& Interface();

  // Makes a new listener of this state current, with nothing kept and no
  // firmware update followed.
  struct Swap {
    std::shared_ptr<FlatListener> current;
    std::shared_ptr<FlatListener> previous;  // the one it replaces, if any
  };
  Swap Connect();
  // No listener current; the port's last samples are forgotten. Gives the
  // one it replaces.
  std::shared_ptr<FlatListener> Disconnect(const std::wstring& port);

  // The status rows of (port, node): each sample kept since the last call
  // merged in turn into the node's last status, the status after each, the
  // newest `count` of them; the last status alone when none was kept; none
  // without a listener. What was kept is taken.
  std::vector<Sample> TakeStatus(const std::wstring& port, uint32_t node, size_t count);
  // Merges `samples` in turn into the node's last IMU sample; the sample
  // after each.
  std::vector<Sample> MergeImu(const std::wstring& port, uint32_t node,
                               const std::vector<Sample>& samples);
  // 0 idle or finished, 1 running, 2 failed; 0 without a listener.
  uint32_t FirmwareUpdateStatus() const;

  // The caller's clock and its argument (none: the steady clock).
  void SetClock(VelmoraFlatClock clock, void* context);
  std::pair<VelmoraFlatClock, void*> Clock() const;

private:
  friend class FlatListener;
  using LastSamples = std::map<std::wstring, std::map<uint32_t, Sample>>;

  // What a listener heard; dropped unless `from` is the current one.
  void Keep(const FlatListener& from, const std::wstring& port, uint32_t node,
            const std::vector<VelmoraCommands>* commands, const std::vector<Sample>* samples);
  void Follow(const FlatListener& from, const RRPProgress& progress);

  mutable std::mutex mutex;  // the one lock, a leaf: guards everything below
  std::shared_ptr<FlatListener> current;
  std::map<std::wstring, std::map<uint32_t, std::list<Sample>>> kept;  // the current one's
  uint32_t firmwareUpdateStatus = 0;                                   // the current one's
  LastSamples imuLast;
  LastSamples statusLast;
  VelmoraFlatClock clock = nullptr;
  void* clockContext = nullptr;
};

class FlatListener : public StreamListener {
public:
  // Made by its state, which outlives it.
  explicit FlatListener(FlatState& state) : state(state) {}
  ~FlatListener() override;

  void Received(const std::wstring& port, uint32_t node,
                std::shared_ptr<std::vector<VelmoraConfig>> configs,
                std::shared_ptr<std::vector<VelmoraCommands>> commands,
                std::shared_ptr<std::vector<Sample>> samples) const override;
  void ReceivedServiceResponse(const std::wstring& port, uint32_t node,
                               std::shared_ptr<ServiceResponse> response) const override;

private:
  FlatState& state;
};

}  // namespace velmora
