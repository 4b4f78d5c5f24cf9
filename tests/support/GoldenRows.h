#pragma once
// The golden-row runner shared by the record, item and command tests:
// bytes -> text -> bytes -> text.
//
// A row holds the bytes as a node sends them, the text of the object read
// from them, and the bytes that object writes back. For every row:
// 1. the object read from `in` prints `text` and writes `out`;
// 2. the object rebuilt from its own text form prints and writes the same;
// 3. what it writes reads back to the same text (or, where the wire form
//    cannot carry all of it, to the row's `rereadText`).

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "data/Utils.h"
#include "support/Bytes.h"

namespace velmora::test {

struct GoldenRow {
  std::string name;
  std::vector<uint8_t> in;        // as a node sends it
  std::wstring text;              // the text of the object read from `in`
  std::vector<uint8_t> out = {};  // what that object writes (empty: `in` again)
  std::wstring rereadText = {};   // the text `out` reads back to (empty: `text`)
};

// How the runner sees one kind of object.
template <class Object>
struct GoldenFaces {
  std::function<Object(const std::vector<uint8_t>&)> fromBytes;
  std::function<Object(const std::wstring&)> fromText;
  std::function<std::wstring(const Object&)> text;           // compared with the row
  std::function<std::vector<uint8_t>(const Object&)> bytes;  // compared with the row
  // The text form fed to fromText (when empty: `text`); a container hands
  // over its own text, which holds the compared one.
  std::function<std::wstring(const Object&)> textForm = {};
  // Further checks of the object read from bytes and the one rebuilt from text.
  std::function<void(const Object& fromBytes, const Object& fromText)> extra = {};
};

template <class Object>
void ExpectGoldenRow(const GoldenRow& row, const GoldenFaces<Object>& faces) {
  SCOPED_TRACE(row.name);
  const std::vector<uint8_t>& out = row.out.empty() ? row.in : row.out;
  const auto textForm = faces.textForm ? faces.textForm : faces.text;

  const Object fromBytes = faces.fromBytes(row.in);
  EXPECT_EQ(utils::wstr2str(faces.text(fromBytes)), utils::wstr2str(row.text));
  EXPECT_EQ(ToHex(faces.bytes(fromBytes)), ToHex(out));

  const Object fromText = faces.fromText(textForm(fromBytes));
  EXPECT_EQ(utils::wstr2str(faces.text(fromText)), utils::wstr2str(row.text));
  EXPECT_EQ(ToHex(faces.bytes(fromText)), ToHex(out));
  EXPECT_EQ(utils::wstr2str(textForm(fromText)), utils::wstr2str(textForm(fromBytes)));

  const Object again = faces.fromBytes(out);
  const std::wstring& reread = row.rereadText.empty() ? row.text : row.rereadText;
  EXPECT_EQ(utils::wstr2str(faces.text(again)), utils::wstr2str(reread));

  if (faces.extra) {
    faces.extra(fromBytes, fromText);
  }
}

template <class Object, class Rows>
void ExpectGoldenRows(const Rows& rows, const GoldenFaces<Object>& faces) {
  for (const GoldenRow& row : rows) {
    ExpectGoldenRow(row, faces);
  }
}

}  // namespace velmora::test
