/*
 * Checks flash names and turns progress texts into status lines. SplitUploadProgress cuts a text
 * into its parts, and UploadStateMessageFor picks a message by the state part. The name check
 * matters to the split: a colon in a flash name would shift the cuts, and IsShortFlashName refuses
 * one.
 */
#include "wx/upload/UploadRules.h"

bool IsShortFlashName(const wxString& name) {
  static const wxString kRefused = "/\\:*?\"<>|";
  size_t dots = 0;
  size_t base = 0;
  size_t extension = 0;
  for (const wxUniChar c : name) {
    const auto code = static_cast<uint32_t>(c.GetValue());
    if (code <= 0x20 || code > 0x7F || kRefused.Find(c) != wxNOT_FOUND) return false;
    if (c == '.') {
      if (++dots > 1) return false;
      continue;
    }
    // The dot itself is not counted: "data.bin" gives a base of 4 and an extension of 3.
    ++(dots == 0 ? base : extension);
  }
  return base <= 8 && extension <= 3;
}

UploadProgressText SplitUploadProgress(const wxString& text) {
  UploadProgressText parts;
  parts.flashName = text.BeforeFirst(':');
  // Cutting the rest only once more keeps a drive colon: "a.bin:Finished:C:\a.bin" leaves
  // "C:\a.bin" as the local file.
  const wxString rest = text.AfterFirst(':');
  parts.state = rest.BeforeFirst(':');
  parts.localFile = rest.AfterFirst(':');
  return parts;
}

std::optional<UploadStateMessage> UploadStateMessageFor(const UploadProgressText& progress,
                                                        const wxString& nodeName) {
  const wxString& state = progress.state;
  // Only the prefix is compared, so a state may carry further text; the error line prints it
  // whole.
  if (state.StartsWith("Starting"))
    return UploadStateMessage{
        3, wxString::Format("Uploading '%s' from %s to '%s'...", progress.flashName, nodeName,
                            progress.localFile)};
  if (state.StartsWith("Error"))
    return UploadStateMessage{0, wxString::Format("Error uploading '%s' from %s: %s",
                                                  progress.flashName, nodeName, state)};
  if (state.StartsWith("Finished"))
    return UploadStateMessage{
        3, wxString::Format("Uploading '%s' from %s to '%s' finished.", progress.flashName,
                            nodeName, progress.localFile)};
  if (state.StartsWith("Aborted"))
    return UploadStateMessage{
        0, wxString::Format("Uploading '%s' from %s aborted.", progress.flashName, nodeName)};
  return std::nullopt;
}
