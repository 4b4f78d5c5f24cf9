// The default-mode dialog's rules for applying, restoring and storing, without
// a window: which page Get calls a tree label makes for one checked node (the
// dispatch table), how their outcomes mark record types and tree labels as
// modified, which marks a received set clears, the request entries of the
// restore buttons, the growing store-result texts, and the custom channels
// that a node's saved conversion factors ask for.
//
// Window-free (wxBase only); labels compare exactly.
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "data/ConfigType.h"
#include "data/config/ConfigChannel.h"

namespace velmora {
class VelmoraConfig;
}

// The page Get function a dispatch row calls.
enum class NoviceGet {
  Radio,            // GetRadioConfig (node)
  Global,           // GetGlobalConfig (node), frameSize from the samples per packet
  TripleAxis,       // GetTripleAxisConfig (node, sensor)
  AccelExt,         // GetAccelConfigExt (node)
  Accel,            // GetAccelConfig (node)
  Compass,          // GetCompassConfig (node)
  Gyro,             // GetGyroConfig (node)
  SingleAxis,       // GetSingleAxisConfig (node, sensor)
  IMA,              // GetIMAConfig (node)
  RTC,              // GetRTCConfig (node)
  GNSS,             // GetGPSConfig (node)
  Status,           // GetStatusConfig (node)
  IEPE,             // GetKrynBoardConfig (node, -1), its texts discarded
  ADC2,             // GetADC2Config (node, input, errors, notices)
  KrynBoard,        // GetKrynBoardConfig (node, input, errors, notices)
  ZuvoDAQ,          // GetZuvoDAQSettings (node, channel)
  PowerManagement,  // GetPowerManagementSettings (node)
};
inline constexpr size_t kNoviceGetCount = static_cast<size_t>(NoviceGet::PowerManagement) + 1;

// Rows that share one mark label: the label is marked when either row
// marked its type in the run.
enum class NoviceMarkGroup { None, Global, Analog };

// One Get call for one node, as a dispatch row makes it.
struct NoviceSendCall {
  NoviceGet get;
  velmora::ConfigType type;
  // The axis entry compared and replaced; -1 for a whole record.
  int32_t sensorID = -1;
  // The sensor, input (-1 the IEPE voltage, 0 all) or channel argument.
  int32_t argument = 0;
  wxString mark;
  NoviceMarkGroup group = NoviceMarkGroup::None;
};

// What one call gave: nothing (the row changes no mark), or a record whose
// text form differs from the received one or not.
struct NoviceSendOutcome {
  NoviceSendCall call;
  bool produced = false;
  bool differs = false;
};

// A node's marks.
struct NoviceMarks {
  std::set<velmora::ConfigType> types;
  std::set<wxString> labels;
};

// The request entries of a restore and the name its question uses.
struct NoviceRestore {
  std::vector<std::pair<velmora::ConfigType, int32_t>> entries;
  wxString name;
};

// What a node's custom channels must do to match its conversion factors.
struct ConversionChannelChanges {
  std::vector<uint32_t> remove;
  std::map<uint32_t, velmora::Channel> add;
};

namespace novice_send {

inline constexpr const char* kGlobalLabel = "Global";
inline constexpr const char* kSensorExcitationLabel = "Sensor Excitation";
inline constexpr const char* kStoreSuccessPrefix = "Configuration successfully saved for: ";
inline constexpr const char* kStoreFailurePrefix = "Failed to save configuration for: ";
// A store text breaks its line once it reaches this length (the shorter one
// while the info bar carries its extra button).
inline constexpr size_t kStoreLineLimit = 100;
inline constexpr size_t kStoreLineLimitWithButton = 70;

// The number after the label's last blank for "Input n" and "Channel n";
// 0 for every other label (and for a text that is no number).
int32_t LabelNumber(const wxString& label);

// The Get calls the label makes for a checked node whose current set is
// `current`; `selected` is the selected node's current set (the "Global"
// rows run only when both hold the type), null when none is selected.
std::vector<NoviceSendCall> Calls(const wxString& label, const velmora::VelmoraConfig& current,
                                  const velmora::VelmoraConfig* selected);

// The text form of a record, or of an axis type's configuration entries of
// one sensor; none when the set lacks it.
std::optional<std::wstring> RecordText(const velmora::VelmoraConfig& set, velmora::ConfigType type,
                                       int32_t sensorID);
// Whether the current record of the call differs from the received one; a
// received set lacking it counts as different.
bool Differs(const velmora::VelmoraConfig& received, const velmora::VelmoraConfig& current,
             const NoviceSendCall& call);

// Marks (force) or unmarks each produced outcome's type and label; rows of a
// shared group mark their label when either was marked. Returns whether
// "Sensor Excitation" went in or out of the labels.
bool ApplyMarks(NoviceMarks& marks, const std::vector<NoviceSendOutcome>& outcomes, bool force);

// Drops the marks a set received from the node settles.
void ClearMarks(const velmora::VelmoraConfig& received, NoviceMarks& marks);

// The restore of a page, and the restore of everything.
NoviceRestore RestoreEntries(const wxString& label);
std::vector<std::pair<velmora::ConfigType, int32_t>> RestoreAllEntries();

// Adds a node's name to a store-result text: the prefix and the name for an
// empty one, else ", " and the name, or ",\n" and the name once when the
// text has reached the line limit.
void AppendStoreName(wxString& text, const wxString& prefix, const wxString& name,
                     bool extraButton);

// The channels a node's conversion factors (instance index to factor) ask
// for, made from the received set's data-acquisition channels.
std::map<uint32_t, velmora::Channel> WantedConversionChannels(
    const std::map<uint32_t, double>& conversion, const velmora::VelmoraConfig& received);
// Keeps custom channels equal to a wanted one, removes other data-acquisition
// ones, adds the remaining wanted ones.
ConversionChannelChanges ConversionChanges(const std::map<uint32_t, velmora::Channel>& wanted,
                                           const std::map<uint32_t, velmora::Channel>& custom);

}  // namespace novice_send
