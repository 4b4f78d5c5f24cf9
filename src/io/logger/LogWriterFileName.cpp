// The naming rules of LogWriter: from the configured log file name to the
// name actually written, with auto-numbering, date-time stamps and per-node
// files. Names are handled in the generic form, '/' separating components, so
// a name configured with '\' separators works the same on every platform.

#include <cstdint>
#include <cwchar>

#include "data/Utils.h"
#include "dll/DebugLog.h"
#include "io/logger/CompressionType.h"
#include "io/logger/FileExists.h"
#include "io/logger/LogWriter.h"

namespace velmora {

namespace {

constexpr const wchar_t* kTimeStampFormat = L"%Y%m%dT%H%M%S";
constexpr size_t kTimeStampLength = 15;  // yyyymmddThhmmss

size_t lastSeparator(const std::wstring& path) { return path.find_last_of(L"/\\"); }

// The last component.
std::wstring fileNamePart(const std::wstring& path) {
  const size_t sep = lastSeparator(path);
  return sep == std::wstring::npos ? path : path.substr(sep + 1);
}

// Everything before the last component, separators included.
std::wstring directoryPart(const std::wstring& path) {
  const size_t sep = lastSeparator(path);
  return sep == std::wstring::npos ? std::wstring() : path.substr(0, sep + 1);
}

// From the last '.' of the last component on; a leading '.' does not count,
// a one-character component and ".." have none, a trailing '.' is ".".
std::wstring extensionOf(const std::wstring& path) {
  const std::wstring name = fileNamePart(path);
  if (name.size() <= 1 || name == L"..") {
    return L"";
  }
  const size_t dot = name.rfind(L'.');
  if (dot == std::wstring::npos || dot == 0) {
    return L"";
  }
  return name.substr(dot);
}

std::wstring withoutExtension(const std::wstring& path, const std::wstring& extension) {
  return path.substr(0, path.size() - extension.size());
}

// Leading digits suffice (after optional blanks and a sign), as a C
// conversion reads a number.
bool parsesAsInteger(const std::wstring& text, long long& value) {
  if (text.empty()) return false;
  wchar_t* end = nullptr;
  value = std::wcstoll(text.c_str(), &end, 10);
  return end != text.c_str();
}

// One or more decimal digits whose value fits a signed 32-bit number.
bool parsesAsNumber(const std::wstring& text, int64_t& value) {
  if (text.empty()) return false;
  value = 0;
  for (const wchar_t c : text) {
    if (c < L'0' || c > L'9') return false;
    value = value * 10 + (c - L'0');
    if (value > INT32_MAX) return false;
  }
  return true;
}

}  // namespace

std::wstring LogWriter::ComposeFileName(const std::wstring& base, bool perNode,
                                        const std::wstring& nodeText, const std::wstring& postfix,
                                        int64_t number, const std::wstring& extension,
                                        const std::wstring& dateText) {
  std::wstring name =
      dateText.empty() ? base : directoryPart(base) + dateText + L"_" + fileNamePart(base);
  if (perNode) {
    name += nodeText.empty() ? std::wstring(L"-[nodeID]") : L"-" + nodeText;
  }
  name += postfix;
  if (number != 0) {
    name += perNode && nodeText.empty() ? std::wstring(L"[_No]") : L"_" + std::to_wstring(number);
  }
  name += extension;
  return name;
}

std::wstring LogWriter::CheckFileName(const LogWriterSettings& settings,
                                      const std::wstring& nodeText, const std::wstring& postfix) {
  return CheckFileName(settings, nodeText, postfix, std::time(nullptr));
}

std::wstring LogWriter::CheckFileName(const LogWriterSettings& settings,
                                      const std::wstring& nodeText, const std::wstring& postfix,
                                      std::time_t now) {
  const LogWriterFileSettings& file = settings.fileSettings;
  if (file.logfile.empty()) {
    return L"";
  }
  std::wstring generic = file.logfile;
  utils::replaceAll(generic, L"\\", L"/");

  std::wstring extension = extensionOf(generic);
  std::wstring base = withoutExtension(generic, extension);
  if (GetCompressionType(file.logfile) != CompressionType::None) {
    // "run.csv.gz": the format's extension goes with the compression's.
    const std::wstring inner = extensionOf(base);
    base = withoutExtension(base, inner);
    extension = inner + extension;
  }

  const ExistBehaviour behaviour = file.existBehaviour;
  const bool dated =
      behaviour == ExistBehaviour::DateTimeLocal || behaviour == ExistBehaviour::DateTimeUTC;

  // A name that starts with a time stamp and '_' keeps that stamp while no
  // file of that name exists.
  std::wstring dateText;
  if (dated) {
    const std::wstring name = fileNamePart(base);
    long long date = 0;
    long long time = 0;
    if (name.size() > kTimeStampLength + 1 && name[8] == L'T' && name[kTimeStampLength] == L'_' &&
        parsesAsInteger(name.substr(0, 8), date) && parsesAsInteger(name.substr(9, 6), time)) {
      VM_LOG(-1, "successfully extracted date and time: " << date << " - " << time);
      dateText = name.substr(0, kTimeStampLength);
      base = directoryPart(base) + name.substr(kTimeStampLength + 1);
    }
  }

  // A name that ends in '_' and a positive number continues from that number.
  int64_t number = 0;
  if (behaviour == ExistBehaviour::AutoNumber) {
    const std::wstring name = fileNamePart(base);
    const size_t underscore = name.rfind(L'_');
    if (underscore != std::wstring::npos) {
      int64_t n = 0;
      if (parsesAsNumber(name.substr(underscore + 1), n) && n >= 1) {
        VM_LOG(-1, "successfully extracted autonumber: " << n);
        number = n - 1;
        base = directoryPart(base) + name.substr(0, underscore);
      }
    }
  }

  const bool perNode =
      file.GetLogFileTypeUsed() == LogFileType::CSV && settings.csvSettings.perNode;

  if (behaviour == ExistBehaviour::AutoNumber) {
    // The first number is used even when the plain name is free.
    std::wstring candidate;
    do {
      ++number;
      candidate = ComposeFileName(base, perNode, nodeText, postfix, number, extension, dateText);
    } while (fileExists(candidate));
    return candidate;
  }
  if (dated) {
    if (dateText.empty() ||
        fileExists(ComposeFileName(base, perNode, nodeText, postfix, 0, extension, dateText))) {
      dateText = utils::timeToString(static_cast<int64_t>(now), kTimeStampFormat,
                                     behaviour == ExistBehaviour::DateTimeLocal);
    }
  }
  return ComposeFileName(base, perNode, nodeText, postfix, number, extension, dateText);
}

}  // namespace velmora
