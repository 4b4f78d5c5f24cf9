// The local names the flash download dialog gives a node's files, on any
// name a node could report and any pattern a user could type.
//
// Input: one byte choosing the pattern's folder part (absolute, relative,
// none), one byte the exist behaviour, one the node flags, then the pattern
// up to a 0 byte and the node's file name, each one byte per character
// (Latin-1, control characters included).
//
// Properties:
// - the expansion and the checks are total: no exception, no crash;
// - a name that passes the checks after the expansion stays in the
//   pattern's folder: no remote name leads the file out of it;
// - the node's file name brings no separator and no forbidden character
//   into the local name.

#include <wx/filename.h>

#include <string>

#include "support/FuzzSupport.h"
#include "wx/common/LogFileNames.h"
#include "wx/download/DownloadQueue.h"

using namespace velmora::fuzz;

namespace {

Bytes Seed(uint8_t folder, uint8_t exist, const std::string& pattern, const std::string& remote) {
  Bytes out{folder, exist, 0};
  out.insert(out.end(), pattern.begin(), pattern.end());
  out.push_back(0);
  out.insert(out.end(), remote.begin(), remote.end());
  return out;
}

SeedList Seeds() {
  return {Seed(0, 2, "{id}-{name}.vmlog", "LOG00003.LOG"),
          Seed(1, 2, "{id}-{name}.vmlog", "../../x.LOG"), Seed(2, 0, "%d_{date}", "LOG00012.LOG"),
          Seed(0, 3, "{name}", ".."), Seed(1, 2, "%s%c%i.vmlog", "a/b\\c:d.BIN")};
}

const wxString kFolders[] = {"/data/", "logs/", ""};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) { return Setup(argc, argv, Seeds); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  const wxString folder = kFolders[in.Pick(3)];
  const int exist = in.U8() % 5;
  const uint8_t flags = in.U8();
  wxString pattern, remote;
  bool inRemote = false;
  while (!in.Empty()) {
    const uint8_t c = in.U8();
    if (c == 0 && !inRemote) {
      inRemote = true;
      continue;
    }
    (inRemote ? remote : pattern) += wxUniChar(c);
  }
  // The pattern's own folder is the user's: only its file name is fuzzed.
  pattern.Replace("/", "_");
  pattern = folder + pattern;
  velmora::FlashFileItem item(remote.ToStdWstring(), 100, 1'700'000'000, 0, 0);
  item.hasExtendedInfo = (flags & 1) != 0;
  const download_queue::DestinationFile file{static_cast<uint32_t>(flags >> 1), (flags & 0x80) != 0,
                                             exist};
  const wxString path = download_queue::ExpandDestination(pattern, remote, item, file);
  const std::string shown = (pattern + " | " + remote).utf8_string();
  const wxString safe = download_queue::SafeNamePart(remote);
  Check(safe.Find('/') == wxNOT_FOUND && safe.Find('\\') == wxNOT_FOUND &&
            !HasForbiddenFileNameChar(safe),
        "the node's name part is safe", shown);
  if (download_queue::CheckExpandedName(path).Failed()) return 0;
  wxString expectedFolder, ignoredName, ignoredExt;
  wxFileName::SplitPath(pattern, &expectedFolder, &ignoredName, &ignoredExt, wxPATH_NATIVE);
  Check(wxFileName(path, wxPATH_NATIVE).GetPath() == expectedFolder, "stays in the folder", shown);
  return 0;
}
