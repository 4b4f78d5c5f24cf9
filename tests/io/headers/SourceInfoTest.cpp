// The source-information block of a log file: golden bytes, creation dates
// across the 32-bit boundaries (negative ones included), texts, truncated
// and damaged blocks.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "dll/LogSettings.h"
#include "io/headers/QDPHeader.h"
#include "support/CommandTables.h"
#include "support/LogCapture.h"
#include "support/Mutation.h"

namespace velmora {
namespace source_info_test {

using Bytes = std::vector<uint8_t>;
using test::Hex;

// The texts default to empty, which the encoder treats as absent: their flag bit stays clear and
// no length is written.
LogWriterSourceInfo infoOf(int64_t date, std::wstring description = L"", std::wstring version = L"",
                           std::wstring file = L"") {
  LogWriterSourceInfo info(L"");
  info.createDate = date;
  info.description = std::move(description);
  info.versionInfo = std::move(version);
  info.originalFilename = std::move(file);
  return info;
}

// Compares field by field so that a failure names the field that differs. A field added to the
// record needs a line here, or the round trips below will not notice its loss.
void expectSame(const LogWriterSourceInfo& a, const LogWriterSourceInfo& b) {
  EXPECT_EQ(a.createDate, b.createDate);
  EXPECT_EQ(a.description, b.description);
  EXPECT_EQ(a.versionInfo, b.versionInfo);
  EXPECT_EQ(a.originalFilename, b.originalFilename);
}

// Each row is checked in both directions. The last one shows the order of the texts: flags 0x0F,
// date 5, then description, version and file name, each with length 4 because a single letter
// becomes four Base64 characters, "d" giving "ZA==".
TEST(SourceInfoBlock, GoldenBlocks) {
  struct Row {
    const char* what;
    LogWriterSourceInfo info;
    Bytes bytes;
  };
  const Row rows[] = {
      {"nothing", infoOf(0), {}},
      {"date of 2^32", infoOf(4294967296), Hex("00 11 00 00 00 00 00 00 00 01")},
      {"description", infoOf(0, L"abc"), Hex("00 02 00 00 00 04 59 57 4A 6A")},
      {"a date within 31 bits", infoOf(1700000000), Hex("00 01 65 53 F1 00")},
      {"a date just above 31 bits", infoOf(2147483648), Hex("00 11 80 00 00 00 00 00 00 00")},
      {"negative date", infoOf(-1), Hex("00 11 FF FF FF FF FF FF FF FF")},
      {"every field", infoOf(5, L"d", L"v", L"f"),
       Hex("00 0F 00 00 00 05 00 00 00 04 5A 41 3D 3D 00 00 00 04 64 67 3D 3D 00 00 00 04 5A 67 "
           "3D 3D")},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(DataProtocolHeader::encodeInfo(row.info), row.bytes);
    // An empty record encodes to no bytes, so there is no block to read back.
    if (row.bytes.empty()) continue;
    // Stale values make the comparison catch fields left untouched: for the description row the
    // date must come back as 0, not 77.
    LogWriterSourceInfo back = infoOf(77, L"stale", L"stale", L"stale");
    EXPECT_EQ(DataProtocolHeader::decodeInfo(row.bytes, 0, back), row.bytes.size());
    expectSame(back, row.info);
  }
}

TEST(SourceInfoBlock, EveryCreationDateReadsBackAsItself) {
  // The values sit on both sides of each boundary. 4294967295 and -1 have the same low half, FF FF
  // FF FF, and differ only in the high half, 0 against FF FF FF FF; -4294967296 has a low half of
  // zero. The date 0 is left out because it is written as an absent field.
  const int64_t dates[] = {1,
                           -1,
                           std::numeric_limits<int32_t>::max(),
                           static_cast<int64_t>(std::numeric_limits<int32_t>::max()) + 1,
                           std::numeric_limits<int32_t>::min(),
                           static_cast<int64_t>(std::numeric_limits<int32_t>::min()) - 1,
                           4294967295,
                           -4294967296,
                           -(int64_t{1} << 40) - 12345,
                           std::numeric_limits<int64_t>::max(),
                           std::numeric_limits<int64_t>::min()};
  for (const int64_t date : dates) {
    const auto info = infoOf(date, L"Zürich – Messung 7", L"", L"C:\\logs\\a.vmlog");
    const Bytes block = DataProtocolHeader::encodeInfo(info);
    // The high part is written exactly for dates that need it.
    const bool high = date < 0 || date > std::numeric_limits<int32_t>::max();
    // Bit 0x10 announces the high half. The smallest 32-bit value, -2147483648, has it as well,
    // since every negative date is written with 64 bits.
    EXPECT_EQ((block.at(1) & 0x10) != 0, high) << date;
    LogWriterSourceInfo back(L"");
    EXPECT_EQ(DataProtocolHeader::decodeInfo(block, 0, back), block.size()) << date;
    expectSame(back, info);
  }
}

TEST(SourceInfoBlock, DamagedOrForeignBlocks) {
  struct Row {
    const char* what;
    Bytes bytes;
    size_t position;
    // Where reading stops, as an index into bytes. A foreign version or a start beyond the end
    // gives the size, so position 9 in 6 bytes returns 6. With the high half cut short it is 14: 2
    // header bytes, 4 of date, 4 of length and 4 of text, all of which are kept.
    size_t returned;
    int64_t date;
    std::wstring description;
    // Null means that nothing may be logged. Blocks cut short are accepted silently; only bytes
    // left over behind a complete block are reported.
    const char* logLine;
  };
  const Row rows[] = {
      {"another version", Hex("01 01 00 00 00 05"), 0, 6, 0, L"", nullptr},
      {"two bytes", Hex("00 01"), 0, 2, 0, L"", nullptr},
      {"flags byte missing", Hex("07 07 00"), 2, 3, 0, L"", nullptr},
      {"position past the end", Hex("00 01 00 00 00 05"), 9, 6, 0, L"", nullptr},
      {"text runs past the end", Hex("00 02 00 00 00 09 59 57"), 0, 6, 0, L"", nullptr},
      {"date cut short", Hex("00 01 00 00 05"), 0, 2, 0, L"", nullptr},
      {"text length cut short", Hex("00 03 00 00 00 05 00 00"), 0, 6, 5, L"", nullptr},
      {"high part cut short", Hex("00 13 00 00 00 05 00 00 00 04 59 57 4A 6A FF FF"), 0, 14, 5,
       L"abc", nullptr},
      {"bytes behind the block", Hex("00 01 00 00 00 05 AA BB CC"), 0, 9, 5, L"",
       "Unprocessed bytes: 3"},
      {"further flags bytes", Hex("00 83 FF 01 00 00 00 05 00 00 00 04 59 57 4A 6A"), 0, 16, 5,
       L"abc", nullptr},
      {"block inside a record", Hex("AA BB 00 01 00 00 00 07"), 2, 8, 7, L"", nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // A capture for each row keeps the messages of one row out of the next row's check.
    test::LogCapture log(0);
    LogWriterSourceInfo info = infoOf(99, L"stale");
    EXPECT_EQ(DataProtocolHeader::decodeInfo(row.bytes, row.position, info), row.returned);
    EXPECT_EQ(info.createDate, row.date);
    EXPECT_EQ(info.description, row.description);
    EXPECT_TRUE(info.versionInfo.empty());
    if (row.logLine) {
      // Comparing the whole list also demands that this is the only message.
      EXPECT_EQ(log.Messages(), std::vector<std::string>{row.logLine});
    } else {
      EXPECT_TRUE(log.Messages().empty());
    }
  }
}

TEST(SourceInfoBlock, MutatedBlocksAreReadWithinTheirBytes) {
  const Bytes valid =
      DataProtocolHeader::encodeInfo(infoOf(-5000000000, L"Messfahrt", L"3.7.1", L"x.vmlog"));
  test::LogCapture quiet(-5);
  const auto stats = test::MutateAndParse(valid, [](const uint8_t* data, size_t size) {
    const Bytes bytes(data, data + size);
    LogWriterSourceInfo info(L"");
    // A wrong position is reported here without throwing, so the run still counts as accepted and
    // the remaining mutations are tried.
    EXPECT_LE(DataProtocolHeader::decodeInfo(bytes, 0, info), bytes.size());
  });
  EXPECT_GT(stats.accepted, 100u);
  // The block has 54 bytes: 2 of header, 8 of date, and texts of 12, 8 and 12 Base64 characters
  // with 4 length bytes each. That makes 54 + 1 + 2000 = 2055 runs, where 55 is the number of
  // prefixes from empty to whole.
  EXPECT_EQ(stats.runs, valid.size() + 1 + 2000);
}

}  // namespace source_info_test
}  // namespace velmora
