#pragma once
// The log line of a list entry that failed to build from its text and is left
// out: "<kind>exception=<error>, for arguments="<entry>"". Both texts come
// from outside, so each is made fit for one log line first
// (utils::textForLog). The line comes from `where`, the caller.

#include <exception>
#include <source_location>
#include <string>
#include <string_view>

namespace velmora {

void LogSkippedEntry(int threshold, std::string_view kind, const std::exception& error,
                     const std::wstring& entry,
                     std::source_location where = std::source_location::current());

}  // namespace velmora
