#pragma once
// Version information of the library; every value is a constant of the build.

#include <cstdint>
#include <string>

namespace velmora::version {

int32_t GetMajorVersion();
int32_t GetMinorVersion();
int32_t GetUpdateVersion();
int32_t GetBuildVersion();
// "3.7.1", with withBuild "3.7.1.4", with withSuffix the build suffix appended.
std::wstring GetVersion(bool withBuild, bool withSuffix);
// "3.7.1.4" with the build suffix, then " (" revision ")": the version the
// facade reports and the log files name as their maker.
std::wstring GetFullVersion();
std::wstring GetBuildSuffix();
std::wstring GetBranch();
std::wstring GetRevision();   // "<branch>-<8 hex digits>"
std::wstring GetBuildDate();  // "dd Mon yyyy hh:mm:ss"
std::wstring GetProductName();
std::wstring GetDescription();  // "Velmora Studio (x64)"
std::wstring GetCopyRight();

}  // namespace velmora::version
