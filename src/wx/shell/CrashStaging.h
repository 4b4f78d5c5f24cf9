// What a crash leaves for the next start: a small record written from the
// signal handler with async-signal-safe calls only (the crash time in
// seconds and the stack), from which the next start builds the report.
//
// Window-free (wxBase only).
#pragma once

#include <wx/string.h>

#include <ctime>
#include <optional>

// Writes "time <seconds>\n" and the stack of the calling thread to the open
// file descriptor. Async-signal-safe: no allocation, no locale, no stdio.
void WriteCrashStaging(int fd, std::time_t when);
// The crash time of a staged record's text; none when the first line is not
// "time " and a number.
std::optional<std::time_t> CrashStagingTime(const wxString& text);
// The report's version file: the local date and time of the crash
// ("%Y-%m-%d %H:%M:%S"), then the product description and library version.
wxString CrashVersionInfo(std::time_t when, const wxString& description, const wxString& version);
