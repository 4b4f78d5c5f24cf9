// The logging dialog's layout contract: the controls it looks up in the
// layout object "Logging" of "VelmoraStudio.xrc", and the items of its
// choices that its code selects by position or text.
#pragma once

#include <array>
#include <string_view>

#include "wx/common/XrcControl.h"

namespace logging_layout {

// MapLayout.h holds its own copy of this text, so renaming the resource file means changing the
// constant in both headers.
inline constexpr std::string_view kLayoutFile = "VelmoraStudio.xrc";
// The same text appears again as the name in kDialog and as the enclosing control of the entries
// placed straight in the dialog, such as kBook and kClose. These are separate literals, so a
// renamed object has to be changed in all of them.
inline constexpr const char* kObject = "Logging";

// An entry gives the control's XRC name, its wx class and the name of a control that encloses it.
// Following the third string upwards leads here: kTimerHour names the timer panel, that panel
// names the file page, the page names the book and the book names "Logging". The empty string ends
// the chain.
inline constexpr XrcControl kDialog{"Logging", "wxDialog", ""};
// No entry below names this panel as its enclosing control, so whatever is put into it lies
// outside this table.
inline constexpr XrcControl kToolbarPanel{"config_logging_toolbar_panel", "wxPanel", "Logging",
                                          true};
// Both placeholders are enclosed by the dialog and not by the book, so turning the book's page
// does not hide them.
inline constexpr XrcControl kInfoBarTop{"config_logging_infobar_placeholder_top", "wxStaticText",
                                        "Logging"};
inline constexpr XrcControl kInfoBarBottom{"config_logging_infobar_placeholder_bottom",
                                           "wxStaticText", "Logging"};
// A wxSimplebook draws no tabs, so the user cannot turn its pages directly; code has to select
// them, by the positions listed in kBookPages.
inline constexpr XrcControl kBook{"config_logging_book", "wxSimplebook", "Logging"};
inline constexpr XrcControl kClose{"config_logging_close", "wxButton", "Logging"};

// The "Log to File" page.
inline constexpr XrcControl kFilePage{"config_logging_file_page", "wxPanel", "config_logging_book"};
inline constexpr XrcControl kFileName{"config_logging_file_filename_textbox", "wxTextCtrl",
                                      "config_logging_file_page"};
inline constexpr XrcControl kFileButton{"config_logging_file_filename_button", "wxButton",
                                        "config_logging_file_page"};
// The selected position carries the meaning, as listed in kCompressionItems: position 2 is ".bz2".
// Entries reordered or inserted in the layout shift that meaning unless the array changes with
// them.
inline constexpr XrcControl kCompression{"config_logging_file_compression", "wxChoice",
                                         "config_logging_file_page"};
// Position matters here too: in kExistItems 0 is "Overwrite" and 2 is "Auto-Number".
inline constexpr XrcControl kExistBehaviour{"config_logging_file_exist_behaviour", "wxChoice",
                                            "config_logging_file_page"};
inline constexpr XrcControl kDescription{"config_logging_file_description", "wxTextCtrl",
                                         "config_logging_file_page"};
// The check box is enclosed by the page and not by kTimerPanel, so disabling or hiding the panel
// leaves the box itself usable.
inline constexpr XrcControl kUseTimer{"config_logging_file_use_timer", "wxCheckBox",
                                      "config_logging_file_page"};
inline constexpr XrcControl kTimerPanel{"config_logging_file_timer_panel", "wxPanel",
                                        "config_logging_file_page", true};
// The flash page has three spin controls of the same kind. Only the "file" or "flash" in the name
// keeps the two sets apart, and using one in place of the other still compiles.
inline constexpr XrcControl kTimerHour{"config_logging_file_timer_hour", "wxSpinCtrl",
                                       "config_logging_file_timer_panel"};
inline constexpr XrcControl kTimerMin{"config_logging_file_timer_min", "wxSpinCtrl",
                                      "config_logging_file_timer_panel"};
inline constexpr XrcControl kTimerSec{"config_logging_file_timer_sec", "wxSpinCtrl",
                                      "config_logging_file_timer_panel"};
// Easily confused with kFlashStart: this is a check box on the file page, that one a button on the
// flash page.
inline constexpr XrcControl kStartFlash{"config_logging_file_start_flash", "wxCheckBox",
                                        "config_logging_file_page"};
inline constexpr XrcControl kIntervalEnable{"config_logging_file_interval_enable", "wxCheckBox",
                                            "config_logging_file_page"};
inline constexpr XrcControl kIntervalPanel{"config_logging_file_interval_panel", "wxPanel",
                                           "config_logging_file_page", true};
// A text field, unlike the timers' spin controls, so it can hold something other than a number.
// The unit comes from kIntervalType: with "10" entered, position 0 means 10 MB and position 1
// means 10 seconds.
inline constexpr XrcControl kInterval{"config_logging_file_interval", "wxTextCtrl",
                                      "config_logging_file_interval_panel"};
inline constexpr XrcControl kIntervalType{"config_logging_file_interval_type", "wxChoice",
                                          "config_logging_file_interval_panel"};
// Enclosed by the page, while the field and the unit choice are in kIntervalPanel, so disabling or
// hiding that panel does not touch this text.
inline constexpr XrcControl kIntervalText{"config_logging_file_interval_text", "wxStaticText",
                                          "config_logging_file_page"};
inline constexpr XrcControl kFillLoss{"config_logging_file_fill_loss", "wxCheckBox",
                                      "config_logging_file_page"};
inline constexpr XrcControl kConvert{"config_logging_file_convert", "wxCheckBox",
                                     "config_logging_file_page"};
inline constexpr XrcControl kConvertSettings{"config_logging_file_convert_settings", "wxButton",
                                             "config_logging_file_page"};
inline constexpr XrcControl kSave{"config_logging_file_save", "wxButton",
                                  "config_logging_file_page"};
inline constexpr XrcControl kFileStart{"config_logging_file_start", "wxButton",
                                       "config_logging_file_page"};

// The "Log to Flash" page.
inline constexpr XrcControl kFlashPage{"config_logging_flash_page", "wxPanel",
                                       "config_logging_book"};
// As with kToolbarPanel, no listed control is placed in this panel, so the table says nothing
// about its content.
inline constexpr XrcControl kFlashNodePanel{"config_logging_flash_node_panel", "wxPanel",
                                            "config_logging_flash_page", true};
inline constexpr XrcControl kFlashUseTimer{"config_logging_flash_use_timer", "wxCheckBox",
                                           "config_logging_flash_page"};
inline constexpr XrcControl kFlashTimerPanel{"config_logging_flash_timer_panel", "wxPanel",
                                             "config_logging_flash_page", true};
inline constexpr XrcControl kFlashTimerHour{"config_logging_flash_timer_hour", "wxSpinCtrl",
                                            "config_logging_flash_timer_panel"};
inline constexpr XrcControl kFlashTimerMin{"config_logging_flash_timer_min", "wxSpinCtrl",
                                           "config_logging_flash_timer_panel"};
inline constexpr XrcControl kFlashTimerSec{"config_logging_flash_timer_sec", "wxSpinCtrl",
                                           "config_logging_flash_timer_panel"};
inline constexpr XrcControl kFlashStart{"config_logging_flash_start", "wxButton",
                                        "config_logging_flash_page"};
inline constexpr XrcControl kFlashStop{"config_logging_flash_stop", "wxButton",
                                       "config_logging_flash_page"};

// Holds copies of the constants above. The array's size is deduced from the entries, so a new
// control needs no count changed, but one left out here still compiles and is simply absent from a
// pass over the list.
inline constexpr std::array kControls{
    kDialog,         kToolbarPanel,    kInfoBarTop,     kInfoBarBottom,
    kBook,           kClose,           kFilePage,       kFileName,
    kFileButton,     kCompression,     kExistBehaviour, kDescription,
    kUseTimer,       kTimerPanel,      kTimerHour,      kTimerMin,
    kTimerSec,       kStartFlash,      kIntervalEnable, kIntervalPanel,
    kInterval,       kIntervalType,    kIntervalText,   kFillLoss,
    kConvert,        kConvertSettings, kSave,           kFileStart,
    kFlashPage,      kFlashNodePanel,  kFlashUseTimer,  kFlashTimerPanel,
    kFlashTimerHour, kFlashTimerMin,   kFlashTimerSec,  kFlashStart,
    kFlashStop,
};

// The book's pages in order: to file, to flash.
inline constexpr std::array<std::string_view, 2> kBookPages{"config_logging_file_page",
                                                            "config_logging_flash_page"};
// The exist choice's entries: the index is the writer's rule.
inline constexpr std::array<std::string_view, 5> kExistItems{
    "Overwrite", "Append to File", "Auto-Number", "Date (local) in Filename",
    "Date (UTC) in Filename"};
// The compression entries; their index is the compression entry.
inline constexpr std::array<std::string_view, 4> kCompressionItems{"none", ".gz", ".bz2", ".Z"};
// The interval types: 0 megabytes, 1 seconds.
inline constexpr std::array<std::string_view, 2> kIntervalTypeItems{"MB", "seconds"};

}  // namespace logging_layout
