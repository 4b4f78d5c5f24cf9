// The replay dialog's layout contract: the controls it looks up in the
// layout object "Replay" of "VelmoraStudio.xrc" (both user modes). The book
// holds the real-time page first and the analysis page second; the hardware
// choice lists the types of ReplayRules::HardwareID by entry, then the entry
// shown for a file that is no CSV file.
#pragma once

#include <array>
#include <string_view>

#include "wx/common/XrcControl.h"

namespace replay_layout {

// Names the replay dialog's controls as constants, so that code and layout file meet in one place.
// Each entry gives a control's name, its wx class and the name of the container it sits in;
// kControls gathers them all for code that walks the whole set, and the constants at the end fix
// the entry count, page order and gauge range. A change in the layout file has to be repeated
// here, and the other way round.
inline constexpr std::string_view kLayoutFile = "VelmoraStudio.xrc";
// The same string is the name in kDialog and the container of the controls placed directly on the
// dialog, so renaming the object means changing all of these.
inline constexpr const char* kObject = "Replay";

inline constexpr XrcControl kDialog{"Replay", "wxDialog", ""};
// Both placeholders are static texts in the layout, one for each info bar position.
inline constexpr XrcControl kInfoBarTop{"replay_infobar_placeholder_top", "wxStaticText", "Replay"};
inline constexpr XrcControl kInfoBarBottom{"replay_infobar_placeholder_bottom", "wxStaticText",
                                           "Replay"};
inline constexpr XrcControl kRealTime{"replay_select_realtime", "wxRadioButton", "Replay"};
inline constexpr XrcControl kAnalysis{"replay_select_analysis", "wxRadioButton", "Replay"};
inline constexpr XrcControl kLogFile{"replay_logfile_textbox", "wxTextCtrl", "Replay"};
inline constexpr XrcControl kLogFileButton{"replay_logfile_button", "wxButton", "Replay"};
// kHardwareEntries is 6: five hardware types at entries 0 to 4, then the entry for a file that is
// no CSV file at 5. A new type moves that last entry and raises the count.
inline constexpr XrcControl kHardware{"replay_hardware", "wxChoice", "Replay"};
inline constexpr XrcControl kHardwareText{"replay_hardware_text", "wxStaticText", "Replay"};
inline constexpr XrcControl kNotebook{"replay_notebook", "wxNotebook", "Replay"};
// The two pages are the only entries whose container is the notebook. Their own names are in turn
// the containers of the controls that follow, so a renamed page affects every entry that refers to
// it.
inline constexpr XrcControl kRealTimePage{"replay_realtime_page", "wxPanel", "replay_notebook"};
inline constexpr XrcControl kAnalysisPage{"replay_analysis_page", "wxPanel", "replay_notebook"};
// From here to the rewrite text the container is the real-time page; these controls are out of
// view while the book shows the other page.
inline constexpr XrcControl kSamplingRate{"replay_sampling_frequency", "wxComboBox",
                                          "replay_realtime_page"};
inline constexpr XrcControl kSamplingRateText{"replay_sampling_frequency_text", "wxStaticText",
                                              "replay_realtime_page"};
inline constexpr XrcControl kNodes{"replay_nr_of_nodes", "wxComboBox", "replay_realtime_page"};
inline constexpr XrcControl kInterval{"replay_interval", "wxSlider", "replay_realtime_page"};
inline constexpr XrcControl kIntervalText{"replay_interval_text", "wxStaticText",
                                          "replay_realtime_page"};
inline constexpr XrcControl kRewrite{"replay_rewrite_log", "wxCheckBox", "replay_realtime_page"};
inline constexpr XrcControl kRewriteText{"replay_rewrite_log_text", "wxStaticText",
                                         "replay_realtime_page"};
// The four check boxes correspond to the parameters of AnalysisFlags::Set: rollbacks, duplicates,
// gaps, plots. kAnalysisBoxes repeats that order, and as all four entries have the same type, the
// compiler would not notice two of them swapped.
inline constexpr XrcControl kShowRollbacks{"replay_analysis_show_rollbacks", "wxCheckBox",
                                           "replay_analysis_page"};
inline constexpr XrcControl kShowDuplicates{"replay_analysis_show_duplicates", "wxCheckBox",
                                            "replay_analysis_page"};
inline constexpr XrcControl kShowGaps{"replay_analysis_show_gaps", "wxCheckBox",
                                      "replay_analysis_page"};
inline constexpr XrcControl kEnablePlots{"replay_analysis_enable_plots", "wxCheckBox",
                                         "replay_analysis_page"};
// The results area belongs to the analysis page, as do the plot and clear buttons after it.
inline constexpr XrcControl kResults{"replay_analysis_results", "wxTextCtrl",
                                     "replay_analysis_page"};
inline constexpr XrcControl kPlot{"replay_analysis_button_plot", "wxButton",
                                  "replay_analysis_page"};
inline constexpr XrcControl kClear{"replay_analysis_button_clear", "wxButton",
                                   "replay_analysis_page"};
// The gauge and the three buttons below sit on the dialog itself, not on a page, so they stay in
// view whichever page the book shows. The gauge's range of 100 lets a percentage be used as its
// value unchanged.
inline constexpr XrcControl kProgress{"replay_progress", "wxGauge", "Replay"};
inline constexpr XrcControl kStart{"replay_button_start", "wxButton", "Replay"};
inline constexpr XrcControl kStop{"replay_button_stop", "wxButton", "Replay"};
inline constexpr XrcControl kClose{"replay_button_close", "wxButton", "Replay"};

// Holds copies of all 30 entries above, with the array size deduced from the list. A control added
// above but not here still compiles, yet code that walks this array would pass it over, so both
// places change together.
inline constexpr std::array kControls{kDialog,         kInfoBarTop,
                                      kInfoBarBottom,  kRealTime,
                                      kAnalysis,       kLogFile,
                                      kLogFileButton,  kHardware,
                                      kHardwareText,   kNotebook,
                                      kRealTimePage,   kAnalysisPage,
                                      kSamplingRate,   kSamplingRateText,
                                      kNodes,          kInterval,
                                      kIntervalText,   kRewrite,
                                      kRewriteText,    kShowRollbacks,
                                      kShowDuplicates, kShowGaps,
                                      kEnablePlots,    kResults,
                                      kPlot,           kClear,
                                      kProgress,       kStart,
                                      kStop,           kClose};

// The four analysis check boxes, in the order ReplayRules takes them.
inline constexpr std::array kAnalysisBoxes{&kShowRollbacks, &kShowDuplicates, &kShowGaps,
                                           &kEnablePlots};

// The hardware choice: one entry per type, then the "not CSV" entry.
inline constexpr int kHardwareEntries = 6;
// Book pages.
inline constexpr int kRealTimePageIndex = 0;
// Page indexes count from 0 in the order the pages have in the book; swapping the pages in the
// layout means swapping these two values.
inline constexpr int kAnalysisPageIndex = 1;
// The gauge counts percent.
inline constexpr int kProgressRange = 100;

}  // namespace replay_layout
