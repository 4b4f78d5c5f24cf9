// The GUI setting "webHost": the host (and port) of the maker's web service
// that the About window's link, the download page and the update check use.

#include <gtest/gtest.h>

#include "wx/SettingsFields.h"
#include "wx/SettingsStoreFile.h"
#include "wx/VelmoraStudioConfig.h"
#include "wx/shell/WebAddresses.h"

namespace velmora::web_host_setting_test {

TEST(WebHostSetting, DefaultIsTheBuildsHostAndTheValueIsKept) {
  VelmoraStudioConfig config;
  EXPECT_EQ(config.webHost, wxString::FromUTF8(WebAddresses::BuiltInHost()));

  test::SettingsStoreFile file;
  {
    auto store = file.Open();
    config.webHost = "updates.example.test:8443";
    config.SaveToConfig(*store, "");
  }
  EXPECT_NE(file.Text().find("webHost=updates.example.test:8443"), std::string::npos)
      << file.Text();
  VelmoraStudioConfig loaded;
  auto store = file.Open();
  loaded.LoadFromConfig(*store, "", false);
  EXPECT_EQ(loaded.webHost, "updates.example.test:8443");
  EXPECT_EQ(test::SettingFieldText(loaded, "webHost"), "updates.example.test:8443");
  EXPECT_EQ(WebAddresses::ForHost(loaded.webHost.ToStdString()).UpdateCheckAddress,
            "https://updates.example.test:8443/checkforupdate2");

  // An empty host stays empty (no link, no download page, no check), and
  // the defaults bring the build's host back.
  loaded.webHost = "";
  loaded.SaveToConfig(*store, "");
  VelmoraStudioConfig again;
  again.LoadFromConfig(*store, "", false);
  EXPECT_EQ(again.webHost, "");
  again.SetDefaults();
  EXPECT_EQ(again.webHost, wxString::FromUTF8(WebAddresses::BuiltInHost()));
}

}  // namespace velmora::web_host_setting_test
