// What the facade installs in the layers below it, as the seams of every
// context the library builds (io/Context.h): the source lookup of the log
// writers and dead reckoning, the node access of the lost-sample fills, the
// device information of fills and calibrations, the way dead reckoning
// registers its stream listener with every connection and every replay, the
// console's library, the flash upload of a firmware package's data files, and
// the progress reports of conversions and merges.
// Each seam's slot keeps its pointer in a static that is constant-initialised
// or function-local; the log columns source, the device information kinds,
// the console's library, the firmware data upload and the progress hooks
// take no lock (they change only as a context becomes current or ends).

#include "calc/Calibrate.h"
#include "calc/pdr/PDR_API.h"
#include "data/BinaryFiller.h"
#include "data/LongOperationHooks.h"
#include "dll/ConsoleWiring.h"
#include "dll/DeviceInfoSources.h"
#include "dll/FacadeColumnsSource.h"
#include "dll/FillNodeAccessFacade.h"
#include "dll/FirmwareUpdate.h"
#include "dll/Velmora.h"
#include "dll/VelmoraReplay.h"
#include "io/ConnectionHandler.h"
#include "io/Context.h"
#include "io/FlashAPI.h"

namespace velmora {

namespace {

// A fill answers for its log file while its job is registered and, after
// that, with the node information the file's jobs left.
class FillDeviceInfo : public DeviceInfoSource {
public:
  std::optional<DeviceInfo> FindDeviceInfo(const std::wstring& name, uint32_t node) const override {
    if (!BinaryFiller::Find(name)) return std::nullopt;
    return BinaryFiller::GetDeviceInfo(name, node);
  }
};

// A calibration answers for the log file it calibrates.
class CalibrationDeviceInfo : public DeviceInfoSource {
public:
  std::optional<DeviceInfo> FindDeviceInfo(const std::wstring& name, uint32_t node) const override {
    const auto calibration = Calibrate::Find(name);
    if (!calibration) return std::nullopt;
    return calibration->GetDeviceInfo(node);
  }
};

void registerDeadReckoningListener(const std::shared_ptr<StreamListener>& listener, bool add) {
  if (add) {
    ConnectionAddListener(listener, L"");
    ReplayAddListener(listener, L"");
  } else {
    ConnectionRemoveListener(listener, L"");
    ReplayRemoveListener(listener, L"");
  }
}

}  // namespace

std::vector<Context::Seam> Context::LibrarySeams() {
  // Made once per context, so each context holds seams of its own.
  std::vector<Seam> seams;
  seams.push_back({[columns = std::make_shared<FacadeColumnsSource>()] {
                     LogColumnsSource::SetDefault(columns);
                   },
                   [] { LogColumnsSource::SetDefault(nullptr); }});
  seams.push_back({[access = MakeFacadeFillAccess()] { FillNodeAccess::Set(access); },
                   [] { FillNodeAccess::Set(nullptr); }});
  seams.push_back({[info = std::make_shared<FillDeviceInfo>()] {
                     DeviceInfoSources::Set(DeviceInfoSources::Kind::Fill, info);
                   },
                   [] { DeviceInfoSources::Set(DeviceInfoSources::Kind::Fill, nullptr); }});
  seams.push_back({[info = std::make_shared<CalibrationDeviceInfo>()] {
                     DeviceInfoSources::Set(DeviceInfoSources::Kind::Calibration, info);
                   },
                   [] { DeviceInfoSources::Set(DeviceInfoSources::Kind::Calibration, nullptr); }});
  seams.push_back({[] { pdr::internal::setListenerRegistration(&registerDeadReckoningListener); },
                   [] { pdr::internal::setListenerRegistration({}); }});
  seams.push_back(FacadeConsoleSeam());
  // A package's data files go to the node's flash as any file upload does,
  // from the bytes in the package.
  seams.push_back({[] {
                     SetFirmwareDataUpload([](const std::wstring& port, uint32_t node,
                                              const std::wstring& remoteName,
                                              const std::vector<uint8_t>& bytes) {
                       return FlashAPI::UploadStart(port, node, remoteName, L"", bytes);
                     });
                   },
                   [] { SetFirmwareDataUpload({}); }});
  // The log jobs sit below the connection registry and cannot call it: their
  // progress reaches every listener through it.
  seams.push_back({[] {
                     LongOperationHooks hooks;
                     hooks.progress = &ConnectionHandler::ProgressUpdate;
                     LongOperationHooks::Set(std::move(hooks));
                   },
                   [] { LongOperationHooks::Set({}); }});
  return seams;
}

namespace {

// The library builds its first context as it loads, so that its seams are in
// place before any caller installs one of its own (a test's fill access) and
// a later first use would replace that. Building one starts no thread: the
// I/O threads start on first use.
[[maybe_unused]] const bool libraryContextBuilt = (Context::Current(), true);

}  // namespace

}  // namespace velmora
