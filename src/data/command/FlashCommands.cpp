/*
 * Translates flash file system commands between binary payloads, typed request and response
 * objects, and option text. FlashCommand hands frames and container texts to one command group,
 * whose table pairs the classes with their type. In those classes Decode and Encode handle the
 * payload, and Text describes the options of the text form. Decode and Encode must keep the same
 * field order and widths, since the payloads carry no field names.
 */
#include "data/command/FlashCommands.h"

#include <algorithm>
#include <stdexcept>

#include "data/Utils.h"
#include "dll/DebugLog.h"

namespace velmora {

namespace {

// Each entry ties a command type to its request class, its response class and its name. The table
// stands ahead of kFlashGroup because objects of one translation unit that need dynamic
// initialization are initialized in order of definition.
const CommandFactory kFlashTypes[] = {
    Factory<FlashStatusRequest, FlashStatusResponse>(FlashStatus, L"FlashStatus"),
    Factory<FlashCheckRequest, FlashCheckResponse>(FlashCheck, L"FlashCheck"),
    Factory<FlashFormatRequest, FlashFormatResponse>(FlashFormat, L"FlashFormat"),
    Factory<FlashGetFirstFileRequest, FlashGetFirstFileResponse>(FlashGetFirstFile,
                                                                 L"FlashGetFirstFile"),
    Factory<FlashGetNextFileRequest, FlashGetNextFileResponse>(FlashGetNextFile,
                                                               L"FlashGetNextFile"),
    Factory<FlashListRequest, FlashListResponse>(FlashList, L"FlashList"),
    Factory<FlashOpenRequest, FlashOpenResponse>(FlashOpen, L"FlashOpen"),
    Factory<FlashCloseRequest, FlashCloseResponse>(FlashClose, L"FlashClose"),
    Factory<FlashReadRequest, FlashReadResponse>(FlashRead, L"FlashRead"),
    Factory<FlashSeekRequest, FlashSeekResponse>(FlashSeek, L"FlashSeek"),
    Factory<FlashListExRequest, FlashListExResponse>(FlashListEx, L"FlashListEx"),
    Factory<FlashCreateRequest, FlashCreateResponse>(FlashCreate, L"FlashCreate"),
    Factory<FlashWriteRequest, FlashWriteResponse>(FlashWrite, L"FlashWrite"),
};

// Name lookup, frame parsing and text parsing all go through this one group, so they work from the
// same table.
const TypedGroup kFlashGroup{
    VelmoraCommandGroups::Flash, "velmora::FlashCommand::Parse",
    "unknown flash command, type=", "FlashCommand::Parse exception: ", kFlashTypes};

// A file list option: each occurrence is the text of one item.
template <class R>
void AddFileList(text::RecordText<R>& f, std::vector<FlashFileItem> R::*member) {
  // Three callbacks declare the option, read it and write it. The member pointer tells them which
  // list of the record to use, so both list responses share this code.
  f.AddCustom([](text::OptionSet& o) { o.AddList("flashFile", "list of flashFile items"); },
              [member](const text::ParsedText& p, R& r) {
                // Each item is itself an option text, which the FlashFileItem constructor taking
                // one string parses. Items are appended, so entries already in the list stay.
                for (const std::wstring& item : p.List("flashFile")) {
                  (r.*member).emplace_back(item);
                }
              },
              [member](text::TextBuilder& b, const R& r) {
                // Each file becomes its own nested flashFile option; an empty list writes none.
                for (const FlashFileItem& item : r.*member) {
                  b.AddNested("flashFile", item.ToString());
                }
              });
}

}  // namespace

std::wstring FlashCommand::GetName(uint32_t type) { return kFlashGroup.GetName(type); }
CommandPtr FlashCommand::Parse(const uint8_t* frame, uint32_t length) {
  return kFlashGroup.Parse(frame, length);
}
CommandPtr FlashCommand::Parse(const std::wstring& containerText) {
  return kFlashGroup.Parse(containerText);
}

// --- status -----------------------------------------------------------------------

std::wstring FlashStatusResponse::FlashStateToString(FlashStateType state) {
  // There is no default case: a value outside these five leaves the switch and gets the text
  // below. Decode can produce one, because it casts a four-bit field that ranges from 0 to 15.
  switch (state) {
    case FLASH_STATE_OK: return L"OK";
    case FLASH_STATE_VERSION_INVALID: return L"File system version invalid";
    case FLASH_STATE_UNSUPPORTED: return L"File system unsupported";
    case FLASH_STATE_ERROR: return L"File system error";
    case FLASH_STATE_NOT_FOUND: return L"File system not found";
  }
  return L"Unknown state";
}

const text::RecordText<FlashStatusResponse>& FlashStatusResponse::Text() {
  using R = FlashStatusResponse;
  // The table is built on the first call and shared by later ones; C++ makes the initialization of
  // a local static thread-safe. The lambda lets the table be filled step by step and still be
  // const afterwards. The other Text methods use the same pattern.
  static const text::RecordText<R> f = [] {
    text::RecordText<R> f(Caption());
    f.AddChecked<uint32_t>("state", &R::state, 0, 0, 4, "state code");
    f.Add<uint32_t>("dataState", &R::dataState, 0, "dataState 0-15 (only v0)");
    f.Add<uint32_t>("version", &R::version, 0, "version, 0 or 1");
    // Unlike the other numbers in this table, the code defaults to 2 rather than 0.
    f.Add<uint32_t>("code", &R::code, 2, "Filesystem code (TarsynFS: 1, FAT16: 2, FAT32: 3)");
    f.Add<uint32_t>("hardwareRevision", &R::hardwareRevision, 0, "hardware revision (only v0)");
    f.Add<uint32_t>("softwareMajorRevision", &R::softwareMajorRevision, 0,
                    "software major revision (only v0)");
    f.Add<uint32_t>("softwareMinorRevision", &R::softwareMinorRevision, 0,
                    "software minor revision (only v0)");
    f.Add<uint32_t>("softwareHotFix", &R::softwareHotFix, 0, "software hot fix revision (only v0)");
    f.Add<uint64_t>("memorySize", &R::memorySize, 0, "memory size");
    f.Add<uint64_t>("freeMemorySize", &R::freeMemorySize, 0, "free memory size");
    f.Add<uint32_t>("nFileSequences", &R::nFileSequences, 0, "number of file sequences");
    f.Add<uint32_t>("reserved1", &R::reserved1, 0, "reserved 1 (only v0)");
    return f;
  }();
  return f;
}

// Reads either of two layouts. The first byte has to be read before the size can be judged,
// because its bit 6 selects the layout; an empty payload is therefore refused first.
void FlashStatusResponse::Decode(ByteReader& in) {
  const uint32_t length = static_cast<uint32_t>(in.Size());
  if (length == 0) {
    throw std::runtime_error("FlashStatus response, unexpected size=0, required size>0");
  }
  const uint8_t first = in.U8();
  version = (first & 0x40) ? 1 : 0;
  // Version 1 takes 1 + 1 + 8 + 8 + 4 = 22 bytes. Version 0 takes six single bytes, two 4-byte
  // sizes and two more single bytes, which makes 16. The size must match exactly, so the reads
  // below need no checks of their own.
  const uint32_t required = version == 1 ? 22 : 16;
  if (length != required) {
    command::ThrowSize(GetName(FlashStatus), true, length, std::to_string(required));
  }
  // The low four bits hold the state in both versions: a first byte of 0x43 means version 1 and
  // state 3.
  state = static_cast<FlashStateType>(first & 0x0F);
  code = in.U8();
  // The version 1 layout ends after the sequence count. The data state, the revision fields and
  // reserved1 are not in it and keep the values they had.
  if (version == 1) {
    memorySize = in.U64();
    freeMemorySize = in.U64();
    nFileSequences = in.U32();
    return;
  }
  // Bit 6 is known to be clear here, so the data state can only be 0 to 3 or 8 to 11. A first byte
  // of 0x93 gives data state 9 and state 3.
  dataState = static_cast<uint8_t>(first >> 4);
  hardwareRevision = in.U8();
  softwareMajorRevision = in.U8();
  softwareMinorRevision = in.U8();
  softwareHotFix = in.U8();
  // Version 0 carries both sizes in 32 bits; they are widened into the 64-bit fields that version
  // 1 fills completely.
  memorySize = in.U32();
  freeMemorySize = in.U32();
  nFileSequences = in.U8();
  reserved1 = in.U8();
}

// The version field picks the layout, and any value other than 1 is written as version 0. In that
// layout a data state of 5 goes out as 1, since 5 & 0x0B is 1.
void FlashStatusResponse::Encode(ByteWriter& out) const {
  if (version == 1) {
    out.U8(static_cast<uint8_t>(0x40 | (state & 0x0F)));
    out.U8(static_cast<uint8_t>(code));
    out.U64(memorySize);
    out.U64(freeMemorySize);
    out.U32(nFileSequences);
    return;
  }
  // Bit 6 of byte 0 is the version flag; the data state's bit 2 would sit on
  // it and turn the payload into a version-1 one, so it is not sent.
  out.U8(static_cast<uint8_t>(((dataState & 0x0B) << 4) | (state & 0x0F)));
  out.U8(static_cast<uint8_t>(code));
  out.U8(hardwareRevision);
  out.U8(softwareMajorRevision);
  out.U8(softwareMinorRevision);
  out.U8(softwareHotFix);
  // The version 0 fields are narrower than the members, so only the low 32 bits of each size and
  // the low 8 bits of the sequence count are sent. A count of 300 would go out as 44.
  out.U32(static_cast<uint32_t>(memorySize));
  out.U32(static_cast<uint32_t>(freeMemorySize));
  out.U8(static_cast<uint8_t>(nFileSequences));
  out.U8(reserved1);
}

// --- format -----------------------------------------------------------------------

const text::RecordText<FlashFormatRequest>& FlashFormatRequest::Text() {
  using R = FlashFormatRequest;
  static const text::RecordText<R> f = [] {
    text::RecordText<R> f(Caption());
    f.Add<bool>("formatData", &R::formatData, false, "formatData 0=false or 1=true");
    f.Add<bool>("formatConfig", &R::formatConfig, false, "formatConfig 0=false or 1=true");
    f.Add<bool>("formatAsFAT16", &R::formatAsFAT16, false, "formatAsFAT16 0=false or 1=true");
    return f;
  }();
  return f;
}

// The request is a single flags byte; a payload of any other size is refused.
void FlashFormatRequest::Decode(ByteReader& in) {
  if (in.Size() != 1) {
    command::ThrowSize(GetName(FlashFormat), false, static_cast<uint32_t>(in.Size()), "1");
  }
  const uint8_t flags = in.U8();
  // Each masked bit converts to true when it is not zero. Flags of 0x05 set formatData and
  // formatAsFAT16 and clear formatConfig; bits 3 to 7 are ignored here, and Encode writes them as
  // zero.
  formatData = flags & 0x01;
  formatConfig = flags & 0x02;
  formatAsFAT16 = flags & 0x04;
}

void FlashFormatRequest::Encode(ByteWriter& out) const {
  out.U8(static_cast<uint8_t>((formatData ? 0x01 : 0) | (formatConfig ? 0x02 : 0) |
                              (formatAsFAT16 ? 0x04 : 0)));
}

// --- listing ----------------------------------------------------------------------

FlashFileItem::FlashFileItem(const std::wstring& text) { FromText(text); }

// Used for entries of the plain list, which have a name and a size but no times. The time fields
// and hasExtendedInfo keep their defaults.
FlashFileItem::FlashFileItem(const std::wstring& name, uint32_t size)
    : filename(name), filesize(size) {}

// Used for FlashListEx entries. It sets hasExtendedInfo, so times that happen to be zero can still
// be told from times that were not supplied.
FlashFileItem::FlashFileItem(const std::wstring& name, uint32_t size, uint32_t created,
                             uint32_t accessed, uint32_t modified)
    : filename(name),
      filesize(size),
      createTime(created),
      accessTime(accessed),
      modifyTime(modified),
      hasExtendedInfo(true) {}

const text::RecordText<FlashFileItem>& FlashFileItem::Text() {
  using R = FlashFileItem;
  static const text::RecordText<R> f = [] {
    text::RecordText<R> f("Allowed FlashFileItem options");
    f.AddText("filename", &R::filename, L"", "name of the flash file");
    f.Add<uint32_t>("filesize", &R::filesize, 0, "size of the flash file");
    f.Add<uint32_t>("createTime", &R::createTime, 0, "the created time of the flash file");
    f.Add<uint32_t>("accessTime", &R::accessTime, 0, "the accessed time of the flash file");
    f.Add<uint32_t>("modifyTime", &R::modifyTime, 0, "the modified time of the flash file");
    // The flag has its own option, so it is part of the item's text alongside the times it
    // describes.
    f.Add<bool>("hasExtendedInfo", &R::hasExtendedInfo, false,
                "the flash file has created, accessed and modified times");
    return f;
  }();
  return f;
}

const text::RecordText<FlashListResponse>& FlashListResponse::Text() {
  using R = FlashListResponse;
  static const text::RecordText<R> f = [] {
    text::RecordText<R> f(Caption());
    AddFileList(f, &R::flashFile);
    return f;
  }();
  return f;
}

// Reads entries of a zero-terminated name and a 4-byte size until an empty name, an incomplete
// entry or the end of the payload. Entries are appended to flashFile, which is not cleared first.
void FlashListResponse::Decode(ByteReader& in) {
  while (!in.AtEnd()) {
    // Kept to make sure below that the name consumed at least one byte.
    const size_t start = in.Position();
    const std::wstring name = command::ReadZeroTerminated(in);
    // An empty name is the end mark that Encode writes, not a file.
    if (name.empty()) {
      break;
    }
    // A last entry cut short (no zero byte, or no room for its size) is
    // dropped rather than read past the payload.
    const bool terminated = in.Data()[in.Position() - 1] == 0 && in.Position() > start;
    // Exactly four remaining bytes are enough, so a complete last entry is kept even when no end
    // mark follows it.
    if (!terminated || in.Remaining() < 4) {
      break;
    }
    const uint32_t size = in.U32();
    flashFile.emplace_back(name, size);
  }
}

// The name comes before the size, the reverse of the FlashListEx order.
void FlashListResponse::Encode(ByteWriter& out) const {
  for (const FlashFileItem& item : flashFile) {
    command::WriteZeroTerminated(out, item.filename);
    out.U32(item.filesize);
  }
  // The lone zero byte reads back as an empty name and ends the list; an empty list is just this
  // byte. For the same reason an item with an empty filename would end the list early for Decode.
  out.U8(0);
}

const text::RecordText<FlashListExRequest>& FlashListExRequest::Text() {
  using R = FlashListExRequest;
  static const text::RecordText<R> f = [] {
    text::RecordText<R> f(Caption());
    f.AddCustom(
        [](text::OptionSet& o) {
          o.AddOptional<uint32_t>("fromTime", "list files created after this timestamp");
        },
        [](const text::ParsedText& p, R& r) {
          // A text without the option leaves fromTime as it was, whereas writing the text includes
          // it even when it is zero.
          if (p.Has("fromTime")) r.fromTime = p.Get<uint32_t>("fromTime");
        },
        [](text::TextBuilder& b, const R& r) { b.Add("fromTime", r.fromTime); });
    return f;
  }();
  return f;
}

// The timestamp is optional in the payload: four bytes set it, none leave it unchanged, and any
// other size is refused.
void FlashListExRequest::Decode(ByteReader& in) {
  if (in.Size() == 4) {
    fromTime = in.U32();
  } else if (in.Size() != 0) {
    command::ThrowSize(GetName(FlashListEx), false, static_cast<uint32_t>(in.Size()), "(0 or 4)");
  }
}

void FlashListExRequest::Encode(ByteWriter& out) const {
  // Zero stands for no time limit and is sent as an empty payload, which Decode accepts.
  if (fromTime != 0) {
    out.U32(fromTime);
  }
}

const text::RecordText<FlashListExResponse>& FlashListExResponse::Text() {
  using R = FlashListExResponse;
  static const text::RecordText<R> f = [] {
    text::RecordText<R> f(Caption());
    f.Add<uint32_t>("listExVersion", &R::listExVersion, 0, "version of listEx response");
    f.Add<uint32_t>("chunkIndex", &R::chunkIndex, 0, "index of listEx response");
    AddFileList(f, &R::flashFile);
    return f;
  }();
  return f;
}

// One header byte precedes the entries, so even an empty list needs a payload of at least one
// byte.
void FlashListExResponse::Decode(ByteReader& in) {
  if (in.Size() == 0) {
    throw std::runtime_error(
        "FlashListEx response, unexpected size=0, required size minimum 1 for header");
  }
  const uint8_t header = in.U8();
  // The header packs two four-bit numbers: 0x03 means version 0 and chunk 3, while 0x12 means
  // version 1, which is refused below.
  listExVersion = header >> 4;
  chunkIndex = header & 0x0F;
  // The version is checked before any entry is read, because the entry layout below is that of
  // version 0.
  if (listExVersion != 0) {
    throw std::runtime_error("FlashListEx response, unsupported listExVersion=" +
                             std::to_string(listExVersion) + ", required<=0");
  }
  // An entry needs its four numbers and at least one byte of name.
  while (in.Remaining() > 16) {
    // The three times and the size come first and the name last. The loop condition guarantees the
    // 16 bytes that these four reads take.
    const uint32_t created = in.U32();
    const uint32_t accessed = in.U32();
    const uint32_t modified = in.U32();
    const uint32_t size = in.U32();
    const std::wstring name = command::ReadZeroTerminated(in);
    if (name.empty()) {
      break;
    }
    // The payload order differs from the constructor's, which takes the name and size ahead of the
    // times.
    flashFile.emplace_back(name, size, created, accessed, modified);
  }
}

void FlashListExResponse::Encode(ByteWriter& out) const {
  // Only the low four bits of the chunk index fit in the header, so an index of 17 would be sent
  // as 1.
  out.U8(static_cast<uint8_t>((listExVersion << 4) | (chunkIndex & 0x0F)));
  for (const FlashFileItem& item : flashFile) {
    // This order must match the reads in Decode; all four numbers are 32 bits wide, so a swap
    // would go unnoticed by the size checks.
    out.U32(item.createTime);
    out.U32(item.accessTime);
    out.U32(item.modifyTime);
    out.U32(item.filesize);
    command::WriteZeroTerminated(out, item.filename);
  }
  // A single closing byte is too short to be an entry, so Decode's loop stops in front of it.
  out.U8(0);
}

// --- file transfer ------------------------------------------------------------------

const text::RecordText<FlashOpenRequest>& FlashOpenRequest::Text() {
  using R = FlashOpenRequest;
  static const text::RecordText<R> f = [] {
    text::RecordText<R> f(Caption());
    f.AddText("filename", &R::filename, L"", "file name to open");
    return f;
  }();
  return f;
}
// The payload is the name alone, and no size check is made here.
void FlashOpenRequest::Decode(ByteReader& in) { filename = command::ReadZeroTerminated(in); }
void FlashOpenRequest::Encode(ByteWriter& out) const {
  command::WriteZeroTerminated(out, filename);
}

const text::RecordText<FlashCreateRequest>& FlashCreateRequest::Text() {
  using R = FlashCreateRequest;
  static const text::RecordText<R> f = [] {
    text::RecordText<R> f(Caption());
    f.AddText("filename", &R::filename, L"", "file name to create");
    return f;
  }();
  return f;
}
void FlashCreateRequest::Decode(ByteReader& in) { filename = command::ReadZeroTerminated(in); }
void FlashCreateRequest::Encode(ByteWriter& out) const {
  command::WriteZeroTerminated(out, filename);
}

namespace {
// Shared by the read and seek requests, whose whole payload is one 32-bit number. Both shorter and
// longer payloads are refused, and the type serves only to name the command in the error.
uint32_t ReadExactU32(ByteReader& in, FlashCommands type) {
  if (in.Size() != 4) {
    command::ThrowSize(FlashCommand::GetName(type), false, static_cast<uint32_t>(in.Size()), "4");
  }
  return in.U32();
}
}  // namespace

const text::RecordText<FlashReadRequest>& FlashReadRequest::Text() {
  using R = FlashReadRequest;
  static const text::RecordText<R> f = [] {
    text::RecordText<R> f(Caption());
    f.AddCustom(
        [](text::OptionSet& o) { o.AddOptional<uint32_t>("readSize", "number of bytes to read"); },
        // The size has no default: a text without it is refused.
        [](const text::ParsedText& p, R& r) { r.readSize = p.Get<uint32_t>("readSize"); },
        [](text::TextBuilder& b, const R& r) { b.Add("readSize", r.readSize); });
    return f;
  }();
  return f;
}
void FlashReadRequest::Decode(ByteReader& in) { readSize = ReadExactU32(in, FlashRead); }
void FlashReadRequest::Encode(ByteWriter& out) const { out.U32(readSize); }

const text::RecordText<FlashReadResponse>& FlashReadResponse::Text() {
  using R = FlashReadResponse;
  static const text::RecordText<R> f = [] {
    text::RecordText<R> f(Caption());
    f.Add<uint32_t>("filePointer", &R::filePointer, 0, "pointer to location within file");
    f.AddBytes("rawdata", &R::rawdata, "Raw data in hex format");
    return f;
  }();
  return f;
}
// A payload too short for the file pointer does not throw. It is logged under the source location
// passed in and clears valid, so a caller has to test valid before using the fields.
void FlashReadResponse::Decode(ByteReader& in, const std::source_location& constructor) {
  if (in.Remaining() < 4) {
    VM_LOG_AT(constructor, 0,
              "FlashReadResponse: packet too small to have bytes, max_size=" << in.Size());
    valid = false;
    return;
  }
  filePointer = in.U32();
  // The data has no length field of its own: whatever follows the pointer belongs to it. A payload
  // of exactly four bytes is valid and gives empty data.
  rawdata = in.Rest();
}
void FlashReadResponse::Encode(ByteWriter& out) const {
  out.U32(filePointer);
  out.Write(rawdata);
}

const text::RecordText<FlashSeekRequest>& FlashSeekRequest::Text() {
  using R = FlashSeekRequest;
  static const text::RecordText<R> f = [] {
    text::RecordText<R> f(Caption());
    f.Add<uint32_t>("filePointer", &R::filePointer, 0, "pointer to location within file");
    return f;
  }();
  return f;
}
void FlashSeekRequest::Decode(ByteReader& in) { filePointer = ReadExactU32(in, FlashSeek); }
void FlashSeekRequest::Encode(ByteWriter& out) const { out.U32(filePointer); }

const text::RecordText<FlashWriteRequest>& FlashWriteRequest::Text() {
  using R = FlashWriteRequest;
  static const text::RecordText<R> f = [] {
    text::RecordText<R> f(Caption());
    f.AddBytes("data", &R::data, "Data in hex format");
    return f;
  }();
  return f;
}
// The entire payload is file data, without a position or a length, so an empty payload simply
// gives empty data.
void FlashWriteRequest::Decode(ByteReader& in) { data = in.Rest(); }
void FlashWriteRequest::Encode(ByteWriter& out) const { out.Write(data); }

// --- first-file and next-file walk ---------------------------------------------------

const text::RecordText<FlashGetFirstFileRequest>& FlashGetFirstFileRequest::Text() {
  using R = FlashGetFirstFileRequest;
  static const text::RecordText<R> f = [] {
    text::RecordText<R> f(Caption());
    f.Add<uint32_t>("sequenceID", &R::sequenceID, 0, "sequence identifier");
    return f;
  }();
  return f;
}
// The sequence identifier is a single byte in the payload, though the option text handles it as a
// 32-bit number.
void FlashGetFirstFileRequest::Decode(ByteReader& in) {
  if (in.Size() != 1) {
    command::ThrowSize(GetName(FlashGetFirstFile), false, static_cast<uint32_t>(in.Size()), "1");
  }
  sequenceID = in.U8();
}
void FlashGetFirstFileRequest::Encode(ByteWriter& out) const { out.U8(sequenceID); }

const text::RecordText<FlashGetFirstFileResponse>& FlashGetFirstFileResponse::Text() {
  using R = FlashGetFirstFileResponse;
  static const text::RecordText<R> f = [] {
    text::RecordText<R> f(Caption());
    f.Add<bool>("result", &R::result, false, "result 0=false, 1=true");
    f.Add<uint32_t>("filePointer", &R::filePointer, 0, "file pointer");
    return f;
  }();
  return f;
}
// The payload size tells the two forms apart: one byte is a bare result, four bytes are a file
// pointer and imply success.
void FlashGetFirstFileResponse::Decode(ByteReader& in) {
  if (in.Size() == 1) {
    // This form carries no pointer, so filePointer keeps its value even if the byte is not zero.
    result = in.U8() != 0;
  } else if (in.Size() == 4) {
    result = true;
    filePointer = in.U32();
  } else {
    command::ThrowSize(GetName(FlashGetFirstFile), true, static_cast<uint32_t>(in.Size()),
                       "(1 or 4)");
  }
}
// Success is sent as the pointer alone, without a result byte; failure is one zero byte. Decode
// recovers the result from the size.
void FlashGetFirstFileResponse::Encode(ByteWriter& out) const {
  if (result) {
    out.U32(filePointer);
  } else {
    out.U8(0);
  }
}

const text::RecordText<FlashGetNextFileRequest>& FlashGetNextFileRequest::Text() {
  using R = FlashGetNextFileRequest;
  static const text::RecordText<R> f = [] {
    text::RecordText<R> f(Caption());
    f.Add<uint32_t>("filePointer", &R::filePointer, 0, "file pointer");
    f.Add<int32_t>("fileCount", &R::fileCount, 0, "file count");
    return f;
  }();
  return f;
}
// The two 4-byte fields must fill the payload exactly. The file count is signed, so it is read and
// written with the signed calls.
void FlashGetNextFileRequest::Decode(ByteReader& in) {
  if (in.Size() != 8) {
    command::ThrowSize(GetName(FlashGetNextFile), false, static_cast<uint32_t>(in.Size()), "8");
  }
  filePointer = in.U32();
  fileCount = in.S32();
}
void FlashGetNextFileRequest::Encode(ByteWriter& out) const {
  out.U32(filePointer);
  out.S32(fileCount);
}

const text::RecordText<FlashGetNextFileResponse>& FlashGetNextFileResponse::Text() {
  using R = FlashGetNextFileResponse;
  static const text::RecordText<R> f = [] {
    text::RecordText<R> f(Caption());
    f.Add<bool>("result", &R::result, false, "result 0=false, 1=true");
    f.Add<uint32_t>("fileLength", &R::fileLength, 0, "file length");
    f.Add<uint32_t>("sequenceID", &R::sequenceID, 0, "sequence identifier");
    f.Add<uint32_t>("displacement", &R::displacement, 0, "file pointer displacement");
    f.AddBytes("rawdata", &R::rawdata, "Raw data in hex format");
    return f;
  }();
  return f;
}
// Accepts either a lone result byte or a three-byte header followed by data. A length of 1 has to
// be handled first, because the size check after it would refuse it.
void FlashGetNextFileResponse::Decode(ByteReader& in, const std::source_location& constructor) {
  const uint32_t length = static_cast<uint32_t>(in.Size());
  if (length == 1) {
    result = in.U8() != 0;
    VM_LOG_AT(constructor, 0, "FlashGetNextFileResponse result=" << (result ? "1" : "0"));
    // A lone non-zero byte brings no displacement, so 255 is filled in; fileLength, sequenceID and
    // rawdata stay as they were.
    if (result) {
      displacement = 255;
    }
    return;
  }
  // With length 1 already handled, this refuses 0 and 2. Three bytes pass as a header without
  // data.
  if (length < 3) {
    command::ThrowSize(GetName(FlashGetNextFile), true, length, "1 or >3");
  }
  result = true;
  fileLength = in.U8();
  sequenceID = in.U8();
  displacement = in.U8();
  // A displacement of zero is only logged; the data is still read.
  if (displacement == 0) {
    VM_LOG_AT(constructor, 0,
              "Displacement=0, fileLength=" << fileLength << ", sequenceID=" << sequenceID);
  }
  // The data is limited by both the payload and fileLength. With 10 bytes left, a fileLength of 4
  // keeps 4 bytes and drops the rest, while a fileLength of 20 keeps all 10 and the field still
  // says 20.
  rawdata = in.Bytes(std::min<size_t>(in.Remaining(), fileLength));
}
void FlashGetNextFileResponse::Encode(ByteWriter& out) const {
  // The data decides the form, not the result field: without data a single zero byte is sent,
  // which Decode reads as a false result.
  if (rawdata.empty()) {
    out.U8(0);
    return;
  }
  // The stored length is written as it is, not taken from rawdata. Whoever fills the response must
  // keep the two in step, since Decode cuts the data to this length.
  out.U8(fileLength);
  out.U8(sequenceID);
  out.U8(displacement);
  out.Write(rawdata);
}

}  // namespace velmora
