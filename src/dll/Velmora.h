#pragma once
// The library's exported facade of free functions: what the GUI program,
// the flat function interface and outside programs call to reach the
// library. The facade keeps no state of its own: each function forwards to
// the process-wide registry that owns what it acts on (connections, sample
// buffers, conversions, replays, and for device information lost-sample
// fills and calibrations), and returns what that registry answers. It
// catches nothing: an exception a registry raises reaches the caller.
//
// A data source is named by its port name: a live connection by the name of
// its settings, a conversion by the path of the file it converts, a replay
// by "log:" and the path of the replayed file (the prefix may be left out).
// The node functions (GetNodeIDs, ClearNodeIDs, GetSamplingFrequency,
// GetConfiguration, GetDeviceInfo) look the name up in that order: live
// connection, conversion, replay; GetDeviceInfo then also asks the fills and
// the calibrations. A source that is found but has no transformer (yet, or
// any more) is passed over. The data functions use the name unchanged: a
// replay keeps its samples under its "log:" name.
//
// An unknown name is never an error: the answer is false, an empty list,
// -1.0, an empty configuration or a default DeviceInfo, and out-arguments
// stay untouched.
//
// Every function may be called from any thread. The facade takes no lock of
// its own; each registry locks itself only for its own call, so a lookup
// never holds two registry locks at once.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "data/ConfigType.h"
#include "data/DeviceInfo.h"
#include "data/SensorInfo.h"
#include "data/ServiceMessage.h"
#include "data/VelmoraCommands.h"
#include "data/VelmoraConfig.h"
#include "dll/ConnectionSettings.h"
#include "dll/LogSettings.h"
#include "dll/StreamListener.h"
#include "dll/VelmoraReplay.h"

namespace velmora {

// ---- versions and text ----

// "major.minor.update" of the library.
std::wstring GetLibraryVersion();
// "major.minor.update.build" with the build suffix, then " (" revision ")".
std::wstring GetLibraryVersionFull();
// The tokens of option text split at blanks, as every text constructor
// splits it (single-quoted spans, double quotes opened after '=' and
// backslash escapes stay inside a token).
std::vector<std::wstring> SplitCommandLine(const std::wstring& text);
// The log file types a conversion can write.
std::vector<LogFileType> GetSupportedFileTypes();

// ---- ports and adapters ----

// Serial ports: port name -> description.
std::map<std::wstring, std::wstring> GetSerialPortList();
// The Bluetooth serial ports, then the Bluetooth LE devices that offer the
// nodes' serial-port service, keyed by the name a link opens them by (the
// device's address) with its friendly name as description; an LE device
// whose key is already there replaces the description.
std::map<std::wstring, std::wstring> GetBluetoothPortList();
// Whether raw Ethernet links can be used: the packet-capture library loads
// with all its entry points, and network adapters (or at least capture
// devices) are there. Loads the library when it is not loaded yet.
void GetPcapAvailable(bool& pcapAvailable, bool& adaptersAvailable);
// The network adapters usable for raw Ethernet, refreshed now: friendly
// name -> MAC text ("00:1A:2B:3C:4D:5E"), ordered by name. Empty without the
// packet-capture library.
std::map<std::wstring, std::wstring> GetNetworkAdapterList();
// The node interface's serial driver version (a*1000000 + b*10000 + c*100 +
// d); 0 when no such device is present.
uint32_t GetSerialDriverVersion();

// ---- connections and listeners ----

// A connection of the settings' name gets the new settings (the result is
// its answer); otherwise a link of the settings' type is opened under that
// name (true), or none (false, logged) for a type without a link or a link
// that fails to be made.
bool ConnectionUpdate(const ConnectionSettings& settings);
// Closes and forgets the connection; true also for an unknown name.
bool ConnectionRemove(const std::wstring& name);
// A connection of that name is registered and holds a link.
bool ConnectionFind(const std::wstring& name);
// An empty name: every present and future connection, and the progress
// reports and service responses meant for all ports. A name: that
// connection, or, while there is none, the first one opened under the name.
void ConnectionAddListener(std::shared_ptr<StreamListener> listener, const std::wstring& name);
// The reverse, also for a listener still waiting for its connection. Once
// it returns, no connection calls the listener for that name again.
void ConnectionRemoveListener(std::shared_ptr<StreamListener> listener, const std::wstring& name);

// ---- buffered samples ----

// Takes up to `count` samples out of the buffer of exactly (name, node):
// the oldest (the rest stay in order), or with `newest` the newest (the
// older ones are discarded). Empty for an unknown buffer.
std::vector<Sample> DataGetSamples(const std::wstring& name, uint32_t node, uint32_t count,
                                   bool newest);
// Lost and received samples since the last DataClearStats; both stay
// untouched for an unknown buffer.
void DataGetStats(const std::wstring& name, uint32_t node, uint32_t& lost, uint32_t& received);
void DataClearStats(const std::wstring& name, uint32_t node);

// ---- what the library knows of the nodes of a source ----

// Ascending IDs of the nodes the source holds a configuration or identity of.
std::vector<uint32_t> GetNodeIDs(const std::wstring& name);
// For each source of that name (connection, conversion and replay alike)
// and each node in turn: forgets the node (everything, or with
// `clearValidatorOnly` only the node validator's record).
void ClearNodeIDs(const std::wstring& name, const std::vector<uint32_t>& nodes,
                  bool clearValidatorOnly);
// The rate in Hz of the configuration that the type, sensor ID and instance
// select (-1 any instance); -1.0 when the source holds no configuration of
// the node.
double GetSamplingFrequency(const std::wstring& name, uint32_t node, ConfigType configType,
                            uint32_t sensorID, int32_t instance);
// A copy of the node's configuration set; empty when unknown.
VelmoraConfig GetConfiguration(const std::wstring& name, uint32_t node);
// The node's identity; a default DeviceInfo when no source answers.
DeviceInfo GetDeviceInfo(const std::wstring& name, uint32_t node);

// ---- sending to nodes (node 0xFFFF: every node) ----

// Through the connection's node validator, or, for a name without a
// connection transformer, written directly (which then logs and fails).
bool SendConfiguration(const std::wstring& name, const VelmoraConfig& config, uint32_t node);
bool SendCommand(const std::wstring& name, const VelmoraCommands& commands, uint32_t node);
// Always written directly.
bool SendServiceRequest(const std::wstring& name, const ServiceRequest& request, uint32_t node);

// ---- logging of a connection ----

// Starts, changes or stops the connection's log writer (and its dead
// reckoning step log); false without such a connection.
bool LoggingUpdate(const std::wstring& name, const LogWriterSettings& settings);
// The file name the connection's logging would use; for any other name the
// one the settings give.
std::wstring LoggingCheckFileName(const std::wstring& name, const LogWriterSettings& settings);

// ---- settings ----

// While on (as at load), a change of a node's global sampling rate rewrites
// the rates of its sensor configurations.
void SetAutoUpdateSensorSamplingRate(bool on);

// ---- lost-sample filling ----

// Starts repairing the native log `fileName` with the samples its nodes
// still hold in their flash logs, reached through `port`; false while a job
// for the file is registered (also a stopped one that has not ended yet).
bool FillLossStart(const std::wstring& fileName, const std::wstring& port);
// Stops the file's job (it still switches the nodes back on, merges what it
// read back and reports "Aborted.") and forgets the node information the
// file's jobs left.
void FillLossStop(const std::wstring& fileName);
// Whether the file's job runs and has not been stopped.
bool FillLossIsActive(const std::wstring& fileName);
// The fill settings, in this order: request passes (0 keeps the old
// number), backup of the log first, radio slots while many gaps are read
// (cut to 8 bits; 0 leaves them alone), largest difference in seconds
// between the log's and a flash log's creation time.
void FillLossUpdateSettings(uint32_t requestRetries, bool backup, uint32_t slots,
                            uint32_t maxFlashDiff);

}  // namespace velmora
