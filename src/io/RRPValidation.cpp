// The validation step of a firmware update: loading the package into
// component records, the reports on the node and the package, the component
// table, and the checks that the package fits the node.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "data/ClassicNumbers.h"
#include "data/Fields.h"
#include "data/FirmwareUpdateFile.h"
#include "data/TextEscape.h"
#include "data/Utils.h"
#include "dll/DebugLog.h"
#include "io/RRPHandler.h"
#include "io/RRPNodeAccess.h"

namespace velmora {

namespace {

constexpr uint32_t kLegacyPackage = 0x10400;     // packages up to this use legacy codes
constexpr uint32_t kHalvedUpdateTime = 0x10500;  // their update times were given doubled
// As a package's firmware ID, this value fits a node with any firmware ID.
constexpr uint32_t kAnyFirmware = 0xFFFFFFFF;
// As a revision mask, this value fits every node revision, even those numbered 8 and up that have
// no bit of their own.
constexpr uint32_t kAnyRevision = 0xFFFFFFFF;

std::wstring Decimal(uint64_t v) { return text::FormatNumber(v); }

// Empty parts are kept, so n separators give n + 1 parts and an empty text gives one empty part.
// Callers must check the count before indexing.
std::vector<std::wstring> Split(const std::wstring& text, wchar_t separator) {
  std::vector<std::wstring> parts;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find(separator, start);
    parts.push_back(
        text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start));
    if (end == std::wstring::npos) return parts;
    start = end + 1;
  }
}

// The first 3 bytes of a hexadecimal text as a big-endian number; false when
// it gives fewer.
bool Pca(const std::wstring& text, uint32_t& pca) {
  const auto bytes = utils::fromHex(text);
  if (bytes.size() < 3) return false;
  pca = (uint32_t{bytes[0]} << 16) | (uint32_t{bytes[1]} << 8) | bytes[2];
  return true;
}

// Uses the layout that VersionText takes apart, one byte per number: 0.11.3 becomes 0x000B03.
// Packed values therefore compare in version order as plain integers.
uint32_t Packed(const ServiceVersionNumbers& v) {
  return (uint32_t{v[0]} << 16) | (uint32_t{v[1]} << 8) | v[2];
}

// The bytes of a package file, or the text that refuses it. What can be
// told without reading comes first (a path given on the command line may
// name a directory, a device or a huge file), then the signature from the
// first bytes, and only then the rest, of the size the file had.
std::wstring ReadPackageBytes(const std::wstring& path, std::vector<uint8_t>& bytes) {
  namespace fs = std::filesystem;
  // The library's file names are wide texts of UTF-8 names: converted
  // here, never by the locale, which may not know the characters.
  const fs::path file(utils::wstr2str(path));
  // With an error code the filesystem calls below report failure instead of throwing, so each
  // failure can be turned into its own text for the user.
  std::error_code error;
  const fs::file_status status = fs::status(file, error);
  if (error || !fs::exists(status)) return L"Cannot open fwu file.";
  if (!fs::is_regular_file(status)) return L"Cannot open fwu file (not a regular file).";
  const uintmax_t size = fs::file_size(file, error);
  if (error) return L"Cannot open fwu file.";
  // Checked before anything is read, because the buffer is later resized to this size in one go.
  if (size > RRPHandler::kMaxPackageBytes) {
    VM_LOG(0, "Invalid fwu file. " << utils::textForLog(path) << " holds " << size
                                   << " bytes; no package exceeds "
                                   << RRPHandler::kMaxPackageBytes);
    return L"Invalid fwu file (larger than 64 MiB).";
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) return L"Cannot open fwu file.";
  // A file shorter than the signature asks only for the bytes it has; gcount then trims the buffer
  // to what really arrived.
  bytes.resize(std::min<uintmax_t>(size, FirmwareUpdateFile::kMagicSize));
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<size_t>(in.gcount()));
  // The length has to be tested too: comparing only the bytes present would accept an empty file,
  // or one holding just the start of the signature.
  if (bytes.size() < FirmwareUpdateFile::kMagicSize ||
      !std::equal(bytes.begin(), bytes.end(), FirmwareUpdateFile::kMagic)) {
    return {};  // the parser refuses it with its own log line
  }
  // Growing the vector keeps the signature bytes at the front, and the stream already stands
  // behind them, so the rest is read in right after. The size is at least kMagicSize here, so the
  // subtraction below cannot wrap.
  bytes.resize(static_cast<size_t>(size));
  in.read(reinterpret_cast<char*>(bytes.data() + FirmwareUpdateFile::kMagicSize),
          static_cast<std::streamsize>(bytes.size() - FirmwareUpdateFile::kMagicSize));
  // A file cut meanwhile is read as far as it goes.
  bytes.resize(FirmwareUpdateFile::kMagicSize + static_cast<size_t>(in.gcount()));
  // Tests bad() and not fail(): a file that became shorter sets the fail bit as well, and that
  // case is accepted here and left to the parser.
  if (in.bad()) return L"Cannot open fwu file.";
  return {};
}

}  // namespace

// One byte per number, with bits 24 to 31 ignored: 0x10400 gives "1.4.0".
std::wstring RRPHandler::VersionText(uint32_t version) {
  return Decimal((version >> 16) & 0xFF) + L"." + Decimal((version >> 8) & 0xFF) + L"." +
         Decimal(version & 0xFF);
}

// The name is looked up from the whole ID, while the hexadecimal part shows its low 16 bits only:
// 11 ends in "(000B)".
std::wstring RRPHandler::HardwareText(uint32_t hardwareID) {
  wchar_t hex[16];
  std::swprintf(hex, std::size(hex), L"%04X", hardwareID & 0xFFFF);
  return ServiceResponseGetVersion::ToHardwareString(
             static_cast<ServiceHardwareTypeID>(hardwareID)) +
         L" (" + hex + L")";
}

// Codes count from 1, so code 1 is the first name; 0 and codes past the end give "Unknown". The
// order of the names is tied to the codes in package files and must not change.
std::wstring RRPHandler::LegacyDeviceName(uint32_t code) {
  static const wchar_t* const kNames[] = {
      L"Tarsyn-3D",   L"Tarsyn-3D Gateway",     L"K-Ryn 4000",     L"K-Ryn 4000 Gateway",
      L"Tarsyn-mini", L"Tarsyn-mini Bluetooth", L"Velmora Gateway"};
  return code >= 1 && code <= std::size(kNames) ? kNames[code - 1] : L"Unknown";
}

// Bit 0 stands for rev0 and bits 1 to 7 for revA to revG, so 0x06 gives "revA, revB". Higher bits
// are ignored, and a mask with none of the eight bits gives "Unknown".
std::wstring RRPHandler::RevisionMaskText(uint32_t mask) {
  if (mask == kAnyRevision) return L"rev*";
  std::wstring text;
  for (uint32_t k = 0; k < 8; ++k) {
    if ((mask & (1u << k)) == 0) continue;
    if (!text.empty()) text += L", ";
    text += k == 0 ? std::wstring(L"rev0") : std::wstring(L"rev") + wchar_t(L'A' + k - 1);
  }
  return text.empty() ? L"Unknown" : text;
}

void RRPHandler::Validate() { RunValidation(); }

// Failures are collected in a local flag instead of returning early, so the node's data and the
// component table are still reported when the package is refused. Only at the end does a failure
// move state_ to 20.
void RRPHandler::RunValidation() {
  state_ = 2;
  bool failed = false;
  FirmwareUpdateFile package;
  bool loaded = false;
  if (settings_.file.empty()) {
    Report(RRPInfoType::Validation, L"No file provided.", false);
    failed = true;
  } else {
    const std::wstring error = LoadPackage(settings_.file, package);
    if (!error.empty()) {
      Report(RRPInfoType::Validation, error, false);
      failed = true;
    } else {
      loaded = true;
    }
  }
  if (!loaded) package = FirmwareUpdateFile{};  // a package that failed reports nothing
  if (!failed) {
    Report(RRPInfoType::PackageVersion,
           VersionText(package.packageVersion) + L" (" + VersionText(kOldestFormat) + L"-" +
               VersionText(kNewestFormat) + L")",
           true);
    if (stopState_ == 2) Report(RRPInfoType::PackageKind, Decimal(package.packageKind), true);
  }
  ReportDeviceInfo();
  ReportPackageInfo(package);
  std::wstring table;
  // The components come from components_, not from the package: a package refused for an invalid
  // target has still filled it, so its components appear in the table beside the node's.
  if (BuildComponentTable(table)) Report(RRPInfoType::ComponentTable, table, true);

  bool hardwareOK = false, firmwareOK = false, revisionOK = false;
  // CheckHardware returns false when there is nothing to compare. That counts as no mismatch here;
  // a node without version data is reported further down.
  if (!failed && CheckHardware(package, hardwareOK, firmwareOK, revisionOK)) {
    // A check that is off still reports its mismatch: the user sees what
    // does not fit even when told to go on.
    if (!hardwareOK) Report(RRPInfoType::Validation, L"Hardware ID mismatch.", false);
    // The checks run in the order hardware, revision, firmware ID, and the first mismatch whose
    // check is on ends the chain. With validateHwID off, a package of the wrong hardware and
    // firmware ID yields both reports.
    if (!hardwareOK && settings_.validateHwID) {
      failed = true;
    } else {
      if (!revisionOK) Report(RRPInfoType::Validation, L"Hardware revision mismatch.", false);
      if (!revisionOK && settings_.validateHwRev) {
        failed = true;
      } else if (!firmwareOK) {
        Report(RRPInfoType::Validation, L"Firmware ID mismatch.", false);
        if (settings_.validateFwID) failed = true;
      }
    }
  }

  // An empty selection means every component of the package, so the list is filled with all
  // indexes.
  if (settings_.components.empty()) {
    for (const auto& [index, record] : components_) settings_.components.push_back(index);
  }
  // A selection given by the user may come in any order; from here on the indexes ascend.
  // Duplicates stay in the list.
  std::sort(settings_.components.begin(), settings_.components.end());

  // Each missing index gets its own report instead of stopping at the first. With this check off,
  // unknown indexes remain in settings_.components.
  if (!failed && settings_.validateComponents) {
    for (uint32_t index : settings_.components) {
      if (components_.count(index) == 0) {
        Report(RRPInfoType::Validation, L"Component " + Decimal(index) + L" does not exist", false);
        failed = true;
      }
    }
  }
  // "OK" needs both an open connection and the node's version data. Lacking either is reported but
  // does not set the failure flag, so state_ stays 2.
  if (!failed) {
    if (access_->ConnectionFind(port_)) {
      if (version_) {
        Report(RRPInfoType::Validation, L"OK", true);
      } else {
        Report(RRPInfoType::Validation, L"No device detected.", false);
      }
    } else {
      Report(RRPInfoType::Validation, L"Connection is closed.", false);
    }
  }
  if (failed) {
    state_ = 20;
    validationFailed_ = true;
  }
  stepDelay_ = 2;
}

// Returns an empty text on success, otherwise the text for the user. As a side effect it fills
// components_ with one record per target, under the target's position in the package.
std::wstring RRPHandler::LoadPackage(const std::wstring& path, FirmwareUpdateFile& package) {
  package = FirmwareUpdateFile{};
  try {
    std::vector<uint8_t> bytes;
    const std::wstring refused = ReadPackageBytes(path, bytes);
    if (!refused.empty()) return refused;
    package = FirmwareUpdateFile::FromFileBytes(bytes);
  } catch (const std::exception& e) {
    // FromFileBytes logged where reading stopped; the user gets the one text.
    VM_LOG(1, "RRPHandler::LoadPackage: " << e.what());
    package = FirmwareUpdateFile{};
    return L"Invalid fwu file.";
  }
  // A format version of 0 counts as not given, and the package version takes its place, also in
  // the package handed back to the caller.
  uint32_t v = package.formatVersion;
  if (v == 0) {
    v = package.packageVersion;
    package.formatVersion = v;
  }
  // A format version outside the supported range is refused only if the package version lies
  // beyond the same end. A format newer than kNewestFormat thus still loads when the package
  // version is not newer than it.
  if (v >= kOldestFormat) {
    if (v > kNewestFormat && package.packageVersion > kNewestFormat) {
      return L"Incompatible fwu file (too new).";
    }
  } else if (package.packageVersion < kOldestFormat) {
    return L"Incompatible fwu file (too old).";
  }
  if (package.targets.empty()) return L"No targets in fwu file.";
  // The loop goes on after an invalid target, so that every target has its record before the
  // package is refused.
  bool allValid = true;
  for (uint32_t i = 0; i < package.targets.size(); ++i) {
    if (!AddComponent(i, package)) allValid = false;
  }
  if (!allValid) return L"Invalid targets in fwu file.";
  // Applies up to and including package version 1.5.0. It must run once per load, after all
  // records exist, since each pass halves the times again.
  if (package.packageVersion <= kHalvedUpdateTime) {
    for (auto& [index, record] : components_) record.updateTime /= 2;
  }
  return {};
}

// Turns one target into the record that is sent later. The record is stored even if it cannot be
// sent; the result tells whether it can.
bool RRPHandler::AddComponent(uint32_t index, const FirmwareUpdateFile& package) {
  if (index >= package.targets.size()) return false;
  const TargetComponent& t = package.targets[index];
  ComponentRecord record;
  // Only the low byte is kept, so 0xFFFFFFFF becomes 255, which BuildComponentTable treats as
  // unusable for pairing by target.
  record.info.target = static_cast<uint8_t>(t.target & 0xFF);
  record.info.name = utils::str2wstr(t.name);
  record.info.version = t.version;
  record.info.pca = t.pca;
  // A single unnamed target gets the name that BuildComponentTable gives the node's own main
  // entry, so the two can be paired by name.
  if (package.targets.size() == 1 && record.info.name.empty()) record.info.name = L"main";

  if (!t.loaderImage.segments.empty()) {
    // The loader information is the first segment of kind 3 or 5 followed directly by the first
    // segment of kind 0. Without the former it stays empty, and the firmware cannot be sent.
    const auto start = std::find_if(t.loaderImage.segments.begin(), t.loaderImage.segments.end(),
                                    [](const HexSegment& s) { return s.kind == 3 || s.kind == 5; });
    if (start != t.loaderImage.segments.end()) {
      record.loaderInfo = start->data;
    }
    if (!record.loaderInfo.empty()) {
      const auto data = std::find_if(t.loaderImage.segments.begin(), t.loaderImage.segments.end(),
                                     [](const HexSegment& s) { return s.kind == 0; });
      if (data != t.loaderImage.segments.end()) {
        record.loaderInfo.insert(record.loaderInfo.end(), data->data.begin(), data->data.end());
      }
    }
  }

  if (!t.firmwareImage.segments.empty()) {
    // The low byte of the firmware ID goes above the 24-bit PCA number: ID 2 and PCA 0x0A1B2C give
    // the bytes 02 0A 1B 2C.
    const uint32_t header = ((package.firmwareID & 0xFF) << 24) | (t.pca & 0xFFFFFF);
    for (const HexSegment& segment : t.firmwareImage.segments) {
      if (segment.kind != 0) continue;
      record.updateTime = t.updateTime;
      record.targetHeader = {static_cast<uint8_t>(header >> 24), static_cast<uint8_t>(header >> 16),
                             static_cast<uint8_t>(header >> 8), static_cast<uint8_t>(header)};
      const size_t length = segment.data.size();
      // The size field counts itself and the address, 8 bytes in all, besides the data: 1000 data
      // bytes give 1008, sent as 00 00 03 F0. Both fields are big-endian.
      const uint32_t sized = static_cast<uint32_t>(length + 8);
      std::vector<uint8_t> first = {static_cast<uint8_t>(sized >> 24),
                                    static_cast<uint8_t>(sized >> 16),
                                    static_cast<uint8_t>(sized >> 8),
                                    static_cast<uint8_t>(sized),
                                    static_cast<uint8_t>(segment.address >> 24),
                                    static_cast<uint8_t>(segment.address >> 16),
                                    static_cast<uint8_t>(segment.address >> 8),
                                    static_cast<uint8_t>(segment.address)};
      // The first block of a segment carries the 8 header bytes plus up to kFirstBlockData bytes;
      // the rest follows in pieces of up to kBlockData. A segment without data still gives a block
      // with the header alone. Blocks of all segments share one list, so their order is what ties
      // data to its header.
      const size_t firstPart = std::min(length, kFirstBlockData);
      first.insert(first.end(), segment.data.begin(), segment.data.begin() + firstPart);
      record.blocks.push_back(std::move(first));
      for (size_t done = firstPart; done < length;) {
        const size_t part = std::min(length - done, kBlockData);
        record.blocks.emplace_back(segment.data.begin() + done, segment.data.begin() + done + part);
        done += part;
      }
    }
  } else if (t.dataFile && !t.dataFile->name.empty() && !t.dataFile->data.empty()) {
    // The data file is considered only if the firmware image has no segments of any kind, so a
    // record never holds both firmware blocks and file data.
    record.dataName = utils::str2wstr(t.dataFile->name);
    record.data = t.dataFile->data;
  }
  // Firmware needs both loader information and blocks; a data file suffices alone. This is worked
  // out before the record is moved away, which may leave its vectors empty.
  const bool sendable =
      (!record.loaderInfo.empty() && !record.blocks.empty()) || !record.data.empty();
  components_[index] = std::move(record);
  return sendable;
}

void RRPHandler::ReportDeviceInfo() {
  if (!version_) return;
  const ServiceResponseGetVersion& v = *version_;
  Report(RRPInfoType::DeviceHardware, HardwareText(static_cast<uint32_t>(v.hardwareID)), true);
  Report(RRPInfoType::DeviceRevision, v.GetRevisionString(), true);
  Report(RRPInfoType::DeviceFirmwareID, Decimal(v.firmwareID), true);
  // The general version text is only the fallback. An extended entry of type 0 replaces it and
  // adds its build information after "+" and its options after a space, such as "0.12.3+info
  // options".
  std::wstring text = v.GetVersionString();
  const auto app =
      std::find_if(v.extended.begin(), v.extended.end(), [](const auto& e) { return e.type == 0; });
  if (app != v.extended.end()) {
    text = VersionText(Packed(app->version));
    if (!app->versionInfo.empty()) text += L"+" + app->versionInfo;
    if (!app->options.empty()) text += L" " + app->options;
  }
  Report(RRPInfoType::DeviceVersion, text, true);
}

void RRPHandler::ReportPackageInfo(const FirmwareUpdateFile& package) {
  // A package version of 0 marks the blank package that RunValidation passes on when loading
  // failed.
  if (package.packageVersion == 0) return;
  // Legacy packages hold a device code instead of a hardware ID, and their firmware ID is not
  // compared, hence the "*".
  const bool legacy = package.packageVersion <= kLegacyPackage;
  Report(RRPInfoType::PackageHardware,
         legacy ? LegacyDeviceName(package.hardwareType) : HardwareText(package.hardwareType),
         true);
  Report(RRPInfoType::PackageRevision, RevisionMaskText(package.revisionMask), true);
  Report(RRPInfoType::PackageFirmwareID, legacy ? L"*" : Decimal(package.firmwareID), true);
  // The first target supplies the version, and later ones replace it only if their target number
  // is 0 and they carry no named data file. With targets numbered 3 and 0, the second one's
  // version is reported.
  std::optional<uint32_t> chosen;
  for (size_t i = 0; i < package.targets.size(); ++i) {
    const TargetComponent& t = package.targets[i];
    if (i != 0 && t.target != 0) continue;
    const bool namedData = t.dataFile && !t.dataFile->name.empty();
    if (namedData && chosen) continue;
    chosen = t.version;
  }
  if (chosen) Report(RRPInfoType::PackageMainVersion, VersionText(*chosen), true);
}

// Builds one line per component with eight tab-separated columns: index, then name, PCA and
// version on the node, then the same three from the package, then the data file name. Either side
// may be blank. Node entries are collected first, then paired with the package's components.
bool RRPHandler::BuildComponentTable(std::wstring& table) const {
  struct Item {
    ComponentInfo info;
    std::optional<uint32_t> index;
    std::wstring dataName;
  };
  std::vector<ComponentInfo> nodeList;
  if (version_) {
    for (const auto& e : version_->extended) {
      if (e.type == 0) {
        ComponentInfo c;
        c.name = L"main";
        c.pca = version_->hardwarePCANumber;
        c.version = Packed(e.version);
        nodeList.push_back(c);
      } else if (e.type == 3) {
        // A type 3 entry names a component as "name.pca" but gives no version; a type 4 entry
        // supplies that later. An unreadable PCA becomes 0, which is shown as blank.
        const auto parts = Split(e.name, L'.');
        if (parts.size() < 2) continue;
        ComponentInfo c;
        c.name = parts[0];
        if (!Pca(parts[1], c.pca)) c.pca = 0;
        nodeList.push_back(c);
      } else if (e.type == 4) {
        const auto parts = Split(e.name, L'.');
        uint32_t pca = 0;
        if (parts.size() < 3 || !Pca(parts[1], pca)) continue;
        // The entry must already be in the list, so a type 4 entry is dropped unless its type 3
        // entry, with the same name and PCA, came before it.
        for (auto& c : nodeList) {
          if (c.name != parts[0] || c.pca != pca) continue;
          c.version = Packed(e.version);
          // The fourth part is taken as a target number only if it is exactly two digits: "07"
          // gives 7. Anything else leaves the target as it was.
          if (parts.size() > 3 && parts[3].size() == 2 && std::iswdigit(parts[3][0]) &&
              std::iswdigit(parts[3][1])) {
            c.target = static_cast<uint8_t>((parts[3][0] - L'0') * 10 + (parts[3][1] - L'0'));
          }
          break;
        }
      }
    }
  }
  std::vector<Item> files, data;
  for (const auto& [index, record] : components_) {
    Item item{record.info, index, record.dataName};
    (record.dataName.empty() ? files : data).push_back(item);
  }
  // Pairing by target number is all or nothing: a single 255 on either side switches every
  // comparison to name plus PCA, so the two ways never mix within one table.
  bool byTarget = !nodeList.empty() && !files.empty();
  for (const auto& c : nodeList) byTarget = byTarget && c.target != 255;
  for (const auto& f : files) byTarget = byTarget && f.info.target != 255;
  const auto matches = [&](const ComponentInfo& n, const ComponentInfo& f) {
    return byTarget ? n.target == f.target : (n.pca == f.pca && n.name == f.name);
  };
  // On the node's side 0 means not known and is left blank. The package's side is printed as it
  // is, so 0 appears there as "0" or "0.0.0".
  const auto versionOrEmpty = [](uint32_t v) { return v == 0 ? std::wstring() : VersionText(v); };
  const auto pcaOrEmpty = [](uint32_t p) { return p == 0 ? std::wstring() : Decimal(p); };
  const auto line = [&](const std::optional<uint32_t>& index, const ComponentInfo* n,
                        const ComponentInfo* f, const std::wstring& dataName) {
    table += (index ? Decimal(*index) : std::wstring()) + L"\t";
    table += (n ? n->name : L"") + L"\t" + (n ? pcaOrEmpty(n->pca) : L"") + L"\t" +
             (n ? versionOrEmpty(n->version) : L"") + L"\t";
    table += (f ? f->name : L"") + L"\t" + (f ? Decimal(f->pca) : L"") + L"\t" +
             (f ? VersionText(f->version) : L"") + L"\t" + dataName + L"\n";
  };
  std::vector<ComponentInfo> unpaired;
  for (const auto& n : nodeList) {
    const auto f = std::find_if(files.begin(), files.end(),
                                [&](const Item& item) { return matches(n, item.info); });
    if (f == files.end()) {
      // Set aside until all exact matches are made; a looser match now could take a component that
      // a later node entry fits exactly.
      unpaired.push_back(n);
      continue;
    }
    line(f->index, &n, &f->info, L"");
    // Removing the component keeps it from being paired twice. It must come after the line is
    // written, which still reads through the iterator.
    files.erase(f);
  }
  for (size_t i = 0; i < unpaired.size(); ++i) {
    const ComponentInfo& n = unpaired[i];
    // Second round: the same name is enough, even if the PCA or target differs.
    auto f = std::find_if(files.begin(), files.end(),
                          [&](const Item& item) { return item.info.name == n.name; });
    // If one node entry and one package component are all that is left, they share a line whatever
    // their names.
    if (f == files.end() && unpaired.size() - i == 1 && files.size() == 1) f = files.begin();
    if (f == files.end()) {
      line(std::nullopt, &n, nullptr, L"");
    } else {
      line(f->index, &n, &f->info, L"");
      files.erase(f);
    }
  }
  // Components without a counterpart on the node come next, and data files last, since those are
  // never paired.
  for (const auto& f : files) line(f.index, nullptr, &f.info, L"");
  for (const auto& d : data) line(d.index, nullptr, &d.info, d.dataName);
  return !table.empty();
}

// Returns false, leaving the three results untouched, when the node's version or the package is
// lacking. The caller must therefore set them beforehand.
bool RRPHandler::CheckHardware(const FirmwareUpdateFile& package, bool& hardwareOK,
                               bool& firmwareOK, bool& revisionOK) const {
  if (!version_ || package.packageVersion == 0) return false;
  const uint32_t nodeHardware = static_cast<uint32_t>(version_->hardwareID);
  const uint32_t nodeFirmware = version_->firmwareID;
  uint32_t mask = package.revisionMask;
  if (package.packageVersion <= kLegacyPackage) {
    // A legacy code covers hardware and firmware ID together, so a wrong firmware ID shows up as a
    // hardware mismatch. A node with hardware 10 and firmware 6 fits code 4 but not code 3.
    firmwareOK = true;
    switch (package.hardwareType) {
      case 3: hardwareOK = nodeHardware == 10 && nodeFirmware != 6; break;
      case 4: hardwareOK = nodeHardware == 10 && nodeFirmware == 6; break;
      case 5: hardwareOK = nodeHardware == 11 && nodeFirmware != 2; break;
      case 6: hardwareOK = nodeHardware == 11 && nodeFirmware == 2; break;
      case 7: hardwareOK = nodeHardware == 12; break;
      default: hardwareOK = false; break;
    }
    // For these two codes an empty mask stands for revA. For others an empty mask fits no
    // revision.
    if ((package.hardwareType == 3 || package.hardwareType == 4) && mask == 0) mask = 1u << 1;
  } else {
    hardwareOK = package.hardwareType == nodeHardware;
    firmwareOK = package.firmwareID == nodeFirmware || package.firmwareID == kAnyFirmware;
    const auto family = [](uint32_t h) { return h == 11 || h == 14 || h == 15 || h == 16; };
    // Tried only if both IDs differ. A package for any firmware has firmwareOK set already and
    // does not get this exception.
    if (!hardwareOK && !firmwareOK && family(nodeHardware) && family(package.hardwareType)) {
      // Nodes of this family can change model with a new main firmware,
      // but only from 0.11.0 on, and not the 0.12 releases.
      const ComponentRecord* main = nullptr;
      for (const auto& [index, record] : components_) {
        if (record.info.target == 0) {
          main = &record;
          break;
        }
      }
      // Without a component of target 0 the first record stands in. With no records the version is
      // 0, which the next test rejects.
      if (!main && !components_.empty()) main = &components_.begin()->second;
      const uint32_t v = main ? main->info.version : 0;
      // 0.11.5 is 0x000B05 and passes, 0.12.3 is 0x000C03 and does not, and 0.13.0 is 0x000D00 and
      // passes again.
      if (v >= 0x000B00 && !(v >= 0x000C00 && v <= 0x000CFF)) {
        // The changes go one way only: hardware 11 may become 14, but a node with hardware 14 does
        // not accept a package for 11.
        const bool pairs =
            (nodeHardware == 11 && nodeFirmware == 2 && package.hardwareType == 14) ||
            (nodeHardware == 11 && nodeFirmware == 0xF0 && package.hardwareType == 15) ||
            (nodeHardware == 14 && nodeFirmware == 0xF0 && package.hardwareType == 16);
        if (pairs) hardwareOK = firmwareOK = true;
      }
    }
  }
  const uint32_t revision = static_cast<uint32_t>(version_->hardwareRevisionID);
  // The range test must precede the shift, as shifting by 32 or more is undefined. With mask 0x06,
  // revision 2 tests bit 0x04 and fits, while revision 0 does not.
  revisionOK = mask == kAnyRevision || (revision < 8 && (mask & (1u << revision)) != 0);
  return true;
}

}  // namespace velmora
