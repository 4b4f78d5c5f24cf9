/*
 * Checks how update information is read from JSON text and written back to it. Reading gives lists
 * of software and firmware entries or throws for the whole text; writing gives one fixed form,
 * compact, with sorted keys and in UTF-8. The two are tied together by round trips: what was
 * written must read back equal, also for documents that a mutation changed but left readable. The
 * tests share no state; each builds its own document.
 */
#include "wx/about/UpdateDocument.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "support/Mutation.h"

namespace velmora::update_document_test {

using ::testing::HasSubstr;

// Turns a refusal into the text of its exception. A document that reads gives "(read)", which
// contains none of the reasons in the table, so a text accepted by mistake fails its row and shows
// why.
std::string ReadError(const std::string& text) {
  try {
    UpdateDocument::Read(text);
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(read)";
}

TEST(UpdateDocument, ReadsEntriesInOrder) {
  // The adjacent raw strings join into one JSON text. Members that no entry has, "extra" and
  // "other", are passed over, and a missing url reads as an empty string.
  const UpdateInformation document = UpdateDocument::Read(
      R"({"software":[{"name":"VelmoraStudio","version":"3.8.0","url":"https://x.test/a"},)"
      R"({"name":"VelmoraDriver","version":"2.12.36.4","extra":[1,2]},)"
      R"({"name":"VelmoraStudio","version":"9.9.9"}],)"
      R"("firmware":[{"name":"Tarsyn","hwID":6,"hwRev":4,"fwID":3,"fwVersion":"1.2.3+8",)"
      R"("url":"u"},5,{"hwID":true,"fwID":1.9}],"other":{"a":1}})");
  ASSERT_EQ(document.software.size(), 3u);
  EXPECT_EQ(document.software[0], (SoftwareEntry{L"VelmoraStudio", L"3.8.0", L"https://x.test/a"}));
  EXPECT_EQ(document.software[1], (SoftwareEntry{L"VelmoraDriver", L"2.12.36.4", L""}));
  // The first entry of a name counts.
  ASSERT_NE(document.FindSoftware(L"VelmoraStudio"), nullptr);
  EXPECT_EQ(document.FindSoftware(L"VelmoraStudio")->version, L"3.8.0");
  EXPECT_EQ(document.FindSoftware(L"velmorastudio"), nullptr);  // names are exact

  ASSERT_EQ(document.firmware.size(), 3u);
  EXPECT_EQ(document.firmware[0], (FirmwareEntry{6, 4, 3, L"Tarsyn", L"1.2.3+8", L"u"}));
  EXPECT_EQ(document.firmware[1], FirmwareEntry{});  // no object: an entry of defaults
  // A boolean reads as a number, a fraction is cut.
  EXPECT_EQ(document.firmware[2], (FirmwareEntry{1, 0, 1, L"", L"", L""}));

  // A root that is no object, or an object without entries, reads as an empty document and does
  // not throw. Only a wrong type further in, such as "software" given as an object, is refused.
  for (const char* empty : {"{}", "[]", "5", "\"text\"", "null", R"({"software":[]})"}) {
    const UpdateInformation none = UpdateDocument::Read(empty);
    EXPECT_TRUE(none.software.empty() && none.firmware.empty()) << empty;
  }
}

// What makes the whole document unreadable, and the start of the reason.
TEST(UpdateDocument, RefusedDocuments) {
  const struct {
    const char* text;
    const char* reason;
  } cases[] = {
      {R"({"software":{"name":"VelmoraStudio"}})", "type must be array, but is object"},
      {R"({"firmware":"none"})", "type must be array, but is string"},
      {R"({"software":[{"name":5}]})", "type must be string, but is number"},
      {R"({"software":[{"version":null}]})", "type must be string, but is null"},
      {R"({"firmware":[{"fwVersion":true}]})", "type must be string, but is boolean"},
      {R"({"firmware":[{"hwID":"6"}]})", "type must be number, but is string"},
      {R"({"firmware":[{"hwRev":[4]}]})", "type must be number, but is array"},
      // Numbers the field cannot hold fail as a wrong type does (they wrapped
      // or were undefined).
      {R"({"firmware":[{"hwID":-1}]})", "number must be from 0 to 4294967295, but hwID is -1"},
      {R"({"firmware":[{"hwRev":4294967296}]})", "but hwRev is 4294967296"},
      {R"({"firmware":[{"fwID":1e20}]})", "but fwID is 1e+20"},
      {R"({"firmware":[{"fwID":-0.5}]})", "but fwID is -0.5"},
      {R"({"firmware":[{"hwID":1e400}]})", "number overflow"},
      {"", "parse error"},
      {R"({"software":[})", "parse error"},
      {R"({"software":[{"name":"a\ud800"}]})", "parse error"},  // a lone surrogate
      {"{\"software\":[{\"name\":\"\xff\"}]}", "parse error"},  // no UTF-8
  };
  for (const auto& c : cases) EXPECT_THAT(ReadError(c.text), HasSubstr(c.reason)) << c.text;

  // The largest numbers that fit still read.
  const UpdateInformation most =
      UpdateDocument::Read(R"({"firmware":[{"hwID":4294967295,"hwRev":4294967295.9,"fwID":0}]})");
  // The limit applies to the number after its fraction is cut: 4294967295.9 becomes 4294967295 and
  // fits, while 4294967296 is refused. At the lower end -0.5 is refused although cutting it would
  // give 0.
  ASSERT_EQ(most.firmware.size(), 1u);
  EXPECT_EQ(most.firmware[0].hwID, 4294967295u);
  EXPECT_EQ(most.firmware[0].hwRev, 4294967295u);
}

TEST(UpdateDocument, WritesCompactSortedUtf8AndReadsBack) {
  UpdateInformation document;
  document.software = {{L"VelmoraStudio", L"3.8.0", L"https://x.test/gr\u00fc\u00dfe"},
                       {L"\u6e2c\u5b9a \"quoted\"\n", L"", L""}};
  document.firmware = {{6, 4, 3, L"Tarsyn 3D", L"1.2.3+8", L""},
                       {4294967295, 0, 63, L"", L"", L""}};
  const std::string text = UpdateDocument::Write(document);
  // The literal is split before the "e" of the address because a hex escape takes in every hex
  // digit that follows: "\x9fe" would be one escape too large for a char. The bytes c3 bc and c3
  // 9f are U+00FC and U+00DF in UTF-8.
  EXPECT_EQ(text,
            "{\"firmware\":[{\"fwID\":3,\"fwVersion\":\"1.2.3+8\",\"hwID\":6,\"hwRev\":4,"
            "\"name\":\"Tarsyn 3D\",\"url\":\"\"},{\"fwID\":63,\"fwVersion\":\"\","
            "\"hwID\":4294967295,\"hwRev\":0,\"name\":\"\",\"url\":\"\"}],"
            "\"software\":[{\"name\":\"VelmoraStudio\",\"url\":\"https://x.test/"
            "gr\xc3\xbc\xc3\x9f"
            "e\",\"version\":\"3.8.0\"},{\"name\":\"\xe6\xb8\xac\xe5\xae\x9a \\\"quoted\\\"\\n\","
            "\"url\":\"\",\"version\":\"\"}]}");
  EXPECT_EQ(UpdateDocument::Read(text), document);
  EXPECT_EQ(UpdateDocument::Write(UpdateInformation{}), R"({"firmware":[],"software":[]})");

  // A text that is no Unicode (a lone surrogate) is written with
  // replacement characters (one a byte of its UTF-8 form) instead of failing.
  UpdateInformation odd;
  odd.software = {{std::wstring(L"a") + wchar_t(0xD800), L"", L""}};
  const UpdateInformation back = UpdateDocument::Read(UpdateDocument::Write(odd));
  EXPECT_EQ(back.software.at(0).name, L"a\ufffd\ufffd\ufffd");
}

TEST(UpdateDocument, MutatedDocumentsReadOrThrow) {
  UpdateInformation document;
  document.software = {{L"VelmoraStudio", L"3.8.0", L"https://x.test/"}};
  document.firmware = {{6, 4, 3, L"Tarsyn", L"1.2.3+8", L"https://x.test/fw"}};
  const std::string text = UpdateDocument::Write(document);
  const auto stats = test::MutateAndParse(
      std::vector<uint8_t>(text.begin(), text.end()), [](const uint8_t* data, size_t size) {
        // The length is passed along since a mutated text may contain zero bytes, at which a plain
        // C string would end.
        const UpdateInformation read =
            UpdateDocument::Read(std::string(reinterpret_cast<const char*>(data), size));
        // Entries are compared, not texts: a mutated input may order or space its members
        // differently from what Write gives.
        EXPECT_EQ(UpdateDocument::Read(UpdateDocument::Write(read)), read);
      });
  // Both counts must be above zero, or the run would have tried only one of the two outcomes.
  EXPECT_GT(stats.accepted, 0u);
  EXPECT_GT(stats.rejected, 0u);
}

}  // namespace velmora::update_document_test
