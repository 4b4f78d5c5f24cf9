/*
 * Checks how the lists of the settings record, each keyed by a name or number, pass through a
 * settings store: connections, nodes, plots, graph types, body parts and layouts. A test either
 * loads hand-written store text with LoadStoreText, which suits damaged and older forms, or sends
 * a filled record through SaveAndLoad and compares the two records. Values without a plain form
 * are compared by their ToString text. Custom channels also land in a table of the library outside
 * the record, so the node tests query that table too.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "SettingsStoreFile.h"
#include "dll/ConnectionSettings.h"
#include "dll/VelmoraLongOps.h"
#include "support/LogCapture.h"
#include "wx/VelmoraStudioConfig.h"

namespace velmora::velmora_studio_config_lists_test {

// A record loaded from a store file given as text (profile "Default").
VelmoraStudioConfig LoadStoreText(const std::string& text) {
  // The file and its directory last only for this call. The caller gets the record by value and
  // can no longer reach the store.
  test::SettingsStoreFile file;
  file.Write(text);
  auto store = file.Open();
  VelmoraStudioConfig config;
  config.LoadFromConfig(*store, "", false);
  return config;
}

// Saves `saved` into a fresh store and loads it into a fresh record.
VelmoraStudioConfig SaveAndLoad(VelmoraStudioConfig& saved, test::SettingsStoreFile& file) {
  {
    // Releasing this store before the next one opens makes the load read the file, not entries the
    // writer still holds in memory.
    auto store = file.Open();
    saved.SaveToConfig(*store, "");
  }
  auto store = file.Open();
  VelmoraStudioConfig loaded;
  loaded.LoadFromConfig(*store, "", false);
  return loaded;
}

// Taking the text from ToString keeps the hand-written stores in step with the format the record
// itself writes.
std::string ConnectionText(const wchar_t* name) {
  return wxString(ConnectionSettings(name, ConnectionType::Serial).ToString()).utf8_string();
}

// These names would suffer if used as they are in a config path: a slash separates groups, ".."
// climbs a level, and brackets delimit a group header in the file. "50%2F off" already looks
// escaped, so one percent-decoding too many would turn it into "50/ off".
TEST(StoredLists, ConnectionNamesComeBackUnderTheirOwnName) {
  const wchar_t* names[] = {L"/dev/serial/by-id/usb-x-if00",
                            L"/dev/ttyUSB0",
                            L"COM3",
                            L"a/b",
                            L"50%2F off",
                            L".hidden",
                            L"..",
                            L"H\u00FCfte [1]"};
  for (const wchar_t* name : names) {
    test::SettingsStoreFile file;
    VelmoraStudioConfig saved;
    saved.connections[name] = ConnectionSettings(name, ConnectionType::Serial);
    saved.portStates[name] = 2;
    const VelmoraStudioConfig loaded = SaveAndLoad(saved, file);
    // The later checks use begin(), which must not be dereferenced on an empty map, so a wrong
    // size ends the test here.
    ASSERT_EQ(loaded.connections.size(), 1u) << wxString(name);
    EXPECT_EQ(loaded.connections.begin()->first, wxString(name));
    EXPECT_EQ(loaded.connections.begin()->second.ToString(),
              saved.connections.begin()->second.ToString())
        << wxString(name);
    EXPECT_EQ(loaded.portStates.at(name), 2) << wxString(name);
  }
}

// A slash left as it is in a group path nests: "dev/ttyACM0" is a group "dev" holding a group
// "ttyACM0". Such a pair loads as one connection with the leading slash put back, a single level
// keeps its plain name, and three levels load nothing.
TEST(StoredLists, OlderNestedConnectionGroups) {
  // The settings text names /dev/ttyACM0 in every case, so the case "dev" shows that the map key
  // comes from the group path and not from this text.
  const std::string settings = ConnectionText(L"/dev/ttyACM0");
  const struct {
    const char* groups;  // below "connection"
    const char* name;    // the name it loads as; empty: none loads
  } cases[] = {
      {"dev/ttyACM0", "/dev/ttyACM0"},
      {"dev", "dev"},
      {"a/b/c", ""},
  };
  for (const auto& c : cases) {
    const VelmoraStudioConfig loaded =
        LoadStoreText(std::string("[Default/connection/") + c.groups + "]\nsettings=" + settings +
                      "\nopened=1\n");
    if (c.name[0] == '\0') {
      EXPECT_TRUE(loaded.connections.empty()) << c.groups;
      continue;
    }
    ASSERT_EQ(loaded.connections.size(), 1u) << c.groups;
    EXPECT_EQ(loaded.connections.begin()->first, c.name);
    EXPECT_EQ(loaded.portStates.at(c.name), 2) << c.groups;
  }
}

// The entry "1" loads as state 2, while "0", a missing entry and the non-number "yes" load as 0.
// The port gets a state in every case, which at() depends on because it throws for a missing key.
TEST(StoredLists, OpenedEntryGivesThePortState) {
  const std::string settings = ConnectionText(L"COM1");
  const struct {
    const char* opened;  // nullptr: no entry
    int32_t state;
  } cases[] = {{"1", 2}, {"0", 0}, {nullptr, 0}, {"yes", 0}};
  for (const auto& c : cases) {
    std::string text = "[Default/connection/COM1]\nsettings=" + settings + "\n";
    if (c.opened != nullptr) text += std::string("opened=") + c.opened + "\n";
    const VelmoraStudioConfig loaded = LoadStoreText(text);
    EXPECT_EQ(loaded.portStates.at("COM1"), c.state) << (c.opened ? c.opened : "absent");
  }
}

// A settings text that fails to parse does not cost the connection: COM2 stays in the map with
// default settings, and the failure is logged once.
TEST(StoredLists, ConnectionSettingsThatDoNotParseStayAndAreReported) {
  test::LogCapture log(-1);
  const VelmoraStudioConfig loaded =
      LoadStoreText("[Default/connection/COM2]\nsettings=ConnectionSettings --type=lots\n");
  ASSERT_EQ(loaded.connections.count("COM2"), 1u);
  EXPECT_EQ(loaded.connections.at("COM2").ToString(), ConnectionSettings().ToString());
  size_t reports = 0;
  for (const auto& site : log.Sites()) {
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // Other messages the load may log are left out of the count.
    if (site.message.rfind("Problem using ConnectionSettings for COM2 from registry: ", 0) != 0) {
      continue;
    }
    ++reports;
    EXPECT_EQ(site.function, "VelmoraStudioConfig::LoadConnections");
  }
  EXPECT_EQ(reports, 1u);
}

// Node 0 is left out of the save, so three nodes go in and two come back.
TEST(StoredLists, NodeRecordsRoundTrip) {
  test::SettingsStoreFile file;
  VelmoraStudioConfig saved;
  // The key needs more than 32 bits and has nothing to do with nodeID 77. A key cut to 32 bits, or
  // an ID derived from the key, would therefore show up.
  NodeInfo& node = saved.nodeInfo[0x1234567890ABull];
  node.nodeID = 77;
  node.colour = RgbaColour(10, 20, 30);
  node.description = wxString::FromUTF8("Left \xC3\xBC arm");
  node.krynCapacity = {{0, 5}, {7, -3}};
  // A third and the long fraction have no short exact decimal form. They compare equal after the
  // load only if enough digits were stored, and 17 significant digits suffice for any double.
  node.zuvoConversion = {{1, 1.0 / 3.0}, {2, 0.1234567890123456789}, {3, 6.02214076e23}};
  node.customChannel = {{4, Channel(16, 3)}, {255, Channel(32, 1)}};
  saved.nodeInfo[9].nodeID = 9;  // no colour, no description
  saved.nodeInfo[0].nodeID = 1;  // never saved
  const VelmoraStudioConfig loaded = SaveAndLoad(saved, file);
  // Looking at the file's text shows that the group was never written. The size of the loaded map
  // alone could not tell that from a group skipped while loading.
  EXPECT_EQ(file.Text().find("[Default/nodeInfo/0]"), std::string::npos);
  ASSERT_EQ(loaded.nodeInfo.size(), 2u);
  const NodeInfo& back = loaded.nodeInfo.at(0x1234567890ABull);
  EXPECT_EQ(back.nodeID, 77u);
  EXPECT_EQ(back.colour.ToCssText(), node.colour.ToCssText());
  EXPECT_EQ(back.description, node.description);
  EXPECT_EQ(back.krynCapacity, node.krynCapacity);
  // Conversion factors come back to the last bit.
  EXPECT_EQ(back.zuvoConversion, node.zuvoConversion);
  EXPECT_EQ(back.customChannel, node.customChannel);
  // Loading also registers the channels with the library, under the node's full 64-bit key.
  EXPECT_EQ(CustomChannelGet(0x1234567890ABull), node.customChannel);
  EXPECT_FALSE(loaded.nodeInfo.at(9).colour.IsSet());
  EXPECT_EQ(loaded.nodeInfo.at(9).description, "");
  // The library's table is not part of the record, so the entry is removed here to keep it from
  // reaching later tests in the same process.
  CustomChannelRemove(0x1234567890ABull, -1);
}

// Leading blanks are skipped and text after the digits is ignored, so "14abc" gives 14.
// 18446744073709551615 is 2^64 - 1, the largest key. One more drops the group instead of wrapping
// to 0 or stopping at the maximum. "-5" is dropped too, although C's strtoull would accept it and
// wrap it to 2^64 - 5.
TEST(StoredLists, NodeGroupsAreKeyedByTheirLeadingNumber) {
  const struct {
    const char* group;
    bool loads;
    uint64_t key;
  } cases[] = {
      {"12", true, 12},
      {"  13", true, 13},
      {"14abc", true, 14},
      {"18446744073709551615", true, 18446744073709551615ull},
      {"18446744073709551616", false, 0},
      {"99999999999999999999999", false, 0},
      {"abc", false, 0},
      {"-5", false, 0},
  };
  for (const auto& c : cases) {
    const VelmoraStudioConfig loaded =
        LoadStoreText(std::string("[Default/nodeInfo/") + c.group + "]\ndescription=d\n");
    if (!c.loads) {
      EXPECT_TRUE(loaded.nodeInfo.empty()) << c.group;
      continue;
    }
    ASSERT_EQ(loaded.nodeInfo.count(c.key), 1u) << c.group;
    // Without "nodeID" the low 32 bits of the key.
    EXPECT_EQ(loaded.nodeInfo.at(c.key).nodeID, static_cast<uint32_t>(c.key)) << c.group;
    EXPECT_EQ(loaded.nodeInfo.at(c.key).description, "d") << c.group;
  }
}

// A bad entry costs at most itself: the node still loads, and so do the sound entries next to the
// bad ones.
TEST(StoredLists, HostileNodeEntries) {
  test::LogCapture log(1);
  // This is 2^32 + 5, written as 4294967301 in the group names below. The group has no nodeID
  // entry, so the low 32 bits give the 5 expected further down.
  const uint64_t key = 0x100000005ull;
  const VelmoraStudioConfig loaded = LoadStoreText(
      "[Default/nodeInfo/4294967301]\n"
      "colour=not a colour\n"
      "[Default/nodeInfo/4294967301/krynCapacity]\n"
      "1=0\n2=40\nx=7\n3=many\n"
      "[Default/nodeInfo/4294967301/zuvoConversion]\n"
      "1=2.5\n2=abc\nthree=3\n"
      "[Default/nodeInfo/4294967301/customChannel]\n"
      "7=--nValues=lots\nseven=" +
      wxString(Channel(16, 2).ToString()).utf8_string() + "\n");
  ASSERT_EQ(loaded.nodeInfo.count(key), 1u);
  const NodeInfo& node = loaded.nodeInfo.at(key);
  EXPECT_EQ(node.nodeID, 5u);
  EXPECT_FALSE(node.colour.IsSet());
  // Only 2=40 remains. A capacity of 0 is not kept, and neither is an entry whose key or value is
  // not a number.
  EXPECT_EQ(node.krynCapacity, (std::map<uint32_t, int32_t>{{2, 40}}));
  // Conversion factors differ from capacities here: a value that does not parse keeps its place as
  // NaN, so "2=abc" still counts. Only the key "three" is dropped.
  ASSERT_EQ(node.zuvoConversion.size(), 2u);
  EXPECT_EQ(node.zuvoConversion.at(1), 2.5);
  // NaN is unequal even to itself, so an equality check could never pass.
  EXPECT_TRUE(std::isnan(node.zuvoConversion.at(2)));
  // Entry 7 has a text that does not parse, and "seven" has a sound text under a key that is no
  // number. Neither reaches the record or the library's table.
  EXPECT_TRUE(node.customChannel.empty());
  EXPECT_TRUE(CustomChannelGet(key).empty());
  size_t reports = 0;
  for (const auto& message : log.Messages()) {
    if (message.rfind("Problem using velmora::Channel: ", 0) == 0) ++reports;
  }
  // Only the text under 7 is reported as a channel problem. The entry under "seven" is passed over
  // without such a report.
  EXPECT_EQ(reports, 1u);
}

// Factors of about six significant digits must load as exactly the double the same literal gives
// in C++, with an exponent, a sign or blanks around the number. Key 0 is valid here, unlike node
// key 0 in the older lists below.
TEST(StoredLists, ConversionFactorsOfTheShortFormStillLoad) {
  const struct {
    const char* text;
    double value;
  } cases[] = {{"0.333333", 0.333333}, {"6.02214e+23", 6.02214e23}, {"-1e-05", -1e-5}, {" 2 ", 2}};
  for (const auto& c : cases) {
    const VelmoraStudioConfig loaded =
        LoadStoreText(std::string("[Default/nodeInfo/3/zuvoConversion]\n0=") + c.text + "\n");
    EXPECT_EQ(loaded.nodeInfo.at(3).zuvoConversion.at(0), c.value) << c.text;
  }
}

// The older form kept colours and descriptions in two separate lists keyed by node. The load
// merges them: 21 takes one value from each list and 22 has a description only. Key 0 and keys
// that are not numbers are dropped, which leaves two nodes from seven entries.
TEST(StoredLists, OlderColourAndDescriptionLists) {
  const VelmoraStudioConfig loaded = LoadStoreText(
      "[Default/NodeColor]\n0=#ff0000\n21=#00ff00\nabc=#0000ff\n"
      "[Default/NodeDescription]\n0=zero\n21=twenty-one\n22=twenty-two\nx=ex\n");
  ASSERT_EQ(loaded.nodeInfo.size(), 2u);
  EXPECT_EQ(loaded.nodeInfo.at(21).nodeID, 21u);
  ASSERT_TRUE(loaded.nodeInfo.at(21).colour.IsSet());
  // The dropped colours #ff0000 and #0000ff both have a green part of 0, so 255 proves that node
  // 21 got its own entry.
  EXPECT_EQ(loaded.nodeInfo.at(21).colour.Green(), 255);
  EXPECT_EQ(loaded.nodeInfo.at(21).description, "twenty-one");
  EXPECT_EQ(loaded.nodeInfo.at(22).nodeID, 22u);
  EXPECT_EQ(loaded.nodeInfo.at(22).description, "twenty-two");
  EXPECT_FALSE(loaded.nodeInfo.at(22).colour.IsSet());
}

// The plot table is a grid of four columns kept as a flat list, so group "1_1" is index 1 * 4 + 1
// = 5, the slot the older group "5" names. In the first case both the graph and the hidden flag
// must come from "1_1", as the older group holds different values for each.
TEST(StoredLists, PlotTable) {
  const struct {
    const char* text;
    size_t index;
    const char* spec;
    bool hidden;
  } cases[] = {
      // The row-and-column group wins over the older index group.
      {"[Default/Plot/5]\ngraphTypeStr=Gyroscope_0_0__\ngraphHidden=1\n"
       "[Default/Plot/1_1]\ngraphTypeStr=Compass_2_0__\ngraphHidden=0\n",
       5, "Compass_2_0__", false},
      {"[Default/Plot/15]\ngraphTypeStr=Gyroscope_1_0__\ngraphHidden=0\n", 15, "Gyroscope_1_0__",
       false},
      // An absent entry keeps the default grid's.
      {"[Default/Plot/0_0]\ngraphHidden=1\n", 0, "Acceleration_0_0__", true},
  };
  for (const auto& c : cases) {
    const VelmoraStudioConfig loaded = LoadStoreText(c.text);
    EXPECT_EQ(loaded.plotSpecs.at(c.index).ToString(), c.spec) << c.text;
    EXPECT_EQ(loaded.plotHidden.at(c.index), c.hidden) << c.text;
  }
}

TEST(StoredLists, PlotTableRoundTrip) {
  test::SettingsStoreFile file;
  VelmoraStudioConfig saved;
  // Neighbouring slots differ in i % 3 and in the hidden flag, so an index off by one shows up.
  for (size_t i = 0; i < 16; ++i) {
    saved.plotSpecs[i] = GraphSpec(ValueType::Gyroscope, static_cast<uint32_t>(i % 3),
                                   GroupFunction::None, ValueFunction::None);
    saved.plotHidden[i] = i % 2 == 0;
  }
  // An absent entry would load as the default grid's graph, so this slot shows that a
  // default-constructed spec is really written and read back.
  saved.plotSpecs[7] = GraphSpec();
  const VelmoraStudioConfig loaded = SaveAndLoad(saved, file);
  for (size_t i = 0; i < 16; ++i) {
    EXPECT_EQ(loaded.plotSpecs[i].ToString(), saved.plotSpecs[i].ToString()) << i;
    EXPECT_EQ(loaded.plotHidden[i], saved.plotHidden[i]) << i;
  }
}

// One store holds several kinds of graph type group: old RSSI names, a group with a label alone,
// and one with some of its limits. Loading acts on the record and on the store, so both are
// checked, and a later save must write out what the load filled in.
TEST(StoredLists, GraphTypes) {
  test::SettingsStoreFile file;
  file.Write(
      "[Default/GraphType/rssi]\nlabel=old\n"
      "[Default/GraphType/RSSI_0_0__]\nlabel=gone\n"
      "[Default/GraphType/RSSI_0_0__FFT]\nlabel=gone too\n"
      "[Default/GraphType/Gyroscope_0_0__]\nlabel=Spin\n"
      "[Default/GraphType/Compass_1_0__]\nlabel=North\nYmin=-7.5\nYminLocked=1\nXmax=3\n");
  VelmoraStudioConfig loaded;
  {
    auto store = file.Open();
    loaded.LoadFromConfig(*store, "", false);
    // Loading is not read-only: it deletes the two RSSI groups from the store it reads.
    EXPECT_FALSE(store->HasGroup("/Default/GraphType/RSSI_0_0__"));
    EXPECT_FALSE(store->HasGroup("/Default/GraphType/RSSI_0_0__FFT"));
  }
  const GraphSpec status(ValueType::Status, 3, GroupFunction::None, ValueFunction::None);
  VelmoraStudioConfig fresh;
  // The status graph gets the label a fresh record would give it, and none of the old texts "old",
  // "gone" or "gone too".
  EXPECT_EQ(loaded.GraphLabels().at(status), fresh.GetGraphLabel(status, true));
  const GraphSpec gyro(wxString("Gyroscope_0_0__"));
  const GraphSpec compass(wxString("Compass_1_0__"));
  EXPECT_EQ(loaded.GraphLabels().at(gyro), "Spin");
  EXPECT_EQ(loaded.GraphLabels().at(compass), "North");
  // The gyroscope group stores a label alone and so shows the fallback limits, -2 to 2 and 0 to
  // 10, all unlocked. The compass group differs just where it has entries: Ymin -7.5 with its
  // lock, and Xmax 3.
  const struct {
    const GraphSpec* spec;
    double yMin, yMax, xMin, xMax;
    bool yMinLocked;
  } limits[] = {{&gyro, -2, 2, 0, 10, false}, {&compass, -7.5, 2, 0, 3, true}};
  for (const auto& l : limits) {
    const GraphSpec& s = *l.spec;
    EXPECT_EQ(loaded.yMin.at(s), l.yMin) << s.ToString();
    EXPECT_EQ(loaded.yMax.at(s), l.yMax) << s.ToString();
    EXPECT_EQ(loaded.xMin.at(s), l.xMin) << s.ToString();
    EXPECT_EQ(loaded.xMax.at(s), l.xMax) << s.ToString();
    EXPECT_EQ(loaded.yMinLocked.at(s), l.yMinLocked) << s.ToString();
    EXPECT_FALSE(loaded.yMaxLocked.at(s)) << s.ToString();
    EXPECT_FALSE(loaded.xMinLocked.at(s)) << s.ToString();
    EXPECT_FALSE(loaded.xMaxLocked.at(s)) << s.ToString();
  }
  // The next save writes the limits a label-only group gained.
  {
    auto store = file.Open();
    loaded.SaveToConfig(*store, "");
  }
  auto store = file.Open();
  const struct {
    const char* path;
    const char* text;
  } stored[] = {
      {"/Default/GraphType/Gyroscope_0_0__/Ymin", "-2"},
      {"/Default/GraphType/Gyroscope_0_0__/Ymax", "2"},
      {"/Default/GraphType/Gyroscope_0_0__/Xmin", "0"},
      {"/Default/GraphType/Gyroscope_0_0__/Xmax", "10"},
      {"/Default/GraphType/Gyroscope_0_0__/XmaxLocked", "0"},
      {"/Default/GraphType/Compass_1_0__/Ymin", "-7.5"},
      {"/Default/GraphType/Compass_1_0__/YminLocked", "1"},
  };
  for (const auto& s : stored) {
    // Reading the entry as text checks the number format as well as the value: "2" is expected,
    // not "2.0".
    wxString text;
    EXPECT_TRUE(store->Read(s.path, &text)) << s.path;
    EXPECT_EQ(text, s.text) << s.path;
  }
}

// A limit set in the record does not create a group by itself. This is the reverse of the
// label-only group above, which gains its limits on loading because it has a label.
TEST(StoredLists, LimitsWithoutALabelAreNotSaved) {
  test::SettingsStoreFile file;
  VelmoraStudioConfig saved;
  const GraphSpec gyro(ValueType::Gyroscope, 2, GroupFunction::None, ValueFunction::None);
  saved.yMin[gyro] = -1;
  auto store = file.Open();
  saved.SaveToConfig(*store, "");
  EXPECT_FALSE(store->HasGroup("/Default/GraphType/" + gyro.ToString()));
}

// The key is the leading number, so "3abc" is part 3. Unlike node groups, a name without a number
// is not dropped but loads as part 0. Part 9 has an unreadable text, so it is kept with default
// settings and reported once.
TEST(StoredLists, BodyParts) {
  const std::string arm = BodySettings("Arm", 4, 300, 80, 60, 2).ToString().utf8_string();
  const std::string leg = BodySettings("Leg", 5, 400, 90, 70, 1).ToString().utf8_string();
  test::LogCapture log(1);
  const VelmoraStudioConfig loaded =
      LoadStoreText("[Default/body]\n3abc=" + arm + "\nfoot=" + leg + "\n9=not a body\n");
  EXPECT_EQ(loaded.bodyParts.at(3).ToString().utf8_string(), arm);
  EXPECT_EQ(loaded.bodyParts.at(0).ToString().utf8_string(), leg);
  EXPECT_EQ(loaded.bodyParts.at(9).ToString(), BodySettings().ToString());
  size_t reports = 0;
  for (const auto& message : log.Messages()) {
    if (message.rfind("Problem using BodySettings for 9 from registry: ", 0) == 0) ++reports;
  }
  EXPECT_EQ(reports, 1u);
}

// Body parts are written in user mode 2, or in any case shown here where the profile already has a
// body group. Otherwise the save leaves them out, and part 2 is missing after the load.
TEST(StoredLists, BodyPartsAreKeptByModeOrWhenStored) {
  const struct {
    int32_t userMode;
    bool storedBefore;
    bool saved;
  } cases[] = {{0, false, false}, {0, true, true}, {2, false, true}};
  for (const auto& c : cases) {
    test::SettingsStoreFile file;
    // The old entry is no valid body text. The presence of the group is enough to have the
    // record's parts written.
    if (c.storedBefore) file.Write("[Default/body]\n1=x\n");
    VelmoraStudioConfig config;
    config.SetUserMode(c.userMode);
    config.bodyParts[2] = BodySettings("Hip", 1, 2, 3, 4, 1);
    const VelmoraStudioConfig loaded = SaveAndLoad(config, file);
    EXPECT_EQ(loaded.bodyParts.count(2), c.saved ? 1u : 0u) << c.userMode << c.storedBefore;
  }
}

// The graph list must match rows times columns whatever the store says. With 2 by 3 and only "0_0"
// stored, six graphs exist and the last, index 5, is disabled. A count of 1000 rows turns the
// whole layout into 4 by 4, replacing the 5 columns too. Negative or absent rows become 0, which
// leaves no graphs.
TEST(StoredLists, PlotLayouts) {
  const struct {
    const char* text;
    uint32_t rows, columns;
    size_t disabled;  // index of a graph expected disabled; SIZE_MAX: none
  } cases[] = {
      {"[Default/plotLayouts/L]\nrows=2\ncolumns=3\n"
       "[Default/plotLayouts/L/0_0]\ngraphTypeStr=Gyroscope_0_0__\n",
       2, 3, 5},
      {"[Default/plotLayouts/L]\nrows=1000\ncolumns=5\n", 4, 4, 15},
      {"[Default/plotLayouts/L]\nrows=-3\ncolumns=2\n", 0, 2, SIZE_MAX},
      {"[Default/plotLayouts/L]\ncolumns=2\n", 0, 2, SIZE_MAX},
  };
  for (const auto& c : cases) {
    const VelmoraStudioConfig loaded = LoadStoreText(c.text);
    ASSERT_EQ(loaded.plotLayouts.size(), 1u) << c.text;
    const PlotLayout& layout = loaded.plotLayouts[0];
    EXPECT_EQ(layout.name, "L");
    EXPECT_EQ(layout.rows, c.rows) << c.text;
    EXPECT_EQ(layout.columns, c.columns) << c.text;
    ASSERT_EQ(layout.graphs.size(), static_cast<size_t>(c.rows) * c.columns) << c.text;
    if (c.disabled != SIZE_MAX) {
      EXPECT_TRUE(layout.graphs.at(c.disabled).IsDisabled()) << c.text;
    }
  }
}

// The store lists groups by name, so layouts come back in that order.
TEST(StoredLists, PlotLayoutsRoundTrip) {
  test::SettingsStoreFile file;
  VelmoraStudioConfig saved;
  // The names hold a slash, a percent sign and a backslash, which must survive as group names, and
  // they are not in sorted order.
  const wchar_t* names[] = {L"Zeta", L"/dev/usb layout", L"50% \\%x", L"Alpha"};
  uint32_t n = 1;
  for (const wchar_t* name : names) {
    PlotLayout layout(name);
    // As n runs from 1 to 4 the layouts are 1 by 4, 2 by 3, 3 by 2 and 4 by 1. Rows and columns
    // differ in each, so swapping them is noticed.
    layout.rows = n;
    layout.columns = 5 - n;
    for (uint32_t i = 0; i < layout.rows * layout.columns; ++i) {
      layout.graphs.emplace_back(ValueType::Acceleration, i % 3, GroupFunction::None,
                                 ValueFunction::None);
    }
    saved.plotLayouts.push_back(layout);
    ++n;
  }
  const VelmoraStudioConfig loaded = SaveAndLoad(saved, file);
  ASSERT_EQ(loaded.plotLayouts.size(), saved.plotLayouts.size());
  const wxString order[] = {"/dev/usb layout", "50% \\%x", "Alpha", "Zeta"};
  for (size_t i = 0; i < saved.plotLayouts.size(); ++i) {
    const PlotLayout& b = loaded.plotLayouts[i];
    EXPECT_EQ(b.name, order[i]) << i;
    // Loaded and saved layouts are in different orders, so the partner is found by name and not by
    // index. The names are unique, so at most one matches.
    const PlotLayout* a = nullptr;
    for (const PlotLayout& s : saved.plotLayouts) {
      if (s.name == b.name) a = &s;
    }
    ASSERT_NE(a, nullptr) << b.name;
    EXPECT_EQ(b.rows, a->rows) << b.name;
    EXPECT_EQ(b.columns, a->columns) << b.name;
    ASSERT_EQ(b.graphs.size(), a->graphs.size()) << b.name;
    for (size_t g = 0; g < a->graphs.size(); ++g) {
      EXPECT_EQ(b.graphs[g].ToString(), a->graphs[g].ToString()) << b.name << " " << g;
    }
  }
}

}  // namespace velmora::velmora_studio_config_lists_test
