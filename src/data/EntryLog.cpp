#include "data/EntryLog.h"

#include "data/TextForm.h"
#include "dll/DebugLog.h"

namespace velmora {

void LogSkippedEntry(int threshold, std::string_view kind, const std::exception& error,
                     const std::wstring& entry, std::source_location where) {
  VM_LOG_AT(
      where, threshold,
      kind << "exception=" << error << ", for arguments=\"" << utils::textForLog(entry) << "\"");
}

}  // namespace velmora
