// The preferences' check of a custom 3D model file, on any bytes.
//
// Properties:
// - total: a verdict for every input, no exception, no read outside it;
// - a refused face line is a face line ("f ") naming an index pair ("/");
// - the size alone decides "too large".

#include <sstream>
#include <string>

#include "support/FuzzSupport.h"
#include "wx/preferences/CustomObjectCheck.h"

namespace check = custom_object_check;

namespace {

velmora::fuzz::Bytes ModelBytes(const std::string& text) { return {text.begin(), text.end()}; }

velmora::fuzz::SeedList Seeds() {
  return {ModelBytes("# a triangle\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n"),
          ModelBytes("v 0 0 0\nvn 0 0 1\no part\nf 1 2 3\n"),
          ModelBytes("v 0 0 0\r\nf 1/1 2/2 3/3\r\n"), ModelBytes("")};
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  return velmora::fuzz::Setup(argc, argv, Seeds);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::istringstream text(bytes);
  const check::Result result = check::CheckModelText(text, size);
  if (result.verdict == check::Verdict::UnsupportedFaces) {
    if (result.offendingLine.rfind("f ", 0) != 0 ||
        result.offendingLine.find('/') == std::string::npos)
      __builtin_trap();
  }
  std::istringstream again(bytes);
  if (check::CheckModelText(again, check::kLargestModel + 1).verdict != check::Verdict::TooLarge)
    __builtin_trap();
  return 0;
}
