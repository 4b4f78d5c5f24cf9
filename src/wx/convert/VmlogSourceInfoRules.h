// The native export settings window's rules without its window: its four
// fields from the stored source information, what Apply keeps (the date's
// text rules are in CreateDateText.h), and loading the source information
// from the conversion window's first source by opening it briefly as a
// replay in the library.
//
// A file that is being replayed or analysed is left alone by the load: the
// load's own replay would re-set that one and then remove it.
//
// Window-free (wxBase only); the window (VmlogWindow) reads its four fields
// into a VmlogSourceForm and shows what comes back.
#pragma once

#include <wx/string.h>

#include <vector>

#include "dll/LogSettings.h"
#include "wx/convert/CreateDateText.h"

struct VmlogSourceForm {
  wxString createDate;
  wxString versionInfo;
  wxString originalFilename;
  wxString description;
};
// The fields of the stored information (the date as "%lld").
VmlogSourceForm LoadVmlogSourceForm(const velmora::LogWriterSourceInfo& info);
// Apply: the three texts are kept in any case, the date only when it is a
// number. True when it was: the window then closes.
bool ApplyVmlogSourceForm(const VmlogSourceForm& form, velmora::LogWriterSourceInfo& info);

// Load info: the source information of the first of `sources` into `info`.
enum class SourceInfoLoad { NoSource, ReplayActive, NotReadable, Loaded };
SourceInfoLoad LoadSourceInfo(const std::vector<wxString>& sources,
                              velmora::LogWriterSourceInfo& info);
