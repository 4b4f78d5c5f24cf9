// The map window's settings that its side panel edits and its tracks read:
// the dead-reckoning fields of the panel as texts, from the settings and back
// (start coordinate "x;y" and heading on the map and on the image, the
// markers' heading offset, the image source, the image bounds "x;y;w;h"), and
// the track settings the track store works with. Window-free.
#pragma once

#include <wx/string.h>

#include <array>
#include <cstddef>

#include "wx/MapTracks.h"
#include "wx/common/XrcControl.h"
#include "wx/map/MapLayout.h"

class VelmoraStudioConfig;

namespace map_settings_form {

// The fields in the panel's order, as their layout rows.
inline constexpr std::array<const XrcControl*, 7> kFields{
    &map_layout::kStartCoord,      &map_layout::kStartHeading,  &map_layout::kImgStartCoord,
    &map_layout::kImgStartHeading, &map_layout::kMarkerHeading, &map_layout::kImgSrc,
    &map_layout::kImgBounds};
inline constexpr size_t kFieldCount = kFields.size();
// Where the control stands in kFields; kFieldCount for another one.
constexpr size_t FieldIndex(const XrcControl& control) {
  size_t f = 0;
  while (f < kFieldCount && kFields[f] != &control) ++f;
  return f;
}
inline constexpr size_t kImgSrc = FieldIndex(map_layout::kImgSrc);
using FieldTexts = std::array<wxString, kFieldCount>;

// Each field's text: numbers as DoubleToString writes them, joined by ";".
FieldTexts TextsOf(const VelmoraStudioConfig& settings);
// Stores each field whose text reads as exactly the numbers it holds (the
// image source as it is); a field that does not read leaves its settings as
// they were and comes back false.
std::array<bool, kFieldCount> Apply(const FieldTexts& texts, VelmoraStudioConfig& settings);

MapTrackSettings TrackSettingsOf(const VelmoraStudioConfig& settings);

}  // namespace map_settings_form
