/*
 * Turns sensor samples into a dead-reckoned track: complete samples go to the integrator, and each
 * step it delivers moves the stored location. Every step gets a new record in last instead of
 * changing the previous one, and a true result tells the caller that last was replaced.
 */
#include "calc/pdr/GeneratePDR.h"

#include "calc/pdr/Vector3Ops.h"
#include "data/DeviceInfo.h"
#include "data/QuaternionMath.h"
#include "data/Utils.h"
#include "dll/LogColumnsSource.h"

namespace velmora::pdr {

namespace {

// Without a lookup the text comes from the ID of a default DeviceInfo.
std::wstring nodeIdText(const std::wstring& source, uint32_t node) {
  DeviceInfo info;
  if (const auto lookup = LogColumnsSource::GetDefault()) {
    info = lookup->GetDeviceInfo(source, node);
  }
  return std::to_wstring(info.GetNodeID());
}

}  // namespace

GeneratePDR::GeneratePDR(const std::wstring& source, uint32_t node, const PDRSettings& settings,
                         uint32_t rate_)
    : nodeId(nodeIdText(source, node)),
      rate(rate_),
      integrator(std::make_shared<Integrator>(source, node, settings, rate_)),
      location{settings.posX, settings.posY, settings.posZ},
      usePressureAltitude(settings.usePressureAltitude) {}

bool GeneratePDR::AddSample(const Sample& sample) {
  if (!sample.timeValid || !sample.hasAccelerometer || !sample.hasGyroscope ||
      !sample.hasQuaternion) {
    return false;
  }
  bool fresh = false;
  // The first complete sample yields a record at the start position, before any step exists.
  if (!last) {
    auto record = std::make_shared<PDRStep>();
    record->timestamp = sample.timestamp;
    record->nodeId = nodeId;
    record->location = location;
    record->avgPressure = integrator->GetAveragePressure();
    record->quaternion =
        utils::bqtoiq(utils::iqtobq(integrator->GetHeading()) * utils::iqtobq(sample.quaternion));
    last = std::move(record);
    fresh = true;
  }

  if (!integrator->AddSample(sample)) {
    // Returning fresh keeps the start record from going unreported when the same sample completes
    // no step.
    return fresh;
  }
  const auto step = integrator->GetStep();
  if (!step) {
    return fresh;  // the step could not be built (logged); the track stays
  }
  Vector3 d = step->GetDisplacement();
  if (usePressureAltitude) {
    const double z = integrator->GetAltitude();
    // The altitude is absolute, so the vertical displacement is derived from it, before location.z
    // is overwritten: from 10 to 12.5 gives 2.5.
    d.z = z - location.z;
    location.x += d.x;
    location.y += d.y;
    location.z = z;
  } else {
    location = location + d;
  }
  auto record = std::make_shared<PDRStep>();
  record->timestamp = sample.timestamp;
  record->nodeId = nodeId;
  record->location = location;
  record->displacement = d;
  record->error = step->GetError();
  record->duration = step->GetDuration();
  record->avgPressure = integrator->GetAveragePressure();
  record->quaternion = integrator->GetOrientation();
  last = std::move(record);
  return true;
}

}  // namespace velmora::pdr
