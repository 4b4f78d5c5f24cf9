/*
 * Writes a small Python script into the given directory, runs it on the CSV through a shell
 * command and parses the row count it prints.
 */
#include "support/PandasCsv.h"

#include <gtest/gtest.h>

#include <vector>

#include "data/Utils.h"
#include "support/TempDir.h"

namespace velmora::test {

size_t PandasCsvRows(const std::wstring& csv, const TempDir& dir) {
  const std::wstring script = dir.File("rows.py");
  const std::string text =
      "import sys\nimport pandas as pd\n"
      "frame = pd.read_csv(sys.argv[1], comment='#')\nprint(len(frame))\n";
  WriteFileBytes(script, std::vector<uint8_t>(text.begin(), text.end()));
  int status = -1;
  const auto output = RunCommand(
      "/usr/bin/python3 '" + utils::wstr2str(script) + "' '" + utils::wstr2str(csv) + "' 2>&1",
      status);
  const std::string said(output.begin(), output.end());
  EXPECT_EQ(status, 0) << "python3 with pandas could not read the file:\n" << said;
  // EXPECT_EQ does not stop the function, and a failed run offers no count to parse, so 0 is
  // returned.
  return status == 0 ? std::stoul(said) : 0;
}

}  // namespace velmora::test
