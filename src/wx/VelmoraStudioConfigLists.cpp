// The keyed groups of the settings store: saved connections, node records,
// the plot grid, graph labels with their axis limits, body parts and plot
// layouts. Each loader starts in the profile group and leaves the store there.
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dll/DebugLog.h"
#include "dll/VelmoraLongOps.h"
#include "wx/GuiText.h"
#include "wx/SettingsText.h"
#include "wx/VelmoraStudioConfig.h"

namespace {

// Layouts are applied to the 4 x 4 plot grid; larger stored sizes come from a
// damaged store and would only make huge layouts.
constexpr uint32_t kListsMaxLayoutSide = 4;

// Copies the names out first because the enumeration runs on the current path. Callers move into
// each group with SetPath, which must not happen while the enumeration is still going. The names
// cover one level only.
std::vector<wxString> ListsGroupNames(wxConfigBase& config) {
  std::vector<wxString> names;
  wxString name;
  long cookie = 0;
  for (bool more = config.GetFirstGroup(name, cookie); more;
       more = config.GetNextGroup(name, cookie)) {
    names.push_back(name);
  }
  return names;
}

// Direct entries of the current group only; names inside its subgroups are left out.
std::vector<wxString> ListsEntryNames(wxConfigBase& config) {
  std::vector<wxString> names;
  wxString name;
  long cookie = 0;
  for (bool more = config.GetFirstEntry(name, cookie); more;
       more = config.GetNextEntry(name, cookie)) {
    names.push_back(name);
  }
  return names;
}

// The unsigned decimal number at the start of a text (leading blanks
// skipped); none when there are no digits or the number exceeds `limit`.
std::optional<uint64_t> ListsLeadingNumber(const wxString& text, uint64_t limit) {
  size_t i = 0;
  while (i < text.length() && wxIsspace(text[i])) ++i;
  // One digit is enough to go on: "12abc" gives 12, while "" and "-5" give none.
  if (i >= text.length() || text[i] < '0' || text[i] > '9') return std::nullopt;
  uint64_t value = 0;
  for (; i < text.length() && text[i] >= '0' && text[i] <= '9'; ++i) {
    const uint64_t digit = static_cast<uint64_t>(text[i].GetValue() - '0');
    // Tests before multiplying, so the sum can neither pass `limit` nor wrap. With limit
    // 4294967295 and value 429496729, digit 5 is compared against 429496729 and taken, digit 6
    // against 429496728 and refused. The limit must be at least 9, or the subtraction could wrap.
    if (value > (limit - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

// An entry name that is a whole unsigned 32-bit decimal number.
std::optional<uint32_t> ListsEntryNumber(const wxString& name) {
  wxString trimmed = name;
  trimmed.Trim(true).Trim(false);
  size_t end = 0;
  while (end < trimmed.length() && trimmed[end] >= '0' && trimmed[end] <= '9') ++end;
  // " 7 " is 7 after trimming, but "7a", "-7" and "" give none. 4294967296 passes this test and is
  // refused by the limit below.
  if (end == 0 || end != trimmed.length()) return std::nullopt;
  const auto value = ListsLeadingNumber(trimmed, std::numeric_limits<uint32_t>::max());
  if (!value) return std::nullopt;
  return static_cast<uint32_t>(*value);
}

// Absent, blank and malformed values all give none, so a caller cannot tell them apart. The whole
// text has to be a base-10 number: "12px" is refused, not read as 12.
std::optional<int64_t> ListsReadInteger(wxConfigBase& config, const wxString& key) {
  wxString text;
  if (!config.Read(key, &text)) return std::nullopt;
  text.Trim(true).Trim(false);
  wxLongLong_t value = 0;
  if (text.empty() || !text.ToLongLong(&value, 10)) return std::nullopt;
  return value;
}

// Absent: the fallback; present but not a real: NaN when `badIsNaN`, else
// the fallback.
double ListsReadReal(wxConfigBase& config, const wxString& key, double fallback,
                     bool badIsNaN = false) {
  wxString text;
  if (!config.Read(key, &text)) return fallback;
  text.Trim(true).Trim(false);
  double value = 0;
  // ToCDouble expects a decimal point whatever the user's locale, and succeeds only when the whole
  // text is a number.
  if (text.empty() || !text.ToCDouble(&value)) {
    return badIsNaN ? std::numeric_limits<double>::quiet_NaN() : fallback;
  }
  return value;
}

// Any nonzero integer is true. A word such as "true" is no integer and gives the fallback;
// wxConfig writes a bool as 1 or 0, so saved flags read back.
bool ListsReadBool(wxConfigBase& config, const wxString& key, bool fallback) {
  const auto value = ListsReadInteger(config, key);
  return value ? *value != 0 : fallback;
}

// Every digit a double carries, whatever the locale: the factor reads back
// exactly.
wxString ListsExactReal(double value) {
  char buffer[64];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 17);
  // to_chars writes no terminating zero, so the length is passed. With 17 significant digits the
  // text takes at most 24 characters, well inside the buffer.
  return wxString::FromAscii(buffer, static_cast<size_t>(result.ptr - buffer));
}

// Row first, both counted from 0: row 1, column 2 is "1_2". Loaders and savers share this form, so
// changing it would leave stored cells unread.
wxString ListsCell(uint32_t row, uint32_t column) { return wxString::Format("%u_%u", row, column); }

// Expects the store in the nodeInfo group, since `group` is relative to it. A record already under
// the key is reused: its node ID, colour and description are replaced even when the entries are
// absent, while capacities, factors and channels are added to those it holds.
void ListsLoadNodeGroup(VelmoraStudioConfig& c, wxConfigBase& config, const wxString& group,
                        uint64_t key) {
  NodeInfo& node = c.nodeInfo[key];
  const wxString home = config.GetPath();
  config.SetPath(group);
  if (const auto id = ListsReadInteger(config, "nodeID")) {
    // ListsSaveNodes writes the ID as a signed 32-bit number, so 0xFFFFFFFF is stored as -1; the
    // cast turns that back into 4294967295.
    node.nodeID = static_cast<uint32_t>(*id);
  } else {
    // For a record still keyed by its node ID, the low 32 bits of the key are that ID.
    node.nodeID = static_cast<uint32_t>(key & 0xFFFFFFFFu);
  }
  const auto colour = RgbaColour::FromCssText(config.Read("colour", wxString()));
  node.colour = colour ? *colour : RgbaColour();
  node.description = config.Read("description", wxString());
  // SetPath creates a group that does not exist, so each subgroup is tested before it is entered.
  if (config.HasGroup("krynCapacity")) {
    config.SetPath("krynCapacity");
    for (const wxString& name : ListsEntryNames(config)) {
      const auto n = ListsEntryNumber(name);
      const auto value = ListsReadInteger(config, name);
      // A zero capacity is treated like an absent one and gets no map entry.
      if (n && value && *value != 0) node.krynCapacity[*n] = static_cast<int32_t>(*value);
    }
    config.SetPath("..");
  }
  if (config.HasGroup("zuvoConversion")) {
    config.SetPath("zuvoConversion");
    for (const wxString& name : ListsEntryNames(config)) {
      if (const auto n = ListsEntryNumber(name)) {
        // An unreadable factor is kept as NaN, not dropped, so its number stays in the map.
        node.zuvoConversion[*n] =
            ListsReadReal(config, name, std::numeric_limits<double>::quiet_NaN(), true);
      }
    }
    config.SetPath("..");
  }
  if (config.HasGroup("customChannel")) {
    config.SetPath("customChannel");
    for (const wxString& name : ListsEntryNames(config)) {
      const auto n = ListsEntryNumber(name);
      if (!n) continue;
      try {
        // The channel is built before it is used, so if the constructor throws, neither the record
        // nor CustomChannelAdd receives it. The failure is logged and the loop goes on with the
        // next entry.
        const velmora::Channel channel(config.Read(name, wxString()).ToStdWstring());
        node.customChannel[*n] = channel;
        velmora::CustomChannelAdd(key, static_cast<int32_t>(*n), channel);
      } catch (const std::exception& e) {
        VM_LOG(1, "Problem using velmora::Channel: " << e);
      }
    }
  }
  config.SetPath(home);
}

// The per-node groups are read first and the flat lists after them, so where both describe the
// same node number, the flat colour or description is the one that stays.
void ListsLoadNodes(VelmoraStudioConfig& c, wxConfigBase& config) {
  const wxString home = config.GetPath();
  if (config.HasGroup("nodeInfo")) {
    config.SetPath(home + "/nodeInfo");
    for (const wxString& group : ListsGroupNames(config)) {
      // Leading digits are enough here: "123x" loads as node 123. Names without them, and numbers
      // beyond 64 bits, are skipped.
      const auto key = ListsLeadingNumber(group, std::numeric_limits<uint64_t>::max());
      if (!key) continue;
      ListsLoadNodeGroup(c, config, group, *key);
    }
    config.SetPath(home);
  }
  // Older stores kept colours and descriptions in flat lists keyed by node.
  for (const bool colours : {true, false}) {
    const wxString group = colours ? "NodeColor" : "NodeDescription";
    if (!config.HasGroup(group)) continue;
    config.SetPath(home + "/" + group);
    for (const wxString& name : ListsEntryNames(config)) {
      const auto n = ListsEntryNumber(name);
      // Key 0 stands for no node; ListsSaveNodes leaves it out as well.
      if (!n || *n == 0) continue;
      NodeInfo& node = c.nodeInfo[*n];
      node.nodeID = *n;
      const wxString text = config.Read(name, wxString());
      if (colours) {
        const auto colour = RgbaColour::FromCssText(text);
        node.colour = colour ? *colour : RgbaColour();
      } else {
        node.description = text;
      }
    }
    config.SetPath(home);
  }
}

void ListsSaveNodes(const VelmoraStudioConfig& c, wxConfigBase& config) {
  const wxString home = config.GetPath();
  for (const auto& [key, node] : c.nodeInfo) {
    if (key == 0) continue;
    // The full path is built for each record, because the store is still inside the previous
    // node's group and a relative name would nest the new one there.
    const wxString group =
        home + wxString::Format("/nodeInfo/%llu", static_cast<unsigned long long>(key));
    config.SetPath(group);
    config.Write("nodeID", static_cast<long>(static_cast<int32_t>(node.nodeID)));
    config.Write("colour", node.colour.IsSet() ? node.colour.ToCssText() : wxString());
    config.Write("description", node.description);
    for (const auto& [n, capacity] : node.krynCapacity) {
      config.Write(wxString::Format("krynCapacity/%u", n), static_cast<long>(capacity));
    }
    for (const auto& [n, factor] : node.zuvoConversion) {
      config.Write(wxString::Format("zuvoConversion/%u", n), ListsExactReal(factor));
    }
    for (const auto& [n, channel] : node.customChannel) {
      config.Write(wxString::Format("customChannel/%u", n), wxString(channel.ToString()));
    }
  }
  config.SetPath(home);
}

// Expects the store in the cell's group. Both reads default to what the cell holds now, so a
// missing entry does not reset it.
void ListsLoadPlotCell(VelmoraStudioConfig& c, wxConfigBase& config, size_t index) {
  const wxString text = config.Read("graphTypeStr", c.plotSpecs[index].ToString());
  c.plotSpecs[index] = GraphSpec(text);
  c.plotHidden[index] = ListsReadBool(config, "graphHidden", c.plotHidden[index]);
}

void ListsLoadPlots(VelmoraStudioConfig& c, wxConfigBase& config) {
  const wxString home = config.GetPath();
  if (!config.HasGroup("Plot")) return;
  // The cells are indexed without a check below, so both vectors get their 16 elements first.
  c.plotSpecs.resize(16);
  c.plotHidden.resize(16, true);
  for (uint32_t row = 0; row < 4; ++row) {
    for (uint32_t column = 0; column < 4; ++column) {
      const uint32_t index = row * 4 + column;
      // The older group by index first, so that the row-and-column one wins.
      for (const wxString& group : {wxString::Format("%u", index), ListsCell(row, column)}) {
        // The previous pass may have entered a cell's group, so the path goes back before each
        // relative lookup. Row 1, column 2 tries "6" and then "1_2"; an entry found only in "6"
        // survives, as the second pass defaults to the current cell.
        config.SetPath(home + "/Plot");
        if (!config.HasGroup(group)) continue;
        config.SetPath(group);
        ListsLoadPlotCell(c, config, index);
      }
    }
  }
  config.SetPath(home);
}

void ListsSavePlots(const VelmoraStudioConfig& c, wxConfigBase& config) {
  for (uint32_t row = 0; row < 4; ++row) {
    for (uint32_t column = 0; column < 4; ++column) {
      const size_t index = row * 4 + column;
      const wxString group = "Plot/" + ListsCell(row, column) + "/";
      // A cell beyond the end of either vector is written with a default spec or as hidden, so the
      // store gets all 16 cells whatever the sizes.
      const GraphSpec spec = index < c.plotSpecs.size() ? c.plotSpecs[index] : GraphSpec();
      const bool hidden = index < c.plotHidden.size() ? c.plotHidden[index] : true;
      config.Write(group + "graphTypeStr", spec.ToString());
      config.Write(group + "graphHidden", hidden);
    }
  }
}

template <class T>
T ListsCurrent(const std::map<GraphSpec, T>& values, const GraphSpec& spec, T fallback) {
  // operator[] is not available on a const map, and would add an entry for a graph that has none.
  const auto found = values.find(spec);
  return found == values.end() ? fallback : found->second;
}

void ListsLoadGraphTypes(VelmoraStudioConfig& c, wxConfigBase& config) {
  const wxString home = config.GetPath();
  if (!config.HasGroup("GraphType")) return;
  config.SetPath(home + "/GraphType");
  std::vector<wxString> names;
  // Subgroups are listed only when GraphType has no entries of its own; otherwise `names` stays
  // empty and just the deletions at the end run.
  if (config.GetNumberOfEntries(false) == 0) names = ListsGroupNames(config);
  for (wxString name : names) {
    config.SetPath(home + "/GraphType/" + name);
    if (config.GetNumberOfEntries(false) == 0) continue;
    if (name.IsSameAs("RSSI", false)) {
      // The older name of the signal-strength status graph.
      name = "Status_3_0__";
      const GraphSpec status(velmora::ValueType::Status, 3, velmora::GroupFunction::None,
                             velmora::ValueFunction::None);
      // Replaces the stored label, so the read below returns the status graph's default one. The
      // path stays in the old group, and the limits are still read from there.
      config.Write("label", c.GetGraphLabel(status, true));
    }
    const GraphSpec spec(name);
    // GetGraphLabel runs even when a label is stored, so each graph loaded here enters the label
    // cache. ListsSaveGraphTypes walks that cache and would otherwise leave the graph out.
    const wxString label = config.Read("label", c.GetGraphLabel(spec, true));
    c.SetGraphLabel(spec, label);  // a refused label keeps the default one
    // A limit falls back to the record's current value, then to a fixed range: -2 to 2 for Y, 0 to
    // 10 for X. An unreadable number counts as absent.
    c.yMin[spec] = ListsReadReal(config, "Ymin", ListsCurrent(c.yMin, spec, -2.0));
    c.yMax[spec] = ListsReadReal(config, "Ymax", ListsCurrent(c.yMax, spec, 2.0));
    c.yMinLocked[spec] =
        ListsReadBool(config, "YminLocked", ListsCurrent(c.yMinLocked, spec, false));
    c.yMaxLocked[spec] =
        ListsReadBool(config, "YmaxLocked", ListsCurrent(c.yMaxLocked, spec, false));
    c.xMin[spec] = ListsReadReal(config, "Xmin", ListsCurrent(c.xMin, spec, 0.0));
    c.xMax[spec] = ListsReadReal(config, "Xmax", ListsCurrent(c.xMax, spec, 10.0));
    c.xMinLocked[spec] =
        ListsReadBool(config, "XminLocked", ListsCurrent(c.xMinLocked, spec, false));
    c.xMaxLocked[spec] =
        ListsReadBool(config, "XmaxLocked", ListsCurrent(c.xMaxLocked, spec, false));
  }
  // The deletions use relative names, so the path must be back at GraphType. They come after the
  // loop so that the groups listed earlier still exist when visited.
  config.SetPath(home + "/GraphType");
  config.DeleteGroup("RSSI_0_0__");
  config.DeleteGroup("RSSI_0_0__FFT");
  config.SetPath(home);
}

void ListsSaveLimit(wxConfigBase& config, const wxString& group, const char* key,
                    const std::map<GraphSpec, double>& values,
                    const std::map<GraphSpec, bool>& locks, const GraphSpec& spec) {
  const auto value = values.find(spec);
  // Without a value its lock is not written either, even when `locks` has one.
  if (value == values.end()) return;
  config.Write(group + key, DoubleToString(value->second));
  config.Write(group + key + "Locked", ListsCurrent(locks, spec, false));
}

// The label cache decides which graphs are stored; limits of a graph without a cached label are
// not written. Groups are named by the spec's text, which the loader parses back, and not by the
// label, which can be customised.
void ListsSaveGraphTypes(const VelmoraStudioConfig& c, wxConfigBase& config) {
  for (const auto& [spec, label] : c.GraphLabels()) {
    const wxString group = "GraphType/" + spec.ToString() + "/";
    config.Write(group + "label", label);
    ListsSaveLimit(config, group, "Ymin", c.yMin, c.yMinLocked, spec);
    ListsSaveLimit(config, group, "Ymax", c.yMax, c.yMaxLocked, spec);
    ListsSaveLimit(config, group, "Xmin", c.xMin, c.xMinLocked, spec);
    ListsSaveLimit(config, group, "Xmax", c.xMax, c.xMaxLocked, spec);
  }
}

void ListsLoadBody(VelmoraStudioConfig& c, wxConfigBase& config) {
  const wxString home = config.GetPath();
  if (!config.HasGroup("body")) return;
  config.SetPath(home + "/body");
  for (const wxString& name : ListsEntryNames(config)) {
    wxString digits;
    for (size_t i = 0; i < name.length() && name[i] >= '0' && name[i] <= '9'; ++i) {
      digits += name[i];
    }
    // A name without leading digits counts as part 0, and text after the digits is ignored, so
    // "12x" is part 12. A number beyond 32 bits skips the entry.
    const auto number = digits.empty()
                            ? std::optional<uint64_t>(0)
                            : ListsLeadingNumber(digits, std::numeric_limits<uint32_t>::max());
    if (!number) continue;
    const auto n = static_cast<uint32_t>(*number);
    BodySettings& part = c.bodyParts[n];
    const wxString current = part.ToString();
    const wxString text = config.Read(name, current);
    // The current text is both the default of the read and the test for a change, so an absent or
    // equal entry is not parsed.
    if (text == current) continue;
    try {
      // The new object is built before the assignment, so a throwing constructor leaves the part
      // as it was.
      part = BodySettings(text);
    } catch (const std::exception& e) {
      VM_LOG(1,
             "Problem using BodySettings for " << name.ToStdWstring() << " from registry: " << e);
    }
  }
  config.SetPath(home);
}

void ListsSaveBody(const VelmoraStudioConfig& c, wxConfigBase& config) {
  // The bare number as entry name is what ListsLoadBody turns back into the same key.
  for (const auto& [n, part] : c.bodyParts) {
    config.Write(wxString::Format("body/%u", n), part.ToString());
  }
}

uint32_t ListsLayoutSide(wxConfigBase& config, const wxString& key) {
  const auto value = ListsReadInteger(config, key);
  if (!value || *value < 0) return 0;
  // Clamped as a 64-bit value before narrowing: 9 gives 4, and 4294967297 also gives 4, where
  // narrowing first would give 1.
  return static_cast<uint32_t>(std::min<int64_t>(*value, kListsMaxLayoutSide));
}

void ListsLoadLayouts(VelmoraStudioConfig& c, wxConfigBase& config) {
  const wxString home = config.GetPath();
  if (!config.HasGroup("plotLayouts")) return;
  config.SetPath(home + "/plotLayouts");
  for (const wxString& group : ListsGroupNames(config)) {
    PlotLayout layout(ProfileNameFromGroup(group));
    config.SetPath(home + "/plotLayouts/" + group);
    layout.rows = ListsLayoutSide(config, "rows");
    layout.columns = ListsLayoutSide(config, "columns");
    for (uint32_t row = 0; row < layout.rows; ++row) {
      for (uint32_t column = 0; column < layout.columns; ++column) {
        wxString text;
        const wxString key = ListsCell(row, column) + "/graphTypeStr";
        // A cell without an entry still adds a default spec. Skipping it would shift the later
        // graphs, whose place is row * columns + column: in a 2 x 3 layout cell "1_2" is number 5.
        layout.graphs.push_back(config.Read(key, &text) ? GraphSpec(text) : GraphSpec());
      }
    }
    // Appended without a look at the names already there, so loading twice into the same list
    // holds each layout twice.
    c.plotLayouts.push_back(std::move(layout));
  }
  config.SetPath(home);
}

void ListsSaveLayouts(const VelmoraStudioConfig& c, wxConfigBase& config) {
  for (const PlotLayout& layout : c.plotLayouts) {
    const wxString group = "plotLayouts/" + ProfileGroupName(layout.name) + "/";
    config.Write(group + "rows", static_cast<long>(layout.rows));
    config.Write(group + "columns", static_cast<long>(layout.columns));
    for (uint32_t row = 0; row < layout.rows; ++row) {
      for (uint32_t column = 0; column < layout.columns; ++column) {
        const size_t index = static_cast<size_t>(row) * layout.columns + column;
        // `graphs` may be shorter than rows * columns; the remaining cells are written as default
        // specs.
        const GraphSpec spec = index < layout.graphs.size() ? layout.graphs[index] : GraphSpec();
        config.Write(group + ListsCell(row, column) + "/graphTypeStr", spec.ToString());
      }
    }
  }
}

}  // namespace

// Each step looks up its groups relative to the profile group, so one that left the path elsewhere
// would make the following ones miss theirs.
void VelmoraStudioConfig::LoadStoredLists(wxConfigBase& config) {
  ListsLoadNodes(*this, config);
  ListsLoadPlots(*this, config);
  ListsLoadGraphTypes(*this, config);
  LoadConnections(config);
  ListsLoadBody(*this, config);
  ListsLoadLayouts(*this, config);
}

// Expects the store in the profile group. Nothing is deleted here, so entries of removed items go
// away only when the caller has cleared the group. With keepBody false the body parts are not
// written.
void VelmoraStudioConfig::SaveStoredLists(wxConfigBase& config, bool keepBody) {
  ListsSavePlots(*this, config);
  ListsSaveGraphTypes(*this, config);
  // Connection names are port paths ("/dev/serial/by-id/..."): escaped like
  // profile names, each is one group and reads back under its own name.
  for (const auto& [name, settings] : connections) {
    const wxString group = "connection/" + ProfileGroupName(name) + "/";
    config.Write(group + "settings", wxString(settings.ToString()));
    // Only state 2 is saved as opened; closing and opening count as not opened. Indexing
    // portStates adds a 0 for a connection that has no state yet.
    config.Write(group + "opened", portStates[name] == 2);
  }
  if (keepBody) ListsSaveBody(*this, config);
  ListsSaveLayouts(*this, config);
  ListsSaveNodes(*this, config);
}

void VelmoraStudioConfig::LoadConnections(wxConfigBase& config) {
  const wxString home = config.GetPath();
  // Group path below "connection" and the connection name it holds.
  std::vector<std::pair<wxString, wxString>> found;
  if (config.HasGroup("connection")) {
    config.SetPath(home + "/connection");
    for (const wxString& group : ListsGroupNames(config)) {
      config.SetPath(home + "/connection/" + group);
      // Only a group with entries of its own is a connection; one with nothing but subgroups is
      // the first part of a nested name.
      if (config.GetNumberOfEntries(false) > 0) {
        found.emplace_back(group, ProfileNameFromGroup(group));
      }
      // Older stores nested a name with slashes as groups; the form
      // "/g/s" is the one that reads back.
      for (const wxString& sub : ListsGroupNames(config)) {
        config.SetPath(home + "/connection/" + group + "/" + sub);
        if (config.GetNumberOfEntries(false) > 0) {
          // Group "dev" with subgroup "ttyS0" gives the path "dev/ttyS0" and the name
          // "/dev/ttyS0". One level of nesting is looked at, no deeper.
          found.emplace_back(group + "/" + sub, "/" + group + "/" + sub);
        }
        config.SetPath(home + "/connection/" + group);
      }
    }
  }
  for (const auto& [path, name] : found) {
    config.SetPath(home + "/connection/" + path);
    // The state is set before the settings are parsed, so a connection whose text is refused is
    // still listed, with the settings the record already had or default ones.
    portStates[name] = ListsReadBool(config, "opened", false) ? 2 : 0;
    velmora::ConnectionSettings& settings = connections[name];
    const wxString current(settings.ToString());
    const wxString text = config.Read("settings", current);
    if (text == current) continue;
    try {
      settings = velmora::ConnectionSettings(text.ToStdWstring());
    } catch (const std::exception& e) {
      VM_LOG(-1, "Problem using ConnectionSettings for " << name.ToStdWstring()
                                                         << " from registry: " << e);
    }
  }
  config.SetPath(home);
}
