/*
 * Converts the logging commands between payload bytes, text and structs. One table pairs the
 * request and response struct of a command number, and the group built on it serves GetName and
 * both Parse calls. For the structs with fields of their own, Text() holds the option names and
 * defaults, Decode fills the fields from a payload and Encode writes them back in the same order.
 * Short payload forms leave fields at their initial values and frame ranges are appended, so
 * Decode expects a freshly constructed object.
 */
#include "data/command/LoggingCommands.h"

#include <cwctype>
#include <stdexcept>

#include "data/Utils.h"
#include "dll/DebugLog.h"

namespace velmora {

namespace {

// A row ties the request and the response struct to one command number, so a new command needs an
// enum value, two structs and a row here before Parse can build it.
const CommandFactory kLoggingTypes[] = {
    Factory<LoggingStartRequest, LoggingStartResponse>(LoggingStart, L"LoggingStart"),
    Factory<LoggingStopRequest, LoggingStopResponse>(LoggingStop, L"LoggingStop"),
    Factory<LoggingGetFirstRequest, LoggingGetFirstResponse>(LoggingGetFirst, L"LoggingGetFirst"),
    Factory<LoggingStateRequest, LoggingStateResponse>(LoggingState, L"LoggingState"),
    Factory<LoggingReadRangeRequest, LoggingReadRangeResponse>(LoggingReadRange,
                                                               L"LoggingReadRange"),
    Factory<LoggingOpenRequest, LoggingOpenResponse>(LoggingOpen, L"LoggingOpen"),
    Factory<LoggingCloseRequest, LoggingCloseResponse>(LoggingClose, L"LoggingClose"),
};

// Objects at namespace scope in one source file are initialised in the order of their definition,
// so the table has to stay above the group that is built from it.
const TypedGroup kLoggingGroup{
    VelmoraCommandGroups::Logging, "velmora::LoggingCommand::Parse",
    "unknown logging command, type=", "LoggingCommand::Parse exception: ", kLoggingTypes};

// A frame number of a range text: leading blanks skipped, digits up to the
// first other character (none give 0), saturating at the largest value; a
// leading minus counts down from 2^32.
uint32_t RangeNumber(const std::wstring& text) {
  size_t i = 0;
  while (i < text.size() && std::iswspace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == L'-' || text[i] == L'+')) {
    negative = text[i] == L'-';
    ++i;
  }
  uint64_t value = 0;
  for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
    value = value * 10 + static_cast<uint64_t>(text[i] - L'0');
    // Checked after each digit, so value never gets beyond 4294967295 * 10 + 9 and cannot overflow
    // its 64 bits however long the text is. The early return also ignores the sign.
    if (value > 0xFFFFFFFFull) {
      return 0xFFFFFFFFu;
    }
  }
  // The subtraction is done in 64 bits: "-1" gives 4294967295, and "-0" gives 2^32, which the cast
  // cuts to 0.
  return negative ? static_cast<uint32_t>(0x100000000ull - value) : static_cast<uint32_t>(value);
}

}  // namespace

std::wstring LoggingCommand::GetName(uint32_t type) { return kLoggingGroup.GetName(type); }
CommandPtr LoggingCommand::Parse(const uint8_t* frame, uint32_t length) {
  return kLoggingGroup.Parse(frame, length);
}
CommandPtr LoggingCommand::Parse(const std::wstring& containerText) {
  return kLoggingGroup.Parse(containerText);
}

// --- GetFirst -----------------------------------------------------------------------

const text::Fields<LoggingGetFirstRequest>& LoggingGetFirstRequest::Text() {
  using R = LoggingGetFirstRequest;
  // The table is built on the first call and shared by all later ones; C++ runs the initialiser of
  // a local static once, even with several threads.
  static const text::Fields<R> f = [] {
    text::Fields<R> f(Caption());
    f.Add<uint32_t>("searchType", &R::searchType, 255,
                    "search type 0:FrameNumber, 1:Timestamp, 255:none");
    f.Add<uint32_t>("sequenceID", &R::sequenceID, 255, "sequence identifier");
    f.Add<uint32_t>("searchParam", &R::searchParam, 0, "search parameter");
    // The limits 0 to 3 belong to the text form; Decode stores the condition byte as it comes.
    f.AddClamped<uint32_t>("condition", &R::condition, 2, 0, 3,
                           "search condition (0:any, 1:before/equal, 2:after/equal, 3:equal)");
    return f;
  }();
  return f;
}

void LoggingGetFirstRequest::Decode(ByteReader& in) {
  // Six bytes are the least that hold the fixed part: search type (1), sequence (1) and search
  // parameter (4).
  if (in.Size() < 6) {
    command::ThrowSize(GetName(LoggingGetFirst), false, static_cast<uint32_t>(in.Size()), "6");
  }
  searchType = in.U8();
  sequenceID = in.U8();
  searchParam = in.U32();
  // The condition byte is optional and read only from a payload of exactly 7 bytes; with any other
  // accepted size 2 (after/equal) is used, the same default as in the text form.
  condition = in.Size() == 7 ? in.U8() : 2;
}

void LoggingGetFirstRequest::Encode(ByteWriter& out) const {
  out.U8(static_cast<uint8_t>(searchType));
  out.U8(sequenceID);
  out.U32(searchParam);
  out.U8(static_cast<uint8_t>(condition));
}

const text::Fields<LoggingGetFirstResponse>& LoggingGetFirstResponse::Text() {
  using R = LoggingGetFirstResponse;
  static const text::Fields<R> f = [] {
    text::Fields<R> f(Caption());
    f.Add<bool>("result", &R::result, false, "result 0:false, 1:true");
    f.Add<uint32_t>("sequenceID", &R::sequenceID, 255, "sequence identifier");
    f.Add<uint32_t>("filePointer", &R::filePointer, 0, "file pointer");
    return f;
  }();
  return f;
}

void LoggingGetFirstResponse::Decode(ByteReader& in) {
  // The size tells the two forms apart. One byte is a bare result flag; five bytes carry no flag,
  // since the presence of sequence and file pointer (1 + 4) already means success.
  if (in.Size() == 1) {
    result = in.U8() != 0;
  } else if (in.Size() == 5) {
    result = true;
    sequenceID = in.U8();
    filePointer = in.U32();
  } else {
    command::ThrowSize(GetName(LoggingGetFirst), true, static_cast<uint32_t>(in.Size()),
                       "(1 or 5)");
  }
}

void LoggingGetFirstResponse::Encode(ByteWriter& out) const {
  // A failed search is sent as a single zero byte, which Decode reads back as the one-byte form;
  // sequenceID and filePointer are dropped.
  if (!result) {
    out.U8(0);
    return;
  }
  out.U8(sequenceID);
  out.U32(filePointer);
}

// --- State ------------------------------------------------------------------------------

const text::Fields<LoggingStateResponse>& LoggingStateResponse::Text() {
  using R = LoggingStateResponse;
  static const text::Fields<R> f = [] {
    text::Fields<R> f(Caption());
    f.Add<bool>("loggingActive", &R::loggingActive, false,
                "loggingActive false:inactive, true:active");
    return f;
  }();
  return f;
}

void LoggingStateResponse::Decode(ByteReader& in, const std::source_location& constructor) {
  const uint32_t length = static_cast<uint32_t>(in.Size());
  // An empty payload has no state byte to read, so it is refused, while other wrong sizes below
  // are only logged.
  if (length == 0) {
    command::ThrowSize(GetName(LoggingState), true, 0, "8");
  }
  // Not fatal: the state sits in bit 0 of the first byte, so a payload of 1 byte or of 12 still
  // gives a usable answer after the log line.
  if (length != 8) {
    VM_LOG_AT(constructor, -1,
              "LoggingState response, incorrect size=" << length << ", required size=8");
  }
  loggingActive = (in.U8() & 0x01) != 0;
}

void LoggingStateResponse::Encode(ByteWriter& out) const {
  // Eight bytes: the state bit, then seven bytes the library does not use.
  out.U8(loggingActive ? 1 : 0);
  out.Zeros(7);
}

// --- ReadRange --------------------------------------------------------------------------

const text::Fields<LoggingReadRangeRequest>& LoggingReadRangeRequest::Text() {
  using R = LoggingReadRangeRequest;
  static const text::Fields<R> f = [] {
    text::Fields<R> f(Caption());
    f.AddCustom(
        [](text::OptionSet& o) {
          o.AddList("frameRanges",
                    "list of frameRanges to request, start and end semicolon separated (e.g. "
                    "1;4)");
        },
        [](const text::ParsedText& p, R& r) {
          for (const std::wstring& range : p.List("frameRanges")) {
            const std::vector<std::wstring> parts = utils::splitCommandLine(range, L';');
            // An entry counts only if it splits into exactly two parts: "1;4" becomes the pair (1,
            // 4), while "1;4;7" is skipped without an error.
            if (parts.size() == 2) {
              r.frameRanges.emplace_back(RangeNumber(parts[0]), RangeNumber(parts[1]));
            }
          }
        },
        [](text::TextBuilder& b, const R& r) {
          for (const auto& [start, end] : r.frameRanges) {
            b.AddRaw("frameRanges", std::to_wstring(start) + L";" + std::to_wstring(end));
          }
        });
    return f;
  }();
  return f;
}

void LoggingReadRangeRequest::Decode(ByteReader& in) {
  // A pair takes 8 bytes, so 20 bytes give two ranges and the last 4 bytes are ignored; an empty
  // payload gives no ranges.
  while (in.Remaining() >= 8) {
    // Read in a statement of its own, because C++ does not fix the order in which function
    // arguments are evaluated and two reads in one call could swap start and end.
    const uint32_t start = in.U32();
    frameRanges.emplace_back(start, in.U32());
  }
}

void LoggingReadRangeRequest::Encode(ByteWriter& out) const {
  for (const auto& [start, end] : frameRanges) {
    out.U32(start);
    out.U32(end);
  }
}

const text::Fields<LoggingReadRangeResponse>& LoggingReadRangeResponse::Text() {
  using R = LoggingReadRangeResponse;
  static const text::Fields<R> f = [] {
    text::Fields<R> f(Caption());
    f.Add<uint32_t>("statusCode", &R::statusCode, 1, "Status code (0=OK, 1=Invalid, 2=EOF)");
    f.AddBytes("rawdata", &R::rawdata, "Raw data in hex format");
    return f;
  }();
  return f;
}

void LoggingReadRangeResponse::Decode(ByteReader& in) {
  // An empty answer is accepted: statusCode keeps its initial 1 (Invalid) and rawdata stays empty.
  if (in.AtEnd()) {
    return;
  }
  statusCode = in.U8();
  // The data has no length field; whatever follows the status byte belongs to it.
  rawdata = in.Rest();
}

void LoggingReadRangeResponse::Encode(ByteWriter& out) const {
  out.U8(static_cast<uint8_t>(statusCode));
  out.Write(rawdata);
}

// --- Open -------------------------------------------------------------------------------

const text::Fields<LoggingOpenRequest>& LoggingOpenRequest::Text() {
  using R = LoggingOpenRequest;
  static const text::Fields<R> f = [] {
    text::Fields<R> f(Caption());
    f.AddText("filename", &R::filename, L"", "file name to open");
    return f;
  }();
  return f;
}
void LoggingOpenRequest::Decode(ByteReader& in) { filename = command::ReadZeroTerminated(in); }
void LoggingOpenRequest::Encode(ByteWriter& out) const {
  command::WriteZeroTerminated(out, filename);
}

}  // namespace velmora
