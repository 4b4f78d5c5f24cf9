#pragma once
// Golden rows of the data-acquisition channel items, each row with the kind
// that reads it, through the shared runner (support/GoldenRows.h). Items write
// at an offset into a caller buffer; Written checks that they stay inside
// their own bytes.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/GoldenRows.h"

namespace velmora::test {

template <class Base>
struct ItemGolden {
  GoldenRow row;
  std::function<std::shared_ptr<Base>(const std::vector<uint8_t>&)> fromBytes;
  std::function<std::shared_ptr<Base>(const std::wstring&)> fromText;
};

template <class Base, class K>
ItemGolden<Base> ItemRow(const char* name, std::vector<uint8_t> in, std::wstring text,
                         std::vector<uint8_t> out = {}) {
  return {test::GoldenRow{name, std::move(in), std::move(text), std::move(out)},
          [](const std::vector<uint8_t>& b) {
            return std::make_shared<K>(b.data(), static_cast<unsigned>(b.size()));
          },
          [](const std::wstring& t) { return std::make_shared<K>(t); }};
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
void CheckGolden(const ItemGolden<Base>& item) {
  using Ptr = std::shared_ptr<Base>;
  const size_t inLength = item.row.in.size();
  GoldenFaces<Ptr> faces{
      item.fromBytes,
      item.fromText,
      [](const Ptr& p) { return p->ToString(); },
      [](const Ptr& p) { return Written(*p); },
  };
  faces.extra = [inLength](const Ptr& fromBytes, const Ptr& fromText) {
    EXPECT_EQ(fromBytes->GetLength(), inLength);
    EXPECT_EQ(fromText->GetDescrID(), fromBytes->GetDescrID());
  };
  ExpectGoldenRow(item.row, faces);
}

}  // namespace velmora::test
