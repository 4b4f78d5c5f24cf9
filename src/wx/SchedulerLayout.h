// The scheduler dialog's layout contract: the controls it looks up in the
// layout object "SchedulerDialog" of "VelmoraStudioExpert.xrc", the six
// pages of its parameter book with the controls each holds, and the items of
// its two choices, whose index is the value sent. The sixteen command
// buttons (SchedulerCommandTable) are one radio group: the toolkit cannot clear
// a radio button of another group, which would leave two commands set.
#pragma once

#include <array>
#include <string_view>

#include "wx/XrcControl.h"

namespace scheduler_layout {

inline constexpr std::string_view kLayoutFile = "VelmoraStudioExpert.xrc";
inline constexpr const char* kObject = "SchedulerDialog";

inline constexpr XrcControl kDialog{"SchedulerDialog", "wxDialog", ""};
inline constexpr XrcControl kNode{"m_choice10329", "wxChoice", "SchedulerDialog"};
inline constexpr XrcControl kOutput{"m_textCtrl10281", "wxTextCtrl", "SchedulerDialog"};
// The requests' radio group and the book of their fields scroll together.
inline constexpr XrcControl kRequests{"scheduler_scroll", "wxScrolledWindow", "SchedulerDialog"};
inline constexpr XrcControl kBook{"m_simpleBook10390", "wxSimplebook", "scheduler_scroll"};
inline constexpr XrcControl kSend{"m_button10293", "wxButton", "SchedulerDialog"};
inline constexpr XrcControl kClear{"m_button10285", "wxButton", "SchedulerDialog"};
inline constexpr XrcControl kClose{"m_button10287", "wxButton", "SchedulerDialog"};

// The book's pages, in page order.
inline constexpr std::array<std::string_view, 6> kPages{
    "m_panel10391", "m_panel10392", "m_panel10393", "m_panel10394", "m_panel10395", "m_panel10396"};

// Page 1: the timed event to add.
inline constexpr XrcControl kRecurrence{"m_choice10304", "wxChoice", "m_panel10392"};
inline constexpr XrcControl kInterval{"m_textCtrl10308", "wxTextCtrl", "m_panel10392"};
inline constexpr XrcControl kFirstTimestamp{"m_textCtrl10312", "wxTextCtrl", "m_panel10392"};
inline constexpr XrcControl kLastTimestamp{"m_textCtrl10316", "wxTextCtrl", "m_panel10392"};
inline constexpr XrcControl kEventChannel{"m_textCtrl10320", "wxTextCtrl", "m_panel10392"};
// Page 2: the operating mode to set.
inline constexpr XrcControl kOperatingMode{"m_choice10407", "wxChoice", "m_panel10393"};
// Page 3: the channel action to add.
inline constexpr XrcControl kPreserveAction{"m_checkBox9710", "wxCheckBox", "m_panel10394"};
inline constexpr XrcControl kActionChannel{"m_textCtrl9714", "wxTextCtrl", "m_panel10394"};
inline constexpr XrcControl kTimeOffset{"m_textCtrl9718", "wxTextCtrl", "m_panel10394"};
inline constexpr XrcControl kAddress{"m_textCtrl9722", "wxTextCtrl", "m_panel10394"};
inline constexpr XrcControl kActionName{"m_textCtrl9728", "wxTextCtrl", "m_panel10394"};
inline constexpr XrcControl kActionData{"m_textCtrl9732", "wxTextCtrl", "m_panel10394"};
// Page 4: the channel to get or delete.
inline constexpr XrcControl kChannel{"m_textCtrl9706", "wxTextCtrl", "m_panel10395"};
// Page 5: the time zone to set.
inline constexpr XrcControl kTimeZone{"m_textCtrl97063", "wxTextCtrl", "m_panel10396"};

inline constexpr std::array kControls{
    kDialog,       kRequests,      kNode,           kOutput,        kBook,           kSend,
    kClear,        kClose,         kRecurrence,     kInterval,      kFirstTimestamp, kLastTimestamp,
    kEventChannel, kOperatingMode, kPreserveAction, kActionChannel, kTimeOffset,     kAddress,
    kActionName,   kActionData,    kChannel,        kTimeZone,
};

// The recurrences 0 single to 6 year, and the modes 0 active to 3 deep sleep.
inline constexpr size_t kRecurrenceItems = 7;
inline constexpr size_t kOperatingModeItems = 4;

}  // namespace scheduler_layout
