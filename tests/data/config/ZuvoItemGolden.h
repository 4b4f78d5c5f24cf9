#pragma once
// Golden rows for the data-acquisition channel items: bytes -> fields (seen
// through the full text form) -> bytes -> text -> fields -> bytes.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/Utils.h"

namespace velmora::test {

template <class Base>
struct ItemGolden {
  const char* name;
  std::function<std::shared_ptr<Base>(const std::vector<uint8_t>&)> fromBytes;
  std::function<std::shared_ptr<Base>(const std::wstring&)> fromText;
  std::vector<uint8_t> in;   // as a node sends it
  std::wstring text;         // every field of the item read from `in`
  std::vector<uint8_t> out;  // what the item writes back
};

template <class Base, class K>
ItemGolden<Base> GoldenRow(const char* name, std::vector<uint8_t> in, std::wstring text,
                           std::vector<uint8_t> out = {}) {
  if (out.empty()) out = in;
  return {name,
          [](const std::vector<uint8_t>& b) {
            return std::make_shared<K>(b.data(), static_cast<unsigned>(b.size()));
          },
          [](const std::wstring& t) { return std::make_shared<K>(t); },
          std::move(in),
          std::move(text),
          std::move(out)};
}

// Writes an item into a buffer with guard bytes around it and returns what it
// wrote, checking the returned offset against its length.
template <class Base>
std::vector<uint8_t> Written(const Base& item) {
  std::vector<uint8_t> buffer(64, 0xEE);
  const unsigned end = item.GetBytes(buffer.data(), 3);
  EXPECT_EQ(end, 3 + item.GetLength());
  EXPECT_EQ(buffer[2], 0xEE) << "wrote before its offset";
  EXPECT_EQ(buffer[end], 0xEE) << "wrote past its end";
  return std::vector<uint8_t>(buffer.begin() + 3, buffer.begin() + end);
}

template <class Base>
void CheckGolden(const ItemGolden<Base>& row) {
  SCOPED_TRACE(row.name);
  const auto fromBytes = row.fromBytes(row.in);
  EXPECT_EQ(utils::wstr2str(fromBytes->ToString()), utils::wstr2str(row.text));
  EXPECT_EQ(Written(*fromBytes), row.out);
  EXPECT_EQ(fromBytes->GetLength(), row.in.size());

  const auto fromText = row.fromText(fromBytes->ToString());
  EXPECT_EQ(fromText->GetDescrID(), fromBytes->GetDescrID());
  EXPECT_EQ(utils::wstr2str(fromText->ToString()), utils::wstr2str(row.text));
  EXPECT_EQ(Written(*fromText), row.out);

  // What it writes reads back as the same item.
  const auto again = row.fromBytes(row.out);
  EXPECT_EQ(utils::wstr2str(again->ToString()), utils::wstr2str(row.text));
}

}  // namespace velmora::test
