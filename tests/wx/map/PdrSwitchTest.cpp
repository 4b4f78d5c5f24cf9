// The dead-reckoning switch under the map window's PDR controls: which
// library calls each setting makes, in which order, and the label's text.
// A recorder stands in the library's place through the calls seam.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "calc/pdr/PDR_API.h"
#include "wx/map/PdrCalls.h"
#include "wx/map/PdrSwitch.h"

namespace velmora::pdr_switch_test {

// Every call as one line; listeners named by the order they were made in.
class RecordingCalls : public PdrCalls {
public:
  void Enable(bool on) override { calls.push_back(on ? "Enable(on)" : "Enable(off)"); }
  void AddListener(const std::shared_ptr<pdr::PDRListener>& listener) override {
    calls.push_back("AddListener(" + Name(listener) + ")");
  }
  void RemoveListener(const std::shared_ptr<pdr::PDRListener>& listener) override {
    calls.push_back("RemoveListener(" + Name(listener) + ")");
  }
  void SetSettings(const pdr::PDRSettings& settings, const std::wstring& source,
                   uint32_t node) override {
    calls.push_back(
        "SetSettings(threshLow=" + std::to_string(static_cast<int>(settings.threshLow)) + ",'" +
        std::string(source.begin(), source.end()) + "'," + std::to_string(node) + ")");
  }
  void Reset(const std::wstring& source, uint32_t node) override {
    calls.push_back("Reset('" + std::string(source.begin(), source.end()) + "'," +
                    std::to_string(node) + ")");
  }

  std::string Name(const std::shared_ptr<pdr::PDRListener>& listener) const {
    for (size_t k = 0; k < made.size(); ++k) {
      if (made[k] == listener) return "L" + std::to_string(k + 1);
    }
    return "unknown";
  }

  std::vector<std::string> calls;
  std::vector<std::shared_ptr<pdr::PDRListener>> made;
};

struct Fixture {
  Fixture() { settings.threshLow = 55; }
  std::shared_ptr<RecordingCalls> calls = std::make_shared<RecordingCalls>();
  pdr::PDRSettings settings;
  std::unique_ptr<PdrSwitch> pdrSwitch = std::make_unique<PdrSwitch>(calls, [this] {
    calls->made.push_back(std::make_shared<pdr::PDRListener>());
    return calls->made.back();
  });
};

// One row: the user mode and the pdrEnabled values the switch is applied
// with, in turn; the calls made; the last label.
struct SwitchCase {
  const char* name;
  int userMode;
  std::vector<bool> applied;
  std::vector<std::string> calls;
  std::optional<wxString> label;
  bool listening;
};

TEST(PdrSwitch, EachSettingMakesItsLibraryCallsInOrder) {
  const std::string defaults = "SetSettings(threshLow=55,'',0)";
  const std::vector<SwitchCase> cases{
      {"on: enabled, then one listener added",
       2,
       {true},
       {"Enable(on)", "AddListener(L1)", defaults},
       "PDR Enabled",
       true},
      {"on twice: still one listener",
       2,
       {true, true},
       {"Enable(on)", "AddListener(L1)", defaults, defaults},
       "PDR Enabled",
       true},
      {"off from the start: only the settings", 2, {false}, {defaults}, "PDR Disabled", false},
      {"on then off: removed before the library is switched off",
       2,
       {true, false},
       {"Enable(on)", "AddListener(L1)", defaults, "RemoveListener(L1)", "Enable(off)", defaults},
       "PDR Disabled",
       false},
      {"on, off, on: a new listener",
       2,
       {true, false, true},
       {"Enable(on)", "AddListener(L1)", defaults, "RemoveListener(L1)", "Enable(off)", defaults,
        "Enable(on)", "AddListener(L2)", defaults},
       "PDR Enabled",
       true},
      {"user mode above expert counts as expert",
       3,
       {true},
       {"Enable(on)", "AddListener(L1)", defaults},
       "PDR Enabled",
       true},
      {"default mode: no call, not even the settings", 0, {true, false}, {}, std::nullopt, false},
      {"user mode 1 is default mode", 1, {true}, {}, std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    std::optional<wxString> label;
    for (bool enabled : c.applied) label = f.pdrSwitch->Apply(c.userMode, enabled, f.settings);
    EXPECT_EQ(f.calls->calls, c.calls);
    EXPECT_EQ(label, c.label);
    EXPECT_EQ(f.pdrSwitch->IsListening(), c.listening);
  }
}

// Going away removes the held listener and leaves dead reckoning switched
// as it is (another window or the next start may rely on it).
TEST(PdrSwitch, DestructionRemovesTheListenerOnly) {
  {
    Fixture f;
    f.pdrSwitch->Apply(2, true, f.settings);
    f.calls->calls.clear();
    f.pdrSwitch.reset();
    EXPECT_EQ(f.calls->calls, std::vector<std::string>{"RemoveListener(L1)"});
  }
  {
    Fixture f;
    f.pdrSwitch->Apply(2, false, f.settings);
    f.calls->calls.clear();
    f.pdrSwitch.reset();
    EXPECT_TRUE(f.calls->calls.empty());
  }
}

TEST(PdrSwitch, ResetTakesThePortAndEveryNode) {
  Fixture f;
  f.pdrSwitch->Reset("/dev/ttyUSB0");
  f.pdrSwitch->Reset("");
  EXPECT_EQ(f.calls->calls, (std::vector<std::string>{"Reset('/dev/ttyUSB0',0)", "Reset('',0)"}));
}

}  // namespace velmora::pdr_switch_test
