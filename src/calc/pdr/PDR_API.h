#pragma once
// Dead-reckoning settings record, the process-wide switch and the settings
// store (global settings, and settings per source and node).
//
// The store is a part of the current context (io/Context.h) under the
// context's leaf lock, held only to copy or replace a record, so it may be
// asked under any other lock (the orientation registry asks it); the
// settings of a source stay after it has gone, until the context ends. The
// switch is an atomic. Enable holds no lock while it registers or removes the
// stream listener: a removal waits for listener calls in progress, and those
// deliver samples into the handlers.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace boost::program_options {
class options_description;
}

namespace velmora {
struct ChannelSpec;
struct StreamListener;
}  // namespace velmora

namespace velmora::pdr {

struct PDRStep;

struct PDRSettings {
  PDRSettings() = default;
  explicit PDRSettings(const std::wstring& text);
  static const boost::program_options::options_description& GetOptionDescription();
  // Booleans first, then the numbers: the stored text order, not the fields'.
  const std::wstring ToString() const;

  bool enableLogging = false;  // step log while the source logs
  double posX = 0;             // start of every new track, metres
  double posY = 0;
  double posZ = 0;
  double heading = 0;     // degrees about the vertical
  double threshLow = 70;  // motion magnitude thresholds
  double threshHigh = 150;
  double timeStance = 0.075;  // seconds
  double timeLead = 0.2;
  double timeStill = 5;
  double maxLost = 0.025;
  double gravityBuffer = 0.5;  // buffer lengths, seconds
  double pressureBuffer = 0.1;
  double magnitudeBuffer = 0.1;
  double compassBuffer = 0.125;
  bool usePressureAltitude = true;
  bool zeroInitialAltitude = true;
  uint32_t preserveInterval = 0;  // seconds a closed source's state is kept; 0 none
};

bool IsEnabled();
// Settings of (source, node); else of (source, 0); else the global ones.
PDRSettings GetSettings(const std::wstring& source, const uint32_t& nodeId);
// An empty source replaces the global settings (the node is ignored).
void SetSettings(const PDRSettings& settings, const std::wstring& source, const uint32_t& nodeId);

// Receives every new step record of every source. Called on the thread that
// delivered the samples, with the dead-reckoning handlers lock held: it must
// return quickly and must not call Enable, Reset, AddListener or
// RemoveListener.
class PDRListener : public std::enable_shared_from_this<PDRListener> {
public:
  PDRListener() = default;
  // A copy never shares ownership with its source; assignment changes nothing.
  PDRListener(const PDRListener&) : std::enable_shared_from_this<PDRListener>() {}
  PDRListener& operator=(const PDRListener&) { return *this; }
  virtual ~PDRListener();
  virtual void StepDetected(const std::wstring& source, uint32_t node,
                            const std::shared_ptr<PDRStep>& step) const;
};

// Switches dead reckoning on or off. On registers the library's stream
// listener with every present and future replay and connection; off removes
// it and drops every source's tracks and step log. Settings and listeners stay.
void Enable(bool on);
// Drops the tracks of one node (0: every node) of one source (empty: every
// source) and ends the source's orientation engines.
void Reset(const std::wstring& source, uint32_t node);
// Each listener object is held at most once.
void AddListener(const std::shared_ptr<PDRListener>& listener);
void RemoveListener(const std::shared_ptr<PDRListener>& listener);
// A step's value for a plot channel: value type PDR (14), no value or group
// function; index 0-2 location, 3 yaw (degrees), 4-6 displacement, 7-9 error,
// 10 duration, 11 average pressure. False (and `value` a quiet NaN) otherwise.
bool DataGetValue(const PDRStep& step, const ChannelSpec& spec, double& value);

namespace internal {
// How Enable reaches the replays and connections: called with the library's
// stream listener and true to register it with every present and future
// source (the empty source name), false to remove it. The library facade
// installs it as a seam of each context; without one Enable switches only the
// flag. Set only with no other call of the library in flight (a seam's
// install or removal, or a test between its calls): it takes no lock.
using ListenerRegistration =
    std::function<void(const std::shared_ptr<StreamListener>& listener, bool add)>;
void setListenerRegistration(ListenerRegistration registration);
}  // namespace internal

}  // namespace velmora::pdr
