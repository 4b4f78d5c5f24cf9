// The map window's GNSS and dead-reckoning plots and its dead-reckoning
// switch in the running program. The plots are made at start-up from the
// settings; a simulated gateway behind the external pipe sends a node's GNSS
// records, which reach the plots through the main window's sample handling;
// a native-log replay walks a node through the real library's dead
// reckoning, whose steps the window's listener posts to the plots. The
// switch's library calls go to a recorder, except in the replay case.
//
// The web engine keeps a scheme's handler for the whole process, bound to
// the first web view that registered it, so each case that shows the map
// is a suite of its own (each suite runs in a process of its own).
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/webview.h>
#include <wx/xrc/xmlres.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "calc/orientation/OrientationFilter.h"
#include "calc/pdr/PDR_API.h"
#include "calc/pdr/Step.h"
#include "data/ByteCodec.h"
#include "data/DeviceInfo.h"
#include "data/SensorInfo.h"
#include "data/TransformSample.h"
#include "data/config/GPSConfigSettings.h"
#include "data/config/GenericSensorConfig.h"
#include "data/config/OtherAxisConfig.h"
#include "dll/Velmora.h"
#include "dll/VelmoraReplay.h"
#include "io/AsyncThread.h"
#include "io/ConnectionHandler.h"
#include "io/logger/LogReader.h"
#include "io/logger/ReplayTestSupport.h"
#include "support/ConnectionKit.h"
#include "support/ContextScope.h"
#include "support/DecodingTransform.h"
#include "support/ManualClock.h"
#include "support/SampleMessages.h"
#include "support/SimulatedGateway.h"
#include "support/TempDir.h"
#include "support/WalkLog.h"
#include "support/Watchdog.h"
#include "wx/MapWindow.h"
#include "wx/VelmoraStudio.h"
#include "wx/controls/MathPlot.h"
#include "wx/controls/mpFXYVector.h"
#include "wx/controls/mpScaleY.h"
#include "wx/gui/GuiShellFixture.h"
#include "wx/gui/RecordingDialogs.h"
#include "wx/map/MapPlotRules.h"
#include "wx/map/PdrCalls.h"

namespace velmora::map_plots_test {

using gui_shell_fixture::GuiShell;
using Lines = std::vector<std::string>;
using recording_dialogs::Journal;

// Defines every function the window calls in the page; keeps the calls.
const std::string kStubPage = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><script>
var calls = [];
["initMap", "initImage", "enableContextMenu", "enableLayers", "clearTracks", "setFix",
 "setNodeColour", "appendGPSTrack", "appendPDRTrack", "setGPSTrack", "setPDRTrack",
 "fitBounds"].forEach(function (name) {
  window[name] = function () {
    calls.push(name + JSON.stringify(Array.prototype.slice.call(arguments)));
  };
});
</script></head><body>stub</body></html>
)";

// The switch's library calls as lines; the listener it registers is kept so
// that a test can play the library thread.
class RecordingPdrCalls : public PdrCalls {
public:
  void Enable(bool on) override { Add(on ? "Enable on" : "Enable off"); }
  void AddListener(const std::shared_ptr<pdr::PDRListener>& l) override {
    Add("AddListener");
    std::lock_guard lock(mutex_);
    listener_ = l;
  }
  void RemoveListener(const std::shared_ptr<pdr::PDRListener>& l) override {
    Add(l == Listener() ? "RemoveListener" : "RemoveListener of another");
    std::lock_guard lock(mutex_);
    listener_.reset();
  }
  void SetSettings(const pdr::PDRSettings&, const std::wstring& source, uint32_t node) override {
    Add("SetSettings '" + wxString(source).utf8_string() + "' " + std::to_string(node));
  }
  void Reset(const std::wstring& source, uint32_t node) override {
    Add("Reset '" + wxString(source).utf8_string() + "' " + std::to_string(node));
  }
  Lines Take() {
    std::lock_guard lock(mutex_);
    return std::exchange(lines_, {});
  }
  std::shared_ptr<pdr::PDRListener> Listener() {
    std::lock_guard lock(mutex_);
    return listener_;
  }

private:
  void Add(std::string line) {
    std::lock_guard lock(mutex_);
    lines_.push_back(std::move(line));
  }
  std::mutex mutex_;
  Lines lines_;
  std::shared_ptr<pdr::PDRListener> listener_;
};

// A point as "x:y", to the hundredth of a second.
std::string Point(double x, double y) {
  std::ostringstream text;
  text.precision(12);
  text << x << ":" << y;
  return text.str();
}

// The points of a layer; none for no layer.
Lines Points(mpFXYVector* layer) {
  Lines points;
  if (!layer) return points;
  mpFXYLocker lock(layer);
  for (size_t i = 0; i < layer->GetSize(); ++i)
    points.push_back(Point(layer->GetX(i), layer->GetY(i)));
  return points;
}

// UTC seconds of a calendar time.
double Utc(int year, int month, int day, int hour, int minute, double second) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  return static_cast<double>(timegm(&tm)) + second;
}

class MapPlotsShell : public GuiShell {
protected:
  void SetUp() override {
    GuiShell::SetUp();
    wxSetEnv("WEBKIT_DISABLE_COMPOSITING_MODE", "1");
    previousMap_ = VelmoraStudio::SetDialogCreator<MapDialog>([this](VelmoraStudio* window) {
      return std::make_shared<MapWindow>(window, useLibrary ? nullptr : calls);
    });
    previousPreferences_ = VelmoraStudio::SetDialogCreator<PreferencesDialog>(
        [](VelmoraStudio*) { return std::make_shared<recording_dialogs::RecordingPreferences>(); });
    Journal().clear();
  }
  void TearDown() override {
    GuiShell::TearDown();
    VelmoraStudio::SetDialogCreator<MapDialog>(previousMap_);
    VelmoraStudio::SetDialogCreator<PreferencesDialog>(previousPreferences_);
  }

  VelmoraStudio* StartWithStub(int mode) {
    const auto resources = gui_shell_fixture::StagedResources();
    MakeResources(&resources, nullptr);
    EXPECT_TRUE(wxFileName::Mkdir("resource/leaflet"));
    wxFFile page("resource/leaflet/mapview.html", "wb");
    page.Write(kStubPage.data(), kStubPage.size());
    page.Close();
    if (!Start({L"-n", L"-m", std::to_wstring(mode)})) return nullptr;
    // The tests feed and fit where they check.
    Window()->TickByHand([] { return int64_t{1'700'000'000}; });
    return Window();
  }

  static MapWindow* Map(VelmoraStudio* window) {
    return dynamic_cast<MapWindow*>(window->GetMapDialog().get());
  }
  static MapWindow* OpenMap(VelmoraStudio* window) {
    wxCommandEvent menu(wxEVT_MENU, XRCID("menu_view_map"));
    window->GetEventHandler()->ProcessEvent(menu);
    RunQueuedCalls();
    return Map(window);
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
  // A menu item chosen by the user, with its new check state.
  static void ChooseItem(MapWindow* map, wxMenu* menu, size_t position, bool checked) {
    wxMenuItem* item = menu->FindItemByPosition(position);
    item->Check(checked);
    wxCommandEvent event(wxEVT_MENU, item->GetId());
    event.SetInt(checked ? 1 : 0);
    map->GetEventHandler()->ProcessEvent(event);
  }
  // Lets the toolkit and the web engine run until the condition holds (or a
  // generous limit passes).
  static bool RunUntil(const std::function<bool()>& done) {
    return gui_shell_fixture::RunUntil(done, std::chrono::seconds(30));
  }
  static wxString PageCalls(MapWindow* map) {
    wxString out;
    if (!map->GetWebView() || !map->GetWebView()->RunScript("calls.join('\\n')", &out))
      return "<failed>";
    return out;
  }
  static void MapScreenshot(MapWindow* map, const std::string& name) {
    // Drawn here rather than by the render threads, whose turn may not have
    // come: the first pass finds the y range, the second draws in it.
    for (const auto kind : {MapPlotKind::Gnss, MapPlotKind::Pdr}) {
      for (mpWindow* plot : map->GetPlots(kind)) {
        if (!plot->IsShown()) continue;
        plot->UseThread(false);
        plot->RenderBitmap();
        plot->RenderBitmap();
      }
    }
    gui_shell_fixture::ShootWindow(map, map, name);
  }
  static std::vector<bool> Shown(const std::vector<mpWindow*>& plots) {
    std::vector<bool> shown;
    for (mpWindow* plot : plots) shown.push_back(plot->IsShown());
    return shown;
  }
  static std::vector<bool> Bits(int32_t mask, unsigned count) {
    std::vector<bool> bits;
    for (unsigned i = 0; i < count; ++i) bits.push_back(((mask >> i) & 1) != 0);
    return bits;
  }

  std::shared_ptr<RecordingPdrCalls> calls = std::make_shared<RecordingPdrCalls>();
  bool useLibrary = false;

private:
  VelmoraStudio::DialogCreator<MapDialog> previousMap_;
  VelmoraStudio::DialogCreator<PreferencesDialog> previousPreferences_;
};

// ---- the plots as made from the settings, their menus and axis locks ----

class MapPlotsMade : public MapPlotsShell {};

TEST_F(MapPlotsMade, PlotsMenusLayersAndLocksFollowTheSettings) {
  VelmoraStudio* window = StartWithStub(2);
  ASSERT_NE(window, nullptr);
  MapWindow* map = Map(window);
  ASSERT_NE(map, nullptr);
  VelmoraStudioConfig& settings = window->GetSettings();
  const auto& gnss = map->GetPlots(MapPlotKind::Gnss);
  const auto& pdr = map->GetPlots(MapPlotKind::Pdr);
  ASSERT_EQ(gnss.size(), 14u);
  ASSERT_EQ(pdr.size(), 12u);
  EXPECT_EQ(Shown(gnss), Bits(56, 14));  // plots 3, 4 and 5
  EXPECT_EQ(Shown(pdr), Bits(15, 12));   // plots 0 to 3
  const auto gnssSpecs = map_plots::Specs(MapPlotKind::Gnss);
  for (unsigned i = 0; i < gnss.size(); ++i) {
    EXPECT_EQ(gnss[i]->GetName(), wxString::Format("Plot GNSS %u", i));
    ASSERT_NE(gnss[i]->GetScaleY(), nullptr);
    EXPECT_EQ(gnss[i]->GetScaleY()->GetName(), settings.GetGraphLabel(gnssSpecs[i]));
    // Whole numbers: satellites and the two validity flags.
    EXPECT_EQ(gnss[i]->GetScaleY()->GetIntegerTicks(), i == 6 || i == 12 || i == 13) << i;
  }
  EXPECT_EQ(gnss[3]->GetScaleY()->GetName(), wxString::FromUTF8("Altitude (Mean Sea Level) (m)"));
  EXPECT_EQ(pdr[11]->GetName(), "Plot PDR 11");
  EXPECT_EQ(pdr[11]->GetScaleY()->GetName(), "Avg. Pressure (hPa)");
  // Every label converts back to its graph.
  EXPECT_EQ(settings.GetGraphSpec(wxString::FromUTF8("Latitude (°)")), gnssSpecs[0]);

  // The menus: one check item per plot, named without the unit.
  wxMenu* gnssMenu = map->GetPlotMenu(MapPlotKind::Gnss);
  ASSERT_NE(gnssMenu, nullptr);
  ASSERT_EQ(gnssMenu->GetMenuItemCount(), 14u);
  ASSERT_EQ(map->GetPlotMenu(MapPlotKind::Pdr)->GetMenuItemCount(), 12u);
  const struct {
    size_t position;
    const char* text;
  } items[] = {{0, "Latitude"},
               {3, "Altitude (Mean Sea Level)"},
               {6, "Number of Satellites"},
               {12, "Navigation Valid"}};
  for (const auto& item : items)
    EXPECT_EQ(gnssMenu->FindItemByPosition(item.position)->GetItemLabelText(),
              wxString::FromUTF8(item.text));
  EXPECT_EQ(map->GetPlotMenu(MapPlotKind::Pdr)->FindItemByPosition(10)->GetItemLabelText(),
            "Duration");

  // The button pops the menu with the mask's checks; hiding plot 5 clears
  // bit 5 and showing plot 0 sets bit 0.
  std::vector<wxMenu*> popped;
  map->SetMenuPopup([&](wxMenu& menu, const wxPoint&) { popped.push_back(&menu); });
  gnssMenu->FindItemByPosition(5)->Check(false);  // stale: the mask decides
  Click(map, "map_toggle_gps_plots");
  ASSERT_EQ(popped, std::vector<wxMenu*>{gnssMenu});
  EXPECT_TRUE(gnssMenu->FindItemByPosition(5)->IsChecked());
  EXPECT_FALSE(gnssMenu->FindItemByPosition(0)->IsChecked());
  ChooseItem(map, gnssMenu, 5, false);
  EXPECT_EQ(settings.mapShowPlots, 24);
  EXPECT_FALSE(gnss[5]->IsShown());
  ChooseItem(map, gnssMenu, 0, true);
  EXPECT_EQ(settings.mapShowPlots, 25);
  EXPECT_TRUE(gnss[0]->IsShown());
  EXPECT_EQ(settings.mapShowPDRPlots, 15);  // the other kind keeps its mask
  Click(map, "map_toggle_pdr_plots");
  ASSERT_EQ(popped.size(), 2u);
  EXPECT_EQ(popped[1], map->GetPlotMenu(MapPlotKind::Pdr));
  ChooseItem(map, map->GetPlotMenu(MapPlotKind::Pdr), 11, true);
  EXPECT_EQ(settings.mapShowPDRPlots, 15 | 1 << 11);
  EXPECT_TRUE(pdr[11]->IsShown());

  // A first node given series index 2: three layers per plot, all its own.
  map->AddNodeLayers(2, 9);
  for (unsigned i = 0; i < 14; ++i) {
    for (size_t s = 0; s < 3; ++s) {
      mpFXYVector* layer = map->GetNodeLayer(MapPlotKind::Gnss, i, s);
      ASSERT_NE(layer, nullptr) << i << " " << s;
      EXPECT_EQ(layer->GetName(), "9");
    }
    EXPECT_EQ(map->GetNodeLayer(MapPlotKind::Gnss, i, 3), nullptr);
  }
  EXPECT_NE(map->GetNodeLayer(MapPlotKind::Pdr, 11, 2), nullptr);
  // Index 1 for a second node finds its layer there already.
  map->AddNodeLayers(1, 4);
  EXPECT_EQ(map->GetNodeLayer(MapPlotKind::Gnss, 0, 1)->GetName(), "9");
  map->RemoveNodeLayers();
  EXPECT_EQ(map->GetNodeLayer(MapPlotKind::Gnss, 0, 0), nullptr);
  EXPECT_EQ(map->GetNodeLayer(MapPlotKind::Pdr, 0, 0), nullptr);

  // Axis locks from the settings and back, per GNSS graph.
  const GraphSpec& latitude = gnssSpecs[0];
  settings.yMin[latitude] = 50;
  settings.yMinLocked[latitude] = true;
  settings.yMax[latitude] = 53;
  settings.yMaxLocked[latitude] = false;
  settings.xMax[gnssSpecs[1]] = 1e9;
  settings.xMaxLocked[gnssSpecs[1]] = true;
  map->UpdateAxisLabels();
  const PlotView& view = gnss[0]->GetView();
  EXPECT_TRUE(view.IsLocked(PlotView::AxisEnd::YMin));
  EXPECT_EQ(view.GetLockValue(PlotView::AxisEnd::YMin), 50);
  EXPECT_FALSE(view.IsLocked(PlotView::AxisEnd::YMax));
  EXPECT_EQ(view.GetLockValue(PlotView::AxisEnd::YMax), 53);
  EXPECT_FALSE(view.IsLocked(PlotView::AxisEnd::XMax));
  EXPECT_TRUE(gnss[1]->GetView().IsLocked(PlotView::AxisEnd::XMax));
  gnss[0]->GetView().SetLockValue(PlotView::AxisEnd::XMin, 1.5e9);
  gnss[0]->LockXMin(true);
  gnss[1]->LockXMax(false);
  window->StorePlotAxisLimits();  // the main window lets the map store its own
  EXPECT_EQ(settings.xMin[latitude], 1.5e9);
  EXPECT_TRUE(settings.xMinLocked[latitude]);
  EXPECT_TRUE(settings.yMinLocked[latitude]);
  EXPECT_FALSE(settings.xMaxLocked[gnssSpecs[1]]);
  // Dead-reckoning plots keep no locks.
  EXPECT_EQ(settings.yMin.count(map_plots::Specs(MapPlotKind::Pdr)[0]), 0u);
}

// ---- GNSS records of a simulated node over the external pipe ----

// A GNSS record as the node's receiver block sends it: a validity byte,
// then the outputs the default receiver settings enable.
struct Fix {
  int year = 2026, month = 12, day = 18, hour = 10, minute = 0;
  double second = 0;
  double latitude = 52.1, longitude = 6.9;
  double altitudeMsl = 12.5;
  int satellites = 7;
};

std::vector<uint8_t> GnssBlock(const Fix& f) {
  std::vector<uint8_t> out;
  ByteWriter w(out, "MapPlotsTest");
  w.U8(0x03);  // navigation and velocity valid
  w.U32(static_cast<uint32_t>(f.year) << 16 | static_cast<uint32_t>(f.month) << 8 |
        static_cast<uint32_t>(f.day));
  w.U32(static_cast<uint32_t>(f.hour) << 24 | static_cast<uint32_t>(f.minute) << 16 |
        static_cast<uint32_t>(std::lround(f.second * 1000)));
  w.S32(static_cast<int32_t>(std::lround(f.latitude * 1e7)));
  w.S32(static_cast<int32_t>(std::lround(f.longitude * 1e7)));
  w.S32(static_cast<int32_t>(std::lround(f.altitudeMsl * 100)));
  w.U16(150);   // 1.5 m/s
  w.U16(9000);  // 90 degrees
  w.U8(static_cast<uint8_t>(f.satellites));
  w.U8(6);  // 1.2
  return out;
}

constexpr uint32_t kNode = 5;
constexpr uint8_t kGnssChannel = 4;

std::shared_ptr<VelmoraConfig> GnssNodeConfig() {
  auto receiver = std::make_shared<GPSConfiguration>();
  receiver->gpsType = 1;
  receiver->samplingChannel = kGnssChannel;
  receiver->instanceMask = 1;
  auto axis = std::make_shared<OtherAxisConfig>(GPSConfiguration::kSensorID, 1, 0);
  axis->specificSensorSettings = receiver;
  return test::setOf({test::radio(2000, 40), test::globalSampling(10),
                      test::axisBlock(ConfigType::OtherAxisConfig, {axis})});
}

class MapPlotsFed : public MapPlotsShell {
protected:
  void TearDown() override {
    if (ConnectionHandler::GetConnection(port)) ConnectionRemove(port);
    MapPlotsShell::TearDown();
  }
  // Lets the node's messages land: the gateway's queue, the library's
  // listeners, the window's queued calls.
  void Settle() {
    RunQueuedCalls();
    ASSERT_TRUE(gateway->WaitIdle());
    test::DrainIoThread(AsyncThread::Listen);
    RunQueuedCalls();
  }
  void Send(const std::vector<Fix>& fixes) {
    std::vector<std::vector<uint8_t>> samples;
    for (const Fix& f : fixes) samples.push_back(GnssBlock(f));
    gateway->SendData(kNode, test::sampleMessage({kGnssChannel}, samples));
    Settle();
  }
  // The node's layer of a GNSS plot (the main window's series index).
  mpFXYVector* Layer(MapWindow* map, MapPlotKind kind, unsigned plot) {
    const int series = Window()->GetNodeSeriesIndex(kNode);
    return series < 0 ? nullptr : map->GetNodeLayer(kind, plot, static_cast<size_t>(series));
  }
  // Connects the simulated node and selects its port.
  void Connect(VelmoraStudio* window) {
    test::SimulatedNodeSpec node(kNode);
    node.serialNr = DeviceInfo::ToSerialNr(ServiceHardwareTypeID::Tarsyn3D, 21);
    node.config = *GnssNodeConfig();
    gateway->AddNode(node);
    ASSERT_TRUE(ConnectionUpdate(test::PipeSettings(port, gateway)));
    const auto reader = ConnectionHandler::GetSettings(port).Link<ExternalConnSettings>().reader;
    ASSERT_TRUE(reader);
    gateway->Attach(reader);
    window->SelectPort(PortInfo{port, "", 0, 0}, false);
    window->GetSettings().portStates[port] = 2;
    const auto transformer = ConnectionHandler::getTransformer(port);
    ASSERT_TRUE(transformer);
    ASSERT_TRUE(gateway->WaitFor([&](const test::SimulatedGateway::State&) {
      return transformer->getConfiguration(kNode).HasConfig(ConfigType::OtherAxisConfig);
    }));
    Settle();
  }

  const std::wstring port = L"/dev/ttyUSB7";
  test::IoThreadsGuard threads;
  std::shared_ptr<test::SimulatedGateway> gateway = std::make_shared<test::SimulatedGateway>();
  test::RegistryGuard registry;
};

TEST_F(MapPlotsFed, GnssRecordsOfANodeFillItsLayersAndTheViewSharesOneSpan) {
  VelmoraStudio* window = StartWithStub(2);
  ASSERT_NE(window, nullptr);
  MapWindow* map = OpenMap(window);
  ASSERT_NE(map, nullptr);
  ASSERT_TRUE(RunUntil([&] { return map->IsPageLoaded(); }));
  RunQueuedCalls();
  Choose(map, "map_view_plot_gps");
  ASSERT_EQ(window->GetSettings().mapSelection, 2);
  Connect(window);

  const double t0 = Utc(2026, 12, 18, 10, 0, 0);
  Fix a;
  Fix b = a;
  b.second = 1.25;
  b.latitude = 52.2;
  b.satellites = 9;
  Send({a, b});
  ASSERT_NE(Layer(map, MapPlotKind::Gnss, 0), nullptr);
  EXPECT_EQ(Points(Layer(map, MapPlotKind::Gnss, 0)),
            (Lines{Point(t0, 52.1), Point(t0 + 1.25, 52.2)}));
  EXPECT_EQ(Points(Layer(map, MapPlotKind::Gnss, 3)).back(), Point(t0 + 1.25, 12.5));
  EXPECT_EQ(Points(Layer(map, MapPlotKind::Gnss, 6)).back(), Point(t0 + 1.25, 9));
  // Outputs the receiver does not send have no points.
  EXPECT_TRUE(Points(Layer(map, MapPlotKind::Gnss, 2)).empty());  // ellipsoid altitude
  EXPECT_EQ(Points(Layer(map, MapPlotKind::Gnss, 12)).size(), 2u);

  // Receivers' placeholders before a fix, and a record older than the last
  // point, are not plotted.
  Fix early = b;
  early.year = 2015;
  Fix placeholder = b;
  placeholder.year = 2080;
  Fix older = a;
  older.latitude = 40;
  Send({early, placeholder, older});
  EXPECT_EQ(Points(Layer(map, MapPlotKind::Gnss, 0)).size(), 2u);
  // Without valid time (no time in the record) nothing is plotted either.
  Sample noTime;
  noTime.gps = std::make_shared<GPSsample>();
  noTime.gps->SetLatLon(520000000, 69000000);
  window->HandleGpsSample(port, kNode, noTime);
  EXPECT_EQ(Points(Layer(map, MapPlotKind::Gnss, 0)).size(), 2u);

  // Every plot of the view, shown or hidden, fits to the one span.
  const auto& plots = map->GetPlots(MapPlotKind::Gnss);
  Fix later = b;
  later.minute = 30;
  Send({later});
  const double t1 = Utc(2026, 12, 18, 10, 30, 1.25);
  for (unsigned i : {0u, 3u, 4u, 5u, 6u, 12u}) {
    EXPECT_NEAR(plots[i]->GetView().GetKeptXMin(), t0, 1e-3) << i;
    EXPECT_NEAR(plots[i]->GetView().GetKeptXMax(), t1, 1e-3) << i;
  }
  // The gateway has no series index: its records are never plotted.
  const uint32_t gatewayNode = 0xF0;
  EXPECT_LT(window->GetNodeSeriesIndex(gatewayNode), 0);
  Sample fromGateway;
  fromGateway.gps = std::make_shared<GPSsample>();
  fromGateway.gps->SetUtc(2026, 12, 18, 11, 0, 0);
  fromGateway.gps->SetLatLon(1, 1);
  window->HandleGpsSample(port, gatewayNode, fromGateway);
  EXPECT_EQ(Points(Layer(map, MapPlotKind::Gnss, 0)).size(), 3u);
  EXPECT_EQ(map->GetNodeLayer(MapPlotKind::Gnss, 0, 1), nullptr);

  // Auto update off: new data leaves the view; on again: it fits at once.
  Toggle(map, "map_plots_gps_autoupdate", false);
  EXPECT_FALSE(Control<wxCheckBox>(map, "map_plots_pdr_autoupdate")->GetValue());
  Fix next = later;
  next.minute = 45;
  Send({next});
  EXPECT_EQ(Points(Layer(map, MapPlotKind::Gnss, 0)).size(), 4u);
  EXPECT_NEAR(plots[3]->GetView().GetKeptXMax(), t1, 1e-3);
  Toggle(map, "map_plots_pdr_autoupdate", true);
  EXPECT_TRUE(Control<wxCheckBox>(map, "map_plots_gps_autoupdate")->GetValue());
  const double t2 = Utc(2026, 12, 18, 10, 45, 1.25);
  EXPECT_NEAR(plots[3]->GetView().GetKeptXMax(), t2, 1e-3);
  MapScreenshot(map, "map-gnss-plots");

  // Twelve hours and a second after the last point: the layer starts again.
  Fix nextDay = next;
  nextDay.hour = 22;
  nextDay.second = 2.25;
  Send({nextDay});
  const double t3 = t2 + 12 * 3600 + 1;
  EXPECT_EQ(Points(Layer(map, MapPlotKind::Gnss, 0)), Lines{Point(t3, 52.2)});

  // A step of the node goes to the dead-reckoning plots; clearing the GNSS
  // plots leaves them and the tracks as they were.
  pdr::PDRStep step;
  step.timestamp = 12.5;
  step.location = {1, 2, 0};
  step.duration = 0.6;
  step.quaternion = Quaternion(1, 0, 0, 0);
  map->OnPDRStep(wxString(port), kNode, step);
  map->OnPDRStep(wxString("/dev/ttyUSB8"), kNode, step);  // another port's: dropped
  EXPECT_EQ(Points(Layer(map, MapPlotKind::Pdr, 0)), Lines{"12.5:1"});
  EXPECT_EQ(Points(Layer(map, MapPlotKind::Pdr, 10)), Lines{"12.5:0.6"});
  Click(map, "map_clear_gps_plots");
  for (unsigned i = 0; i < plots.size(); ++i)
    EXPECT_TRUE(Points(Layer(map, MapPlotKind::Gnss, i)).empty()) << i;
  EXPECT_EQ(Points(Layer(map, MapPlotKind::Pdr, 0)), Lines{"12.5:1"});
  Choose(map, "map_view_map");  // redraws the tracks
  ASSERT_TRUE(RunUntil([&] { return PageCalls(map).Contains("appendGPSTrack[5,"); }))
      << PageCalls(map);
  Choose(map, "map_view_plot_gps");
  Click(map, "map_clear_pdr_plots");
  EXPECT_TRUE(Points(Layer(map, MapPlotKind::Pdr, 0)).empty());
}

// ---- the dead-reckoning switch, reset and settings buttons ----

class MapPdrSwitch : public MapPlotsShell {};

TEST_F(MapPdrSwitch, TheSwitchHoldsOneListenerWhoseStepsArePostedToTheWindow) {
  VelmoraStudio* window = StartWithStub(2);
  ASSERT_NE(window, nullptr);
  MapWindow* map = Map(window);
  ASSERT_NE(map, nullptr);
  auto* label = Control<wxStaticText>(map, "map_pdr_info");
  ASSERT_NE(label, nullptr);
  // Off by default: only the settings reach the library.
  EXPECT_EQ(calls->Take(), Lines{"SetSettings '' 0"});
  EXPECT_EQ(label->GetLabel(), "PDR Disabled");
  EXPECT_FALSE(map->IsPdrListening());

  VelmoraStudioConfig& settings = window->GetSettings();
  settings.pdrEnabled = true;
  map->InitializePDR();
  map->InitializePDR();
  EXPECT_EQ(calls->Take(),
            (Lines{"Enable on", "AddListener", "SetSettings '' 0", "SetSettings '' 0"}));
  EXPECT_EQ(label->GetLabel(), "PDR Enabled");
  const auto listener = calls->Listener();
  ASSERT_NE(listener, nullptr);

  // The library's thread only posts: the window sees the step once the GUI
  // thread runs its queue.
  RunQueuedCalls();
  const auto step = std::make_shared<pdr::PDRStep>();
  step->timestamp = 3;
  std::thread library([&] { listener->StepDetected(L"/dev/ttyUSB1", 4, step); });
  library.join();
  EXPECT_TRUE(wxTheApp->HasPendingEvents());
  RunQueuedCalls();  // reaches OnPDRStep; another port than the selected one: dropped

  // Off: the listener goes before the library's switch.
  settings.pdrEnabled = false;
  map->InitializePDR();
  EXPECT_EQ(calls->Take(), (Lines{"RemoveListener", "Enable off", "SetSettings '' 0"}));
  EXPECT_EQ(label->GetLabel(), "PDR Disabled");
  EXPECT_FALSE(map->IsPdrListening());

  // Reset: every node of the selected port; the settings button opens the
  // preferences on their Advanced page.
  Click(map, "map_reset_pdr");
  EXPECT_EQ(calls->Take(), Lines{"Reset '" + window->GetSelectedPort().utf8_string() + "' 0"});
  Journal().clear();
  Click(map, "map_pdr_settings");
  EXPECT_EQ(Journal(), Lines{"Preferences.ShowTab Advanced"});

  // On again, then the window goes: its listener is removed, the library's
  // switch stays as it is.
  settings.pdrEnabled = true;
  map->InitializePDR();
  calls->Take();
  CloseWindow();
  EXPECT_EQ(calls->Take(), Lines{"RemoveListener"});
}

class MapPdrDefaultMode : public MapPlotsShell {};

TEST_F(MapPdrDefaultMode, DefaultModeHidesThePdrControlsAndCallsNothing) {
  VelmoraStudio* window = StartWithStub(1);
  ASSERT_NE(window, nullptr);
  window->GetSettings().pdrEnabled = true;
  MapWindow* map = OpenMap(window);
  ASSERT_NE(map, nullptr);
  map->InitializePDR();
  EXPECT_TRUE(calls->Take().empty());
  EXPECT_FALSE(map->IsPdrListening());
  auto* label = Control<wxStaticText>(map, "map_pdr_info");
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->GetLabel(), "PDR");  // the layout's own text
  for (const char* name : {"map_settings_pdr_panel", "map_reset_pdr", "map_view_plot_pdr"})
    EXPECT_FALSE(Control<wxWindow>(map, name)->IsShown()) << name;
  Choose(map, "map_view_plot_gps");
  EXPECT_EQ(map->GetPlots(MapPlotKind::Gnss).size(), 14u);
  MapScreenshot(map, "map-default-mode-plots");
}

// ---- steps of a replay through the real library's dead reckoning ----

class MapPdrReplay : public MapPlotsShell {
protected:
  void SetUp() override {
    MapPlotsShell::SetUp();
    useLibrary = true;
    // The replay's records decode as the walk, in a context of the test's.
    walkDecoding_.emplace(test::VmlogDecoding(L"walk", test::WalkSamples));
    enableOrientation(true);
    removeOrientationAlgorithms(L"");
    previousReplay_ = VelmoraStudio::SetDialogCreator<ReplayDialog>([this](VelmoraStudio*) {
      auto dialog = std::make_shared<recording_dialogs::RecordingReplay>();
      dialog->port = replayPort;
      ServiceResponseGetSerialNr serial;
      serial.serialNr = DeviceInfo::ToSerialNr(ServiceHardwareTypeID::TarsynMini, 31);
      dialog->records = {{1, DeviceInfo(0, DeviceConnection::LogFile,
                                        ServiceResponseGetVersion(ServiceHardwareTypeID::TarsynMini,
                                                                  ServiceRevisionTypeID::Rev0),
                                        serial)}};
      return dialog;
    });
  }
  void TearDown() override {
    MapPlotsShell::TearDown();
    LogReader::RemoveAll();
    pdr::Enable(false);
    pdr::SetSettings(pdr::PDRSettings(), L"", 0);
    removeOrientationAlgorithms(L"");
    enableOrientation(false);
    walkDecoding_.reset();
    VelmoraStudio::SetDialogCreator<ReplayDialog>(previousReplay_);
  }

  test::IoThreadsGuard threads;
  test::TempDir dir;
  std::wstring log = dir.File("walk.vmlog");
  wxString replayPort = LogReader::PortName(log);

private:
  VelmoraStudio::DialogCreator<ReplayDialog> previousReplay_;
  std::optional<test::ContextScope> walkDecoding_;
};

TEST_F(MapPdrReplay, StepsOfAReplayedWalkReachThePdrPlots) {
  test::Watchdog watchdog("a replayed walk's steps reaching the map's plots");
  test::WriteWalkLog(log, 1);

  VelmoraStudio* window = StartWithStub(2);
  ASSERT_NE(window, nullptr);
  window->SelectPort(PortInfo{replayPort, "", 4, 0}, false);
  RunQueuedCalls();
  MapWindow* map = OpenMap(window);
  ASSERT_NE(map, nullptr);
  Choose(map, "map_view_plot_pdr");
  window->GetSettings().pdrEnabled = true;
  map->InitializePDR();  // as the preferences do after storing the switch
  ASSERT_TRUE(map->IsPdrListening());
  EXPECT_TRUE(pdr::IsEnabled());

  ASSERT_TRUE(ReplayUpdate(test::Paced(log, 10)));
  // The replay reads on "Replay" and reports on "Listen", whose step
  // listener posts to the window: the toolkit's loop runs the posted calls
  // as they come, until the walk's strides are plotted.
  const int series = window->GetNodeSeriesIndex(1);
  ASSERT_GE(series, 0);
  mpFXYVector* location = map->GetNodeLayer(MapPlotKind::Pdr, 0, static_cast<size_t>(series));
  ASSERT_NE(location, nullptr);
  ASSERT_TRUE(gui_shell_fixture::RunUntil([&] { return Points(location).size() >= 5; },
                                          std::chrono::seconds(30)))
      << Points(location).size();
  // One point per step in every plot, in step-time order.
  const size_t steps = location->GetSize();
  mpFXYVector* duration = map->GetNodeLayer(MapPlotKind::Pdr, 10, static_cast<size_t>(series));
  ASSERT_GE(duration->GetSize(), 5u);
  {
    mpFXYLocker lock(duration);
    for (size_t i = 1; i < duration->GetSize(); ++i) {
      EXPECT_GT(duration->GetX(i), duration->GetX(i - 1)) << i;
      EXPECT_GT(duration->GetY(i), 0) << i;
    }
  }
  // The once-a-second fit puts the PDR view over the steps' time span.
  map->AutoFitPDRPlot();
  const auto& plots = map->GetPlots(MapPlotKind::Pdr);
  {
    mpFXYLocker lock(location);
    EXPECT_DOUBLE_EQ(plots[3]->GetView().GetKeptXMin(), location->GetX(0));
  }
  EXPECT_GE(steps, 5u);
  MapScreenshot(map, "map-pdr-plots");

  // Off again: the library is switched off after the listener went.
  window->GetSettings().pdrEnabled = false;
  map->InitializePDR();
  EXPECT_FALSE(map->IsPdrListening());
  EXPECT_FALSE(pdr::IsEnabled());
  test::DrainLoop(AsyncThread::Replay);
  test::DrainIoThread(AsyncThread::Listen);
  RunQueuedCalls();

  // On again with a second walk replaying while the windows go: the map's
  // listener is removed first, what it posted goes with its queue, and the
  // library's switch stays on.
  const std::wstring second = dir.File("again.vmlog");
  test::WriteWalkLog(second, 1);
  window->GetSettings().pdrEnabled = true;
  map->InitializePDR();
  ASSERT_TRUE(ReplayUpdate(test::Paced(second, 10)));
  CloseWindow();
  EXPECT_EQ(Window(), nullptr);
  test::DrainLoop(AsyncThread::Replay);
  test::DrainIoThread(AsyncThread::Listen);
  RunQueuedCalls();
  EXPECT_TRUE(pdr::IsEnabled());
}

}  // namespace velmora::map_plots_test
