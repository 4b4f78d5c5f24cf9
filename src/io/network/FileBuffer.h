#pragma once
// Text a TCP forwarding link could hand to no peer, kept in a file until a
// peer is connected again. The file is named after the link (host name and
// port: "H.P.buf", a server ".P.buf") in the working directory, so text left
// by a process that ended without stopping its link is taken up by the next
// link of the same name. Nothing is kept open or in memory between calls.
//
// The text is stored one byte per character (the low 8 bits, as on the
// wire); reading gives back at most the last 100000 bytes, from the first
// whole line after the cut. The file is opened without following a link.

#include <cstdint>
#include <string>

namespace velmora {

class FileBuffer {
public:
  // Touches no file.
  FileBuffer(const std::wstring& baseName, uint32_t number);

  // The file's size in bytes; 0 (and a log line) when it does not exist or
  // is not a regular file. Other file-system errors are thrown.
  uint64_t Size() const;
  // Appends the buffered non-empty lines, each with a line feed, to `text`.
  // The file stays as it is.
  void Read(std::wstring& text) const;
  // Appends `text` to the file (created when absent).
  void Append(const std::wstring& text) const;
  // Removes the file; a missing file is no error, other errors are logged.
  void Clear() const;

  const std::wstring& GetFileName() const { return fileName; }

  // Whether a host name may name a buffer file: ASCII letters, digits and
  // ". - _ : [ ] %" only (names and address literals). A link with another
  // host name keeps no buffer file.
  static bool IsSafeBaseName(const std::wstring& baseName);

  // At most this many bytes from the file's end are read back.
  static constexpr uint64_t kReadLimit = 100000;

private:
  std::wstring fileName;
};

}  // namespace velmora
