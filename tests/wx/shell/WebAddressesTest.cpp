#include "wx/shell/WebAddresses.h"

#include <gtest/gtest.h>

#include <string>

namespace velmora::web_addresses_test {

TEST(WebAddresses, FromTheHost) {
  const WebAddresses addresses = WebAddresses::ForHost("updates.example.test");
  EXPECT_EQ(addresses.WebSiteHostName, "updates.example.test");
  EXPECT_EQ(addresses.WebSiteAddress, "https://updates.example.test/");
  EXPECT_EQ(addresses.DownloadPageAddress, "https://updates.example.test/downloads/");
  EXPECT_EQ(addresses.UpdateCheckAddress, "https://updates.example.test/checkforupdate2");

  const WebAddresses none = WebAddresses::ForHost("");
  // Pointers let one loop check the four members without copying them.
  for (const std::string* address : {&none.WebSiteHostName, &none.WebSiteAddress,
                                     &none.DownloadPageAddress, &none.UpdateCheckAddress})
    EXPECT_EQ(*address, "");
}

}  // namespace velmora::web_addresses_test
