#pragma once
// One node's walking track: owns the node's Integrator and the current track
// position, and turns the first usable sample and every completed step into a
// PDRStep record (the start record, then one per step). With barometric
// altitude on, the track's height follows the pressure instead of the
// integrated vertical displacement.
//
// The handler of a source makes one per node with the node's rate, feeds it
// the node's samples in order and hands each new record on. No lock of its
// own; the handler serialises the calls. The constructor asks the
// process-wide source lookup (LogColumnsSource) about the node, under the
// handlers lock.

#include <cstdint>
#include <memory>
#include <string>

#include "calc/pdr/Integrator.h"
#include "calc/pdr/PDR_API.h"
#include "calc/pdr/Step.h"

namespace velmora::pdr {

class GeneratePDR {
public:
  // The node's id text comes from the process-wide source lookup
  // (LogColumnsSource::GetDefault): the decimal node id of the DeviceInfo it
  // reports, "0" when nothing knows the node.
  GeneratePDR(const std::wstring& source, uint32_t node, const PDRSettings& settings,
              uint32_t rate);

  // True when a new record is available: the start record at the first
  // usable sample, then a record for every completed step. Samples that are
  // not valid or lack accelerometer, gyroscope or orientation are ignored.
  bool AddSample(const Sample& sample);

  std::shared_ptr<PDRStep> GetStep() const { return last; }
  uint32_t GetRate() const { return rate; }

private:
  std::wstring nodeId;
  uint32_t rate;
  std::shared_ptr<Integrator> integrator;
  Vector3 location;
  bool usePressureAltitude;
  std::shared_ptr<PDRStep> last;
};

}  // namespace velmora::pdr
