#include "data/DBF.h"

#include <stdexcept>

#include "data/ByteCodec.h"
#include "data/EncodeInto.h"
#include "data/RecordText.h"

namespace velmora {

namespace {
constexpr uint32_t kMaxFirstLen = 7;
}

DBF::DBF(uint32_t firstLen) : firstLen_(utils::checkRange<uint32_t>(firstLen, 0, kMaxFirstLen)) {}

DBF::DBF(const std::wstring& text) : firstLen_(5) {
  const text::ParsedText parsed =
      text::ParseRecord(text, GetOptionDescription(), "DBF exception: ", -1);
  // A first length above 7 cannot be written: byte 0 has only seven data bits.
  firstLen_ = utils::checkRange<uint32_t>(parsed.Get<uint32_t>("firstLen"), 0, kMaxFirstLen);
  for (wchar_t c : parsed.Get<std::wstring>("dbf")) {
    bits_.push_back(c == L'1');
  }
}

const boost::program_options::options_description& DBF::GetOptionDescription() {
  static const text::OptionSet options = [] {
    text::OptionSet o("DBF allowed options");
    o.Add<uint32_t>("firstLen", 5, "DBF bits in first byte");
    o.Add("dbf", std::wstring(), "Sting of 1 and 0 with enabled bits");
    return o;
  }();
  return options.Description();
}

bool DBF::Get(uint32_t bit) const { return bit < bits_.size() && bits_[bit]; }

void DBF::Set(uint32_t bit, bool value) {
  // Smallest firstLen + 7*m greater than `bit`.
  const uint32_t needed = bit < firstLen_ ? firstLen_ : ((bit - firstLen_ + 7) / 7) * 7 + firstLen_;
  if (bits_.size() < needed) {
    bits_.resize(needed, false);
  }
  bits_[bit] = value;
}

uint32_t DBF::EncodedSize() const {
  if (bits_.size() <= firstLen_) {
    return 1;
  }
  const size_t rest = bits_.size() - firstLen_;
  return static_cast<uint32_t>(1 + (rest + 6) / 7);
}

void DBF::Encode(ByteWriter& out) const {
  uint8_t current = 0;
  uint32_t position = 1;
  uint32_t capacity = firstLen_;
  for (size_t j = 0; j < bits_.size(); ++j) {
    // A full byte goes out before the next bit: with firstLen 0 the first
    // byte holds no bit at all, as the parser reads it.
    if (position > capacity) {
      out.U8(current | 0x01);
      current = 0;
      position = 1;
      capacity = 7;
    }
    if (bits_[j]) {
      current |= static_cast<uint8_t>(1u << position);
    }
    ++position;
  }
  out.U8(current);
}

uint32_t DBF::GetBytes(uint8_t* out) const { return EncodeInto(*this, out, EncodedSize(), "DBF"); }

uint32_t DBF::Parse(ByteReader& in) {
  bits_.clear();
  uint32_t dataBits = firstLen_;
  uint32_t count = 0;
  for (;;) {
    if (in.AtEnd()) {
      throw std::runtime_error("DBF: the bit field continues past the end of the data (" +
                               std::to_string(count) + " byte(s) read)");
    }
    const uint8_t byte = in.U8();
    ++count;
    for (uint32_t k = 1; k <= dataBits; ++k) {
      bits_.push_back((byte >> k) & 1u);
    }
    if ((byte & 0x01) == 0) {
      return count;
    }
    dataBits = 7;
  }
}

uint32_t DBF::Parse(const uint8_t* data, size_t size) {
  ByteReader reader(data, size, "DBF");
  return Parse(reader);
}

std::wstring DBF::ToString() const {
  std::wstring bits;
  bits.reserve(bits_.size());
  for (bool b : bits_) {
    bits.push_back(b ? L'1' : L'0');
  }
  text::TextBuilder out(L"DBF");
  out.Add("firstLen", firstLen_);
  // An empty field is written as the text form's empty value: a bare
  // "--dbf=" is refused by the option parser, and inside a configuration
  // set's text its closing quote would read as an opening one.
  out.AddRaw("dbf", bits.empty() ? std::wstring(L"''") : bits);
  return out.Str();
}

}  // namespace velmora
