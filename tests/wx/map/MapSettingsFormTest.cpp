// The map window's dead-reckoning fields without the window: their texts
// from the settings, which texts are taken back and what a text that does not
// read leaves, and the track settings the track store is handed.

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "wx/VelmoraStudioConfig.h"
#include "wx/map/MapSettingsForm.h"

namespace velmora::map_settings_form_test {

namespace form = ::map_settings_form;

VelmoraStudioConfig PlacedSettings() {
  VelmoraStudioConfig settings;
  settings.mapPDRstartCoordX = 51.25;
  settings.mapPDRstartCoordY = -3.5;
  settings.mapPDRstartHeading = 90;
  settings.mapImgPDRstartCoordX = 12.125;
  settings.mapImgPDRstartCoordY = 7;
  settings.mapImgPDRstartHeading = -45.5;
  settings.mapPDRmarkerHeadingOffset = 180;
  settings.mapImageSource = "/home/ana/hall;1.png";
  settings.mapImgBoundsX1 = -10;
  settings.mapImgBoundsY1 = -20.5;
  settings.mapImgBoundsX2 = 30;
  settings.mapImgBoundsY2 = 40.75;
  return settings;
}

TEST(MapSettingsForm, FieldsShowTheSettingsInPanelOrderAndReadBackUnchanged) {
  const VelmoraStudioConfig placed = PlacedSettings();
  const form::FieldTexts texts = form::TextsOf(placed);
  const std::array<std::string, form::kFieldCount> expected{
      "51.25;-3.5", "90", "12.125;7", "-45.5", "180", "/home/ana/hall;1.png", "-10;-20.5;30;40.75"};
  for (size_t f = 0; f < form::kFieldCount; ++f)
    EXPECT_EQ(texts[f].utf8_string(), expected[f]) << f;

  VelmoraStudioConfig back;
  const auto taken = form::Apply(texts, back);
  for (size_t f = 0; f < form::kFieldCount; ++f) EXPECT_TRUE(taken[f]) << f;
  EXPECT_EQ(form::TextsOf(back), texts);
}

// A field that does not read (too few or many numbers, not a number) is
// refused alone: its settings stay, every other field is taken.
TEST(MapSettingsForm, AFieldThatDoesNotReadKeepsItsSettingsAndNoOther) {
  using namespace map_layout;
  const struct {
    const XrcControl& control;
    const char* text;
  } cases[] = {
      {kStartCoord, "51.25"},  {kStartCoord, "1;2;3"},    {kStartHeading, "north"},
      {kStartHeading, ""},     {kImgStartCoord, "1,5;2"}, {kImgStartHeading, "1;2"},
      {kMarkerHeading, "inf"}, {kImgBounds, "1;2;3"},     {kImgBounds, "1;2;3;4;5"},
      {kImgBounds, "1;;3;4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " in " + std::string(c.control.name));
    const size_t field = form::FieldIndex(c.control);
    ASSERT_LT(field, form::kFieldCount);
    const VelmoraStudioConfig placed = PlacedSettings();
    const form::FieldTexts before = form::TextsOf(placed);
    // Every field reads but the one of the case.
    form::FieldTexts edited{"2;4", "2", "2;4", "2", "2", "", "2;4;6;8"};
    edited[field] = c.text;

    VelmoraStudioConfig settings = PlacedSettings();
    const auto taken = form::Apply(edited, settings);
    const form::FieldTexts after = form::TextsOf(settings);
    for (size_t f = 0; f < form::kFieldCount; ++f) {
      EXPECT_EQ(taken[f], f != field) << f;
      EXPECT_EQ(after[f], f == field ? before[f] : edited[f]) << f;
    }
  }
}

// The map's start and the image's start are different places: the track
// store gets each from its own settings.
TEST(MapSettingsForm, TrackSettingsTakeTheMapsAndTheImagesStartApart) {
  VelmoraStudioConfig settings = PlacedSettings();
  settings.mapSelection = 1;
  settings.mapShowGPStracks = false;
  settings.mapShowPDRtracks = true;
  settings.mapShowGPSmarkers = true;
  settings.mapShowPDRmarkers = false;
  settings.mapAutoFitTrack = false;
  settings.mapShowGPSFilter = 2;
  settings.orientationSettings.initialYaw = 33;
  const MapTrackSettings track = form::TrackSettingsOf(settings);
  EXPECT_EQ(track.mapSelection, 1);
  EXPECT_FALSE(track.showGPStracks);
  EXPECT_TRUE(track.showPDRtracks);
  EXPECT_TRUE(track.showGPSmarkers);
  EXPECT_FALSE(track.showPDRmarkers);
  EXPECT_FALSE(track.autoFitTrack);
  EXPECT_EQ(track.showGPSFilter, 2);
  EXPECT_EQ(track.pdrStartCoordX, 51.25);
  EXPECT_EQ(track.pdrStartCoordY, -3.5);
  EXPECT_EQ(track.pdrStartHeading, 90);
  EXPECT_EQ(track.imgPDRstartCoordX, 12.125);
  EXPECT_EQ(track.imgPDRstartCoordY, 7);
  EXPECT_EQ(track.imgPDRstartHeading, -45.5);
  EXPECT_EQ(track.pdrMarkerHeadingOffset, 180);
  EXPECT_EQ(track.initialYaw, 33);
}

}  // namespace velmora::map_settings_form_test
