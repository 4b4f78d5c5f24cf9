// The main window's fan-out of port changes and progress reports: each goes,
// as posted calls in a fixed order, to the dialogs that show it. Each call
// looks its dialog up when it runs, so the expert ones get nothing in
// default mode.
#include "dll/DebugLog.h"
#include "dll/StreamListener.h"
#include "wx/ConnectionDialog.h"
#include "wx/ConvertDialog.h"
#include "wx/DownloadDialog.h"
#include "wx/FillLossDialog.h"
#include "wx/FirmwareDialog.h"
#include "wx/IOConfigDialog.h"
#include "wx/LoggingDialog.h"
#include "wx/NodeConfirm.h"
#include "wx/ReplayDialog.h"
#include "wx/SchedulerDialog.h"
#include "wx/SensorConfigDialog.h"
#include "wx/ServiceDialog.h"
#include "wx/TrackerDialog.h"
#include "wx/UploadDialog.h"
#include "wx/VelmoraStudio.h"

void VelmoraStudio::PortMessage(const std::wstring& port, const std::wstring& message) {
  // An error of the port's service (its log file stopped): the port itself
  // is unchanged.
  AddStatusMessage(0, wxString(port) + ": " + wxString(message));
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
  CallAfter([this, name, open] {
    if (auto& d = GetLoggingDialog()) d->SerialUpdate(name, open, true);
  });
  CallAfter([this, name, open] {
    if (auto& d = GetSensorConfigDialog()) d->SerialUpdate(name, open, true, true);
  });
  CallAfter([this, name, open] {
    if (auto& d = GetIOConfigDialog()) d->SerialUpdate(name, open);
  });
  CallAfter([this, name, open] {
    if (auto& d = GetDownloadDialog()) d->OnSerialUpdate(name, open, true);
  });
  CallAfter([this, name] {
    if (auto& d = GetUploadDialog()) d->SerialUpdate(name);
  });
  CallAfter([this, name, open] {
    if (auto& d = GetFillLossDialog()) d->OnSerialUpdate(name, open, true);
  });
  CallAfter([this, open] {
    if (auto& d = GetNodeConfirm()) d->SerialUpdate(open);
  });
  CallAfter([this] {
    if (auto& d = GetServiceDialog()) d->SerialUpdate();
  });
  CallAfter([this] {
    if (auto& d = GetSchedulerDialog()) d->SerialUpdate();
  });
  CallAfter([this, name, open] {
    if (auto& d = GetFirmwareDialog()) d->SerialUpdate(name, open, true);
  });
  CallAfter([this, name, open] {
    if (auto& d = GetReplayDialog()) d->OnSerialUpdate(name, open);
  });
  CallAfter([this] {
    if (auto& d = GetTrackerDialog()) d->OnSerialUpdate();
  });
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
  CallAfter([this, name, node, type, kind, value, message] {
    switch (type) {
      case Type::FlashDownload:
        if (auto& d = GetDownloadDialog()) d->OnProgressUpdate(name, node, value, message);
        break;
      case Type::FillLossAnalysis:
      case Type::FillLossRequests:
      case Type::FillLossMerge:
        if (auto& d = GetFillLossDialog()) d->OnProgressUpdate(name, node, kind, value, message);
        break;
      case Type::Conversion:
      case Type::Merge:
        if (auto& d = GetConvertDialog()) d->OnProgressUpdate(name, kind, value, message);
        break;
      case Type::Replay:
        if (auto& d = GetReplayDialog()) d->OnProgressUpdate(name, value);
        break;
      case Type::FlashUpload:
        if (auto& d = GetUploadDialog()) d->OnProgressUpdate(name, node, value, message);
        break;
    }
  });
}
