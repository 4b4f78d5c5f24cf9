/*
 * Converts a log's source information between the library's struct and a form of four strings, and
 * reads it from an existing file. That read opens the first source as a replay, takes one sample,
 * copies the information out and removes the replay again.
 */
#include "wx/convert/VmlogSourceInfoRules.h"

#include <exception>

#include "dll/DebugLog.h"
#include "dll/VelmoraReplay.h"

VmlogSourceForm LoadVmlogSourceForm(const velmora::LogWriterSourceInfo& info) {
  return {wxString::Format("%lld", static_cast<long long>(info.createDate)),
          wxString(info.versionInfo), wxString(info.originalFilename), wxString(info.description)};
}

bool ApplyVmlogSourceForm(const VmlogSourceForm& form, velmora::LogWriterSourceInfo& info) {
  const std::optional<int64_t> date = ParseCreateDate(form.createDate);
  if (date) info.createDate = *date;
  info.versionInfo = form.versionInfo.ToStdWstring();
  info.originalFilename = form.originalFilename.ToStdWstring();
  info.description = form.description.ToStdWstring();
  return date.has_value();
}

SourceInfoLoad LoadSourceInfo(const std::vector<wxString>& sources,
                              velmora::LogWriterSourceInfo& info) {
  if (sources.empty()) return SourceInfoLoad::NoSource;
  const std::wstring file = sources.front().ToStdWstring();
  // Returning here, before the try block, also keeps the ReplayRemove at the end from hitting a
  // replay this function did not start.
  if (velmora::ReplayIsActive(file)) return SourceInfoLoad::ReplayActive;
  SourceInfoLoad result = SourceInfoLoad::NotReadable;
  try {
    if (velmora::ReplayUpdate(
            velmora::LogReaderSettings(file, 0, false, velmora::LogFileType::ByName))) {
      // The first read takes in the file's header and source information.
      velmora::ReplayGetSamples(file, 1);
      // The only write to `info`: with any other result the caller's values stay as they were.
      info = velmora::ReplayGetSourceInfo(file);
      result = SourceInfoLoad::Loaded;
    }
  } catch (const std::exception& e) {
    VM_LOG(1, L"Load source info of " << file << L": " << e.what());
    result = SourceInfoLoad::NotReadable;
  }
  // Reached after success, a refused update and a caught exception alike.
  velmora::ReplayRemove(file);
  return result;
}
