/*
 * Checks how the source texts of LogWriterSourceInfo pass into a form and back: a date that is no
 * number makes ApplyVmlogSourceForm return false, yet the other texts are stored.
 */
#include "wx/convert/VmlogSourceInfoRules.h"

#include <gtest/gtest.h>

namespace velmora::vmlog_source_info_rules_test {

TEST(VmlogSourceInfoRules, ApplyKeepsTheTextsAndOnlyANumberAsTheDate) {
  velmora::LogWriterSourceInfo info;
  info.createDate = 1234;
  VmlogSourceForm form = LoadVmlogSourceForm(info);
  EXPECT_EQ(form.createDate, "1234");
  // An empty date is no number, so info keeps its earlier 1234.
  form.createDate = "";
  form.versionInfo = "logger 2";
  form.originalFilename = "node5.log";
  form.description = "field run";
  // The window stays open; the three texts are kept all the same.
  EXPECT_FALSE(ApplyVmlogSourceForm(form, info));
  EXPECT_EQ(info.createDate, 1234);
  EXPECT_EQ(info.versionInfo, L"logger 2");
  EXPECT_EQ(info.originalFilename, L"node5.log");
  EXPECT_EQ(info.description, L"field run");

  // 5000000000 does not fit 32 bits, so the date must be read and held in a wider type.
  form.createDate = "5000000000";
  EXPECT_TRUE(ApplyVmlogSourceForm(form, info));
  EXPECT_EQ(info.createDate, 5000000000);
  EXPECT_EQ(LoadVmlogSourceForm(info).createDate, "5000000000");
  info.createDate = -5;
  EXPECT_EQ(LoadVmlogSourceForm(info).createDate, "-5");
}

}  // namespace velmora::vmlog_source_info_rules_test
