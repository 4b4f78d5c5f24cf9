/*
 * Scans a model line by line and settles on one verdict: the first face line with a slash ends the
 * scan, while other unsupported lines only set a flag that is read at the end.
 */
#include "wx/preferences/CustomObjectCheck.h"

#include <fstream>

namespace custom_object_check {

Result CheckModelText(std::istream& text, uint64_t size) {
  Result result;
  if (size > kLargestModel) {
    result.verdict = Verdict::TooLarge;
    return result;
  }
  bool unsupported = false;
  std::string line;
  while (std::getline(text, line)) {
    // A CRLF file can leave a carriage return here, and a blank line would then count as an
    // unsupported element.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    if (line.rfind("v ", 0) != 0 && line.rfind('#', 0) != 0 && line.rfind('f', 0) != 0)
      unsupported = true;
    if (line.rfind("f ", 0) == 0 && line.find('/') != std::string::npos) {
      result.verdict = Verdict::UnsupportedFaces;
      result.offendingLine = line;
      return result;
    }
  }
  result.verdict = unsupported ? Verdict::AcceptedWithUnsupported : Verdict::Accepted;
  return result;
}

Result CheckModelFile(const std::string& path) {
  std::ifstream file(path);
  if (!file) return Result{Verdict::CannotOpen, {}};
  file.seekg(0, std::ios::end);
  const auto end = file.tellg();
  if (end < 0) return Result{Verdict::CannotOpen, {}};
  file.seekg(0, std::ios::beg);
  return CheckModelText(file, static_cast<uint64_t>(end));
}

}  // namespace custom_object_check
