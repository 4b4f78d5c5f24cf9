/*
 * Turns the map window's dead-reckoning settings into the panel's texts and back, driven by one
 * table of member pointers, so both directions agree on which settings a field holds and in which
 * order. The image source bypasses that table as plain text. TrackSettingsOf stands apart from the
 * two and copies values one by one.
 */
#include "wx/map/MapSettingsForm.h"

#include <vector>

#include "wx/VelmoraStudioConfig.h"
#include "wx/common/NumberTexts.h"
#include "wx/map/MapPageTexts.h"

namespace map_settings_form {

namespace {

// The settings behind each field, in the order its text lists them; none
// for the image source, a text of its own.
using Number = double VelmoraStudioConfig::*;
// The index is not checked: kFieldCount, which FieldIndex returns for a control outside kFields,
// must not be passed in.
const std::vector<Number>& NumbersOf(size_t field) {
  using C = VelmoraStudioConfig;
  // Rows follow the order of kFields, so a field moved there moves here too. The empty row keeps
  // the image source's place at index 5 and the bounds at 6.
  static const std::array<std::vector<Number>, kFieldCount> kNumbers{{
      {&C::mapPDRstartCoordX, &C::mapPDRstartCoordY},
      {&C::mapPDRstartHeading},
      {&C::mapImgPDRstartCoordX, &C::mapImgPDRstartCoordY},
      {&C::mapImgPDRstartHeading},
      {&C::mapPDRmarkerHeadingOffset},
      {},
      {&C::mapImgBoundsX1, &C::mapImgBoundsY1, &C::mapImgBoundsX2, &C::mapImgBoundsY2},
  }};
  return kNumbers[field];
}

}  // namespace

FieldTexts TextsOf(const VelmoraStudioConfig& settings) {
  FieldTexts texts;
  for (size_t f = 0; f < kFieldCount; ++f) {
    if (f == kImgSrc) {
      texts[f] = settings.mapImageSource;
      continue;
    }
    for (const Number number : NumbersOf(f)) {
      // Four bounds get three separators, a single heading none.
      if (!texts[f].empty()) texts[f] += ";";
      texts[f] += DoubleToString(settings.*number);
    }
  }
  return texts;
}

std::array<bool, kFieldCount> Apply(const FieldTexts& texts, VelmoraStudioConfig& settings) {
  std::array<bool, kFieldCount> taken{};
  for (size_t f = 0; f < kFieldCount; ++f) {
    if (f == kImgSrc) {
      settings.mapImageSource = texts[f];
      taken[f] = true;
      continue;
    }
    const std::vector<Number>& targets = NumbersOf(f);
    const auto numbers = map_page_texts::ParseNumberList(texts[f].ToStdWstring(), targets.size());
    // Recorded before the skip, so a refused field reports false; nothing of it is stored, because
    // parsing finishes before the first assignment.
    taken[f] = numbers.has_value();
    if (!numbers) continue;
    size_t i = 0;
    for (const Number target : targets) settings.*target = (*numbers)[i++];
  }
  return taken;
}

MapTrackSettings TrackSettingsOf(const VelmoraStudioConfig& s) {
  MapTrackSettings track;
  track.mapSelection = s.mapSelection;
  track.showGPStracks = s.mapShowGPStracks;
  track.showPDRtracks = s.mapShowPDRtracks;
  track.showGPSmarkers = s.mapShowGPSmarkers;
  track.showPDRmarkers = s.mapShowPDRmarkers;
  track.autoFitTrack = s.mapAutoFitTrack;
  track.showGPSFilter = s.mapShowGPSFilter;
  track.pdrStartCoordX = s.mapPDRstartCoordX;
  track.pdrStartCoordY = s.mapPDRstartCoordY;
  track.pdrStartHeading = s.mapPDRstartHeading;
  track.imgPDRstartCoordX = s.mapImgPDRstartCoordX;
  track.imgPDRstartCoordY = s.mapImgPDRstartCoordY;
  track.imgPDRstartHeading = s.mapImgPDRstartHeading;
  track.pdrMarkerHeadingOffset = s.mapPDRmarkerHeadingOffset;
  // The one value here that comes from the orientation settings instead of a map setting.
  track.initialYaw = s.orientationSettings.initialYaw;
  return track;
}

}  // namespace map_settings_form
