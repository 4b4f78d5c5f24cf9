#include "data/Version.h"

#include "data/Utils.h"
#include "velmora_build_info.h"

namespace velmora::version {
namespace {
constexpr int32_t kMajor = 3;
constexpr int32_t kMinor = 7;
constexpr int32_t kUpdate = 1;
constexpr int32_t kBuild = 4;
constexpr const char* kSuffix = "";
constexpr const char* kBranch = "master";
constexpr const char* kProductName = "Velmora Studio";
}  // namespace

int32_t GetMajorVersion() { return kMajor; }
int32_t GetMinorVersion() { return kMinor; }
int32_t GetUpdateVersion() { return kUpdate; }
int32_t GetBuildVersion() { return kBuild; }

std::wstring GetVersion(bool withBuild, bool withSuffix) {
  std::wstring v =
      std::to_wstring(kMajor) + L"." + std::to_wstring(kMinor) + L"." + std::to_wstring(kUpdate);
  if (withBuild) {
    v += L"." + std::to_wstring(kBuild);
  }
  // The suffix is joined directly, without a separator, and comes after the build number when both
  // are asked for.
  if (withSuffix) {
    v += GetBuildSuffix();
  }
  return v;
}

std::wstring GetFullVersion() { return GetVersion(true, true) + L" (" + GetRevision() + L")"; }

std::wstring GetBuildSuffix() { return utils::str2wstr(kSuffix); }
std::wstring GetBranch() { return utils::str2wstr(kBranch); }
std::wstring GetRevision() { return GetBranch() + L"-" + utils::str2wstr(VELMORA_REVISION); }
std::wstring GetBuildDate() { return utils::str2wstr(VELMORA_BUILD_DATE); }
std::wstring GetProductName() { return utils::str2wstr(kProductName); }
std::wstring GetDescription() {
  return GetProductName() + L" (" + utils::str2wstr(VELMORA_PROCESSOR_WORD) + L")";
}
std::wstring GetCopyRight() { return utils::str2wstr(VELMORA_COPYRIGHT); }

}  // namespace velmora::version
