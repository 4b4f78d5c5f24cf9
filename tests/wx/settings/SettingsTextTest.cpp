/*
 * Checks the conversions between settings values and the texts that stand for them: Base64 texts
 * and lists, escaped config text, group names made from profile names, and CSS colours. The Base64
 * and group name tables run each row both ways, so encoder and decoder have to change together.
 * Config text is only escaped here, and colours are parsed and written with separate examples. Bad
 * Base64 throws, while a bad colour gives an empty optional.
 */
#include "wx/settings/SettingsText.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <vector>

#include "wx/settings/RgbaColour.h"

namespace velmora::settings_text_test {

TEST(GuiSettingsText, Base64Texts) {
  const struct {
    const wchar_t* text;
    const char* base64;
  } cases[] = {
      {L"", ""},
      {L"a", "YQ=="},
      {L"ab", "YWI="},
      {L"abc", "YWJj"},
      {L"\u00FCber;", "w7xiZXI7"},  // UTF-8 bytes; the list separator inside is safe
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EncodeBase64Text(c.text), c.base64) << c.base64;
    EXPECT_EQ(DecodeBase64Text(c.base64), wxString(c.text)) << c.base64;
  }
  // A foreign character, a space, a letter outside ASCII and the list separator each make the
  // decoder throw; it doesn't skip them.
  for (const wchar_t* bad : {L"YW!j", L"YW j", L"\u00E4YWJ", L"YWJj;"}) {
    EXPECT_THROW(DecodeBase64Text(bad), std::exception) << wxString(bad);
  }
}

TEST(GuiSettingsText, Base64Lists) {
  EXPECT_EQ(EncodeBase64List({}), "");
  EXPECT_EQ(EncodeBase64List({"a", "abc"}), "YQ==;YWJj;");
  EXPECT_EQ(EncodeBase64List({""}), ";");  // one empty item does not survive
  // The decoder drops empty pieces and doesn't need a final separator. That is why the ";" made
  // from one empty item above reads back as no items at all.
  const struct {
    const char* text;
    std::vector<wxString> items;
  } cases[] = {
      {"", {}},
      {";;", {}},
      {"YQ==;YWJj;", {"a", "abc"}},
      {"YQ==;;YWJj", {"a", "abc"}},
      {";YQ==;;;", {"a"}},
  };
  for (const auto& c : cases) EXPECT_EQ(DecodeBase64List(c.text), c.items) << c.text;
  // One bad item fails the whole list, even though the first item is good.
  EXPECT_THROW(DecodeBase64List("YQ==;Y!==;"), std::exception);
}

TEST(GuiSettingsText, EscapeConfigTextDoublesBackslashBeforePercent) {
  // Only a backslash directly before a percent sign is doubled. In "a\b%c" a letter stands between
  // them, and in "%\" the backslash comes last, so both stay unchanged.
  const struct {
    const char* text;
    const char* escaped;
  } cases[] = {
      {"", ""},
      {"%", "%"},
      {"\\", "\\"},
      {"C:\\%TEMP%", "C:\\\\%TEMP%"},
      {"\\%\\%", "\\\\%\\\\%"},
      {"a\\b%c", "a\\b%c"},
      {"%\\", "%\\"},
  };
  for (const auto& c : cases) EXPECT_EQ(EscapeConfigText(c.text), c.escaped) << c.text;
}

TEST(GuiSettingsText, ProfileGroupNames) {
  // A slash, a percent sign and a leading dot are escaped; later dots stay, so "../x" becomes
  // "%2E.%2Fx". Escaping the percent sign keeps names apart: "/" gives "%2F", while a profile
  // really called "%2F" gives "%252F".
  const struct {
    const char* profile;
    const char* group;
  } cases[] = {
      {"Default", "Default"}, {"a/b", "a%2Fb"}, {"../x", "%2E.%2Fx"}, {".", "%2E"},
      {"x..y", "x..y"},       {"50%", "50%25"}, {"%2F", "%252F"},     {"/", "%2F"},
  };
  for (const auto& c : cases) {
    const wxString group = ProfileGroupName(c.profile);
    EXPECT_EQ(group, c.group) << c.profile;
    EXPECT_FALSE(group.Contains("/")) << c.profile;
    EXPECT_EQ(ProfileNameFromGroup(group), c.profile);
  }
  // Groups that no profile name makes come back as they are.
  EXPECT_EQ(ProfileNameFromGroup("a%41"), "a%41");
  // Lower-case hex is read as well, although the encoder writes upper case.
  EXPECT_EQ(ProfileNameFromGroup("a%2fb"), "a/b");
}

TEST(GuiSettingsText, CssColours) {
  // Alpha is scaled to a byte and rounded: 0.5 * 255 = 127.5 gives 128. An alpha of 1 equals the
  // colour made without one. Values out of range are refused, not limited, and rgba without its
  // fourth number is refused too.
  const struct {
    const char* text;
    std::optional<RgbaColour> colour;
  } cases[] = {
      {"rgb(47, 206, 85)", RgbaColour(47, 206, 85)},
      {" rgb(0,103,142) ", RgbaColour(0, 103, 142)},
      {"rgba(1, 2, 3, 0.5)", RgbaColour(1, 2, 3, 128)},
      {"rgba(1, 2, 3, 1)", RgbaColour(1, 2, 3)},
      {"#2FCE55", RgbaColour(47, 206, 85)},
      {"rgb(256, 0, 0)", std::nullopt},
      {"rgb(-1, 0, 0)", std::nullopt},
      {"rgb(1, 2)", std::nullopt},
      {"rgba(1, 2, 3)", std::nullopt},
      {"rgba(1, 2, 3, 1.5)", std::nullopt},
      {"rgb(1, 2, 3", std::nullopt},
      {"#12345", std::nullopt},
      {"red", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(RgbaColour::FromCssText(c.text), c.colour) << c.text;

  EXPECT_EQ(RgbaColour(47, 206, 85).ToCssText(), "rgb(47, 206, 85)");
  // Alpha is written with three decimals: 128 / 255 = 0.50196 gives 0.502, so a colour read from
  // "0.5" is not written back with the same text.
  EXPECT_EQ(RgbaColour(1, 2, 3, 128).ToCssText(), "rgba(1, 2, 3, 0.502)");
  // A default colour is unset, which differs from black, and it is written as an empty text.
  EXPECT_EQ(RgbaColour().ToCssText(), "");
  EXPECT_FALSE(RgbaColour().IsSet());
}

}  // namespace velmora::settings_text_test
