// Every flat key of the GUI settings: its stored type, its place in the walk
// over the store, the field of VelmoraStudioConfig it fills and its default.
// This one table drives SetDefaults, loading and saving.
//
// Window-free (wxBase only).
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <variant>
#include <vector>

#include "calc/pdr/PDR_API.h"
#include "dll/LogSettings.h"
#include "dll/OrientationSettings.h"
#include "wx/RgbaColour.h"

class VelmoraStudioConfig;

// How a value is stored.
enum class SettingKind {
  Boolean,    // 0 or 1
  Integer,    // decimal, 32-bit signed; a value that does not fit is no number
  Integer64,  // decimal, 64-bit signed
  Real,       // "%.8f" without trailing zeros
  Text,       // as written
  Path,       // a file name, as written
  Base64,     // the text's UTF-8 bytes in Base64
  List,       // each item in Base64, each followed by ";"
  Colour,     // CSS colour text
  Record,     // a library settings record's text form
};

// Where in the walk over the store a key is read and written.
enum class SettingSection {
  General,        // behaviour, dialogs, main window, plots, tracker view
  Orientation,    // the orientation record (its older entries are read by hand)
  Tools,          // calibration, replay, logging, transfers, conversion, log formats
  Map,            // the map dialog
  DeadReckoning,  // written only in expert mode or when the profile held it
};

enum class SettingUse {
  Stored,    // read and written
  LoadOnly,  // an older form: read into the field, never written
};

using SettingField =
    std::variant<bool VelmoraStudioConfig::*, int32_t VelmoraStudioConfig::*,
                 int64_t VelmoraStudioConfig::*, double VelmoraStudioConfig::*,
                 wxString VelmoraStudioConfig::*, std::vector<wxString> VelmoraStudioConfig::*,
                 RgbaColour VelmoraStudioConfig::*,
                 velmora::OrientationSettings VelmoraStudioConfig::*,
                 velmora::LogWriterCSVSettings VelmoraStudioConfig::*,
                 velmora::LogWriterBVHSettings VelmoraStudioConfig::*,
                 velmora::LogWriterMATSettings VelmoraStudioConfig::*,
                 velmora::LogWriterV3DSettings VelmoraStudioConfig::*,
                 velmora::LogWriterSourceInfo VelmoraStudioConfig::*,
                 velmora::pdr::PDRSettings VelmoraStudioConfig::*>;

// A default that is not a constant: set by a function, or (none given) the
// record's default-constructed value.
struct SettingComputed {
  void (*set)(VelmoraStudioConfig&) = nullptr;
};
struct SettingNoItem {};
struct SettingOneItem {
  const wchar_t* item;
};
using SettingDefault = std::variant<SettingComputed, bool, int32_t, int64_t, double, const wchar_t*,
                                    SettingNoItem, SettingOneItem>;

// The values a key accepts, checked as they are read (an older form's number
// after its conversion): a number from `least` to `most`; for a text, and
// for each item of a list, the most characters. None given: the kind's own
// (SettingAccepted).
struct SettingRange {
  constexpr SettingRange() = default;
  constexpr SettingRange(int64_t l, int64_t m) : least(l), most(m), given(true) {}
  int64_t least = 0;
  int64_t most = 0;
  bool given = false;
};

// The most characters of a text or path, as of each list item: a path the
// system takes has fewer than PATH_MAX (4096) bytes.
inline constexpr int64_t kSettingTextMost = 4095;

struct SettingKey {
  const char* key;  // "a/b" is entry b of sub-group a of the profile group
  SettingKind kind;
  SettingSection section;
  SettingField field;
  SettingDefault def;
  SettingRange range = {};
  SettingUse use = SettingUse::Stored;
  // An older form's number turned into the field's (seconds to milliseconds).
  int64_t (*convert)(int64_t) = nullptr;
  // A list read with the empty default falls back to this older one-item
  // entry when it comes out empty.
  const char* olderItemKey = nullptr;
  const wchar_t* olderItemDefault = nullptr;
  // Run after the record was read with the current value as default, when
  // the profile holds no entry for it.
  void (*whenAbsent)(VelmoraStudioConfig&, const wxString& profile) = nullptr;
};

// In the order of loading; saving writes the stored ones in the same order.
const std::vector<SettingKey>& SettingKeys();

// The range a key accepts: its own, else its kind's: 0 or 1 (Boolean), the
// 32-bit or 64-bit numbers (Integer, Integer64), every finite real (Real),
// at most kSettingTextMost characters (texts, paths, list items). Colours
// and records are checked by their own readers.
SettingRange SettingAccepted(const SettingKey& key);
