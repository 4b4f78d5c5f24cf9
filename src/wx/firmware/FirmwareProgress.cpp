/*
 * Files one typed progress report at a time into a device's text lines and flags, then answers
 * what the dialog has to redraw or announce for it. FileFirmwareReport has to run before the
 * questions are asked, because they read the last two report types and the reset result it leaves
 * in the device. The two version splitters prepare the texts it stores. Nothing is kept between
 * calls except in the device itself.
 */
#include "wx/firmware/FirmwareProgress.h"

#include <cwchar>

#include "data/ServiceMessage.h"

namespace {

using Info = velmora::RRPInfoType;
using Text = FirmwareDevice::InfoText;

// An empty message stays empty, so the label does not show a lone "fwID " prefix.
wxString FirmwareIdText(const wxString& message) {
  return message.empty() ? wxString() : "fwID " + message;
}

}  // namespace

// The cut character stays at the head of the rest until Trim(false) strips leading blanks, so a
// "+" survives and a blank does not: "1.2.3 beta" gives "1.2.3" and "beta".
std::pair<wxString, wxString> SplitDeviceVersion(const wxString& text) {
  const size_t cut = text.find_first_of(" +");
  if (cut == wxString::npos) return {text, wxString()};
  wxString rest = text.Mid(cut);
  rest.Trim(false);
  return {text.Left(cut), rest};
}

// Drops exactly one blank and does not cut at "+": "2.0.1+b3" gives "2.0.1+b3 " and an empty rest.
std::pair<wxString, wxString> SplitPackageVersion(const wxString& text) {
  const size_t cut = text.find(' ');
  if (cut == wxString::npos) return {text + " ", wxString()};
  return {text.Left(cut) + " ", text.Mid(cut + 1)};
}

FirmwareReportEffect FileFirmwareReport(FirmwareDevice& device, uint32_t type, bool success,
                                        const wxString& message, bool defaultMode) {
  FirmwareReportEffect effect;
  auto& texts = device.infoTexts;
  switch (static_cast<Info>(type)) {
    case Info::RunStarted:
      device.resetLocked = false;
      // A running update keeps its reset choice; the same guard stands in the PackageKind case.
      if (!device.updating) device.factoryReset = false;
      for (wxString& text : texts) text.clear();
      break;
    case Info::RunRefused: texts[Text::kValidateLine] = message; break;
    case Info::PackageVersion: texts[Text::kFormatVersion] = "fwu " + message; break;
    case Info::PackageKind: {
      const std::wstring digits = message.ToStdWstring();
      // wcstol yields 0 for text without leading digits, so such a message counts as setting 0. In
      // default mode "2" ticks and locks the reset, "1" ticks it without a lock.
      const long setting = std::wcstol(digits.c_str(), nullptr, 10);
      device.resetLocked = setting == 2 && defaultMode;
      if (!device.updating) device.factoryReset = setting != 0;
      break;
    }
    case Info::DeviceHardware: texts[Text::kDeviceHardware] = message + " "; break;
    case Info::DeviceFirmwareID: texts[Text::kDeviceFirmwareID] = FirmwareIdText(message); break;
    case Info::DeviceRevision: texts[Text::kDeviceRevision] = message; break;
    case Info::DeviceVersion: {
      const auto [version, details] = SplitDeviceVersion(message);
      texts[Text::kDeviceVersion] = version;
      texts[Text::kDeviceVersionDetails] = details;
      break;
    }
    case Info::PackageHardware: texts[Text::kFileHardware] = message + " "; break;
    case Info::PackageFirmwareID: texts[Text::kFileFirmwareID] = FirmwareIdText(message); break;
    case Info::PackageRevision: texts[Text::kFileRevision] = message; break;
    case Info::PackageMainVersion: {
      const auto [version, details] = SplitPackageVersion(message);
      texts[Text::kFileVersion] = version;
      texts[Text::kFileVersionDetails] = details;
      break;
    }
    case Info::ComponentTable: texts[Text::kComponentTable] = message; break;
    case Info::Validation:
      texts[Text::kValidateLine] = message;
      device.notValidated = !success;
      break;
    case Info::Programming:
      texts[Text::kUploadLine] = message;
      // This can clear the flag but not set it, so a success does not mark an idle device as
      // updating.
      device.updating = device.updating && success;
      break;
    case Info::Applying:
      texts[Text::kReprogramLine] = message;
      effect.dropNode = message.StartsWith("Updating");
      if (message == "OK") {
        // The device runs its new firmware: what it said of the old is gone.
        device.updating = false;
        texts[Text::kDeviceHardware].clear();
        texts[Text::kDeviceVersion].clear();
        texts[Text::kDeviceVersionDetails].clear();
      }
      break;
    case Info::Aborted: {
      // The prefix tells which stage stopped; any other wording lands on the reprogram line.
      const Text line = message.StartsWith("Validating")  ? Text::kValidateLine
                        : message.StartsWith("Uploading") ? Text::kUploadLine
                                                          : Text::kReprogramLine;
      texts[line] = message;
      device.updating = device.updating && success;
      break;
    }
    case Info::ResetDefaults:
      device.resetSucceeded = success;
      if (message == "OK") {
        device.updating = false;
        texts[Text::kValidateLine] =
            success ? "Restart the device!" : "Unable to reset configuration!";
      }
      break;
    default: texts[Text::kValidateLine] = "Unknown type! " + message; break;
  }
  // The old type must move over before it is overwritten, or both would be equal and
  // FirmwareIdentityRedrawn would be true only when forced.
  device.previousInfoType = device.lastInfoType;
  device.lastInfoType = type;
  return effect;
}

bool FirmwareIdentityRedrawn(const FirmwareDevice& device, bool force) {
  return force || device.previousInfoType != device.lastInfoType;
}

// A start counts too, since it has just cleared the component text.
bool FirmwareComponentsRefilled(const FirmwareDevice& device, bool force) {
  const auto last = static_cast<Info>(device.lastInfoType);
  return force || last == Info::RunStarted || last == Info::ComponentTable;
}

// A forced redraw gives no notice, so showing a device again does not repeat its reset result.
std::optional<FirmwareResetNotice> FirmwareResetNoticeFor(const FirmwareDevice& device,
                                                          bool force) {
  if (force || static_cast<Info>(device.lastInfoType) != Info::ResetDefaults) return std::nullopt;
  FirmwareResetNotice notice;
  if (device.resetSucceeded) {
    notice.level = 2;
    notice.status = "Resetting %s to Factory Defaults successful.";
  } else {
    notice.level = 1;
    notice.status = "Unable to reset %s to Factory Defaults.";
  }
  // An "OK" report has already cleared the flag in FileFirmwareReport, so it gets the validation
  // line here.
  if (!device.updating) {
    notice.validateLine =
        device.resetSucceeded ? "Restart the device!" : "Unable to reset configuration!";
    notice.askRestart = device.resetSucceeded;
  }
  return notice;
}
