// The map window in the running program: View > Map opens it, its web view
// loads the page from the resource folder or the archive, the tracks and the
// view set-up reach the page after it has loaded, the page's start
// coordinate reaches the settings, and the side panel's fields are checked.
//
// Most cases load a stub page (no network) that records every call; one
// loads the shipped page with Leaflet from the archive. The web engine keeps
// a scheme's handler for the whole process, bound to the first web view that
// registered it, so each case with a web view is a suite of its own (each
// suite runs in a process of its own).
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/radiobut.h>
#include <wx/simplebook.h>
#include <wx/textctrl.h>
#include <wx/webview.h>
#include <wx/xrc/xmlres.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "calc/pdr/Step.h"
#include "data/SensorInfo.h"
#include "wx/MapWindow.h"
#include "wx/Prompter.h"
#include "wx/VelmoraStudio.h"
#include "wx/controls/StatusListCtrl.h"
#include "wx/gui/GuiShellFixture.h"
#include "wx/map/MapPageTexts.h"

namespace velmora::map_window_test {

using gui_shell_fixture::GuiShell;

// Defines every function the window calls; each call is kept as its name and
// its arguments in JSON; an image handed to initImage is loaded and its
// outcome recorded.
const std::string kStubPage = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><script>
var calls = [];
["initMap", "initImage", "enableContextMenu", "enableLayers", "clearTracks", "setFix",
 "setNodeColour", "appendGPSTrack", "appendPDRTrack", "setGPSTrack", "setPDRTrack",
 "extendGPSTrack", "extendPDRTrack",
 "fitBounds"].forEach(function (name) {
  window[name] = function () {
    calls.push(name + JSON.stringify(Array.prototype.slice.call(arguments)));
  };
});
var recordImage = window.initImage;
window.initImage = function (bounds, url) {
  recordImage(bounds, url);
  var image = new Image();
  image.onload = function () { calls.push("image loaded " + image.naturalWidth); };
  image.onerror = function () { calls.push("image failed"); };
  image.src = url;
};
</script></head><body>stub</body></html>
)";

std::string ReadStaged(const wxString& name) {
  wxFFile file(wxString(VELMORA_RESOURCE_STAGE_DIR) + "/" + name, "rb");
  std::string bytes(static_cast<size_t>(file.Length()), '\0');
  file.Read(bytes.data(), bytes.size());
  return bytes;
}

GPSsample Fix(double lat, double lon) {
  GPSsample gps;
  gps.navValid = 1;
  gps.velValid = 1;
  gps.latitude = lat;
  gps.longitude = lon;
  gps.courseOverGround = 90;
  return gps;
}

Sample WithGps(const GPSsample& gps) {
  Sample sample;
  sample.gps = std::make_shared<GPSsample>(gps);
  return sample;
}

class MapWindowShell : public GuiShell {
protected:
  void SetUp() override {
    GuiShell::SetUp();
    // The web engine then paints into the window, where a screenshot sees it.
    wxSetEnv("WEBKIT_DISABLE_COMPOSITING_MODE", "1");
    previous = VelmoraStudio::SetDialogCreator<MapDialog>(
        [](VelmoraStudio* window) { return std::make_shared<MapWindow>(window); });
  }
  void TearDown() override {
    Prompter::SetPathScript({});
    GuiShell::TearDown();
    VelmoraStudio::SetDialogCreator<MapDialog>(previous);
  }

  // Starts the program with the stub page as a plain file of the resource folder.
  VelmoraStudio* StartWithStub(const std::wstring& mode) {
    const auto resources = gui_shell_fixture::StagedResources();
    MakeResources(&resources, nullptr);
    EXPECT_TRUE(wxFileName::Mkdir("resource/leaflet"));
    wxFFile page("resource/leaflet/mapview.html", "wb");
    page.Write(kStubPage.data(), kStubPage.size());
    page.Close();
    EXPECT_TRUE(Start({L"-n", L"-m", mode}));
    StopTimer();
    return Window();
  }

  // The main window's timer would send track updates at its own moments; the
  // tests send them where they check them.
  void StopTimer() {
    if (VelmoraStudio* window = Window()) window->TickByHand([] { return int64_t{1'700'000'000}; });
  }

  MapWindow* Map(VelmoraStudio* window) {
    return dynamic_cast<MapWindow*>(window->GetMapDialog().get());
  }

  MapWindow* OpenMap(VelmoraStudio* window) {
    wxCommandEvent menu(wxEVT_MENU, XRCID("menu_view_map"));
    window->GetEventHandler()->ProcessEvent(menu);
    RunQueuedCalls();
    return Map(window);
  }

  // Lets the toolkit and the web engine run until the condition holds (or
  // a generous limit passes); the condition's last value.
  static bool RunUntil(const std::function<bool()>& done) {
    return gui_shell_fixture::RunUntil(done, std::chrono::seconds(30));
  }

  static wxString Evaluate(MapWindow* map, const wxString& script) {
    wxString out;
    if (!map->GetWebView() || !map->GetWebView()->RunScript(script, &out)) return "<failed>";
    return out;
  }

  // The stub's record, one call a line.
  static wxString Calls(MapWindow* map) { return Evaluate(map, "calls.join('\\n')"); }

  static bool CallsHold(MapWindow* map, const wxString& text) {
    return RunUntil([&] { return Calls(map).Contains(text); });
  }

  template <class T>
  static T* Control(wxWindow* map, const char* name) {
    return dynamic_cast<T*>(map->FindWindow(XRCID(name)));
  }

  static void Click(wxWindow* map, const char* name) {
    wxCommandEvent click(wxEVT_BUTTON, XRCID(name));
    click.SetEventObject(map->FindWindow(XRCID(name)));
    map->GetEventHandler()->ProcessEvent(click);
  }

  static void Toggle(wxWindow* map, const char* name, bool value) {
    auto* box = Control<wxCheckBox>(map, name);
    ASSERT_NE(box, nullptr);
    box->SetValue(value);
    wxCommandEvent toggle(wxEVT_CHECKBOX, box->GetId());
    toggle.SetInt(value ? 1 : 0);
    toggle.SetEventObject(box);
    map->GetEventHandler()->ProcessEvent(toggle);
  }

  static void Choose(wxWindow* map, const char* radio) {
    auto* button = Control<wxRadioButton>(map, radio);
    ASSERT_NE(button, nullptr);
    button->SetValue(true);
    wxCommandEvent choose(wxEVT_RADIOBUTTON, button->GetId());
    choose.SetEventObject(button);
    map->GetEventHandler()->ProcessEvent(choose);
  }

  // The map window as the screen shows it, kept beside the main window's shots.
  static void MapScreenshot(MapWindow* map, const std::string& name) {
    map->Raise();
    wxTheApp->Yield(true);
    const wxString path = gui_shell_fixture::ScreenshotFolder() + "/screenshot-" + name + ".png";
    EXPECT_TRUE(gui_shell_fixture::ClientImage(*map).SaveFile(path, wxBITMAP_TYPE_PNG)) << path;
  }

  VelmoraStudio::DialogCreator<MapDialog> previous;
};

class MapPageShell : public MapWindowShell {};
class MapPageReload : public MapWindowShell {};
class MapPageImage : public MapWindowShell {};
class MapPageMissing : public MapWindowShell {};
class MapPageLeaflet : public MapWindowShell {};

TEST_F(MapPageShell, ViewMenuOpensItTracksReachThePageAndThePageSetsTheStart) {
  VelmoraStudio* window = StartWithStub(L"2");
  ASSERT_NE(window, nullptr);
  MapWindow* map = Map(window);
  ASSERT_NE(map, nullptr);
  ASSERT_EQ(map->Backend(), MapBackend::WebKit);
  const wxString port = window->GetSelectedPort();
  // Samples reach the map through the main window's GNSS handling; those
  // before the page exists are kept, and drawn once it has loaded.
  const std::wstring source = port.ToStdWstring();
  window->HandleGpsSample(source, 7, WithGps(Fix(1, 2)));
  window->HandleGpsSample(source, 7, WithGps(Fix(3, 4)));
  window->HandleGpsSample(source + L"x", 7, WithGps(Fix(50, 50)));  // another port: ignored
  EXPECT_FALSE(map->IsPageLoaded());

  ASSERT_EQ(OpenMap(window), map);
  EXPECT_TRUE(map->IsShown());
  ASSERT_NE(map->GetWebView(), nullptr);
  wxFileName folder = wxFileName::DirName("resource");
  folder.MakeAbsolute();
  EXPECT_EQ(map->GetMapURL(),
            wxString(map_page_texts::FileUrl(L"wxfs", folder.GetPath().ToStdWstring())) +
                "/leaflet/mapview.html");
  ASSERT_TRUE(RunUntil([&] { return map->IsPageLoaded(); }));
  RunQueuedCalls();
  ASSERT_TRUE(CallsHold(map, "fitBounds"));
  const wxArrayString calls = wxSplit(Calls(map), '\n');
  ASSERT_GE(calls.size(), 7u);
  // Expert mode: the context menu and both extra layers; then the world map
  // and every stored point, newest first, all new; the first fit.
  EXPECT_EQ(calls[0], "enableContextMenu[true]");
  EXPECT_EQ(calls[1], "enableLayers[true,true]");
  EXPECT_EQ(calls[2], "initMap[]");
  EXPECT_TRUE(calls[3].StartsWith("setFix[7,true,")) << calls[3];
  EXPECT_TRUE(calls[4].StartsWith("setNodeColour[7,\"#")) << calls[4];
  EXPECT_TRUE(calls[5].StartsWith("appendGPSTrack[7,[[3,4],[1,2]],[90,90],")) << calls[5];
  // Then each marker's tool tip as its numbers, the flags, the node number.
  EXPECT_TRUE(calls[5].Contains(",[[1,0,0,0,0,0,0,90,0,0,0],[0,0,0,0,0,0,0,90,0,0,0]],[1,1],"))
      << calls[5];
  EXPECT_EQ(calls.Last(), "fitBounds[[[1,2],[3,4]]]");
  EXPECT_FALSE(Calls(map).Contains("50,50"));

  // One more point: the new one and the joining one.
  window->HandleGpsSample(source, 7, WithGps(Fix(5, 6)));
  map->UpdateTracks();
  ASSERT_TRUE(CallsHold(map, "appendGPSTrack[7,[[5,6],[3,4]]"));
  EXPECT_TRUE(Calls(map).Contains(",[1,0],"));

  // The user picks a start on the world map.
  Evaluate(map, "window.wx_msg.postMessage('{\"lat\":52.123456789,\"lng\":6.5}'); 1");
  auto* start = Control<wxTextCtrl>(map, "map_start_coord");
  ASSERT_NE(start, nullptr);
  ASSERT_TRUE(RunUntil([&] { return start->GetValue() == "52.123456;6.5"; }));
  EXPECT_DOUBLE_EQ(window->GetSettings().mapPDRstartCoordX, 52.123456);
  EXPECT_DOUBLE_EQ(window->GetSettings().mapPDRstartCoordY, 6.5);

  // A dead-reckoning step from that start, heading north by 1000 m.
  window->GetSettings().mapPDRstartHeading = window->GetSettings().orientationSettings.initialYaw;
  pdr::PDRStep step;
  step.location = {0, 1000, 0};
  step.quaternion = Quaternion(1, 0, 0, 0);
  map->OnPDRStep(port, 3, step);
  map->UpdateTracks();
  ASSERT_TRUE(CallsHold(map, "appendPDRTrack[3,[[52.13244"));
  Screenshot("map-main");
  MapScreenshot(map, "map");

  // Closing hides it and keeps the tracks.
  map->Close();
  RunQueuedCalls();
  EXPECT_FALSE(map->IsShown());
  ASSERT_EQ(OpenMap(window), map);
  map->RedrawTracks();
  ASSERT_TRUE(CallsHold(map, "appendGPSTrack[7,[[5,6],[3,4],[1,2]]"));
}

TEST_F(MapPageReload, ReloadDropsScriptsUntilThePageIsBackAndRedrawsEverything) {
  VelmoraStudio* window = StartWithStub(L"1");
  ASSERT_NE(window, nullptr);
  MapWindow* map = OpenMap(window);
  ASSERT_NE(map, nullptr);
  ASSERT_TRUE(RunUntil([&] { return map->IsPageLoaded(); }));
  RunQueuedCalls();
  // Default mode: no context menu, no extra layers.
  ASSERT_TRUE(CallsHold(map, "initMap[]"));
  EXPECT_TRUE(Calls(map).StartsWith("enableContextMenu[false]\nenableLayers[false,false]\n"));

  Click(map, "map_reload");
  EXPECT_FALSE(map->IsPageLoaded());
  map->AddGPSSample(window->GetSelectedPort(), 4, WithGps(Fix(-1, -2)));
  map->UpdateTracks();  // dropped: the page is loading
  ASSERT_TRUE(RunUntil([&] { return map->IsPageLoaded(); }));
  RunQueuedCalls();
  // A fresh page: the set-up, then the fix, the colour, the track and a fit.
  ASSERT_TRUE(RunUntil([&] { return Calls(map).Freq('\n') + 1 == 7; })) << Calls(map);
  EXPECT_TRUE(Calls(map).Contains("appendGPSTrack[4,[[-1,-2]]")) << Calls(map);

  // Markers off: the page is cleared and the whole track comes as one line.
  Toggle(map, "map_show_gps_markers", false);
  EXPECT_FALSE(window->GetSettings().mapShowGPSmarkers);
  ASSERT_TRUE(CallsHold(map, "clearTracks[]\nsetFix[4,true,"));
  ASSERT_TRUE(CallsHold(map, "setGPSTrack[4,[[-1,-2]],"));
}

TEST_F(MapWindowShell, DefaultModeFoldsTheExpertViewsIntoTheirNeighbours) {
  VelmoraStudio* window = StartWithStub(L"1");
  ASSERT_NE(window, nullptr);
  const struct {
    int stored;
    int opened;
  } cases[] = {{3, 2}, {1, 0}, {2, 2}, {0, 0}};
  for (const auto& c : cases) {
    window->GetSettings().mapSelection = c.stored;
    auto* map = new MapWindow(window);
    EXPECT_EQ(window->GetSettings().mapSelection, c.opened) << c.stored;
    EXPECT_FALSE(Control<wxWindow>(map, "map_view_image")->IsShown());
    EXPECT_FALSE(Control<wxWindow>(map, "map_settings_pdr_panel")->IsShown());
    EXPECT_EQ(Control<wxRadioButton>(map, "map_view_plot_gps")->GetLabel(), "Plot");
    const char* radios[] = {"map_view_map", "map_view_image", "map_view_plot_gps",
                            "map_view_plot_pdr"};
    EXPECT_TRUE(Control<wxRadioButton>(map, radios[c.opened])->GetValue()) << c.stored;
    map->Destroy();
  }
  RunQueuedCalls();
}

TEST_F(MapWindowShell, ApplyKeepsWhatDoesNotReadAndResetRestoresEveryField) {
  VelmoraStudio* window = StartWithStub(L"2");
  ASSERT_NE(window, nullptr);
  MapWindow* map = Map(window);
  ASSERT_NE(map, nullptr);
  VelmoraStudioConfig& settings = window->GetSettings();
  settings.mapPDRstartCoordX = 10;
  settings.mapPDRstartCoordY = 20;
  Click(map, "map_reset");
  const wxColour red(255, 0, 0);
  const auto field = [&](const char* name) { return Control<wxTextCtrl>(map, name); };
  EXPECT_EQ(field("map_start_coord")->GetValue(), "10;20");
  EXPECT_EQ(field("map_img_bounds")->GetValue(), "0;0;1;1");

  const struct {
    const char* name;
    const char* text;
    bool valid;
  } entries[] = {
      {"map_start_coord", "1;2;3", false},  // three numbers: the old start stays
      {"map_start_heading", "45", true},
      {"map_img_start_coord", "4;5;", true},  // a trailing ";" adds no part
      {"map_img_start_heading", "north", false},
      {"map_pdr_marker_heading", "", false},
      {"map_img_bounds", "-1;-2;30;40", true},
  };
  for (const auto& e : entries) field(e.name)->ChangeValue(e.text);
  Click(map, "map_apply");
  for (const auto& e : entries)
    EXPECT_EQ(field(e.name)->GetBackgroundColour() == red, !e.valid) << e.name;
  EXPECT_EQ(settings.mapPDRstartCoordX, 10);
  EXPECT_EQ(settings.mapPDRstartCoordY, 20);
  EXPECT_EQ(settings.mapPDRstartHeading, 45);
  EXPECT_EQ(settings.mapImgPDRstartCoordX, 4);
  EXPECT_EQ(settings.mapImgPDRstartCoordY, 5);
  EXPECT_EQ(settings.mapImgPDRstartHeading, 0);
  EXPECT_EQ(settings.mapPDRmarkerHeadingOffset, 0);
  EXPECT_EQ(settings.mapImgBoundsX1, -1);
  EXPECT_EQ(settings.mapImgBoundsY2, 40);

  Click(map, "map_reset");
  for (const auto& e : entries) EXPECT_NE(field(e.name)->GetBackgroundColour(), red) << e.name;
  EXPECT_EQ(field("map_start_coord")->GetValue(), "10;20");
  EXPECT_EQ(field("map_img_start_heading")->GetValue(), "0");
  EXPECT_EQ(field("map_pdr_marker_heading")->GetValue(), "0");
  EXPECT_EQ(field("map_img_bounds")->GetValue(), "-1;-2;30;40");

  // The filter's index is the setting; the side panel and its four switches.
  auto* filter = Control<wxChoice>(map, "map_show_gps_filter");
  ASSERT_NE(filter, nullptr);
  filter->SetSelection(2);
  wxCommandEvent choose(wxEVT_CHOICE, filter->GetId());
  choose.SetInt(2);
  choose.SetEventObject(filter);
  map->GetEventHandler()->ProcessEvent(choose);
  EXPECT_EQ(settings.mapShowGPSFilter, 2);
  Toggle(map, "map_toggle_settings_panel1", true);
  EXPECT_TRUE(Control<wxWindow>(map, "map_settings_panel")->IsShown());
  EXPECT_FALSE(Control<wxWindow>(map, "map_toggle_settings_panel3")->IsShown());
  Toggle(map, "map_toggle_settings_panel1", false);
  EXPECT_FALSE(settings.mapShowSettings);
  EXPECT_FALSE(Control<wxWindow>(map, "map_settings_panel")->IsShown());
  for (const char* name :
       {"map_toggle_settings_panel2", "map_toggle_settings_panel3", "map_toggle_settings_panel4"})
    EXPECT_TRUE(Control<wxWindow>(map, name)->IsShown()) << name;
  Toggle(map, "map_toggle_settings_panel4", true);
  EXPECT_TRUE(settings.mapShowSettings);
  EXPECT_TRUE(Control<wxCheckBox>(map, "map_toggle_settings_panel1")->GetValue());
}

TEST_F(MapPageImage, ABrowsedImageIsShownThroughTheFileSystemScheme) {
  VelmoraStudio* window = StartWithStub(L"2");
  ASSERT_NE(window, nullptr);
  // An image in a folder whose name needs escaping in an address.
  ASSERT_TRUE(wxFileName::Mkdir("plans #1"));
  const std::string png = ReadStaged("node_ok.png");
  wxFFile("plans #1/hall.png", "wb").Write(png.data(), png.size());
  wxFileName image("plans #1/hall.png");
  image.MakeAbsolute();
  std::vector<wxString> asked;
  Prompter::SetPathScript([&](const wxString& message, const wxString&, const wxString& wildcard) {
    asked.push_back(message + "|" + wildcard);
    return image.GetFullPath();
  });

  MapWindow* map = OpenMap(window);
  ASSERT_NE(map, nullptr);
  ASSERT_TRUE(RunUntil([&] { return map->IsPageLoaded(); }));
  RunQueuedCalls();
  Click(map, "map_img_src_browse");
  EXPECT_EQ(asked, std::vector<wxString>{"Open file...|All Files (*.*)|*.*"});
  EXPECT_EQ(Control<wxTextCtrl>(map, "map_img_src")->GetValue(), image.GetFullPath());
  EXPECT_TRUE(window->GetSettings().mapImageSource.empty());  // stored only by Apply

  Control<wxTextCtrl>(map, "map_img_bounds")->ChangeValue("0;0;20;10");
  Control<wxRadioButton>(map, "map_view_image")->SetValue(true);
  Click(map, "map_apply");
  EXPECT_EQ(window->GetSettings().mapSelection, 1);
  const wxString url(map_page_texts::FileUrl(L"wxfs", image.GetFullPath().ToStdWstring()));
  EXPECT_TRUE(url.Contains("plans%20%231/hall.png")) << url;
  ASSERT_TRUE(CallsHold(map, "initImage[[[0,0],[10,20]],\"" + url + "\"]"));
  ASSERT_TRUE(CallsHold(map, "image loaded 32"));
  auto* book = Control<wxSimplebook>(map, "map_panels");
  ASSERT_NE(book, nullptr);
  EXPECT_EQ(book->GetSelection(), 0);

  Choose(map, "map_view_plot_pdr");
  EXPECT_EQ(window->GetSettings().mapSelection, 3);
  EXPECT_EQ(book->GetSelection(), 2);
}

TEST_F(MapPageMissing, AMissingPageIsAnErrorLine) {
  const auto resources = gui_shell_fixture::StagedResources();
  MakeResources(&resources, nullptr);  // the archive without the map page
  ASSERT_TRUE(Start({L"-n", L"-m", L"2"}));
  VelmoraStudio* window = Window();
  ASSERT_NE(window, nullptr);
  MapWindow* map = OpenMap(window);
  ASSERT_NE(map, nullptr);
  EXPECT_TRUE(map->GetMapURL().EndsWith("/resource/velmora.xrs;protocol=zip/leaflet/mapview.html"))
      << map->GetMapURL();
  const auto errorRow = [&]() -> wxString {
    StatusListCtrl* list = window->GetStatusList();
    for (long i = 0; i < list->GetItemCount(); ++i) {
      const auto row = list->GetRow(i);
      if (row.text.StartsWith("Error; url=")) return row.text;
    }
    return {};
  };
  ASSERT_TRUE(RunUntil([&] { return !errorRow().empty(); }));
  EXPECT_TRUE(
      errorRow().StartsWith("Error; url='" + map->GetMapURL() + "', error='wxWEBVIEW_NAV_ERR_"))
      << errorRow();
  EXPECT_FALSE(map->IsPageLoaded());
  // On a busy machine the engine reports the failed page as loaded after
  // its error: the page stays unloaded.
  wxWebViewEvent loaded(wxEVT_WEBVIEW_LOADED, map->GetWebView()->GetId(), map->GetMapURL(), "");
  loaded.SetEventObject(map->GetWebView());
  map->GetWebView()->ProcessWindowEvent(loaded);
  EXPECT_FALSE(map->IsPageLoaded());
}

TEST_F(MapPageLeaflet, TheShippedPageDrawsTracksWithLeafletFromTheArchive) {
  const auto resources =
      gui_shell_fixture::WithOfflineMapPage(gui_shell_fixture::StagedResources());
  MakeResources(&resources, nullptr);
  ASSERT_TRUE(Start({L"-n", L"-m", L"2"}));
  StopTimer();
  VelmoraStudio* window = Window();
  ASSERT_NE(window, nullptr);
  MapWindow* map = OpenMap(window);
  ASSERT_NE(map, nullptr);
  ASSERT_TRUE(RunUntil([&] { return map->IsPageLoaded(); })) << map->GetMapURL();
  RunQueuedCalls();
  // Results of scripts run while the window's own scripts are in flight may
  // lag: every check waits for its value.
  const auto holds = [&](const wxString& script, const wxString& value) {
    return RunUntil([&] { return Evaluate(map, script) == value; });
  };
  ASSERT_TRUE(holds("typeof L.map", "function"));
  ASSERT_TRUE(holds("vm.map ? 'map' : 'none'", "map"));

  const wxString port = window->GetSelectedPort();
  for (const auto& [lat, lon] : {std::pair{52.0, 6.0}, {52.001, 6.001}, {52.002, 6.003}})
    map->AddGPSSample(port, 7, WithGps(Fix(lat, lon)));
  pdr::PDRStep step;
  step.quaternion = Quaternion(1, 0, 0, 0);
  for (double y : {0.0, 1.0, 2.0}) {
    step.location = {0, y, 0};
    map->OnPDRStep(port, 7, step);
  }
  map->UpdateTracks();
  const wxString counts =
      "vm.nodes[7] && vm.nodes[7].gps && vm.nodes[7].pdr ? vm.nodes[7].gps.getLatLngs().length + "
      "'/' + vm.nodes[7].pdr.getLatLngs().length + '/' + vm.nodes[7].group.getLayers().length : "
      "'none'";
  // Both lines, a marker per point and step, and the fix label.
  ASSERT_TRUE(holds(counts, "3/3/9")) << Evaluate(map, counts);
  // A marker's tool tip is written from its numbers when it opens.
  const auto tip = [&](const char* kind, int mark) {
    return Evaluate(map, wxString::Format("(function() { var m = vm.nodes[7].marks.%s[%d]; "
                                          "m.openTooltip(); var t = m.getTooltip().getElement(); "
                                          "m.closeTooltip(); return t.textContent; })()",
                                          kind, mark));
  };
  const wxString degree = wxString::FromUTF8("\xC2\xB0");
  // Each waits for its own value, as the checks above.
  wxString gnss, pdr;
  ASSERT_TRUE(RunUntil([&] { return (gnss = tip("gps", 2)).StartsWith("GNSS Track"); })) << gnss;
  EXPECT_TRUE(gnss.StartsWith("GNSS Tracktime (UTC)")) << gnss;
  EXPECT_TRUE(gnss.Contains("index2heading")) << gnss;
  EXPECT_TRUE(gnss.Contains("latitude52.002" + degree + "longitude6.003" + degree)) << gnss;
  ASSERT_TRUE(RunUntil([&] { return (pdr = tip("pdr", 1)).StartsWith("PDR Track"); })) << pdr;
  EXPECT_TRUE(pdr.StartsWith("PDR Tracktimestamp0nodeID")) << pdr;
  EXPECT_TRUE(pdr.Contains("index1heading")) << pdr;
  EXPECT_TRUE(holds("vm.nodes[7].fixMarker.getElement().textContent",
                    wxString::Format("%u", window->GetDeviceInfo(port, 7).GetNodeID())));
  // One more point joins the line without a second copy of the joining point.
  map->AddGPSSample(port, 7, WithGps(Fix(52.003, 6.004)));
  map->UpdateTracks();
  ASSERT_TRUE(holds(counts, "4/3/10")) << Evaluate(map, counts);
  // A redraw without a clear draws each track once (the token comes after it).
  map->RedrawTracks();
  map->RunMapScript("vm.token = 'redrawn';");
  ASSERT_TRUE(holds("vm.token", "redrawn"));
  ASSERT_TRUE(holds(counts, "4/3/10")) << Evaluate(map, counts);
  map->FitTracks();
  MapScreenshot(map, "map-leaflet");
  map->ClearTracks();
  ASSERT_TRUE(holds(counts, "none")) << Evaluate(map, counts);
}

}  // namespace velmora::map_window_test
