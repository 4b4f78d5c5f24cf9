/*
 * Loads, checks, defaults and saves the settings of a profile, driven by the table that
 * SettingKeys returns. Each key names a field of VelmoraStudioConfig through a variant of member
 * pointers, and std::visit picks the reading, writing or default code by that field's type. The
 * constructor sets the defaults first, so a load only replaces what the store holds, and a refused
 * value falls back to its default or leaves the field alone. Loading reads root entries, migrates
 * an older store, then reads the profile's group section by section; saving deletes that group and
 * writes it anew. Orientation and the stored lists have their own steps between the sections.
 */
#include "wx/VelmoraStudioConfig.h"

#include <cmath>
#include <limits>
#include <optional>
#include <source_location>
#include <stdexcept>
#include <type_traits>
#include <variant>

#include "data/TextEscape.h"
#include "data/Version.h"
#include "dll/DebugLog.h"
#include "wx/GuiText.h"
#include "wx/SettingKeyTable.h"
#include "wx/SettingsText.h"

namespace {

// Depends on the template argument, so the static_assert using it fires only when a field type
// reaches that branch, not whenever the template is parsed.
template <class>
inline constexpr bool kSettingsAlwaysFalse = false;

// A record is stored as one text: ToString writes it and the constructor from std::wstring reads
// it back. A new record type needs both to be usable as a setting.
template <class T>
concept SettingsRecordType = requires(const T& record, const std::wstring& text) {
  { record.ToString() } -> std::convertible_to<std::wstring>;
  T(text);
};

// A stored number: the whole text (blanks around it allowed) a decimal
// integer that fits the kind's width.
std::optional<int64_t> ReadSettingsInteger(wxConfigBase& config, const wxString& key,
                                           SettingKind kind) {
  wxString text;
  // An absent entry and an unreadable one both give nullopt, so a caller that must tell them apart
  // reads the entry itself first, as LoadSetting does.
  if (!config.Read(key, &text)) return std::nullopt;
  text.Trim(true).Trim(false);
  wxLongLong_t value = 0;
  if (text.empty() || !text.ToLongLong(&value, 10)) return std::nullopt;
  // For example, 3000000000 is returned for Integer64 but gives nullopt for Integer, whose upper
  // limit is 2147483647.
  if (kind != SettingKind::Integer64 && (value < std::numeric_limits<int32_t>::min() ||
                                         value > std::numeric_limits<int32_t>::max())) {
    return std::nullopt;
  }
  return value;
}

std::optional<double> ReadSettingsReal(wxConfigBase& config, const wxString& key) {
  wxString text;
  if (!config.Read(key, &text)) return std::nullopt;
  text.Trim(true).Trim(false);
  double value = 0;
  // ToCDouble expects a decimal point whatever the user's locale, so a store reads the same on
  // differently set systems.
  if (text.empty() || !text.ToCDouble(&value)) return std::nullopt;
  return value;
}

template <class T>
void ParseSettingsRecord(T& record, const wxString& text, const char* key,
                         const std::source_location& where) {
  try {
    // The new record is built before it is assigned, so a constructor that throws leaves the old
    // one whole. The exception goes on after the log line because the callers have steps to skip.
    record = T(text.ToStdWstring());
  } catch (const std::exception& e) {
    VM_LOG_AT(where, 1, "Problem using " << key << ": " << e);
    throw;
  }
}

// Declared ahead because RefuseSetting, which LoadSetting calls, falls back to it.
void SetSettingDefault(VelmoraStudioConfig& c, const SettingKey& k);

// A stored value the key does not accept, logged at the errors' level with
// the key. One outside the key's range gives the key its default (an older
// form's leaves the field to the current key); one of no form the key reads
// (no number, no colour) leaves the field as it was.
enum class SettingRefusal { OutOfRange, Unreadable };

void RefuseSetting(VelmoraStudioConfig& c, const SettingKey& k, const wxString& text,
                   SettingRefusal refusal, const std::source_location& where) {
  const SettingRange range = SettingAccepted(k);
  const bool textLike = k.kind == SettingKind::Text || k.kind == SettingKind::Path ||
                        k.kind == SettingKind::Base64 || k.kind == SettingKind::List;
  // Only a key in current use resets its field. An older form shares the field with the current
  // key, and a reset from it could wipe a value already loaded.
  const bool toDefault = refusal == SettingRefusal::OutOfRange && k.use == SettingUse::Stored;
  std::wstring why;
  if (refusal == SettingRefusal::Unreadable) {
    why = k.kind == SettingKind::Colour ? L"is no colour" : L"is no number of its kind";
  } else if (textLike) {
    // Texts and lists are limited by length, so only the upper bound is named for them.
    why = L"is longer than " + std::to_wstring(range.most) + L" characters";
  } else if (k.kind == SettingKind::Real) {
    why = L"is no finite number in its range";
  } else {
    why = L"is outside " + std::to_wstring(range.least) + L" to " + std::to_wstring(range.most);
  }
  VM_LOG_AT(
      where, 0,
      L"Setting " << k.key << L" refused: \"" << velmora::utils::textForLog(text.ToStdWstring())
                  << L"\" " << why
                  << (toDefault ? L"; its default is used" : L"; the setting keeps its value"));
  if (toDefault) SetSettingDefault(c, k);
}

bool InSettingRange(const SettingKey& k, int64_t value) {
  const SettingRange range = SettingAccepted(k);
  return value >= range.least && value <= range.most;
}

// The bounds are integers and are compared as doubles. Infinity and NaN are refused whatever the
// bounds are.
bool InSettingRange(const SettingKey& k, double value) {
  const SettingRange range = SettingAccepted(k);
  return std::isfinite(value) && value >= static_cast<double>(range.least) &&
         value <= static_cast<double>(range.most);
}

// Counts characters of the text as used; for Base64 kinds the callers pass the decoded text.
bool TextInSettingRange(const SettingKey& k, const wxString& text) {
  return static_cast<int64_t>(text.length()) <= SettingAccepted(k).most;
}

// An absent entry returns before the field is touched, so the field keeps its default or what an
// earlier key gave it. A present entry is read, converted where the key asks for it, checked
// against the range and only then assigned.
void LoadSetting(VelmoraStudioConfig& c, wxConfigBase& config, const SettingKey& k,
                 const wxString& profile, const std::source_location& where) {
  const wxString key = k.key;
  const auto refuse = [&](const wxString& text, SettingRefusal refusal) {
    RefuseSetting(c, k, text, refusal, where);
  };
  std::visit(
      [&](auto member) {
        auto& field = c.*member;
        using T = std::remove_reference_t<decltype(field)>;
        if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, int32_t> ||
                      std::is_same_v<T, int64_t>) {
          wxString text;
          if (!config.Read(key, &text)) return;
          // Any 64-bit number is read, so that one outside the range is told
          // from one of no number.
          const auto value = ReadSettingsInteger(config, key, SettingKind::Integer64);
          if (!value) return refuse(text, SettingRefusal::Unreadable);
          // A number wider than its kind is outside the range, as is one
          // that its conversion takes outside.
          const bool fitsKind =
              k.kind != SettingKind::Integer || (*value >= std::numeric_limits<int32_t>::min() &&
                                                 *value <= std::numeric_limits<int32_t>::max());
          // The conversion sees only numbers that fit the kind. With kind Integer, 5000000000
          // skips it and is refused as out of range, while a fitting number is range-checked after
          // conversion, not before.
          const int64_t converted = fitsKind && k.convert ? k.convert(*value) : *value;
          if (!fitsKind || !InSettingRange(k, converted)) {
            return refuse(text, SettingRefusal::OutOfRange);
          }
          if constexpr (std::is_same_v<T, bool>) {
            // The range check comes first, so with a range of 0 to 1 a stored 2 is refused instead
            // of becoming true.
            field = converted != 0;
          } else {
            field = static_cast<T>(converted);
          }
        } else if constexpr (std::is_same_v<T, double>) {
          wxString text;
          if (!config.Read(key, &text)) return;
          const auto value = ReadSettingsReal(config, key);
          if (!value) return refuse(text, SettingRefusal::Unreadable);
          if (!InSettingRange(k, *value)) return refuse(text, SettingRefusal::OutOfRange);
          field = *value;
        } else if constexpr (std::is_same_v<T, wxString>) {
          wxString text;
          if (!config.Read(key, &text)) return;
          if (k.kind != SettingKind::Base64) {
            if (!TextInSettingRange(k, text)) return refuse(text, SettingRefusal::OutOfRange);
            field = text;
            return;
          }
          wxString decoded;
          try {
            // Text that does not decode is logged here and the field stays, without the fall back
            // to the default that RefuseSetting makes for an overlong text.
            decoded = DecodeBase64Text(text);
          } catch (const std::exception& e) {
            VM_LOG_AT(where, 0, "Problem using " << k.key << ": " << e);
            return;
          }
          // The decoded length decides, but the refusal logs the text as stored, still encoded.
          if (!TextInSettingRange(k, decoded)) return refuse(text, SettingRefusal::OutOfRange);
          field = decoded;
        } else if constexpr (std::is_same_v<T, std::vector<wxString>>) {
          // Read over the empty list, so that an absent list falls back to
          // its older one-item entry.
          const wxString text = config.Read(key, wxString());
          std::vector<wxString> items;
          try {
            items = DecodeBase64List(text);
          } catch (const std::exception& e) {
            VM_LOG_AT(where, 0, "Problem using " << k.key << ": " << e);
            return;
          }
          // The older entry counts only while the decoded list is empty. If it is absent too, its
          // default becomes the single item.
          if (items.empty() && k.olderItemKey != nullptr) {
            items.push_back(config.Read(k.olderItemKey, wxString(k.olderItemDefault)));
          }
          // One overlong item refuses the whole list; no partial list is assigned.
          for (const wxString& item : items) {
            if (!TextInSettingRange(k, item)) return refuse(text, SettingRefusal::OutOfRange);
          }
          field = items;
        } else if constexpr (std::is_same_v<T, RgbaColour>) {
          wxString text;
          if (!config.Read(key, &text)) return;
          const auto colour = RgbaColour::FromCssText(text);
          if (!colour) return refuse(text, SettingRefusal::Unreadable);
          field = *colour;
        } else if constexpr (SettingsRecordType<T>) {
          // Presence has to be asked for separately: the read below falls back to the field's own
          // text, so an absent record parses back from its current value and looks like a stored
          // one.
          const bool present = config.HasEntry(key);
          const wxString text = config.Read(key, wxString(field.ToString()));
          try {
            ParseSettingsRecord(field, text, k.key, where);
          } catch (const std::exception&) {
            return;  // logged; the record stays as it was
          }
          // Runs after the parse, so the hook works on a complete record and its changes are not
          // overwritten by it.
          if (!present && k.whenAbsent != nullptr) k.whenAbsent(c, profile);
        } else {
          static_assert(kSettingsAlwaysFalse<T>, "a field type without a stored form");
        }
      },
      k.field);
}

// The counterpart of LoadSetting: each type must be written in the form that its branch there
// reads. A type without a branch stops the build.
void SaveSetting(const VelmoraStudioConfig& c, wxConfigBase& config, const SettingKey& k) {
  const wxString key = k.key;
  std::visit(
      [&](auto member) {
        const auto& field = c.*member;
        using T = std::remove_cvref_t<decltype(field)>;
        if constexpr (std::is_same_v<T, bool>) {
          config.Write(key, field);
        } else if constexpr (std::is_same_v<T, int32_t>) {
          // wxConfigBase has Write overloads for long and for wxLongLong_t; the casts here and
          // below choose one explicitly.
          config.Write(key, static_cast<long>(field));
        } else if constexpr (std::is_same_v<T, int64_t>) {
          config.Write(key, static_cast<wxLongLong_t>(field));
        } else if constexpr (std::is_same_v<T, double>) {
          config.Write(key, DoubleToString(field));
        } else if constexpr (std::is_same_v<T, wxString>) {
          // Texts go in as they are: this store expands no variables, so
          // every text reads back as written.
          config.Write(key, k.kind == SettingKind::Base64 ? EncodeBase64Text(field) : field);
        } else if constexpr (std::is_same_v<T, std::vector<wxString>>) {
          config.Write(key, EncodeBase64List(field));
        } else if constexpr (std::is_same_v<T, RgbaColour>) {
          config.Write(key, field.ToCssText());
        } else if constexpr (SettingsRecordType<T>) {
          config.Write(key, wxString(field.ToString()));
        } else {
          static_assert(kSettingsAlwaysFalse<T>, "a field type without a stored form");
        }
      },
      k.field);
}

// Visits the member and its default together, so code is built for every pairing of the two
// variants, including ones no key uses. A mismatch can therefore show only at run time, as the
// logic_error at the end.
void SetSettingDefault(VelmoraStudioConfig& c, const SettingKey& k) {
  std::visit(
      [&](auto member, const auto& def) {
        auto& field = c.*member;
        using T = std::remove_reference_t<decltype(field)>;
        using D = std::remove_cvref_t<decltype(def)>;
        if constexpr (std::is_same_v<D, SettingComputed>) {
          if (def.set != nullptr) {
            // A computed default gets the whole config and may depend on other members, so the
            // order of the keys in the table can matter.
            def.set(c);
          } else {
            field = T();
          }
        } else if constexpr (std::is_arithmetic_v<T> && std::is_arithmetic_v<D>) {
          field = static_cast<T>(def);
        } else if constexpr (std::is_same_v<T, wxString> && std::is_same_v<D, const wchar_t*>) {
          field = def;
        } else if constexpr (std::is_same_v<T, std::vector<wxString>> &&
                             std::is_same_v<D, SettingNoItem>) {
          field.clear();
        } else if constexpr (std::is_same_v<T, std::vector<wxString>> &&
                             std::is_same_v<D, SettingOneItem>) {
          field = {wxString(def.item)};
        } else {
          throw std::logic_error(std::string("default of the wrong type for ") + k.key);
        }
      },
      k.field, k.def);
}

}  // namespace

// The revision packs the version into one comparable number: 3.12.4 gives 30000 + 1200 + 4 =
// 31204. The order holds while the minor and update numbers stay below 100.
VelmoraStudioConfig::VelmoraStudioConfig(const RgbaColour& panelBackground)
    : revision_(static_cast<uint32_t>(velmora::version::GetMajorVersion() * 10000 +
                                      velmora::version::GetMinorVersion() * 100 +
                                      velmora::version::GetUpdateVersion())),
      panelBackground_(panelBackground) {
  SetDefaults();
}

void VelmoraStudioConfig::SetDefaults() {
  for (const SettingKey& k : SettingKeys()) {
    // Keys of older forms are passed over; the field they feed gets its default from the current
    // key.
    if (k.use == SettingUse::Stored) SetSettingDefault(*this, k);
  }
  // From here on, state that the key table does not cover is emptied, so that nothing of a
  // previous profile stays behind.
  for (auto* axis : {&yMin, &yMax, &xMin, &xMax}) axis->clear();
  for (auto* locked : {&yMinLocked, &yMaxLocked, &xMinLocked, &xMaxLocked}) locked->clear();
  graphLabels_.clear();
  graphOfLabel_.clear();
  nodeInfo.clear();
  portStates.clear();
  connections.clear();
  bodyParts.clear();
  plotLayouts.clear();
  SetDefaultPlotTable();
  portable = false;
}

void VelmoraStudioConfig::LoadFromConfig(wxConfigBase& config, const wxString& profileName,
                                         bool rootOnly) {
  // Taken once here and handed down, so the log lines of the helpers carry this function's place.
  const std::source_location where = std::source_location::current();
  const wxString profile = profileName.empty() ? GetProfilePath(config) : profileName;
  config.SetPath("/");
  // Read even for a root-only load. An absent or unreadable entry leaves the flag as it is.
  if (const auto value = ReadSettingsInteger(config, "portable", SettingKind::Integer64)) {
    portable = *value != 0;
  }
  // A root-only load ends before the migration and the writes, so it leaves the store's entries
  // alone.
  if (rootOnly) return;

  if (const auto stored = ReadSettingsInteger(config, "rev", SettingKind::Integer)) {
    // A store with no readable revision is not migrated, nor is one of the same or a newer
    // revision. With revision 31204, a stored 31105 is migrated.
    if (*stored < static_cast<int64_t>(revision_)) {
      MigrateRevision(config, static_cast<int32_t>(*stored));
    }
  }
  // Set again because the migration works on the same config object and the path is shared state.
  // The new revision is written only after it, so a migration that throws is tried again at the
  // next load.
  config.SetPath("/");
  config.Write("rev", static_cast<long>(revision_));
  config.Write("ProfilePath", profile);

  config.SetPath("/" + ProfileGroupName(profile));
  // Keys load in table order, so where several of them feed one field, the last one accepted wins.
  const auto loadSection = [&](SettingSection section) {
    for (const SettingKey& k : SettingKeys()) {
      if (k.section == section) LoadSetting(*this, config, k, profile, where);
    }
  };
  loadSection(SettingSection::General);
  // Takes the place of a loadSection call for the orientation section, because its older form is
  // spread over several entries.
  LoadOrientation(config, where);
  LoadStoredLists(config);
  loadSection(SettingSection::Tools);
  loadSection(SettingSection::Map);
  loadSection(SettingSection::DeadReckoning);
  config.SetPath("/");
}

// Expects the config path to be at the profile's group already. The single entries are read only
// when the combined record is absent.
void VelmoraStudioConfig::LoadOrientation(wxConfigBase& config, const std::source_location& where) {
  wxString text;
  if (!config.Read("orientationSettings", &text)) {
    // Older stores kept the orientation as single entries.
    velmora::OrientationSettings older = orientationSettings;
    if (const auto v = ReadSettingsInteger(config, "orientationAlgorithm", SettingKind::Integer)) {
      older.algorithm = static_cast<uint32_t>(*v);
    }
    // Both spellings are tried; if both are stored, the second one wins.
    for (const char* key : {"useCompassForOrientaion", "useCompassForOrientation"}) {
      if (const auto v = ReadSettingsInteger(config, key, SettingKind::Integer64)) {
        older.useCompass = *v != 0;
      }
    }
    if (const auto v =
            ReadSettingsInteger(config, "resetOrientationInRest", SettingKind::Integer64)) {
      older.resetInRest = *v != 0;
    }
    if (const auto v = ReadSettingsReal(config, "trackerYawOffset")) older.initialYaw = *v;
    // The older values go through the same text form as a stored record, so one parse below serves
    // both. Values with no older entry keep their present setting.
    text = older.ToString();
  }
  try {
    ParseSettingsRecord(orientationSettings, text, "orientationSettings", where);
  } catch (const std::exception&) {
    // Logged; the orientation settings stay as they were.
  }
}

// Rewrites the whole profile group, so whatever must survive has to be in the config object or be
// looked up before the delete.
void VelmoraStudioConfig::SaveToConfig(wxConfigBase& config, const wxString& profileName) {
  const wxString profile = profileName.empty() ? GetProfilePath(config) : profileName;
  const wxString group = ProfileGroupName(profile);
  config.SetPath("/");
  // Default mode keeps the body model and the dead-reckoning parameters
  // only where the profile already had them.
  const bool hadBody = config.HasGroup(group + "/body");
  // Asked before the group is deleted; afterwards the answer would be no for every profile.
  const bool hadPdrSettings = config.HasEntry(group + "/pdrSettings");

  config.Write("ProfilePath", profile);
  config.Write("rev", static_cast<long>(revision_));
  config.Write("portable", portable);

  // Rewritten from scratch: older forms and foreign entries go.
  config.DeleteGroup(group);
  // Entered after the delete, which names the group from the root. The writes below use keys
  // relative to this path.
  config.SetPath("/" + group);
  const bool expert = userMode_ > 1;
  const auto saveSection = [&](SettingSection section) {
    for (const SettingKey& k : SettingKeys()) {
      // Older forms are not written back, so they are gone from the profile after its first save.
      if (k.section == section && k.use == SettingUse::Stored) SaveSetting(*this, config, k);
    }
  };
  saveSection(SettingSection::General);
  saveSection(SettingSection::Orientation);
  SaveStoredLists(config, expert || hadBody);
  saveSection(SettingSection::Tools);
  saveSection(SettingSection::Map);
  // With userMode_ at 1 and no pdrSettings entry before, the section is left out; at 2 it is
  // written in any case.
  if (expert || hadPdrSettings) saveSection(SettingSection::DeadReckoning);
  config.SetPath("/");
  // Writes may be held in memory until now; the flush carries them to the permanent store.
  config.Flush();
}
