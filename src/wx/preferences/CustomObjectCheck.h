// Whether a custom Wavefront OBJ model may go to the 3D view: the view reads
// vertex lines ("v "), comments ("#") and faces of plain vertex indices
// ("f 1 2 3") only. A face that names texture or normal indices ("f 1/1 2/2
// 3/3") is refused with the first such line; other elements are allowed with
// a warning; a file over 10 MiB is refused unread.
//
// Plain text in, no window: the preferences' check of the model file runs it.
#pragma once

#include <cstdint>
#include <istream>
#include <string>

namespace custom_object_check {

inline constexpr uint64_t kLargestModel = 10485760;  // bytes

enum class Verdict {
  Accepted,
  AcceptedWithUnsupported,  // other elements than vertices, comments, faces
  CannotOpen,
  TooLarge,
  UnsupportedFaces,
};

struct Result {
  Verdict verdict = Verdict::Accepted;
  std::string offendingLine;  // the first refused face line
  bool Accepted() const {
    return verdict == Verdict::Accepted || verdict == Verdict::AcceptedWithUnsupported;
  }
};

// The lines of a model of `size` bytes.
Result CheckModelText(std::istream& text, uint64_t size);
// The file at `path` (UTF-8).
Result CheckModelFile(const std::string& path);

}  // namespace custom_object_check
