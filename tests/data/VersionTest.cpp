/*
 * Pins the exact version texts, product names and configuration type names the data library
 * returns, so a version bump or a renamed type needs a matching edit here. Values that change from
 * build to build are checked by pattern instead.
 */
#include "data/Version.h"

#include <gtest/gtest.h>

#include <regex>

#include "data/Utils.h"
#include "data/VelmoraConfig.h"

namespace velmora {
namespace version_test {

TEST(Version, NumbersAndTexts) {
  EXPECT_EQ(version::GetVersion(false, false), L"3.7.1");
  // The first flag appends the build number 4 to 3.7.1; the second changes nothing in this
  // version.
  EXPECT_EQ(version::GetVersion(true, false), L"3.7.1.4");
  EXPECT_EQ(version::GetVersion(true, true), L"3.7.1.4");
  EXPECT_EQ(version::GetMajorVersion(), 3);
  EXPECT_EQ(version::GetBuildVersion(), 4);
  EXPECT_EQ(version::GetProductName(), L"Velmora Studio");
  // The build's processor word: the x86 build's library is the same product.
  EXPECT_EQ(version::GetDescription(),
            sizeof(void*) == 8 ? L"Velmora Studio (x64)" : L"Velmora Studio (x32)");
  const std::string rev = utils::wstr2str(version::GetRevision());
  // regex_match has to cover the whole string, so a longer or upper-case hash fails as well.
  EXPECT_TRUE(std::regex_match(rev, std::regex("master-[0-9a-f]{8}"))) << rev;
  const std::string date = utils::wstr2str(version::GetBuildDate());
  EXPECT_TRUE(std::regex_match(
      date, std::regex("[0-9]{2} [A-Z][a-z]{2} [0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2}")))
      << date;
  EXPECT_FALSE(version::GetCopyRight().empty());
}

TEST(ConfigTypes, NamesAndLookup) {
  EXPECT_EQ(VelmoraConfig::GetName(ConfigType::KrynBoardConfig), L"KrynBoardConfig");
  EXPECT_EQ(VelmoraConfig::GetName(ConfigType::Unknown), L"");
  EXPECT_EQ(VelmoraConfig::GetName(ConfigType::Custom), L"");
  EXPECT_EQ(VelmoraConfig::GetName(ConfigType::None), L"0xFF");
  EXPECT_EQ(VelmoraConfig::GetName(static_cast<ConfigType>(100)), L"");
  EXPECT_EQ(VelmoraConfig::GetConfigType(L"CompassConfigExt"), ConfigType::CompassConfigExt);
  EXPECT_EQ(VelmoraConfig::GetConfigType(L"compassconfigext"), ConfigType::Unknown);
  EXPECT_EQ(VelmoraConfig::GetConfigType(L""), ConfigType::Unknown);
  // None maps one way: its name 0xFF reads back as Unknown.
  EXPECT_EQ(VelmoraConfig::GetConfigType(L"0xFF"), ConfigType::Unknown);
  // A type below kConfigTypeCount, other than Unknown, needs a unique name: an empty one would
  // come back as Unknown.
  for (uint32_t t = 0; t < kConfigTypeCount; ++t) {
    const auto type = static_cast<ConfigType>(t);
    EXPECT_EQ(VelmoraConfig::GetConfigType(VelmoraConfig::GetName(type)), type);
  }
}

}  // namespace version_test
}  // namespace velmora
