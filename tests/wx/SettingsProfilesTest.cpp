/*
 * Checks how settings records live as named profiles in a store, which file that store is, and how
 * node records are found in a record. Most tests run a table of cases, each on a new store file or
 * temporary folder, so that no case sees what another wrote. Where the outcome depends on the
 * user's folder or on file permissions, an environment guard points the store into the temporary
 * folder and a child process opens the settings. The parent then judges the files left behind.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "SettingsStoreFile.h"
#include "support/TempDir.h"
#include "wx/VelmoraStudioConfig.h"

namespace velmora::settings_profiles_test {

namespace fs = std::filesystem;

// Sorting both sides makes a comparison independent of the order in which the store lists its
// groups, while a missing or doubled name still shows.
std::vector<wxString> Sorted(std::vector<wxString> names) {
  std::sort(names.begin(), names.end());
  return names;
}

TEST(SettingsProfiles, ActiveProfileName) {
  const struct {
    std::optional<const char*> stored;
    const char* active;
  } cases[] = {{std::nullopt, "Default"}, {"", "Default"}, {"Work", "Work"}, {"a/b", "a/b"}};
  for (const auto& c : cases) {
    test::SettingsStoreFile file;
    auto store = file.Open();
    if (c.stored) store->Write("/ProfilePath", wxString(*c.stored));
    // Moves the store off its root first, so that the lookup must work from any current path and
    // the check for the root below means something.
    store->SetPath("/Default");
    EXPECT_EQ(VelmoraStudioConfig::GetProfilePath(*store), c.active);
    EXPECT_EQ(store->GetPath(), "");  // left at the root
  }
}

TEST(SettingsProfiles, OldRevisionsLoseTheirProfiles) {
  // A default record carries the program's own revision, from which the newer one is derived, so
  // the table needs no change when the revision rises.
  const VelmoraStudioConfig program;
  const wxString newer = wxString::Format("%u", program.GetRevision() + 1);
  // The limit lies between 8319 and 8320. A store whose revision is absent, newer than the
  // program's or not a number keeps its profiles.
  const struct {
    std::optional<wxString> rev;
    bool deleted;
  } cases[] = {
      {"8319", true},        {"-1", true},   {"8320", false},
      {std::nullopt, false}, {newer, false}, {"abc", false},
  };
  for (const auto& c : cases) {
    test::SettingsStoreFile file;
    auto store = file.Open();
    if (c.rev) store->Write("/rev", *c.rev);
    store->Write("/portable", true);
    store->Write("/Default/windowX", 5L);
    store->Write("/Other/windowX", 6L);
    VelmoraStudioConfig config;
    config.LoadFromConfig(*store, "", false);
    const wxString label = c.rev.value_or("absent");
    // The old groups go before the values are read, so the record gets 0 instead of the stored 5.
    EXPECT_EQ(config.windowX, c.deleted ? 0 : 5) << label;
    // The load reads only the default profile, so this shows that the deletion covers the other
    // ones too.
    EXPECT_EQ(store->HasGroup("/Other"), !c.deleted) << label;
    EXPECT_TRUE(config.portable) << label;  // root entries stay
    // The load stamps the store with the program's revision in every case, even over a newer one.
    EXPECT_EQ(store->ReadLong("/rev", 0), static_cast<long>(program.GetRevision())) << label;
  }
}

TEST(SettingsProfiles, NamesWithPathStepsStayOneGroupEach) {
  test::SettingsStoreFile file;
  auto store = file.Open();
  // Taken as paths, "a/b" would land inside the group "a" and "../x" in "x". These two entries
  // show whether saving touched either.
  store->Write("/a/keep", 1L);
  store->Write("/x/keep", 2L);
  // "50%" and "%2F" have to come back unchanged too, although the second looks like an escaped
  // slash.
  const struct {
    const char* profile;
    int32_t windowX;
  } profiles[] = {{"a/b", 11},     {"../x", 12}, {"..", 13},       {"50%", 14},
                  {"[x] y=z", 16}, {"\\x", 17},  {" padded ", 18}, {"%2F", 15}};
  for (const auto& p : profiles) {
    VelmoraStudioConfig config;
    config.windowX = p.windowX;
    config.SaveToConfig(*store, p.profile);
    EXPECT_EQ(VelmoraStudioConfig::GetProfilePath(*store), p.profile);
  }
  // Saving deletes nothing but its own group.
  EXPECT_EQ(store->ReadLong("/a/keep", 0), 1);
  EXPECT_EQ(store->ReadLong("/x/keep", 0), 2);
  EXPECT_FALSE(store->HasGroup("/a/b"));
  // Ten names: the eight saved ones and the two groups made by hand, which count as profiles as
  // well.
  EXPECT_EQ(Sorted(VelmoraStudioConfig::GetProfileNames(*store)),
            Sorted({"a", "x", "a/b", "../x", "..", "50%", "[x] y=z", "\\x", " padded ", "%2F"}));
  // Also from the file, read again.
  for (const auto& s : {store, file.Open()}) {
    // The first store still holds what was saved in memory; the second knows only what reached the
    // file.
    for (const auto& p : profiles) {
      VelmoraStudioConfig config;
      config.LoadFromConfig(*s, p.profile, false);
      EXPECT_EQ(config.windowX, p.windowX) << p.profile;
    }
  }
  // The last one saved is the active profile, also for a load without a name.
  VelmoraStudioConfig active;
  active.LoadFromConfig(*store, "", false);
  // 15 belongs to "%2F", the last row of the table, so a row added after it changes the number
  // expected here.
  EXPECT_EQ(active.windowX, 15);
}

TEST(SettingsProfiles, DeleteProfile) {
  const struct {
    const char* active;
    const char* deleted;
    bool recordReset;
    std::vector<wxString> remaining;
  } cases[] = {
      {"Default", "Other", false, {"Default", "a", "a/b"}},
      {"Default", "Default", true, {"Other", "a", "a/b"}},
      {"Default", "Missing", false, {"Default", "Other", "a", "a/b"}},
      {"a/b", "a/b", true, {"Default", "Other", "a"}},  // the group "a" stays
      {"Other", "a/b", false, {"Default", "Other", "a"}},
  };
  for (const auto& c : cases) {
    test::SettingsStoreFile file;
    auto store = file.Open();
    for (const char* profile : {"Default", "Other", "a/b"}) {
      VelmoraStudioConfig other;
      other.SaveToConfig(*store, profile);
    }
    // Puts an entry directly into "a", which makes it a profile beside "a/b"; deleting "a/b" must
    // not take it along.
    store->Write("/a/keep", 1L);
    // Has to follow the saves above, since each save makes its own profile the active one.
    store->Write("/ProfilePath", wxString(c.active));
    // This record is never loaded from the store. Its values are markers that tell whether the
    // deletion reset it.
    VelmoraStudioConfig config;
    config.portable = true;
    config.windowX = 9;
    config.nodeInfo[3].description = "kept?";
    config.DeleteProfile(*store, c.deleted);
    const std::string label = std::string(c.active) + " deleting " + c.deleted;
    EXPECT_EQ(config.windowX, c.recordReset ? 0 : 9) << label;
    EXPECT_EQ(config.portable, !c.recordReset) << label;
    EXPECT_EQ(config.nodeInfo.empty(), c.recordReset) << label;
    EXPECT_EQ(Sorted(VelmoraStudioConfig::GetProfileNames(*store)), Sorted(c.remaining)) << label;
  }
}

// Sets an environment variable for one scope.
class SettingsEnvironment {
public:
  // The old value is copied before setenv, which may invalidate the pointer getenv returned. The
  // name is kept as a pointer only, so it must outlive the guard; the tests pass literals.
  SettingsEnvironment(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~SettingsEnvironment() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      // A variable that was not set before is removed again, as an empty value is not the same as
      // none.
      unsetenv(name_);
    }
  }
  // A copy would restore the old value a second time, possibly while the other guard is still in
  // use.
  SettingsEnvironment(const SettingsEnvironment&) = delete;
  SettingsEnvironment& operator=(const SettingsEnvironment&) = delete;

private:
  const char* name_;
  std::optional<std::string> old_;
};

// A file that is missing or cannot be opened gives an empty text, which lets a caller search it
// without asking first whether it exists.
std::string SettingsFileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs `body` in a child process (as an unprivileged user when this one is
// the superuser, who may write any file) and returns its exit status.
int RunWithoutPrivileges(const std::function<int()>& body) {
  // The child works on a copy of the process: `body` can read what it captured, but what it
  // changes in memory is lost. Only files and the exit status come back.
  const pid_t child = fork();
  if (child == 0) {
    // The group goes first, because a process that has given up the superuser's ID may no longer
    // change its group. 90 reports that this failed, 91 that `body` threw.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(90);
    int status = 91;
    try {
      status = body();
    } catch (...) {
    }
    // Leaves without running the exit handlers and static destructors copied from the test
    // program, and without returning into the test.
    _exit(status);
  }
  int raw = 0;
  waitpid(child, &raw, 0);
  // A child ended by a signal has no exit status and gives -1, which no exit status can equal.
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

TEST(SettingsProfiles, PortableFileOrUserStore) {
  // `portableStore` tells which file receives the settings, `portableAfter` what the record says.
  // They part in the read-only cases: the record stays portable, yet the settings go to the user's
  // file. The last row shows that a writable file is not enough when its folder is read-only.
  const struct {
    const char* name;
    std::optional<const char*> configIni;
    bool fileWritable;
    bool folderWritable;
    bool portableStore;
    bool portableAfter;
  } cases[] = {
      {"no config.ini", std::nullopt, true, true, false, false},
      {"portable false", "portable=0\n", true, true, false, false},
      {"no portable entry", "[Default]\nwindowX=3\n", true, true, false, false},
      {"portable and writable", "portable=1\n[Default]\nwindowX=3\n", true, true, true, true},
      {"portable, read-only file", "portable=1\n", false, true, false, true},
      {"portable, read-only folder", "portable=1\n", true, false, false, true},
  };
  for (const auto& c : cases) {
    test::TempDir dir;
    const fs::path resources = dir.Path() / "resource";
    const fs::path userHome = dir.Path() / "xdg";
    fs::create_directories(resources);
    fs::create_directories(userHome);
    const fs::path ini = resources / "config.ini";
    // The temporary stream closes at the end of the statement, so the file is complete before its
    // permissions change and the child reads it.
    if (c.configIni) std::ofstream(ini) << *c.configIni;
    // Reachable for the unprivileged child; the folder and the file are
    // writable only when the case says so.
    fs::permissions(dir.Path(), fs::perms::all);
    fs::permissions(userHome, fs::perms::all);
    fs::permissions(resources, c.folderWritable ? fs::perms::all : fs::perms(0755));
    if (c.configIni) {
      fs::permissions(ini, c.fileWritable ? fs::perms(0666) : fs::perms(0444));
    }
    // Set before the fork, so that the child inherits it and its user store lies in this case's
    // folder.
    const SettingsEnvironment xdg("XDG_CONFIG_HOME", userHome.string());
    const int status = RunWithoutPrivileges([&] {
      VelmoraStudioConfig config;
      config.OpenSettings(wxString::FromUTF8(resources.string()), false);
      // A failed expectation inside the child would not reach the parent's test result, so the
      // comparison travels as the exit status.
      return config.portable == c.portableAfter ? 0 : 1;
    });
    EXPECT_EQ(status, 0) << c.name;
    const fs::path userFile = userHome / "VelmoraStudio" / "VelmoraStudio.conf";
    const std::string portableText = SettingsFileText(ini);
    const std::string userText = SettingsFileText(userFile);
    // No config.ini in the table contains "ProfilePath=", so finding it means that the settings
    // were saved to that file.
    EXPECT_EQ(portableText.find("ProfilePath=") != std::string::npos, c.portableStore) << c.name;
    EXPECT_EQ(userText.find("ProfilePath=") != std::string::npos, !c.portableStore) << c.name;
    const std::string saved = c.portableStore ? portableText : userText;
    EXPECT_NE(saved.find(c.portableAfter ? "portable=1" : "portable=0"), std::string::npos)
        << c.name;
    if (c.portableStore) {
      EXPECT_NE(portableText.find("windowX=3"), std::string::npos) << c.name;
    }
  }
}

TEST(SettingsProfiles, ResetKeepsOnlyTheActiveProfile) {
  for (const bool reset : {false, true}) {
    test::TempDir dir;
    const SettingsEnvironment xdg("XDG_CONFIG_HOME", dir.Path().string());
    const wxString userFile = VelmoraStudioConfig::UserStorePath();
    // An ASSERT, as the lines below overwrite this file: the test stops here if the path is not
    // inside the temporary folder.
    ASSERT_EQ(userFile,
              wxString::FromUTF8((dir.Path() / "VelmoraStudio" / "VelmoraStudio.conf").string()));
    fs::create_directories(dir.Path() / "VelmoraStudio");
    // "Work" is active and holds an entry the settings do not know, "foreign"; "extra" is such an
    // entry at the root.
    std::ofstream(userFile.utf8_string())
        << "ProfilePath=Work\nextra=1\n[Default]\nwindowX=1\n[Work]\nwindowX=7\n"
           "foreign=2\n[Other]\nwindowX=9\n";

    VelmoraStudioConfig config;
    // The folder "none" does not exist, so there is no config.ini and the user's file is opened.
    auto store = config.OpenSettings(wxString::FromUTF8((dir.Path() / "none").string()), reset);
    EXPECT_EQ(config.windowX, 7);
    EXPECT_EQ(Sorted(VelmoraStudioConfig::GetProfileNames(*store)),
              reset ? std::vector<wxString>{"Work"}
                    : Sorted(std::vector<wxString>{"Default", "Work", "Other"}));
    // Opened anew, so the checks below see what is in the file, not what the first store holds in
    // memory.
    auto reopened = VelmoraStudioConfig::OpenStoreFile(userFile);
    EXPECT_EQ(reopened->ReadLong("/Work/windowX", 0), 7);
    // The unknown entry in the active profile goes with or without a reset, whereas the one at the
    // root goes only with it.
    EXPECT_FALSE(reopened->HasEntry("/Work/foreign"));
    EXPECT_EQ(reopened->Read("/ProfilePath", ""), "Work");
    EXPECT_TRUE(reopened->HasEntry("/rev"));
    EXPECT_TRUE(reopened->HasEntry("/portable"));
    EXPECT_EQ(reopened->HasEntry("/extra"), !reset);
  }
}

TEST(SettingsProfiles, NodeRecordsMoveToTheSerialNumber) {
  // The low bits of the serial number repeat the node ID: 66 * 2^19 + 5 = 34603013.
  const uint64_t serial = (uint64_t{66} << 19) | 5;
  VelmoraStudioConfig config;
  NodeInfo& bare = config.GetNodeInfo(5, 0);
  bare.description = "left wrist";
  bare.krynCapacity[2] = 40;
  bare.zuvoConversion[1] = 0.5;
  bare.customChannel.emplace(3, Channel(16, 2));
  bare.colour = RgbaColour(1, 2, 3);
  ASSERT_EQ(config.nodeInfo.count(5), 1u);

  // The record moves from key 5 to the serial number, so `bare` must not be used from here on.
  NodeInfo& moved = config.GetNodeInfo(5, serial);
  EXPECT_EQ(config.nodeInfo.count(5), 0u);
  ASSERT_EQ(config.nodeInfo.count(serial), 1u);
  EXPECT_EQ(moved.nodeID, 5u);
  EXPECT_EQ(moved.description, "left wrist");
  EXPECT_EQ(moved.krynCapacity, (std::map<uint32_t, int32_t>{{2, 40}}));
  EXPECT_EQ(moved.zuvoConversion, (std::map<uint32_t, double>{{1, 0.5}}));
  ASSERT_EQ(moved.customChannel.count(3), 1u);
  EXPECT_EQ(moved.customChannel.at(3), Channel(16, 2));
  EXPECT_EQ(moved.colour, RgbaColour(1, 2, 3));  // a set colour stays

  // Later, by node ID alone, the record under the serial number is found.
  EXPECT_EQ(&config.GetNodeInfo(5, 0), &moved);
  // A lookup that finds the record adds no second one.
  EXPECT_EQ(config.nodeInfo.size(), 1u);
  // A record under the serial number is not overwritten by a new bare one.
  config.GetNodeInfo(6, 0).description = "other";
  // Written straight into the map, because GetNodeInfo(5, 0) would return the record under the
  // serial number.
  config.nodeInfo[5].description = "stale";
  EXPECT_EQ(config.GetNodeInfo(5, serial).description, "left wrist");
  // The stale record is dropped, not merged into the other.
  EXPECT_EQ(config.nodeInfo.count(5), 0u);
}

TEST(SettingsProfiles, NodeRecordKeys) {
  {
    VelmoraStudioConfig config;
    config.GetNodeInfo(5, 0).description = "same";
    // Serial number and node ID give the same key here, so the move must not erase the record it
    // is to return.
    EXPECT_EQ(config.GetNodeInfo(5, 5).description, "same");  // stays under 5
    EXPECT_EQ(config.nodeInfo.size(), 1u);
  }
  {
    VelmoraStudioConfig config;
    // With neither a node ID nor a serial number the record goes under key 0 and gets no default
    // colour.
    const NodeInfo& none = config.GetNodeInfo(0, 0);
    EXPECT_EQ(config.nodeInfo.count(0), 1u);
    EXPECT_FALSE(none.colour.IsSet());
    EXPECT_EQ(none.nodeID, 0u);
  }
  {
    VelmoraStudioConfig config;
    // Bit 16 is set, so a node ID cut to 16 bits would be 7 instead of 0x10007.
    const uint64_t serial = (uint64_t{1} << 40) | 0x10007;
    EXPECT_EQ(config.GetNodeInfo(0, serial).nodeID, 0x10007u);  // low 32 bits
    // Two records with node ID 7: the lower key is found first.
    config.nodeInfo[900].nodeID = 7;
    // Inserted after 900, so finding it first depends on the order of the keys, not of insertion.
    config.nodeInfo[800].nodeID = 7;
    config.nodeInfo[800].description = "first";
    EXPECT_EQ(config.GetNodeInfo(7, 0).description, "first");
  }
}

TEST(SettingsProfiles, DefaultNodeColours) {
  // Keys 1 and 257 share a colour, as do 2 and the serial number ending in 2: the rows repeat with
  // the low 8 bits. 256, where these are 0, still has a colour of its own.
  const struct {
    uint64_t key;
    RgbaColour colour;
  } cases[] = {
      {1, RgbaColour(47, 206, 85)},   {2, RgbaColour(94, 53, 28)},
      {256, RgbaColour(0, 103, 142)}, {257, RgbaColour(47, 206, 85)},
      {255, RgbaColour(209, 0, 199)}, {(uint64_t{3} << 40) | 2, RgbaColour(94, 53, 28)},
  };
  for (const auto& c : cases) {
    VelmoraStudioConfig config;
    // A key above 32 bits does not fit the node ID parameter and is passed as a serial number.
    const NodeInfo& info = c.key <= 0xFFFFFFFF ? config.GetNodeInfo(static_cast<uint32_t>(c.key), 0)
                                               : config.GetNodeInfo(0, c.key);
    EXPECT_EQ(info.colour, c.colour) << c.key;
    EXPECT_EQ(info.colour.Alpha(), 255) << c.key;
  }
}

}  // namespace velmora::settings_profiles_test
