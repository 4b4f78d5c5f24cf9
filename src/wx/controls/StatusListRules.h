// The message list's rules that need no window: whether a new row keeps the
// view at the end, the order of rows by arrival, and the text the copy
// commands put on the clipboard, the message column's width.
#pragma once

#include <wx/string.h>

#include <utility>
#include <vector>

namespace status_list_rules {

// True when the view, whose first visible row is top, shows the end of a list
// of rows rows with perPage rows to a page: new rows then scroll into view.
bool FollowsEnd(long top, long rows, long perPage);

// Arrival numbers: the larger comes later when ascending (direction 1),
// earlier otherwise; equal numbers compare equal.
int CompareArrival(long first, long second, long direction);

// The message column's width, the list's last column: the width the user
// gave it when they did (userWidth > 0), otherwise the rest of the list's
// client width beside the other columns, and never less than its
// contents-or-header fit (fitted).
int MessageColumnWidth(int clientWidth, int otherColumns, int fitted, int userWidth);

// "time<TAB>message<LF>" per row, in the given order; no carriage returns.
wxString LinesText(const std::vector<std::pair<wxString, wxString>>& timeAndMessage);

}  // namespace status_list_rules
