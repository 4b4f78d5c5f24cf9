// The settings store and its profiles, and the node records.
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/utils.h>

#include "wx/VelmoraStudioConfig.h"
#include "wx/settings/SettingsText.h"

namespace {

// Chooses the settings file, loads it into this object and writes it back, and keeps the per-node
// records. OpenSettings drives the store: OpenStore picks config.ini in the resource directory or
// the per-user file, then LoadFromConfig and SaveToConfig run on it. Profiles are top-level groups
// beside root entries such as ProfilePath, so the profile methods move the config to the root
// first. GetNodeInfo works apart from the store, on nodeInfo alone.
const wxString kSettingsAppName = "VelmoraStudio";
const wxString kSettingsVendorName = "Velmora";

}  // namespace

std::shared_ptr<wxConfigBase> VelmoraStudioConfig::OpenStoreFile(const wxString& path) {
  // The path is made absolute here, against the working directory: the
  // toolkit would put a relative one into its own configuration folder.
  wxFileName file(path);
  file.MakeAbsolute();
  auto store = std::make_shared<wxFileConfig>(
      kSettingsAppName, kSettingsVendorName, file.GetFullPath(), wxString(),
      wxCONFIG_USE_LOCAL_FILE | wxCONFIG_USE_RELATIVE_PATH, wxConvAuto());
  // Values come back as they were written: "$NAME" and "${NAME}" stay text.
  store->SetExpandEnvVars(false);
  return store;
}

wxString VelmoraStudioConfig::UserStorePath() {
  wxString base;
  // An unset or relative XDG_CONFIG_HOME falls back to ~/.config, giving
  // ~/.config/VelmoraStudio/VelmoraStudio.conf.
  if (!wxGetEnv("XDG_CONFIG_HOME", &base) || !wxIsAbsolutePath(base)) {
    base = wxGetHomeDir() + "/.config";
  }
  return base + "/" + kSettingsAppName + "/" + kSettingsAppName + ".conf";
}

std::shared_ptr<wxConfigBase> VelmoraStudioConfig::OpenStore(const wxString& resourceDirectory) {
  wxFileName portableFile(resourceDirectory, "config.ini");
  portableFile.MakeAbsolute();
  if (portableFile.FileExists()) {
    auto store = OpenStoreFile(portableFile.GetFullPath());
    LoadFromConfig(*store, wxString(), true);
    // The directory must be writable too, because wxFileConfig saves through a temporary file
    // beside the target.
    if (portable && portableFile.IsFileWritable() &&
        wxFileName::IsDirWritable(portableFile.GetPath())) {
      return store;
    }
  }
  const wxFileName userFile(UserStorePath());
  if (!userFile.DirExists()) wxFileName::Mkdir(userFile.GetPath(), 0700, wxPATH_MKDIR_FULL);
  return OpenStoreFile(userFile.GetFullPath());
}

std::shared_ptr<wxConfigBase> VelmoraStudioConfig::OpenSettings(const wxString& resourceDirectory,
                                                                bool reset) {
  std::shared_ptr<wxConfigBase> store = OpenStore(resourceDirectory);
  LoadFromConfig(*store, wxString(), false);
  wxString profile;
  if (reset) {
    // The record keeps what was loaded; the store keeps only the active
    // profile, under its name, and the root entries.
    profile = GetProfilePath(*store);
    // The profile name must be read before this: DeleteAll also removes ProfilePath, and
    // GetProfilePath would then answer "Default".
    store->DeleteAll();
    LoadFromConfig(*store, profile, false);
  }
  SaveToConfig(*store, profile);
  return store;
}

wxString VelmoraStudioConfig::GetProfilePath(wxConfigBase& config) {
  config.SetPath("/");
  const wxString profile = config.Read("ProfilePath", wxString());
  return profile.empty() ? wxString("Default") : profile;
}

std::vector<wxString> VelmoraStudioConfig::GetProfileNames(wxConfigBase& config) {
  config.SetPath("/");
  std::vector<wxString> names;
  wxString group;
  long cookie = 0;
  for (bool more = config.GetFirstGroup(group, cookie); more;
       more = config.GetNextGroup(group, cookie)) {
    names.push_back(ProfileNameFromGroup(group));
  }
  return names;
}

void VelmoraStudioConfig::MigrateRevision(wxConfigBase& config, int32_t storedRevision) {
  // Settings written before revision 8320 do not fit this program's.
  if (storedRevision >= 8320) return;
  config.SetPath("/");
  std::vector<wxString> groups;
  wxString group;
  long cookie = 0;
  for (bool more = config.GetFirstGroup(group, cookie); more;
       more = config.GetNextGroup(group, cookie)) {
    groups.push_back(group);
  }
  // Deletion waits until the names are collected, since removing groups during the enumeration
  // would upset its cookie. Root entries stay.
  for (const wxString& name : groups) config.DeleteGroup(name);
}

void VelmoraStudioConfig::DeleteProfile(wxConfigBase& config, const wxString& name) {
  const wxString active = GetProfilePath(config);
  const wxString group = ProfileGroupName(name);
  config.SetPath("/");
  if (config.HasGroup(group) || config.HasEntry(group)) config.DeleteGroup(group);
  // With no ProfilePath stored, "Default" counts as the active name here.
  if (name == active) SetDefaults();
}

// A serial number is the preferred key. Given both numbers, a record kept under the bare node ID
// moves to the serial number, unless one is already there. Given only a node ID, the record
// carrying that ID is searched for, and failing that the ID itself becomes the key. An unknown
// node gets a new record.
NodeInfo& VelmoraStudioConfig::GetNodeInfo(uint32_t nodeID, uint64_t serialNumber) {
  uint64_t key = serialNumber;
  if (nodeID != 0 && serialNumber != 0) {
    if (nodeInfo.find(serialNumber) == nodeInfo.end()) {
      const auto bare = nodeInfo.find(nodeID);
      nodeInfo[serialNumber] = bare == nodeInfo.end() ? NodeInfo() : bare->second;
    }
    // When both numbers are equal, erasing would remove the very record just stored.
    if (serialNumber != nodeID) nodeInfo.erase(nodeID);
  } else if (nodeID != 0) {
    key = nodeID;
    for (const auto& [candidate, info] : nodeInfo) {
      if (info.nodeID == nodeID) {
        key = candidate;
        break;
      }
    }
  }
  NodeInfo& info = nodeInfo[key];
  if (nodeID != 0) {
    info.nodeID = nodeID;
  } else if (info.nodeID == 0) {
    info.nodeID = static_cast<uint32_t>(serialNumber);
  }
  if (!info.colour.IsSet() && key != 0) {
    // Only the key's low byte counts, and each channel wraps at 256: k = 5 gives 235, 106 (618 -
    // 512) and 113 (1393 - 1280).
    const uint32_t k = static_cast<uint32_t>(key & 0xFF);
    info.colour = RgbaColour(static_cast<uint8_t>(47 * k), static_cast<uint8_t>(103 * (k + 1)),
                             static_cast<uint8_t>(199 * (k + 2)));
  }
  return info;
}
