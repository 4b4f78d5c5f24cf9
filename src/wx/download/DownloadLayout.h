// The flash download dialog's layout contract: the controls it looks up in
// the layout object "Download" of "VelmoraStudio.xrc" (both user modes).
#pragma once

#include <array>
#include <string_view>

#include "wx/common/XrcControl.h"

namespace download_layout {

inline constexpr std::string_view kLayoutFile = "VelmoraStudio.xrc";
inline constexpr const char* kObject = "Download";

// The third string names the parent, which for the controls below is either this dialog or the
// info panel. It is empty here because the dialog is the root. The names are matched as text with
// those in the XRC file, so a rename has to be made on both sides.
inline constexpr XrcControl kDialog{"Download", "wxDialog", ""};
inline constexpr XrcControl kInfoBarTop{"import_infobar_placeholder_top", "wxStaticText",
                                        "Download"};
inline constexpr XrcControl kInfoBarBottom{"import_infobar_placeholder_bottom", "wxStaticText",
                                           "Download"};
inline constexpr XrcControl kNode{"import_down_node", "wxChoice", "Download"};
inline constexpr XrcControl kRefresh{"import_down_refresh", "wxBitmapButton", "Download"};
inline constexpr XrcControl kList{"import_down_list", "wxListCtrl", "Download"};
inline constexpr XrcControl kInfoPanel{"import_down_infopanel", "wxPanel", "Download", true};
// The state line, the gauge and the three memory texts sit inside the info panel, so their parent
// is kInfoPanel's name and not the dialog's.
inline constexpr XrcControl kState{"import_down_sdcard_state", "wxStaticText",
                                   "import_down_infopanel"};
inline constexpr XrcControl kGauge{"import_down_space_gauge", "wxGauge", "import_down_infopanel"};
inline constexpr XrcControl kMemoryUsed{"import_down_memory_used", "wxStaticText",
                                        "import_down_infopanel"};
inline constexpr XrcControl kMemoryTotal{"import_down_memory_total", "wxStaticText",
                                         "import_down_infopanel"};
inline constexpr XrcControl kFileCount{"import_down_nroffiles", "wxStaticText",
                                       "import_down_infopanel"};
inline constexpr XrcControl kFormat{"import_down_format", "wxButton", "Download"};
// The field, its label and its button, the exist choice and the date box are enabled together
// through DownloadControls::destination. That is why the labels are listed as controls of their
// own.
inline constexpr XrcControl kDest{"import_down_dest_textbox", "wxTextCtrl", "Download"};
inline constexpr XrcControl kDestLabel{"import_down_dest_text", "wxStaticText", "Download"};
inline constexpr XrcControl kDestButton{"import_down_dest_button", "wxButton", "Download"};
inline constexpr XrcControl kExist{"import_down_exist_behaviour", "wxChoice", "Download"};
inline constexpr XrcControl kExistLabel{"import_down_exist_behaviour_text", "wxStaticText",
                                        "Download"};
inline constexpr XrcControl kConvert{"import_down_convert_after_dl", "wxCheckBox", "Download"};
inline constexpr XrcControl kConvertLabel{"import_down_convert_after_dl_text", "wxStaticText",
                                          "Download"};
inline constexpr XrcControl kUseDate{"import_down_use_date", "wxCheckBox", "Download"};
inline constexpr XrcControl kUseDateLabel{"import_down_use_date_text", "wxStaticText", "Download"};
inline constexpr XrcControl kConvertSettings{"import_down_convert_settings", "wxBitmapButton",
                                             "Download"};
inline constexpr XrcControl kStart{"import_down_start", "wxButton", "Download"};
inline constexpr XrcControl kStop{"import_down_stop", "wxButton", "Download"};
// Named without the "import_down_" part that most of the others carry, so the names cannot be
// built from a common prefix.
inline constexpr XrcControl kClose{"import_button_close", "wxButton", "Download"};

// The table of all controls declared above, with the dialog first. A new constant has to be added
// here as well, or code that walks the table passes it over; the array's size follows from the
// list.
inline constexpr std::array kControls{
    kDialog,    kInfoBarTop,   kInfoBarBottom, kNode,         kRefresh,         kList,
    kInfoPanel, kState,        kGauge,         kMemoryUsed,   kMemoryTotal,     kFileCount,
    kFormat,    kDest,         kDestLabel,     kDestButton,   kExist,           kExistLabel,
    kConvert,   kConvertLabel, kUseDate,       kUseDateLabel, kConvertSettings, kStart,
    kStop,      kClose};

// The gauge counts percent; the exist choice offers the five rules, of which
// the dialog removes "Append to File" (entry 1): a download writes a file
// whole.
inline constexpr int kGaugeRange = 100;
// Counted before the dialog removes the append entry. The entries run from 0 to 4, the same range
// to which DownloadWriterSettings clamps the exist behaviour.
inline constexpr int kExistEntries = 5;
// Zero-based, so it is the second entry. Once it is removed the later ones move up: entry 2 is
// then found at position 1, and a position has to be converted back before it is used as an exist
// behaviour.
inline constexpr int kAppendEntry = 1;
// The list's columns, in order.
inline constexpr std::array<const char*, 5> kColumns{"Name", "Size", "Created", "Progress",
                                                     "Status"};

}  // namespace download_layout
