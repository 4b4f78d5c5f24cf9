// What a TCP forwarding link reads from outside: the bytes a peer sends to
// its console (cut into lines) and a buffer file left in the working
// directory (read back as lines).
//
// Input: a selector byte, then the bytes.
//
// Properties:
// - console lines are never empty, never longer than 4096 characters and
//   hold no line feed or carriage return, however the bytes are split;
// - a buffer file reads back as non-empty lines, each ending in a line feed,
//   from at most the last 100000 bytes, and reading leaves the file as it was.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "io/network/FileBuffer.h"
#include "io/network/LineBuffer.h"
#include "io/network/SocketConnection.h"
#include "support/FuzzSupport.h"

using namespace velmora;
using namespace velmora::fuzz;

namespace {

void Console(Input& in) {
  LineBuffer buffer;
  const auto onLine = [](const std::wstring& line) {
    Check(!line.empty(), "console line not empty");
    Check(line.size() <= LineBuffer::kMaxLine, "console line within the bound");
    Check(line.find_first_of(L"\r\n") == std::wstring::npos, "console line has no terminator");
  };
  while (!in.Empty()) {
    const Bytes chunk = in.Take(1 + in.U8() % 64 * 97);
    buffer.Feed(chunk.data(), chunk.size(), onLine, [] {});
    Check(buffer.Pending() <= LineBuffer::kMaxLine, "held line within the bound");
  }
}

void File(Input& in) {
  const Bytes bytes = in.Rest();
  const FileBuffer buffer(L"fuzz", 1);
  {
    std::ofstream out("fuzz.1.buf", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
  std::wstring text;
  buffer.Read(text);
  Check(text.empty() || text.back() == L'\n', "read text ends in a line feed");
  Check(text.find(L"\n\n") == std::wstring::npos && (text.empty() || text.front() != L'\n'),
        "no empty line read");
  Check(text.size() <= std::min<size_t>(bytes.size(), FileBuffer::kReadLimit) + 1,
        "no more read than the last 100000 bytes");
  Check(buffer.Size() == bytes.size(), "reading leaves the file");
}

Bytes Text(const std::wstring& s) {
  Bytes out;
  for (wchar_t c : s) out.push_back(static_cast<uint8_t>(c));
  return out;
}

SeedList Seeds() {
  // The lines a link forwards (and so buffers), and console commands.
  const std::wstring line = SocketConnection::FieldText(L"COM5") + L":state=open,feedback=" +
                            SocketConnection::FieldText(L"Opened\r") + L"\n";
  return {
      WithSelector(0, Text(L"start samples\nuse COM5\r\ntcp-start --port=4000\n")),
      WithSelector(0, Text(std::wstring(5000, L'x') + L"\nnext\n")),
      WithSelector(1, Text(line + line + L"\n\nCOM5,node=3: type=0, msg=downloading, count=40\n")),
  };
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // The buffer file is relative: work in a directory of our own.
  static char dir[] = "/tmp/velmora-network-fuzz-XXXXXX";
  if (::mkdtemp(dir) == nullptr || ::chdir(dir) != 0) std::abort();
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  });
  return Setup(argc, argv, Seeds);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  switch (in.U8() % 2) {
    case 0: Console(in); break;
    default: File(in); break;
  }
  return 0;
}
