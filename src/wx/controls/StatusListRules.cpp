/*
 * Stateless calculations for the message list; results depend on the arguments alone.
 */
#include "wx/controls/StatusListRules.h"

#include <algorithm>

namespace status_list_rules {

// With 100 rows and 20 per page the limit is 79: the last full page starts at 80, so one row short
// still follows. An empty list follows too.
bool FollowsEnd(long top, long rows, long perPage) { return top >= rows - perPage - 1; }

int CompareArrival(long first, long second, long direction) {
  const int sign = direction == 1 ? 1 : -1;
  if (first > second) return sign;
  if (first < second) return -sign;
  return 0;
}

wxString LinesText(const std::vector<std::pair<wxString, wxString>>& timeAndMessage) {
  wxString text;
  for (const auto& [time, message] : timeAndMessage) {
    text += time;
    text += L'\t';
    text += message;
    text += L'\n';
  }
  return text;
}

int MessageColumnWidth(int clientWidth, int otherColumns, int fitted, int userWidth) {
  if (userWidth > 0) return userWidth;
  return std::max(fitted, clientWidth - otherColumns);
}

}  // namespace status_list_rules
