// CSV log text from arbitrary bytes: every line read as a legend, as a row by
// the default columns and by the last legend found, and as a comment header
// line whose numbers the CSV replay reads. Nothing may throw; a number read
// after a key stands between the key and the next blank.
#include <cstddef>
#include <cstdint>
#include <string>

#include "data/DeviceInfo.h"
#include "data/SensorInfo.h"
#include "data/Utils.h"
#include "dll/LogColumns.h"
#include "io/logger/CSVLogReader.h"
#include "io/logger/CSVLogWriter.h"
#include "support/FuzzSupport.h"

using namespace velmora;
using namespace velmora::fuzz;

namespace {

Bytes textBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// A file as the CSV writer writes it: header comments, units, legend, rows.
SeedList Seeds() {
  LogColumns columns;
  columns.quaternionEuler = 3;
  Sample sample;
  sample.SetTimestamp(12.5, true);
  sample.SetAccelerometer(0.1, -9.81, 0.02);
  std::string text = "# Node 3 (Tarsyn 3D rev0)\n#  Global: Sampling Rate: 100 Hz, x\n";
  text += "#  GlobalSamplingConfig --freq=100 --tx=1\n";
  text += "# Unit of measurement\n# " + utils::wstr2str(CSVLogWriter::CreateUnits(columns)) + "\n";
  text += utils::wstr2str(CSVLogWriter::CreateLegend(columns)) + "\n";
  text += utils::wstr2str(CSVLogWriter::SampleToString(DeviceInfo(), sample, columns)) + "\n";
  return {textBytes(text)};
}

void NumberAfter(const std::string& text, const std::string& key) {
  uint32_t value = 0;
  if (!CSVLogReader::parseUnsignedAfter(text, key, value)) return;
  const size_t at = text.find(key);
  Check(at != std::string::npos, "a number was read without its key", text);
  Check(text.find(' ', at + key.size()) != std::string::npos,
        "a number was read without a blank after it", text);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) { return Setup(argc, argv, Seeds); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  LogColumns legend;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    LogColumns candidate = legend;
    if (CSVLogReader::parseCSVHeader(line, candidate)) legend = candidate;
    Sample byDefault;
    CSVLogReader::parseCSVLine(line, byDefault, LogColumns(), 7);
    Sample byLegend;
    CSVLogReader::parseCSVLine(line, byLegend, legend, 0);
    for (const char* key : {"Node ", "Sampling Rate: ", "--freq="}) NumberAfter(line, key);
    start = end + 1;
  }
  return 0;
}
