// The conversion window's rules without its window: the settings its
// controls keep, the source list, the file types it offers, the destination
// it previews, when several sources are merged first, and the checks that
// turn a start into queued conversion and merge jobs with the writer
// settings of each.
//
// Sources are taken against the working directory as they come in: the
// library opens a name without a folder there, so that is also where the
// checks look. Every source in a ConvertSources is a full path.
//
// Window-free (wxBase only); the window (ConvertWindow) reads its controls
// into a ConvertForm, hands its source list and settings here and shows what
// comes back.
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <vector>

#include "dll/LogSettings.h"
#include "wx/convert/ConvertQueueRules.h"
#include "wx/convert/FileSystemProbe.h"

class VelmoraStudioConfig;

// What the window's setting controls hold.
struct ConvertForm {
  wxString typeLabel;   // "BVH", "CSV", "MAT", "Visual3D", "VMLOG"
  int compression = 0;  // 0 none, 1 ".gz", 2 ".bz2", 3 ".Z"
  int existBehaviour = 2;
  bool validateHeader = true;
  wxString nodeId;  // as typed
  int device = 1;   // entry of the device choice
};
// Keeps the form in "convert/format", "convert/compression",
// "convert/exists", "convert/validateHeader", "convert/flashNodeID" (text that
// is no decimal number keeps 0) and "convert/flashHardwareType".
void StoreConvertForm(const ConvertForm& form, VelmoraStudioConfig& settings);
// The form the settings give (the node ID as "%u"). The exist choice shows
// the stored value as SetExistBehaviour does: in default mode, without
// "Append to File", a stored append selects the first entry.
ConvertForm LoadConvertForm(const VelmoraStudioConfig& settings);

// The hardware type of a device choice entry for files without node
// information: 0 → 6, 1 → 11, 2 → 10, 3 → 32, 4 → 64, any other → 11.
uint32_t DeviceHardwareType(int entry);

// The source list. Paths handed over within 100 ms of each other (a file
// manager opening several files at once) make one list; a later one starts
// a new list.
class ConvertSources {
public:
  void Add(const wxString& path, int64_t nowMilliseconds, const FileSystemProbe& probe);
  void Replace(const std::vector<wxString>& paths, const FileSystemProbe& probe);
  const std::vector<wxString>& Files() const { return files_; }

private:
  std::vector<wxString> files_;
  int64_t lastAdd_ = 0;
};

// The source box: the first source, its name replaced by "<filename>" when
// there are more; the tooltip lists them all.
struct ConvertSourceBox {
  wxString text;
  wxString tooltip;
};
ConvertSourceBox SourceBoxText(const std::vector<wxString>& sources);
// Where the browse dialog starts: the first source's folder, and its name
// when it is the only source.
struct ConvertBrowseStart {
  wxString directory;
  wxString name;
};
ConvertBrowseStart SourceBrowseStart(const std::vector<wxString>& sources);
inline const char* const kSourceWildcard =
    "Velmora Log File (*.vmlog*)|*.vmlog*;*.VMLOG*|All Files (*.*)|*.*";

// The file type choice: of BVH (only when enabled), CSV, MAT, Visual3D and
// VMLOG those the library writes, in this order, with a tooltip line each;
// the entry whose label is the stored format (ignoring case), else 0.
struct ConvertTypeChoice {
  std::vector<wxString> labels;
  wxString tooltip;
  int selection = 0;
};
ConvertTypeChoice ConvertTypeEntries(const std::vector<velmora::LogFileType>& supported,
                                     bool bvhEnabled, const wxString& storedFormat);
// The exist choice's tooltip; the append line only in expert mode.
wxString ExistBehaviourTooltip(bool expert);

// A type label's file ending: "txt" for Visual3D, else the label in lower
// case.
wxString ConvertExtension(const wxString& typeLabel);
// The compression of a path: a path ending in "gz", "bz2" or "z" names its
// own (that entry, the path unchanged); any other gets the ending of the
// entry.
struct ConvertCompressed {
  wxString path;
  int compression = 0;
};
ConvertCompressed AppendCompression(const wxString& path, int compression);

// Several sources become one file first: into V3D when "merge/enable" is
// on, into the native type when every source is a native log.
enum class ConvertMerge { None, IntoV3D, IntoNative };
ConvertMerge MergeDecision(int type, const std::vector<wxString>& sources, bool mergeEnable);
// The merged file: in the first source's folder with its extension, named
// after it with "__merged__" ("merge/useSourceName") or after
// "merge/fileName".
wxString MergedFilePath(const std::vector<wxString>& sources, const VelmoraStudioConfig& settings);

// The destination preview of the current form and sources; compression is
// the entry the path selects. matNote: with MAT, after a change of the exist
// choice, the note to show ("Append to File" chosen) or to take away.
struct ConvertPreview {
  wxString path;
  int compression = 0;
  enum class MatNote { None, Show, Dismiss };
  MatNote matNote = MatNote::None;
};
ConvertPreview PreviewDestination(const std::vector<wxString>& sources, const ConvertForm& form,
                                  const VelmoraStudioConfig& settings, bool fromExistBehaviour);
inline const char* const kMatAppendNote =
    "'Append to File' not supported for MAT format, using 'Auto-Number'.";

// The start button: the queue holds at most 50 jobs and some source is not
// already being exported to the selected type.
bool StartEnabled(const ConvertQueue& queue, const std::vector<wxString>& sources,
                  const wxString& typeLabel);

// A start of the window's sources (after StoreConvertForm) with the stored
// settings: the sources are kept in "convert/sources", then each becomes a
// queued job, or all of them one merge job. A source already queued to the
// same file while the queue was busy is passed over; the first source that
// fails its checks ends the start (the jobs before it stay) with the lines
// for the info bar in `error`. A job whose output is one of the files it
// reads (a native log exported to the native type in its own folder) is
// refused when it would overwrite or append to it: it would destroy what
// it reads.
struct ConvertStartContext {
  bool expert = false;
  bool notifyFillLoss = false;
  // The native export settings window asks for its source information
  // (false without that window).
  bool replaceSourceInfo = false;
};
struct ConvertStartResult {
  wxString error;
  std::vector<int> queued;
};
ConvertStartResult StartConvertJobs(ConvertQueue& queue, const std::vector<wxString>& sources,
                                    VelmoraStudioConfig& settings,
                                    const ConvertStartContext& context,
                                    const FileSystemProbe& probe);
