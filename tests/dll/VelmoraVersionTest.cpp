#include <gtest/gtest.h>

#include <regex>

#include "data/Utils.h"
#include "dll/Velmora.h"

namespace velmora {
namespace velmora_version_test {

TEST(LibraryVersion, ShortAndFullTexts) {
  EXPECT_EQ(GetLibraryVersion(), L"3.7.1");
  const std::string full = utils::wstr2str(GetLibraryVersionFull());
  EXPECT_TRUE(std::regex_match(full, std::regex(R"(3\.7\.1\.4 \(master-[0-9a-f]{8}\))"))) << full;
}

}  // namespace velmora_version_test
}  // namespace velmora
