/*
 * Reads and writes the six-byte flash logging record: both byte constructors narrow their input to
 * one block and hand it to Read, while text goes in and out through a single option table.
 */
#include "data/config/LoggingConfig.h"

#include "data/RecordText.h"

namespace velmora {

const text::RecordText<LoggingConfig>& LoggingConfig::Options() {
  static const text::RecordText<LoggingConfig> f = [] {
    text::RecordText<LoggingConfig> f("LoggingConfig allowed options");
    f.Named(L"LoggingConfig", "LoggingConfig exception: ", -1);
    f.Add<bool>("autoStart", &LoggingConfig::autoStart, false,
                "auto start logging (true) or not (false)");
    f.Add<uint32_t>("type", &LoggingConfig::type, 0u,
                    "logging type: per frame (0) or per timestamp (1)");
    // The range is checked for text; Read takes byte 3 as it is, so a 0 from bytes stays 0. The
    // upper bound is what the one-byte field can hold.
    f.AddChecked<uint32_t>("frameSize", &LoggingConfig::frameSize, 4u, 1u, 255u,
                           "logging frame size( 1..255)");
    return f;
  }();
  return f;
}

const boost::program_options::options_description& LoggingConfig::GetOptionDescription() {
  return Options().Description();
}

LoggingConfig::LoggingConfig(const uint8_t* data) {
  Read(ByteReader(data, GetLength(), "LoggingConfig"));
}

LoggingConfig::LoggingConfig(ByteReader& reader) {
  Read(TakeBlock(reader, GetLength(), "LoggingConfig"));
}

LoggingConfig::LoggingConfig(const std::wstring& text) { Options().Parse(text, *this); }

void LoggingConfig::Read(const ByteReader& block) {
  autoStart = (block.PeekU8(0) & 0x01) != 0;
  type = block.PeekU8(2);
  frameSize = block.PeekU8(3);
}

void LoggingConfig::Encode(ByteWriter& out) const {
  out.U8(autoStart ? 0x01 : 0x00);
  // Byte 1 is written as zero and skipped by Read; without it type would not land at offset 2.
  out.U8(0);
  out.U8(static_cast<uint8_t>(type));
  out.U8(frameSize);
  out.Zeros(2);
}

std::wstring LoggingConfig::ToString() const { return Options().Text(*this); }

}  // namespace velmora
