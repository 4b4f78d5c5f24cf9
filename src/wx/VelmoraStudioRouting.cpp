// The main window's handling of port changes and progress reports: each is
// raised over its dialog route, as posted calls in the route's order; each
// call looks its dialog up when it runs, so the expert ones get nothing in
// default mode.
#include "dll/DebugLog.h"
#include "dll/StreamListener.h"
#include "wx/ConnectionDialog.h"
#include "wx/DialogEvents.h"
#include "wx/LoggingDialog.h"
#include "wx/VelmoraStudio.h"

namespace {

using Route = VelmoraStudio::DialogRoute;

// The dialog that shows a long operation's progress.
Route ProgressRoute(velmora::ProgressUpdateType type) {
  using Type = velmora::ProgressUpdateType;
  switch (type) {
    case Type::FlashDownload: return Route::DownloadProgress;
    case Type::FillLossAnalysis:
    case Type::FillLossRequests:
    case Type::FillLossMerge: return Route::FillLossProgress;
    case Type::Conversion:
    case Type::Merge: return Route::ConvertProgress;
    case Type::Replay: return Route::ReplayProgress;
    case Type::FlashUpload: break;
  }
  return Route::UploadProgress;
}

}  // namespace

void VelmoraStudio::PortMessage(const std::wstring& port, const std::wstring& message) {
  // An error of the port's service (its log file stopped): the port itself
  // is unchanged.
  AddStatusMessage(0, wxString(port) + ": " + wxString(message));
  // A log file that stopped on a failed write ends the port's recording as
  // a stop does: the dialog and the Record tool no longer show it running.
  if (message.starts_with(velmora::kLogFileStoppedStatus)) {
    const wxString name = port;
    auto& logging = GetLoggingDialog();
    if (logging && logging->IsFileLogging(name)) logging->StartStopFileLogging(name, false, 0);
  }
}

void VelmoraStudio::StatusUpdate(const std::wstring& port, bool open, const std::wstring& message) {
  VM_LOG(2, L"VelmoraStudio::StatusUpdate " << port << L" " << open << L" " << message);
  const wxString name = port;
  const wxString text = message;
  // An opened port's nodes are described afresh; a closed one's pending
  // stores are dropped. At once, not posted: this handler runs in order with
  // the port's traffic, and a posted drop would land behind traffic of the
  // new session already queued, discarding records it fetched (and showing
  // their firmware notices twice).
  if (open) {
    RemovePortDeviceInfo(name);
  } else {
    CancelStoreConfigTimer(name, -1);
  }
  CallAfter([this, name, open, text] {
    if (auto& d = GetConnectionDialog()) d->StatusUpdate(name, open, text);
    // The dialog has recorded the port's new state: the tools follow it.
    UpdateToolbar();
  });
  PostToDialogs(DialogRoute::PortStatus,
                [name, open](DialogEvents& dialog) { dialog.PortUpdated(name, open, true); });
}

void VelmoraStudio::ProgressUpdate(const std::wstring& port, uint32_t node,
                                   velmora::ProgressUpdateType type, int value,
                                   const std::wstring& text) {
  using Type = velmora::ProgressUpdateType;
  const auto kind = static_cast<int32_t>(type);
  // Negative types count as large ones.
  if (static_cast<uint32_t>(kind) > static_cast<uint32_t>(Type::FlashUpload)) {
    VM_LOG(1, L"Unhandled ProgressUpdate type=" << kind);
    return;
  }
  const wxString name = port;
  const wxString message = text;
  // Posted once more, behind what is queued: reports of one operation keep
  // their order.
  PostToDialogs(ProgressRoute(type), [name, node, type, value, message](DialogEvents& dialog) {
    dialog.ProgressArrived(name, node, type, value, message);
  });
}
