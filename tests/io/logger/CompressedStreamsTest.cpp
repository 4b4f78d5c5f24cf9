// Compressed log streams: the compressor is chosen by the name, appending
// adds a complete stream behind the existing one, and the reader returns the
// bytes of every stream. Standard gzip and bzip2 tools read what the writer
// produces, independently of the library's own reader.

#include <gtest/gtest.h>

#include <algorithm>
#include <boost/iostreams/device/file_descriptor.hpp>
#include <boost/iostreams/filtering_streambuf.hpp>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "data/Utils.h"
#include "io/logger/CompressedWriter.h"
#include "io/logger/CompressionType.h"
#include "io/logger/ConcatenatedDecompressor.h"
#include "io/logger/DecompressedReader.h"
#include "support/LogCapture.h"
#include "support/Mutation.h"
#include "support/TempDir.h"

namespace velmora {
namespace compressed_streams_test {

using test::LogCapture;
using test::ReadFileBytes;
using test::RunCommand;
using test::TempDir;
using test::WriteFileBytes;

std::vector<uint8_t> randomBytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> out(n);
  for (auto& b : out) b = static_cast<uint8_t>(rng());
  return out;
}

// Text with line ends of both kinds, so any translation would show.
std::vector<uint8_t> textBytes(const std::string& text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

void writeSession(const std::wstring& name, const std::vector<uint8_t>& bytes, bool append) {
  std::ios_base::openmode mode = std::ios_base::out | std::ios_base::binary;
  if (append) mode |= std::ios_base::app;
  CompressedWriter writer(name, mode);
  writer.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(writer.good());
  writer.Close();
}

std::vector<uint8_t> readAll(const std::wstring& name,
                             std::ios_base::openmode mode = std::ios_base::binary) {
  DecompressedReader reader(name, mode);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(reader), {});
}

std::string shellQuoted(const std::wstring& path) { return "'" + utils::wstr2str(path) + "'"; }

std::vector<uint8_t> concat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(CompressionType, ChosenByTheEndOfTheNameInAnyCase) {
  const struct {
    const wchar_t* name;
    CompressionType type;
  } cases[] = {
      {L"run.csv.gz", CompressionType::Gzip},
      {L"run.CSV.GZ", CompressionType::Gzip},
      {L"run.gz", CompressionType::Gzip},
      {L"run.tgz", CompressionType::None},
      {L"run.gz.csv", CompressionType::None},
      {L"run.Z", CompressionType::Zlib},
      {L"run.vmlog.z", CompressionType::Zlib},
      {L"run.zip", CompressionType::None},
      {L"run.bz2", CompressionType::Bzip2},
      {L"RUN.VMLOG.BZ2", CompressionType::Bzip2},
      {L"run.bz", CompressionType::None},
      {L"run.vmlog", CompressionType::None},
      {L"", CompressionType::None},
      {L"C:\\logs\\run.gz", CompressionType::Gzip},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GetCompressionType(c.name), c.type) << utils::wstr2str(c.name);
  }
}

// The compressor parameters show in the first bytes of a stream: gzip without
// a stored name (flags 0), zlib with its header (deflate, 32 KiB window,
// default level), bzip2 with block size 9.
TEST(CompressedWriter, StreamHeadersShowTheParameters) {
  TempDir dir;
  const struct {
    const char* name;
    std::vector<uint8_t> head;
  } cases[] = {
      {"a.gz", {0x1F, 0x8B, 0x08, 0x00}},
      {"a.z", {0x78, 0x9C}},
      {"a.bz2", {'B', 'Z', 'h', '9'}},
      {"a.csv", {'a', 'b', 'c'}},
  };
  for (const auto& c : cases) {
    writeSession(dir.File(c.name), textBytes("abc"), false);
    const auto bytes = ReadFileBytes(dir.File(c.name));
    ASSERT_GE(bytes.size(), c.head.size()) << c.name;
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(c.head.size())),
              c.head)
        << c.name;
  }
}

// Two writer sessions on one name, the second appending: the file holds two
// complete streams (the first one's bytes untouched) and reads back as both
// sessions' bytes in order, carriage returns included.
TEST(CompressedStreams, TwoAppendedSessionsReadBackWhole) {
  TempDir dir;
  const auto first = concat(textBytes("time,x\r\n1.0,2\n"), randomBytes(3000, 1));
  const auto second = concat(textBytes("2.0,3\r\n"), randomBytes(70000, 2));
  for (const char* name : {"run.csv", "run.csv.gz", "run.csv.bz2", "run.csv.z"}) {
    SCOPED_TRACE(name);
    const std::wstring file = dir.File(name);
    writeSession(file, first, false);
    const auto afterFirst = ReadFileBytes(file);
    writeSession(file, second, true);
    const auto afterSecond = ReadFileBytes(file);
    ASSERT_GT(afterSecond.size(), afterFirst.size());
    EXPECT_TRUE(std::equal(afterFirst.begin(), afterFirst.end(), afterSecond.begin()));

    EXPECT_EQ(readAll(file), concat(first, second));
    // A text reading flag gives the same bytes.
    EXPECT_EQ(readAll(file, std::ios_base::in), concat(first, second));
  }
}

// The standard tools read both streams too.
TEST(CompressedStreams, StandardToolsReadTheAppendedFile) {
  TempDir dir;
  const auto first = concat(textBytes("first session\r\n"), randomBytes(5000, 3));
  const auto second = concat(textBytes("second session\n"), randomBytes(40000, 4));
  const struct {
    const char* name;
    const char* tool;
  } cases[] = {{"run.vmlog.gz", "gzip -dc "}, {"run.vmlog.bz2", "bzip2 -dc "}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::wstring file = dir.File(c.name);
    writeSession(file, first, false);
    writeSession(file, second, true);
    int status = -1;
    const auto out = RunCommand(c.tool + shellQuoted(file), status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out, concat(first, second));
  }
}

// Where the first stream ends relative to the reader's input blocks must not
// matter: first sessions whose compressed size lies within a few bytes of 4,
// 8 and 16 KiB, input one byte longer each time, each followed by a second
// stream.
TEST(CompressedStreams, FirstStreamEndingAtAnyBlockBoundary) {
  TempDir dir;
  const auto second = randomBytes(300, 9);
  const auto pool = randomBytes(20000, 10);
  for (const char* name : {"b.gz", "b.z", "b.bz2"}) {
    const std::wstring file = dir.File(name);
    for (const size_t target : {size_t{4096}, size_t{8192}, size_t{16384}}) {
      size_t n = target / 2;
      size_t checked = 0;
      while (true) {
        // Random bytes do not compress: the stream grows with its input
        // (bzip2's by a few bytes more or less each time).
        const std::vector<uint8_t> first(pool.begin(), pool.begin() + static_cast<long>(n));
        writeSession(file, first, false);
        const size_t streamSize = ReadFileBytes(file).size();
        if (streamSize > target + 48) break;
        if (streamSize + 24 < target) {
          n += (target - streamSize) / 2;  // approach quickly
          continue;
        }
        ++n;
        if (streamSize + 8 < target || streamSize > target + 8) continue;
        writeSession(file, second, true);
        ASSERT_EQ(readAll(file), concat(first, second))
            << name << " first stream " << streamSize << " bytes";
        ++checked;
      }
      EXPECT_GE(checked, 3u) << name << " around " << target;
    }
  }
}

TEST(CompressedStreams, EmptySessionsAndEmptyFiles) {
  TempDir dir;
  for (const char* name : {"e.gz", "e.bz2", "e.z", "e.csv"}) {
    SCOPED_TRACE(name);
    const std::wstring file = dir.File(name);
    writeSession(file, {}, false);
    EXPECT_TRUE(readAll(file).empty());
    writeSession(file, textBytes("x"), true);
    writeSession(file, {}, true);
    EXPECT_EQ(readAll(file), textBytes("x"));
    // A zero-length file is no stream at all and reads as nothing.
    WriteFileBytes(file, {});
    EXPECT_TRUE(readAll(file).empty());
  }
}

// The trailer is written at Close: before it the standard tool refuses the
// file; after it the file is complete. Writes after Close go nowhere.
TEST(CompressedWriter, CompleteOnlyAfterClose) {
  TempDir dir;
  const std::wstring file = dir.File("run.csv.gz");
  CompressedWriter writer(file, std::ios_base::out);
  writer << "abc";
  writer.flush();
  int status = -1;
  RunCommand("gzip -t " + shellQuoted(file) + " 2>/dev/null", status);
  EXPECT_NE(status, 0);

  writer.Close();
  EXPECT_EQ(RunCommand("gzip -dc " + shellQuoted(file), status), textBytes("abc"));
  EXPECT_EQ(status, 0);

  const auto closed = ReadFileBytes(file);
  writer << "more";
  writer.flush();
  writer.Close();
  EXPECT_FALSE(writer.good());
  EXPECT_EQ(ReadFileBytes(file), closed);
  EXPECT_EQ(writer.GetFileName(), file);
}

TEST(CompressedWriter, DestructionCompletesTheStream) {
  TempDir dir;
  const std::wstring file = dir.File("run.bz2");
  {
    CompressedWriter writer(file, std::ios_base::out);
    writer << "line\n";
  }
  int status = -1;
  EXPECT_EQ(RunCommand("bzip2 -dc " + shellQuoted(file), status), textBytes("line\n"));
  EXPECT_EQ(status, 0);
}

// The given-type form compresses whatever the name says, truncating; the
// buffer form compresses into any output device.
TEST(CompressedWriter, CompressionGivenInsteadOfTheName) {
  TempDir dir;
  const std::wstring part = dir.File("run.tmp");
  WriteFileBytes(part, textBytes("old content that must go"));
  {
    CompressedWriter writer(part, CompressionType::Gzip);
    writer << "new";
  }
  int status = -1;
  EXPECT_EQ(RunCommand("gzip -dc < " + shellQuoted(part), status), textBytes("new"));
  EXPECT_EQ(status, 0);

  const std::wstring viaBuffer = dir.File("finished.mat");
  {
    boost::iostreams::filtering_ostreambuf buffer;
    CompressedWriter::PushCompressor(buffer, CompressionType::Bzip2);
    buffer.push(
        boost::iostreams::file_descriptor_sink(utils::wstr2str(viaBuffer), std::ios_base::out));
    std::ostream out(&buffer);
    out << "matrix";
  }
  EXPECT_EQ(RunCommand("bzip2 -dc < " + shellQuoted(viaBuffer), status), textBytes("matrix"));
  EXPECT_EQ(status, 0);
}

// Blocks and stream writes in turn keep their order in every kind of file,
// bulk or not, truncated or appended: an uncompressed bulk file takes its
// blocks straight to the file, behind what the stream still holds.
TEST(CompressedWriter, BlocksAndStreamWritesKeepTheirOrder) {
  struct Case {
    const char* name;
    bool bulk;
    bool append;
  };
  const Case cases[] = {{"rows.csv", true, false},   {"rows.csv", true, true},
                        {"rows.csv", false, false},  {"rows.csv.gz", true, false},
                        {"rows.csv.gz", true, true}, {"rows.csv.bz2", true, false},
                        {"rows.csv.z", true, false}};
  const std::string legend = "timestamp,node-id\n";
  const std::string block = std::string(300000, 'x') + "\n";  // beyond the stream's buffer
  const std::string line = "# a line\r\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.bulk ? " bulk" : "") + (c.append ? " appended" : ""));
    TempDir dir;
    const std::wstring file = dir.File(c.name);
    const std::vector<uint8_t> before = textBytes("earlier session\n");
    if (c.append) writeSession(file, before, false);
    {
      std::ios_base::openmode mode = std::ios_base::out;
      if (c.append) mode |= std::ios_base::app;
      CompressedWriter writer(file, mode, c.bulk);
      writer << legend;
      writer.WriteBlock(block.data(), block.size());
      writer << line;
      writer.WriteBlock(block.data(), 7);
      writer.WriteBlock(block.data(), 0);
      writer.put('\n');
      EXPECT_TRUE(writer.good());
      writer.Close();
    }
    const std::vector<uint8_t> expected =
        concat(c.append ? before : std::vector<uint8_t>{},
               textBytes(legend + block + line + block.substr(0, 7) + "\n"));
    EXPECT_EQ(readAll(file), expected);
    if (GetCompressionType(file) == CompressionType::None) {
      EXPECT_EQ(ReadFileBytes(file), expected);
    }
  }
}

// A block the system refuses makes the stream bad with a log line, as a
// failed stream write does; later blocks write nothing.
TEST(CompressedWriter, RefusedBlockMakesTheStreamBad) {
  LogCapture log(0);
  CompressedWriter writer(L"/dev/full", std::ios_base::out, true);
  const std::string block(4096, 'x');
  writer.WriteBlock(block.data(), block.size());
  EXPECT_TRUE(writer.bad());
  EXPECT_TRUE(log.Contains("/dev/full"));
  writer.WriteBlock(block.data(), block.size());
  EXPECT_TRUE(writer.bad());
}

TEST(CompressedStreams, FilesThatCannotBeOpenedFailAtConstruction) {
  TempDir dir;
  LogCapture log(0);
  EXPECT_THROW(CompressedWriter(dir.File("missing/run.csv.gz"), std::ios_base::out),
               std::ios_base::failure);
  EXPECT_TRUE(log.Contains("for writing"));
  EXPECT_THROW(DecompressedReader(dir.File("absent.vmlog"), std::ios_base::binary),
               std::ios_base::failure);
  EXPECT_TRUE(log.Contains("for reading"));
}

// A session that never closed its stream leaves a file that ends inside a
// stream: the reader hands out what it can decode, then ends with a log line.
// Corrupt data makes the stream bad, also with a log line.
TEST(DecompressedReader, CutAndCorruptStreams) {
  TempDir dir;
  const auto content = randomBytes(20000, 5);
  for (const char* name : {"c.gz", "c.bz2", "c.z"}) {
    SCOPED_TRACE(name);
    const std::wstring file = dir.File(name);
    writeSession(file, content, false);
    const auto whole = ReadFileBytes(file);

    WriteFileBytes(file, std::vector<uint8_t>(whole.begin(), whole.end() - 30));
    {
      LogCapture log(0);
      const auto got = readAll(file);
      EXPECT_LT(got.size(), content.size());
      EXPECT_TRUE(std::equal(got.begin(), got.end(), content.begin()));
      EXPECT_TRUE(log.Contains("ends inside a stream"));
    }

    auto corrupt = whole;
    for (size_t i = 20; i < 60; ++i) corrupt[i] ^= 0x5A;
    WriteFileBytes(file, corrupt);
    {
      LogCapture log(0);
      DecompressedReader reader(file, std::ios_base::binary);
      std::vector<char> sink(content.size() + 100);
      reader.read(sink.data(), static_cast<std::streamsize>(sink.size()));
      EXPECT_TRUE(reader.bad());
      EXPECT_TRUE(log.Contains("failed"));
    }
  }
}

// The whole file through the decoder, `block` bytes asked for a read; the
// file comes in as the file device gives it (as much as is asked for).
std::vector<uint8_t> decodeInBlocks(CompressionType type, const std::vector<uint8_t>& file,
                                    size_t block) {
  StreamDecoder decoder(type, L"cut");
  size_t at = 0;
  const StreamDecoder::Fill fill = [&](char* buffer, std::streamsize size) -> std::streamsize {
    if (at == file.size()) return -1;
    const size_t n = std::min(file.size() - at, static_cast<size_t>(size));
    std::memcpy(buffer, file.data() + at, n);
    at += n;
    return static_cast<std::streamsize>(n);
  };
  std::vector<uint8_t> out;
  std::vector<char> chunk(block);
  for (;;) {
    const std::streamsize got =
        decoder.Read(fill, chunk.data(), static_cast<std::streamsize>(block));
    if (got <= 0) break;  // -1 at the end; 0 only for a source with nothing yet
    out.insert(out.end(), chunk.begin(), chunk.begin() + got);
  }
  return out;
}

// The file through the log readers' stream, `block` bytes a read.
std::vector<uint8_t> readInBlocks(const std::wstring& name, size_t block) {
  DecompressedReader reader(name, std::ios_base::binary);
  std::vector<uint8_t> out;
  std::vector<char> chunk(block);
  while (reader) {
    reader.read(chunk.data(), static_cast<std::streamsize>(block));
    out.insert(out.end(), chunk.begin(), chunk.begin() + reader.gcount());
  }
  return out;
}

// Equal bytes; otherwise both lengths and where they first differ (a decoded
// file printed byte by byte helps no one).
::testing::AssertionResult sameBytes(const std::vector<uint8_t>& got,
                                     const std::vector<uint8_t>& expected) {
  if (got == expected) return ::testing::AssertionSuccess();
  const auto differ = std::mismatch(got.begin(), got.end(), expected.begin(), expected.end());
  return ::testing::AssertionFailure() << got.size() << " bytes instead of " << expected.size()
                                       << ", first difference at " << (differ.first - got.begin());
}

// What the format's own library recovers from a file, every stream in turn,
// ending where one is cut: Python's zlib and bz2 modules, independent of the
// library's reader, each drained of what it still holds. One run for all the
// files; the result of each goes beside it as "<file>.ref".
void writeReferenceDecodings(const TempDir& dir, const std::vector<std::wstring>& files) {
  const std::string script = R"(import bz2, sys, zlib
for path in sys.argv[1:]:
    data = open(path, 'rb').read()
    out = bytearray()
    while data:
        if path.endswith('.bz2'):
            d = bz2.BZ2Decompressor()
            out += d.decompress(data)
            while not d.eof and not d.needs_input:
                out += d.decompress(b'')
        else:
            d = zlib.decompressobj(31 if path.endswith('.gz') else 15)
            out += d.decompress(data)
            out += d.flush()
        if not d.eof:
            break
        data = d.unused_data
    open(path + '.ref', 'wb').write(out)
)";
  WriteFileBytes(dir.File("reference.py"), textBytes(script));
  std::string command = "/usr/bin/python3 " + shellQuoted(dir.File("reference.py"));
  for (const auto& file : files) command += " " + shellQuoted(file);
  int status = -1;
  const auto out = RunCommand(command + " 2>&1", status);
  ASSERT_EQ(status, 0) << std::string(out.begin(), out.end());
}

// A writer that ended abruptly leaves a stream cut short. Whatever the
// format's own decoder recovers from the bytes up to the cut, the reader
// gives too, however little it asks for a read: output the decoder still
// holds when the input is used up (a long repeat decoded from the last
// bytes) is handed out before the end. Cuts fall in the trailer, in the last
// compressed bytes and inside the data, of a single session and of a second
// session behind a complete one. The standard tools recover a beginning of
// the same bytes: gzip's own decoder reads ahead a whole table lookup of bits
// and can stop before the last code, and bzip2's writes a cut stream out in
// whole pieces of 5000 bytes only.
TEST(DecompressedReader, CutStreamsGiveWhatTheFormatRecovers) {
  TempDir dir;
  // Rows that repeat with small changes, then long runs: repeats that reach
  // far beyond a small read are decoded from the last few bytes.
  std::vector<uint8_t> content;
  for (int row = 0; row < 600; ++row) {
    const auto line = textBytes(std::to_string(row / 8) + ".125,0.5,-3," + std::to_string(row % 5) +
                                (row % 3 == 0 ? "\r\n" : "\n"));
    content.insert(content.end(), line.begin(), line.end());
  }
  content.insert(content.end(), 3000, 'a');
  const auto noise = randomBytes(700, 11);
  content.insert(content.end(), noise.begin(), noise.end());
  content.insert(content.end(), 5000, '0');
  const auto earlier = textBytes("an earlier session, complete\n");

  const struct {
    const char* suffix;
    CompressionType type;
    const char* tool;  // the standard tool, reading standard input
  } formats[] = {{".z", CompressionType::Zlib, nullptr},
                 {".gz", CompressionType::Gzip, "gzip -dc < "},
                 {".bz2", CompressionType::Bzip2, "bzip2 -dc < "}};
  struct Cut {
    std::wstring file;
    CompressionType type;
    const char* tool;
  };
  std::vector<Cut> cuts;
  for (const auto& f : formats) {
    for (const bool behindComplete : {false, true}) {
      const std::string base = std::string("whole") + (behindComplete ? "2" : "1") + f.suffix;
      const std::wstring whole = dir.File(base);
      if (behindComplete) writeSession(whole, earlier, false);
      const size_t before = behindComplete ? ReadFileBytes(whole).size() : 0;
      writeSession(whole, content, behindComplete);
      const auto bytes = ReadFileBytes(whole);
      const size_t length = bytes.size() - before;
      std::vector<size_t> keep;  // bytes of the last session that stay
      for (size_t back = 1; back <= 14; ++back) keep.push_back(length - back);
      for (const size_t part : {size_t{3}, size_t{2}}) keep.push_back(length / part);
      keep.push_back(length * 2 / 3);
      for (const size_t k : keep) {
        const std::wstring file =
            dir.File("cut" + std::to_string(k) + "-" + std::to_string(cuts.size()) + "-" + base);
        WriteFileBytes(file, std::vector<uint8_t>(bytes.begin(),
                                                  bytes.begin() + static_cast<long>(before + k)));
        cuts.push_back({file, f.type, f.tool});
      }
    }
  }
  std::vector<std::wstring> files;
  for (const auto& c : cuts) files.push_back(c.file);
  writeReferenceDecodings(dir, files);

  LogCapture quiet(-2);
  size_t byTools = 0;
  for (const auto& c : cuts) {
    SCOPED_TRACE(utils::wstr2str(c.file));
    const auto expected = ReadFileBytes(c.file + L".ref");
    const auto file = ReadFileBytes(c.file);
    for (const size_t block : {size_t{1}, size_t{7}, size_t{100}, size_t{64} * 1024}) {
      EXPECT_TRUE(sameBytes(decodeInBlocks(c.type, file, block), expected))
          << "decoder, block " << block;
      EXPECT_TRUE(sameBytes(readInBlocks(c.file, block), expected)) << "reader, block " << block;
    }
    if (c.tool == nullptr) continue;
    int status = -1;
    const auto byTool = RunCommand(c.tool + shellQuoted(c.file) + " 2>/dev/null", status);
    ASSERT_LE(byTool.size(), expected.size()) << c.tool;
    EXPECT_TRUE(std::equal(byTool.begin(), byTool.end(), expected.begin())) << c.tool;
    byTools += byTool.size();
  }
  EXPECT_GT(byTools, 0u);  // the tools ran and recovered something
}

// Damaged compressed files of every type: reading never goes wrong, whatever
// the bytes.
TEST(DecompressedReader, MutatedCompressedFiles) {
  TempDir dir;
  const auto first = concat(textBytes("VMLOG"), randomBytes(200, 6));
  const auto second = textBytes("second stream, compressible compressible compressible");
  for (const char* name : {"m.gz", "m.bz2", "m.z"}) {
    SCOPED_TRACE(name);
    const std::wstring file = dir.File(name);
    writeSession(file, first, false);
    writeSession(file, second, true);
    const auto valid = ReadFileBytes(file);
    LogCapture quiet(-2);
    const auto stats = test::MutateAndParse(
        valid,
        [&](const uint8_t* data, size_t size) {
          WriteFileBytes(file, std::vector<uint8_t>(data, data + size));
          DecompressedReader reader(file, std::ios_base::binary);
          std::vector<char> block(512);
          size_t total = 0;
          while (reader.good()) {
            reader.read(block.data(), static_cast<std::streamsize>(block.size()));
            total += static_cast<size_t>(reader.gcount());
          }
          // Nothing decodes to more than the input could hold.
          EXPECT_LT(total, size_t{10} * 1024 * 1024);
        },
        200);
    EXPECT_EQ(stats.rejected, 0u);  // errors end the stream, they do not escape
  }
}

}  // namespace compressed_streams_test
}  // namespace velmora
