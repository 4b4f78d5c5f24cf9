// How the firmware dialog files the library's progress reports into a
// device: a row per report type, the version splits, when the device's
// identity and component list are drawn again, and the factory-reset notice.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "wx/firmware/FirmwareProgress.h"

namespace velmora::firmware_progress_test {

using Text = FirmwareDevice::InfoText;

// The device's texts as "index=text" for the non-empty ones.
std::vector<std::string> Texts(const FirmwareDevice& device) {
  std::vector<std::string> texts;
  for (size_t i = 0; i < device.infoTexts.size(); ++i) {
    if (!device.infoTexts[i].empty())
      texts.push_back(std::to_string(i) + "=" + device.infoTexts[i].utf8_string());
  }
  return texts;
}

// Each type's texts on a fresh device (a successful report in default mode).
TEST(FirmwareProgress, EachReportTypeFillsItsText) {
  const struct {
    uint32_t type;
    const char* message;
    std::vector<std::string> texts;
  } cases[] = {
      {1, "Validating in progress...", {"12=Validating in progress..."}},
      {2, "1.8 (1.0-2.0)", {"10=fwu 1.8 (1.0-2.0)"}},
      {4, "Tarsyn3D", {"0=Tarsyn3D "}},
      {5, "17", {"4=fwID 17"}},
      {5, "", {}},
      {6, "revB", {"1=revB"}},
      {7, "1.2.3+b1 opt", {"2=1.2.3", "3=+b1 opt"}},
      {7, "1.2.3 opt", {"2=1.2.3", "3=opt"}},
      {7, "1.2.3", {"2=1.2.3"}},
      {8, "Tarsyn-V", {"5=Tarsyn-V "}},
      {9, "3", {"9=fwID 3"}},
      {9, "", {}},
      {10, "revA", {"6=revA"}},
      {11, "2.0.1 beta", {"7=2.0.1 ", "8=beta"}},
      {11, "2.0.1", {"7=2.0.1 "}},
      {12, "0\tMain\t\t1\tMain\t\t2\t\n", {"11=0\tMain\t\t1\tMain\t\t2\t\n"}},
      {13, "Requesting device info...", {"12=Requesting device info..."}},
      {14, "40%", {"13=40%"}},
      {15, "Reprogramming component main...", {"14=Reprogramming component main..."}},
      {16, "Validating timeout", {"12=Validating timeout"}},
      {16, "Uploading timeout", {"13=Uploading timeout"}},
      {16, "Forcefully disconnected", {"14=Forcefully disconnected"}},
      {16, "Reprogramming timeout", {"14=Reprogramming timeout"}},
      {17, "", {}},
      {18, "what", {"12=Unknown type! what"}},
      {0xFFFFFFFFu, "", {"12=Unknown type! "}},
  };
  for (const auto& c : cases) {
    FirmwareDevice device;
    const FirmwareReportEffect effect = FileFirmwareReport(device, c.type, true, c.message, true);
    EXPECT_EQ(Texts(device), c.texts) << c.type << " " << c.message;
    EXPECT_FALSE(effect.dropNode) << c.type;
    EXPECT_EQ(device.lastInfoType, c.type);
    EXPECT_EQ(device.previousInfoType, 0u);
  }
}

TEST(FirmwareProgress, AStartEmptiesTheTextsAndTheResetChoiceUnlessUpdating) {
  for (const bool updating : {false, true}) {
    FirmwareDevice device;
    device.updating = updating;
    device.factoryReset = true;
    device.resetLocked = true;
    for (wxString& text : device.infoTexts) text = "old";
    FileFirmwareReport(device, 0, true, "Validating...", true);
    EXPECT_TRUE(Texts(device).empty());
    EXPECT_FALSE(device.resetLocked);
    EXPECT_EQ(device.factoryReset, updating);
  }
}

// The package's reset setting: 2 locks the box in default mode only; unless
// an update runs, the box follows whether the setting is 0.
TEST(FirmwareProgress, ThePackageResetSettingChecksAndLocksTheBox) {
  const struct {
    const char* setting;
    bool defaultMode;
    bool updating;
    bool locked, reset;
  } cases[] = {
      {"2", true, false, true, true},  {"2", false, false, false, true},
      {"1", true, false, false, true}, {"0", true, false, false, false},
      {"0", true, true, false, true},  {"2", true, true, true, true},
  };
  for (const auto& c : cases) {
    FirmwareDevice device;
    device.updating = c.updating;
    device.factoryReset = c.updating;
    FileFirmwareReport(device, 3, true, c.setting, c.defaultMode);
    EXPECT_EQ(device.resetLocked, c.locked) << c.setting << c.defaultMode << c.updating;
    EXPECT_EQ(device.factoryReset, c.reset) << c.setting << c.defaultMode << c.updating;
  }
}

// What ends or keeps an update, and what a validation result decides.
TEST(FirmwareProgress, ReportsEndTheUpdateAndDecideTheValidation) {
  const struct {
    uint32_t type;
    bool success;
    const char* message;
    bool updating, notValidated, dropNode;
  } cases[] = {
      {13, true, "OK", true, false, false},
      {13, false, "Hardware ID mismatch.", true, true, false},
      {14, true, "50%", true, true, false},
      {14, false, "Error CRC invalid (10 - 2)", false, true, false},
      {15, true, "Updating...", true, true, true},
      {15, true, "OK", false, true, false},
      {15, true, "radio updated", true, true, false},
      {16, false, "Uploading timeout", false, true, false},
      {16, true, "Validating", true, true, false},
      {17, true, "", true, true, false},
      {17, true, "OK", false, true, false},
  };
  for (const auto& c : cases) {
    FirmwareDevice device;
    device.updating = true;
    device.infoTexts[Text::kDeviceHardware] = "Tarsyn ";
    device.infoTexts[Text::kDeviceVersion] = "1.0";
    device.infoTexts[Text::kDeviceVersionDetails] = "+b";
    device.infoTexts[Text::kDeviceRevision] = "revA";
    const auto effect = FileFirmwareReport(device, c.type, c.success, c.message, true);
    EXPECT_EQ(device.updating, c.updating) << c.type << " " << c.message;
    EXPECT_EQ(device.notValidated, c.notValidated) << c.type << " " << c.message;
    EXPECT_EQ(effect.dropNode, c.dropNode) << c.type << " " << c.message;
    // The final "OK" of the reprogramming forgets what the old firmware said.
    const bool forgot = c.type == 15 && std::string(c.message) == "OK";
    EXPECT_EQ(device.infoTexts[Text::kDeviceHardware].empty(), forgot) << c.message;
    EXPECT_EQ(device.infoTexts[Text::kDeviceVersion].empty(), forgot) << c.message;
    EXPECT_EQ(device.infoTexts[Text::kDeviceVersionDetails].empty(), forgot) << c.message;
    EXPECT_EQ(device.infoTexts[Text::kDeviceRevision], "revA");
  }
}

TEST(FirmwareProgress, AFactoryResetReportEndsTheRunWithItsResult) {
  for (const bool success : {true, false}) {
    FirmwareDevice device;
    device.updating = true;
    FileFirmwareReport(device, 17, success, "OK", true);
    EXPECT_EQ(device.resetSucceeded, success);
    EXPECT_EQ(device.infoTexts[Text::kValidateLine],
              success ? "Restart the device!" : "Unable to reset configuration!");
    const auto notice = FirmwareResetNoticeFor(device, false);
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->level, success ? 2 : 1);
    EXPECT_EQ(notice->status, success ? "Resetting %s to Factory Defaults successful."
                                      : "Unable to reset %s to Factory Defaults.");
    ASSERT_TRUE(notice->validateLine);
    EXPECT_EQ(*notice->validateLine, device.infoTexts[Text::kValidateLine]);
    EXPECT_EQ(notice->askRestart, success);
    EXPECT_FALSE(FirmwareResetNoticeFor(device, true));
  }
  // A reset within a running update: the line and the question wait.
  FirmwareDevice device;
  device.updating = true;
  FileFirmwareReport(device, 17, true, "", true);
  const auto notice = FirmwareResetNoticeFor(device, false);
  ASSERT_TRUE(notice);
  EXPECT_FALSE(notice->validateLine);
  EXPECT_FALSE(notice->askRestart);
  FileFirmwareReport(device, 15, true, "Updating...", true);
  EXPECT_FALSE(FirmwareResetNoticeFor(device, false));
}

// A run of one report type redraws only the progress lines; a change of
// type, or a forced show, redraws the identity; the component list after a
// start or a component table.
TEST(FirmwareProgress, OnlyAChangeOfReportTypeRedrawsTheIdentity) {
  FirmwareDevice device;
  EXPECT_TRUE(FirmwareIdentityRedrawn(device, false));  // a fresh device: 16 before 0
  EXPECT_TRUE(FirmwareComponentsRefilled(device, false));
  const struct {
    uint32_t type;
    bool identity, components;
  } steps[] = {{0, false, true},   {12, true, true},   {13, true, false}, {14, true, false},
               {14, false, false}, {14, false, false}, {15, true, false}, {0, true, true}};
  for (const auto& step : steps) {
    FileFirmwareReport(device, step.type, true, "x", true);
    EXPECT_EQ(FirmwareIdentityRedrawn(device, false), step.identity) << step.type;
    EXPECT_EQ(FirmwareComponentsRefilled(device, false), step.components) << step.type;
    EXPECT_TRUE(FirmwareIdentityRedrawn(device, true));
    EXPECT_TRUE(FirmwareComponentsRefilled(device, true));
  }
}

}  // namespace velmora::firmware_progress_test
