/*
 * Works out the header level statelessly: in user mode 1, stored 2 becomes 1.
 */
#include "wx/exportsettings/CSVSettingsRules.h"

uint32_t CsvIncludeInfoLevel(bool checked, int userMode) {
  if (!checked) return 0;
  return userMode > 1 ? 2 : 1;
}

uint32_t NormalisedIncludeInfo(uint32_t stored, int userMode) {
  return CsvIncludeInfoLevel(stored != 0, userMode);
}
