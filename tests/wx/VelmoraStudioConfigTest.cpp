/*
 * Checks how single settings travel between the record and a store: the texts of the defaults, the
 * rules for reading damaged or older entries, and what a save writes, keeps or removes. Tests put
 * raw entries into the group "Default" with WriteProfileEntries and load them, or save a record
 * and read its entries with Stored. SettingFieldText turns a field of any type into text, so one
 * table can hold cases for many keys. The round trip over all settings walks SettingKeys() itself
 * and so follows changes to that table.
 */
#include "wx/VelmoraStudioConfig.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "SettingsFields.h"
#include "SettingsStoreFile.h"
#include "data/Version.h"
#include "dll/LogColumns.h"
#include "support/LogCapture.h"
#include "wx/SettingKeyTable.h"
#include "wx/SettingsText.h"

namespace velmora::velmora_studio_config_test {

using Entries = std::vector<std::pair<const char*, const char*>>;

// Writes entries (paths below the profile group "Default") as texts.
void WriteProfileEntries(wxConfigBase& store, const Entries& entries) {
  // The paths are absolute, so the writes do not depend on the store's current group. Values are
  // taken as UTF-8.
  for (const auto& [key, value] : entries) {
    store.Write(wxString("/Default/") + key, wxString::FromUTF8(value));
  }
  store.SetPath("/");
}

// A missing entry is reported with its path but does not stop the test: the text stays empty and
// goes on to the caller's comparison.
wxString Stored(wxConfigBase& store, const wxString& path) {
  wxString text;
  EXPECT_TRUE(store.Read(path, &text)) << path;
  return text;
}

// Two decimal digits each are set aside for minor and update, so version 2.3.4 would give 20304.
// The numbers sort like the versions as long as both parts stay below 100.
TEST(SettingsKeys, RevisionComesFromTheLibraryVersion) {
  const VelmoraStudioConfig config;
  EXPECT_EQ(config.GetRevision(),
            static_cast<uint32_t>(version::GetMajorVersion() * 10000 +
                                  version::GetMinorVersion() * 100 + version::GetUpdateVersion()));
  EXPECT_EQ(config.GetUserMode(), 0);
}

// Pins down the text each default is stored as: flags as 1 or 0, colours as rgb(), reals without
// trailing zeros, and lists as Base64 items with a semicolon after each. A change to any of these
// texts changes what existing stores are compared with here.
TEST(SettingsKeys, DefaultsAsStored) {
  test::SettingsStoreFile file;
  auto store = file.Open();
  VelmoraStudioConfig config;
  config.SaveToConfig(*store, "");
  LogWriterSourceInfo sourceInfo;
  // The text a save writes has no version information, while a newly built record may carry some.
  // It is cleared so that the expected text matches.
  sourceInfo.versionInfo.clear();
  // The first three paths lie at the root of the store, as they concern the store as a whole. The
  // others belong to the profile's group.
  const struct {
    const char* path;
    wxString text;
  } cases[] = {
      {"/portable", "0"},
      {"/ProfilePath", "Default"},
      {"/rev", wxString::Format("%u", config.GetRevision())},
      {"/Default/autoUpdate", "1"},
      {"/Default/autoUpdateLastCheck_2", "0"},
      {"/Default/timeoutStoreConfig", "15"},
      {"/Default/legendShowCol", "-1"},
      {"/Default/windowWidth", "1024"},
      {"/Default/windowHeight", "768"},
      {"/Default/splitterPosMain", "470"},
      {"/Default/statusShowPlots", "27"},
      {"/Default/plotUpdateBuffer", "10000"},
      {"/Default/zoomXmsMax", "60000"},
      {"/Default/plotUpdateFFTpower", "12"},
      {"/Default/trackerBackgroundColor", "rgb(240, 240, 240)"},
      {"/Default/trackerObjName", "TarsynMini.obj"},
      {"/Default/orientationSettings", OrientationSettings().ToString()},
      {"/Default/calibration/accelFilter", "1"},
      {"/Default/calibration/compassFilter", "0"},
      {"/Default/calibration/accelNorm", "9.80665"},
      {"/Default/calibration/accelThr", "2"},
      {"/Default/calibration/compassNorm", "0.4905"},
      {"/Default/calibration/compassThr", "0.1"},
      {"/Default/calibration/gyroNorm", "360"},
      {"/Default/calibration/gyroThr", "50"},
      {"/Default/calibration/file", ""},
      {"/Default/replay/samplesPerSec", "1000"},
      {"/Default/logging/dest", "logfile.vmlog"},
      {"/Default/logging/description", ""},
      {"/Default/logging/exists", "2"},
      {"/Default/download/dest", "{id}-{name}.vmlog"},
      {"/Default/convert/sources", EncodeBase64Text("logfile.vmlog") + ";"},
      {"/Default/convert/format", "CSV"},
      {"/Default/fillLoss/sources", ""},
      {"/Default/fillLoss/maxFlashDiff", "60"},
      {"/Default/merge/fileName", "merged.vmlog"},
      {"/Default/csvSettings", LogWriterCSVSettings().ToString()},
      {"/Default/matSettings", LogWriterMATSettings().ToString()},
      {"/Default/vmlogSettings", sourceInfo.ToString()},
      {"/Default/mapSettings/mapImgBoundsX2", "1"},
      {"/Default/mapSettings/mapShowPlots", "56"},
      {"/Default/mapSettings/mapShowPDRPlots", "15"},
  };
  // Several expected texts are empty. Stored also checks that the entry exists, so a key that was
  // never written cannot pass for an empty one.
  for (const auto& c : cases) EXPECT_EQ(Stored(*store, c.path), c.text) << c.path;
  // Default mode, and the profile held no dead-reckoning settings.
  EXPECT_FALSE(store->HasEntry("/Default/pdrEnabled"));
  EXPECT_FALSE(store->HasEntry("/Default/pdrSettings"));
}

// The colour given to the constructor is kept as the default and not just used once: after a
// change, SetDefaults must bring it back instead of rgb(240, 240, 240), which a record built
// without a colour uses.
TEST(SettingsKeys, TrackerBackgroundDefaultsToThePanelColour) {
  VelmoraStudioConfig config(RgbaColour(10, 20, 30));
  EXPECT_EQ(config.trackerBackgroundColor, RgbaColour(10, 20, 30));
  config.trackerBackgroundColor = RgbaColour(1, 1, 1);
  config.SetDefaults();
  EXPECT_EQ(config.trackerBackgroundColor, RgbaColour(10, 20, 30));
  test::SettingsStoreFile file;
  auto store = file.Open();
  config.SaveToConfig(*store, "");
  EXPECT_EQ(Stored(*store, "/Default/trackerBackgroundColor"), "rgb(10, 20, 30)");
}

// Reals in the settings table are written in a short form, so 2.0 becomes "2". A value as small as
// 1e-9 is stored as "0" and does not survive a save. Node conversion factors follow another rule
// and keep every bit.
TEST(SettingsKeys, RealsAreStoredShort) {
  test::SettingsStoreFile file;
  auto store = file.Open();
  VelmoraStudioConfig config;
  config.calibrationAccelThr = 2.0;
  config.calibrationCompassThr = 0.1;
  config.calibrationAccelNorm = 9.80665;
  config.mapPDRstartHeading = -2.5;
  config.mapImgBoundsX1 = 1e-9;
  config.SaveToConfig(*store, "");
  const std::pair<const char*, const char*> cases[] = {
      {"/Default/calibration/accelThr", "2"},
      {"/Default/calibration/compassThr", "0.1"},
      {"/Default/calibration/accelNorm", "9.80665"},
      {"/Default/mapSettings/mapPDRstartHeading", "-2.5"},
      {"/Default/mapSettings/mapImgBoundsX1", "0"},
  };
  for (const auto& [path, text] : cases) EXPECT_EQ(Stored(*store, path), text) << path;
}

TEST(SettingsKeys, EmptyStoreKeepsTheDefaults) {
  test::SettingsStoreFile file;
  auto store = file.Open();
  VelmoraStudioConfig loaded;
  loaded.LoadFromConfig(*store, "", false);
  const VelmoraStudioConfig defaults;
  // An absent list falls back to its older one-item entry, and absent log
  // formats take the column presets that suit the profile.
  EXPECT_EQ(
      test::DifferingSettingKeys(loaded, defaults),
      (std::vector<std::string>{"fillLoss/sources", "csvSettings", "matSettings", "v3dSettings"}));
  // A new record has no fill-loss sources at all, but the fallback yields a list with one empty
  // item, hence the difference above. The fallback for convert/sources gives the same file name
  // the default list holds, so that key does not show up as different.
  EXPECT_EQ(loaded.fillLossSources, std::vector<wxString>{""});
  EXPECT_EQ(loaded.convertSources, std::vector<wxString>{"logfile.vmlog"});
  // Nothing was saved here, so these two root entries show that loading itself writes the revision
  // and the profile name.
  EXPECT_EQ(Stored(*store, "/rev"), wxString::Format("%u", loaded.GetRevision()));
  EXPECT_EQ(Stored(*store, "/ProfilePath"), "Default");
}

// One stored entry (or a few), and the field it ends up in.
TEST(SettingsKeys, ReadingRuleAndOlderForms) {
  // Which form wins when both are stored depends on the key. The older zoomX, replay/interval and
  // autoUpdateLastCheck override the current entry, while plotUpdateMaxSamples and mapEnablePDR
  // give way to it. Conversions: zoomX 30 becomes 30 * 1000 = 30000, and interval 3 becomes
  // 1000000 / 3 = 333333, cut to a whole number. An interval of 0 or less gives 0, so no division
  // by zero takes place.
  const struct {
    Entries entries;
    const char* key;
    const char* field;
  } cases[] = {
      // Absent or not a number of the key's type: the field keeps its value;
      // outside the key's range: its default (both: SettingsRanges).
      {{{"windowX", "12abc"}}, "windowX", "0"},
      {{{"windowX", " 12 "}}, "windowX", "12"},
      {{{"windowX", "1099511627776"}}, "windowX", "0"},  // 2^40 does not fit
      {{{"windowX", "2147483648"}}, "windowX", "0"},
      {{{"windowX", "-32768"}}, "windowX", "-32768"},
      {{{"windowX", "-32769"}}, "windowX", "0"},
      {{{"windowX", "1.5"}}, "windowX", "0"},
      {{{"autoUpdateLastCheck_2", "1099511627776"}}, "autoUpdateLastCheck_2", "1099511627776"},
      {{{"calibration/accelThr", "x"}}, "calibration/accelThr", "2"},
      {{{"calibration/accelThr", "1e3"}}, "calibration/accelThr", "1000"},
      {{{"autoUpdate", "0"}}, "autoUpdate", "0"},
      {{{"autoUpdate", "yes"}}, "autoUpdate", "1"},
      {{{"windowMax", "2"}}, "windowMax", "0"},
      {{{"autoUpdate", "2"}}, "autoUpdate", "1"},
      {{{"trackerBackgroundColor", "rgb(1, 2, 3)"}}, "trackerBackgroundColor", "rgb(1, 2, 3)"},
      {{{"trackerBackgroundColor", "grey"}}, "trackerBackgroundColor", "rgb(240, 240, 240)"},
      {{{"logging/description", "d2Fsaw=="}}, "logging/description", "walk"},
      // Older forms.
      {{{"zoomX", "30"}, {"zoomXms", "5000"}}, "zoomXms", "30000"},
      {{{"zoomXms", "5000"}}, "zoomXms", "5000"},
      {{{"replay/interval", "3"}, {"replay/samplesPerSec", "50"}},
       "replay/samplesPerSec",
       "333333"},
      {{{"replay/interval", "0"}}, "replay/samplesPerSec", "0"},
      {{{"replay/interval", "-1"}}, "replay/samplesPerSec", "0"},
      {{{"plotUpdateMaxSamples", "100"}, {"plotUpdateMaxFetch", "200"}},
       "plotUpdateMaxFetch",
       "200"},
      {{{"plotUpdateMaxSamples", "100"}}, "plotUpdateMaxFetch", "100"},
      {{{"autoUpdateLastCheck", "-5"}, {"autoUpdateLastCheck_2", "77"}},
       "autoUpdateLastCheck_2",
       "-5"},
      {{{"mapSettings/mapEnablePDR", "1"}}, "pdrEnabled", "1"},
      {{{"mapSettings/mapEnablePDR", "1"}, {"pdrEnabled", "0"}}, "pdrEnabled", "0"},
      // Lists and their older one-item entries.
      {{}, "convert/sources", "[logfile.vmlog]"},
      {{{"convert/source", "a.vmlog"}}, "convert/sources", "[a.vmlog]"},
      {{{"convert/sources", ""}, {"convert/source", "a.vmlog"}}, "convert/sources", "[a.vmlog]"},
      {{{"convert/sources", "YQ==;;YWJj;"}, {"convert/source", "x"}},
       "convert/sources",
       "[a][abc]"},
      {{}, "fillLoss/sources", "[]"},
      {{{"fillLoss/source", "b.vmlog"}}, "fillLoss/sources", "[b.vmlog]"},
  };
  // For lists, the field text shows each item in brackets. "YQ==;;YWJj;" gives "a" and "abc", as
  // the empty piece between the semicolons is skipped. An empty convert/sources counts as absent
  // and lets the older convert/source in, but a filled one hides it.
  for (const auto& c : cases) {
    test::SettingsStoreFile file;
    auto store = file.Open();
    WriteProfileEntries(*store, c.entries);
    VelmoraStudioConfig config;
    config.LoadFromConfig(*store, "", false);
    // The key compared is the current one, which need not be among those written, because an older
    // entry ends up in the current key's field.
    EXPECT_EQ(test::SettingFieldText(config, c.key), wxString::FromUTF8(c.field))
        << c.key << " from " << (c.entries.empty() ? "nothing" : c.entries[0].second);
  }
}

// Each older entry fills one member of the orientation record. Both spellings of the compass entry
// are read, and where both exist the one ending in "Orientation" decides, so the first case gives
// false. In the last case the record's own entry shuts out the older ones completely: useCompass
// stays false although an older entry says 1.
TEST(SettingsKeys, OlderOrientationEntries) {
  const struct {
    Entries entries;
    uint32_t algorithm;
    bool useCompass;
    bool resetInRest;
    double initialYaw;
  } cases[] = {
      {{{"orientationAlgorithm", "2"},
        {"useCompassForOrientaion", "1"},
        {"useCompassForOrientation", "0"},
        {"resetOrientationInRest", "1"},
        {"trackerYawOffset", "45.5"}},
       2,
       false,
       true,
       45.5},
      {{{"useCompassForOrientaion", "1"}}, 1, true, false, 0},
      // The record's own entry wins over the older ones.
      {{{"orientationSettings", "OrientationSettings --algorithm=0 --initialYaw=3"},
        {"orientationAlgorithm", "2"},
        {"useCompassForOrientaion", "1"}},
       0,
       false,
       false,
       3},
  };
  for (const auto& c : cases) {
    test::SettingsStoreFile file;
    auto store = file.Open();
    WriteProfileEntries(*store, c.entries);
    VelmoraStudioConfig config;
    config.LoadFromConfig(*store, "", false);
    const OrientationSettings& o = config.orientationSettings;
    EXPECT_EQ(o.algorithm, c.algorithm) << c.entries[0].first;
    EXPECT_EQ(o.useCompass, c.useCompass) << c.entries[0].first;
    EXPECT_EQ(o.resetInRest, c.resetInRest) << c.entries[0].first;
    EXPECT_EQ(o.initialYaw, c.initialYaw) << c.entries[0].first;
  }
}

// Without a stored CSV format, the profile's name picks the columns: a name containing "kryn" in
// upper or lower case gets the analog preset, any other the IMU one. "K-Ryn" does not contain it
// because of the hyphen. MAT and V3D get all columns whatever the name, and a stored CSV format
// wins over the name.
TEST(SettingsKeys, ColumnDefaultsOfAbsentLogFormats) {
  LogColumns imu, analog, all;
  imu.SetIMUDefaults();
  analog.SetAnalogDefaults();
  all.SetAllDefaults();
  LogColumns stored;  // neither of the presets
  stored.gps = true;
  stored.adc = 9;
  const LogWriterCSVSettings storedCsv(false, 1, stored, false, false, true, true);
  // If these columns equalled a preset, the last case could pass without the stored entry being
  // read.
  ASSERT_NE(stored.ToString(), imu.ToString());
  ASSERT_NE(stored.ToString(), analog.ToString());

  const struct {
    const char* profile;
    bool csvStored;
    LogColumns expected;
  } cases[] = {
      {"Default", false, imu},   {"my KRyn rig", false, analog}, {"kryn", false, analog},
      {"KRYN-2", false, analog}, {"K-Ryn", false, imu},          {"my KRyn rig", true, stored},
  };
  for (const auto& c : cases) {
    test::SettingsStoreFile file;
    auto store = file.Open();
    if (c.csvStored) {
      // The group name is built from the profile name by ProfileGroupName, so the entry lands in
      // the group the load looks in.
      store->Write("/" + ProfileGroupName(c.profile) + "/csvSettings",
                   wxString(storedCsv.ToString()));
    }
    VelmoraStudioConfig config;
    config.LoadFromConfig(*store, c.profile, false);
    EXPECT_EQ(config.csvSettings.columns.ToString(), c.expected.ToString()) << c.profile;
    EXPECT_EQ(config.matSettings.columns.ToString(), all.ToString()) << c.profile;
    EXPECT_EQ(config.v3dSettings.columns.ToString(), all.ToString()) << c.profile;
  }
}

// A record that fails to parse must keep the value it had before the load, with no part of the new
// text applied. For csvSettings and matSettings this also shows that an unreadable entry does not
// count as absent, since an absent one would bring in the column presets.
TEST(SettingsKeys, RecordsThatDoNotParseStayAsTheyWere) {
  const struct {
    const char* key;
    const char* text;
  } cases[] = {
      {"matSettings", "LogWriterMATSettings --matVersion=seven"},
      {"csvSettings", "LogWriterCSVSettings --includeInfo=x"},
      {"orientationSettings", "OrientationSettings --algorithm=-"},
      {"pdrSettings", "PDRSettings --posX=north"},
  };
  for (const auto& c : cases) {
    test::SettingsStoreFile file;
    auto store = file.Open();
    WriteProfileEntries(*store, {{c.key, c.text}});
    VelmoraStudioConfig config;
    // Values that no default and no successful load would give.
    config.matSettings.columns.SetIMUDefaults();
    config.matSettings.structName = L"kept";
    config.csvSettings.perNode = true;
    config.orientationSettings.initialYaw = 7;
    config.pdrSettings.posY = 7;
    // The copy is taken after the changes above, so the comparison is with these values and not
    // with the defaults.
    const VelmoraStudioConfig before = config;
    test::LogCapture log(1);
    config.LoadFromConfig(*store, "", false);
    EXPECT_EQ(test::SettingFieldText(config, c.key), test::SettingFieldText(before, c.key))
        << c.key;
    const std::string problem = std::string("Problem using ") + c.key + ": ";
    size_t reports = 0;
    for (const auto& site : log.Sites()) {
      // Only messages that start with the expected words count. Anything else the load logs is
      // ignored.
      if (site.message.rfind(problem, 0) != 0) continue;
      ++reports;
      EXPECT_EQ(site.function, "VelmoraStudioConfig::LoadFromConfig") << c.key;
    }
    EXPECT_EQ(reports, 1u) << c.key;
  }
}

// One character outside the alphabet rejects the whole entry. "YQ==;Y W;" starts with a valid
// item, yet the list must stay as it was and not become a list of just "a". The fields are set to
// "kept" first, so falling back to a default or to an older entry would be seen too.
TEST(SettingsKeys, TextsOutsideTheBase64AlphabetKeepTheirFields) {
  test::SettingsStoreFile file;
  auto store = file.Open();
  WriteProfileEntries(*store, {{"logging/description", "d2Fs!w=="},
                               {"mapSettings/mapImageSource", "\xC3\xA4"},
                               {"convert/sources", "YQ==;Y W;"},
                               {"fillLoss/sources", "#"}});
  VelmoraStudioConfig config;
  config.loggingDescription = "kept";
  config.mapImageSource = "kept";
  config.convertSources = {"kept"};
  config.fillLossSources = {"kept", "too"};
  config.LoadFromConfig(*store, "", false);
  EXPECT_EQ(config.loggingDescription, "kept");
  EXPECT_EQ(config.mapImageSource, "kept");
  EXPECT_EQ(config.convertSources, std::vector<wxString>{"kept"});
  EXPECT_EQ(config.fillLossSources, (std::vector<wxString>{"kept", "too"}));
}

// Takes every setting of the table through one save and one load. The save must write current keys
// only: an older form is read but never written again.
TEST(SettingsKeys, EveryKeyReadsBackWhatWasSaved) {
  test::SettingsStoreFile file;
  VelmoraStudioConfig saved;
  saved.SetUserMode(2);  // writes the dead-reckoning keys too
  test::ChangeEverySetting(saved);
  const VelmoraStudioConfig defaults;
  size_t stored = 0;
  // Older forms share the field of a current key, so counting them would make the expected number
  // of changed fields too high.
  for (const SettingKey& k : SettingKeys()) stored += k.use == SettingUse::Stored ? 1 : 0;
  // Every field really changed, so a key that is not written or not read
  // shows up below.
  ASSERT_EQ(test::DifferingSettingKeys(saved, defaults).size(), stored);
  {
    auto store = file.Open();
    saved.SaveToConfig(*store, "");
    for (const SettingKey& k : SettingKeys()) {
      EXPECT_EQ(store->HasEntry(wxString("/Default/") + k.key), k.use == SettingUse::Stored)
          << k.key;
    }
  }
  VelmoraStudioConfig loaded;
  // The temporary store is opened after the writing one has been released, so the load sees only
  // what reached the file.
  loaded.LoadFromConfig(*file.Open(), "", false);
  EXPECT_EQ(test::DifferingSettingKeys(loaded, saved), std::vector<std::string>{});
}

// Each text holds something a config store may treat specially: variables in the $ and % styles,
// backslashes, blanks at the ends, quotes, a line break, and a leading comment sign. The three
// ways of storing text are all tried, as plain texts and paths meet the file's own escaping
// directly, while Base64 hides the characters.
TEST(SettingsKeys, TextsComeBackAsWritten) {
  const wchar_t* texts[] = {
      L"$HOME",       L"${HOME}/logs",  L"%HOME%",     L"C:\\logs\\%DATE%\\",
      L"\\%",         L"\\\\%x",        L"  padded  ", L"quote \" and ; and =",
      L"line\nbreak", L"#not a comment"};
  for (const wchar_t* text : texts) {
    test::SettingsStoreFile file;
    VelmoraStudioConfig saved;
    saved.updateInformation = text;   // a plain text
    saved.loggingDest = text;         // a path
    saved.loggingDescription = text;  // Base64
    saved.convertSources = {text, text};
    {
      auto store = file.Open();
      saved.SaveToConfig(*store, "");
      // Stored literally: no escape is added for a store that expands nothing.
      EXPECT_EQ(Stored(*store, "/Default/logging/dest"), wxString(text));
    }
    VelmoraStudioConfig loaded;
    // This second store parses the file anew, so the text has passed through the file's quoting in
    // both directions, which the check inside the block above does not cover.
    loaded.LoadFromConfig(*file.Open(), "", false);
    EXPECT_EQ(loaded.updateInformation, wxString(text)) << wxString(text);
    EXPECT_EQ(loaded.loggingDest, wxString(text)) << wxString(text);
    EXPECT_EQ(loaded.loggingDescription, wxString(text)) << wxString(text);
    EXPECT_EQ(loaded.convertSources, (std::vector<wxString>{text, text})) << wxString(text);
  }
}

// The dead-reckoning keys are written in user mode 2, or when the profile already held them, so a
// save in another mode does not lose them. Mode 1 alone is not enough.
TEST(SettingsKeys, DeadReckoningKeysByMode) {
  const struct {
    int32_t userMode;
    bool profileHeldThem;
    bool written;
  } cases[] = {
      {0, false, false},
      {0, true, true},
      {2, false, true},
      {1, false, false},
  };
  for (const auto& c : cases) {
    test::SettingsStoreFile file;
    auto store = file.Open();
    // Only one of the two keys is put in beforehand, yet both are expected after the save: finding
    // pdrSettings brings pdrEnabled along.
    if (c.profileHeldThem) WriteProfileEntries(*store, {{"pdrSettings", "PDRSettings"}});
    VelmoraStudioConfig config;
    config.SetUserMode(c.userMode);
    // Switching the setting on does not by itself get it written: the first and last cases still
    // end without the key.
    config.pdrEnabled = true;
    config.SaveToConfig(*store, "");
    EXPECT_EQ(store->HasEntry("/Default/pdrSettings"), c.written) << c.userMode;
    EXPECT_EQ(store->HasEntry("/Default/pdrEnabled"), c.written) << c.userMode;
    // The rest of the profile is written either way.
    EXPECT_TRUE(store->HasEntry("/Default/mapSettings/mapX")) << c.userMode;
  }
}

// A save replaces the profile's whole group. Entries and subgroups the table does not know
// disappear, and so does the older zoomX, whose value lives on as 3 * 1000 = 3000 under zoomXms.
// Entries at the root and other profiles are left alone.
TEST(SettingsKeys, SavingRewritesOnlyTheProfileGroup) {
  test::SettingsStoreFile file;
  auto store = file.Open();
  store->Write("/custom", "root entry");
  WriteProfileEntries(*store, {{"foreign", "1"}, {"zoomX", "3"}, {"sub/foreign", "2"}});
  store->Write("/Other/foreign", "3");
  VelmoraStudioConfig config;
  config.LoadFromConfig(*store, "", false);
  EXPECT_EQ(config.zoomXms, 3000);
  config.SaveToConfig(*store, "");

  // The first store is still open at this point, so the saved state must be visible without that
  // store being closed first.
  auto reopened = file.Open();
  EXPECT_FALSE(reopened->HasEntry("/Default/foreign"));
  EXPECT_FALSE(reopened->HasEntry("/Default/zoomX"));
  EXPECT_FALSE(reopened->HasGroup("/Default/sub"));
  EXPECT_EQ(Stored(*reopened, "/Default/zoomXms"), "3000");
  EXPECT_EQ(Stored(*reopened, "/Other/foreign"), "3");
  EXPECT_EQ(Stored(*reopened, "/custom"), "root entry");
}

}  // namespace velmora::velmora_studio_config_test
