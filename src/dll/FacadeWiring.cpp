// What the facade installs in the layers below it when the library loads:
// the process-wide source lookup of the log writers and dead reckoning,
// and the way dead reckoning registers its stream listener with every
// connection and every replay. Both sides keep their state in statics that
// are constant-initialised or function-local, so the order of static
// initialisation does not matter.

#include "calc/Calibrate.h"
#include "calc/pdr/PDR_API.h"
#include "dll/DeviceInfoSources.h"
#include "dll/FacadeColumnsSource.h"
#include "dll/FillNodeAccessFacade.h"
#include "dll/Velmora.h"
#include "dll/VelmoraReplay.h"

namespace velmora {

namespace {

// A calibration answers for the log file it calibrates.
class CalibrationDeviceInfo : public DeviceInfoSource {
public:
  std::optional<DeviceInfo> FindDeviceInfo(const std::wstring& name, uint32_t node) const override {
    const auto calibration = Calibrate::Find(name);
    if (!calibration) return std::nullopt;
    return calibration->GetDeviceInfo(node);
  }
};

[[maybe_unused]] const bool facadeWired = [] {
  LogColumnsSource::SetDefault(std::make_shared<FacadeColumnsSource>());
  FillNodeAccess::Set(MakeFacadeFillAccess());
  DeviceInfoSources::Set(DeviceInfoSources::Kind::Calibration,
                         std::make_shared<CalibrationDeviceInfo>());
  pdr::internal::setListenerRegistration(
      [](const std::shared_ptr<StreamListener>& listener, bool add) {
        if (add) {
          ConnectionAddListener(listener, L"");
          ReplayAddListener(listener, L"");
        } else {
          ConnectionRemoveListener(listener, L"");
          ReplayRemoveListener(listener, L"");
        }
      });
  return true;
}();

}  // namespace

}  // namespace velmora
