// Damaged settings stores: every key of the table, read from a store whose
// other entries are all sound, with values a damaged or hand-edited store
// holds. A value the key accepts is taken; any other leaves the key at its
// default (an older form's: at what its current key gave), says so at the
// errors' level naming the key, and the rest of the store is kept.

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "SettingsFields.h"
#include "SettingsStoreFile.h"
#include "support/LogCapture.h"
#include "wx/VelmoraStudioConfig.h"
#include "wx/settings/SettingKeyTable.h"
#include "wx/settings/SettingsText.h"

namespace velmora::settings_ranges_test {

// A decimal integer with blanks around it, as a store holds numbers.
std::optional<int64_t> WholeNumber(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return std::nullopt;
  const size_t last = text.find_last_not_of(" \t");
  int64_t value = 0;
  const char* begin = text.data() + first;
  const char* end = text.data() + last + 1;
  const auto [stop, error] = std::from_chars(begin, end, value);
  if (error != std::errc() || stop != end) return std::nullopt;
  return value;
}

std::optional<double> RealNumber(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return std::nullopt;
  double value = 0;
  const char* end = text.data() + text.find_last_not_of(" \t") + 1;
  const auto [stop, error] = std::from_chars(text.data() + first, end, value);
  if (error != std::errc() || stop != end) return std::nullopt;
  return value;
}

const SettingKey* StoredKeyOf(const SettingKey& older) {
  for (const SettingKey& k : SettingKeys()) {
    if (k.use == SettingUse::Stored && k.field == older.field) return &k;
  }
  return nullptr;
}

bool ReadBefore(const SettingKey& a, const SettingKey& b) {
  for (const SettingKey& k : SettingKeys()) {
    if (&k == &a) return true;
    if (&k == &b) return false;
  }
  return false;
}

// What loading the value should leave in the key's field: the record with
// the value taken, or nothing when the key refuses it.
std::optional<VelmoraStudioConfig> Taking(const SettingKey& k, const std::string& value,
                                          const VelmoraStudioConfig& before) {
  VelmoraStudioConfig taken = before;
  const SettingRange range = SettingAccepted(k);
  const wxString text = wxString::FromUTF8(value);
  const auto fitsText = [&](const wxString& t) {
    return static_cast<int64_t>(t.length()) <= range.most;
  };
  bool took = false;
  std::visit(
      [&](auto member) {
        auto& field = taken.*member;
        using T = std::remove_cvref_t<decltype(field)>;
        if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, int32_t> ||
                      std::is_same_v<T, int64_t>) {
          auto number = WholeNumber(value);
          if (!number) return;
          if (k.kind == SettingKind::Integer && (*number < INT32_MIN || *number > INT32_MAX))
            return;
          if (k.convert) number = k.convert(*number);
          if (*number < range.least || *number > range.most) return;
          field = static_cast<T>(*number);
          took = true;
        } else if constexpr (std::is_same_v<T, double>) {
          const auto number = RealNumber(value);
          if (!number || !std::isfinite(*number) || *number < static_cast<double>(range.least) ||
              *number > static_cast<double>(range.most)) {
            return;
          }
          field = *number;
          took = true;
        } else if constexpr (std::is_same_v<T, wxString>) {
          wxString decoded = text;
          if (k.kind == SettingKind::Base64) {
            try {
              decoded = DecodeBase64Text(text);
            } catch (const std::exception&) {
              return;
            }
          }
          if (!fitsText(decoded)) return;
          field = decoded;
          took = true;
        } else if constexpr (std::is_same_v<T, std::vector<wxString>>) {
          std::vector<wxString> items;
          try {
            items = DecodeBase64List(text);
          } catch (const std::exception&) {
            return;
          }
          if (items.empty()) items.push_back(k.olderItemDefault);
          for (const wxString& item : items) {
            if (!fitsText(item)) return;
          }
          field = items;
          took = true;
        } else if constexpr (std::is_same_v<T, RgbaColour>) {
          if (const auto colour = RgbaColour::FromCssText(text)) {
            field = *colour;
            took = true;
          }
        } else {
          try {
            field = T(text.ToStdWstring());
            took = true;
          } catch (const std::exception&) {
          }
        }
      },
      k.field);
  if (!took) return std::nullopt;
  return taken;
}

std::vector<std::string> ErrorLinesNaming(const test::LogCapture& log, const std::string& key) {
  std::vector<std::string> found;
  for (const std::string& message : log.Messages()) {
    if (message.find(key) != std::string::npos) found.push_back(message);
  }
  return found;
}

TEST(SettingsRanges, EveryKeyTakesWhatItAcceptsAndKeepsTheRestOfTheStore) {
  const std::vector<std::string> values = {
      "", "text", "-1", "0", "2147483647", "9223372036854775808", std::string(1 << 20, 'x')};
  VelmoraStudioConfig saved;
  saved.SetUserMode(2);  // the dead-reckoning keys are written too
  test::ChangeEverySetting(saved);
  test::SettingsStoreFile file;
  saved.SaveToConfig(*file.Open(), "");
  const std::string sound = file.Text();
  const VelmoraStudioConfig defaults;

  size_t refusals = 0;
  for (const SettingKey& k : SettingKeys()) {
    const SettingKey* stored = k.use == SettingUse::Stored ? &k : StoredKeyOf(k);
    ASSERT_NE(stored, nullptr) << k.key;
    // The key's loaded fields already stored again and read back.
    std::set<wxString> storedAgain;
    for (const std::string& value : values) {
      SCOPED_TRACE(std::string(k.key) + " = \"" + value.substr(0, 24) + "\"");
      file.Write(sound);
      VelmoraStudioConfig loaded;
      {
        const auto store = file.Open();
        store->Write(wxString("/Default/") + k.key, wxString::FromUTF8(value));
        test::LogCapture errors(0);
        loaded.LoadFromConfig(*store, "", false);
        // An older form's field is the current key's when the older one is
        // refused, or read first and so overwritten.
        const VelmoraStudioConfig& before = k.use == SettingUse::Stored ? defaults : saved;
        auto taken = Taking(k, value, before);
        const bool refused = !taken;
        if (taken && k.use != SettingUse::Stored && ReadBefore(k, *stored)) taken = saved;
        refusals += refused ? 1 : 0;
        EXPECT_EQ(test::SettingFieldText(loaded, stored->key),
                  test::SettingFieldText(taken ? *taken : before, stored->key));
        if (k.kind == SettingKind::Record) {
          // A record its reader refuses is reported by that reader.
          EXPECT_TRUE(errors.Messages().empty()) << testing::PrintToString(errors.Messages());
        } else if (refused) {
          EXPECT_FALSE(ErrorLinesNaming(errors, k.key).empty())
              << testing::PrintToString(errors.Messages());
        } else {
          EXPECT_TRUE(errors.Messages().empty()) << testing::PrintToString(errors.Messages());
        }
        // Every other key keeps what the store held.
        for (const std::string& other : test::DifferingSettingKeys(loaded, saved)) {
          EXPECT_EQ(other, stored->key);
        }
      }
      // What was loaded is stored again as it is, and refused by nobody.
      // The rest of the store is the sound one each time (checked above), so
      // a field loaded before (each refused value leaves the same) makes the
      // same record, which was stored again already.
      if (!storedAgain.insert(test::SettingFieldText(loaded, stored->key)).second) continue;
      test::SettingsStoreFile again;
      loaded.SetUserMode(2);
      loaded.SaveToConfig(*again.Open(), "");
      VelmoraStudioConfig reloaded;
      test::LogCapture errors(0);
      reloaded.LoadFromConfig(*again.Open(), "", false);
      EXPECT_TRUE(errors.Messages().empty()) << testing::PrintToString(errors.Messages());
      std::vector<std::string> differing = test::DifferingSettingKeys(reloaded, loaded);
      // An empty list is stored as no item, which reads as its older entry's
      // one empty item.
      if (loaded.fillLossSources.empty()) std::erase(differing, "fillLoss/sources");
      EXPECT_EQ(differing, std::vector<std::string>{});
    }
  }
  // Each key refuses the text and the huge string at least.
  EXPECT_GE(refusals, 2 * SettingKeys().size());
}

// The values behind the crashes and hogs of a damaged store: each is refused
// with the key named, whatever else the store holds.
TEST(SettingsRanges, SizesCountsAndIntervalsThatStoppedTheProgramAreRefused) {
  const struct {
    const char* key;
    const char* value;
  } cases[] = {
      {"legendBitmapSize", "100000"},
      {"legendBitmapSize", "30000"},
      {"legendBitmapSize", "5000"},
      {"legendBitmapSize", "2147483647"},
      {"legendBitmapSize", "0"},
      {"legendBitmapSize", "-1"},
      {"toolbarBitmapSize", "2147483647"},
      {"toolbarBitmapSize", "-24"},
      {"windowWidth", "2147483647"},
      {"windowHeight", "0"},
      {"windowX", "2147483647"},
      {"trackerWidth", "-5"},
      {"guiTimerInterval", "0"},
      {"statsPeriod", "0"},
      {"plotUpdateFFTpower", "64"},
      {"plotUpdateFFTwindow", "-1"},
      {"plotHistorySeconds", "2147483647"},
      {"plotUpdateDownSampling", "0"},
      {"minAdcInputs", "2147483647"},
      {"zoomX", "2147483647"},
      {"mapSettings/mapShowGPSFilter", "3"},
      {"mapSettings/mapImgBoundsX2", "nan"},
      {"calibration/accelNorm", "inf"},
      {"windowMax", "2"},
  };
  VelmoraStudioConfig sound;
  {
    test::SettingsStoreFile file;
    file.Open()->Write("/Default/statusWidth", 640L);
    sound.LoadFromConfig(*file.Open(), "", false);
    ASSERT_EQ(sound.statusWidth, 640);
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " = " + c.value);
    test::SettingsStoreFile file;
    {
      const auto store = file.Open();
      store->Write(wxString("/Default/") + c.key, wxString(c.value));
      store->Write("/Default/statusWidth", 640L);
    }
    VelmoraStudioConfig loaded;
    test::LogCapture errors(0);
    loaded.LoadFromConfig(*file.Open(), "", false);
    EXPECT_EQ(test::DifferingSettingKeys(loaded, sound), std::vector<std::string>{});
    ASSERT_EQ(errors.Messages().size(), 1u) << testing::PrintToString(errors.Messages());
    EXPECT_NE(errors.Messages()[0].find(std::string("Setting ") + c.key + " refused: \"" + c.value),
              std::string::npos)
        << errors.Messages()[0];
  }
}

}  // namespace velmora::settings_ranges_test
