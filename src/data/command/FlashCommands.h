#pragma once
// Command group 2 (Flash): the state of a node's flash file system, check,
// format, directory listings and file transfer.
//
// File names that nodes report are carried as data: nothing here turns them
// into paths on the computer.

#include <cstdint>
#include <string>
#include <vector>

#include "data/command/VelmoraCommand.h"

namespace velmora {

enum FlashCommands : uint8_t {
  FlashStatus = 1,
  FlashCheck = 2,
  FlashFormat = 3,
  FlashGetFirstFile = 4,
  FlashGetNextFile = 5,
  FlashList = 6,
  FlashOpen = 7,
  FlashClose = 8,
  FlashRead = 9,
  FlashSeek = 10,
  FlashListEx = 11,
  FlashCreate = 12,
  FlashWrite = 13,
};

enum FlashStateType : uint32_t {
  FLASH_STATE_OK = 0,
  FLASH_STATE_VERSION_INVALID = 1,
  FLASH_STATE_UNSUPPORTED = 2,
  FLASH_STATE_ERROR = 3,
  FLASH_STATE_NOT_FOUND = 4,
};

VM_TYPED_COMMAND_GROUP(FlashCommand, Flash);

VM_EMPTY_COMMAND(FlashStatusRequest, FlashCommand, FlashStatus, false);
VM_EMPTY_COMMAND(FlashCheckRequest, FlashCommand, FlashCheck, false);
VM_BOOL_RESPONSE(FlashCheckResponse, FlashCommand, FlashCheck);
VM_BOOL_RESPONSE(FlashFormatResponse, FlashCommand, FlashFormat);
VM_EMPTY_COMMAND(FlashListRequest, FlashCommand, FlashList, false);
VM_BOOL_RESPONSE(FlashOpenResponse, FlashCommand, FlashOpen);
VM_EMPTY_COMMAND(FlashCloseRequest, FlashCommand, FlashClose, false);
VM_BOOL_RESPONSE(FlashCloseResponse, FlashCommand, FlashClose);
VM_BOOL_RESPONSE(FlashSeekResponse, FlashCommand, FlashSeek);
VM_BOOL_RESPONSE(FlashCreateResponse, FlashCommand, FlashCreate);
VM_BOOL_RESPONSE(FlashWriteResponse, FlashCommand, FlashWrite);

struct FlashStatusResponse final : CommandFaces<FlashStatusResponse, FlashCommand> {
  FlashStateType state = FLASH_STATE_OK;
  uint8_t dataState = 0;  // version 0 only
  uint8_t version = 0;    // payload layout: 0 (16 bytes) or 1 (22 bytes)
  uint32_t code = 2;      // file system: 1 TarsynFS, 2 FAT16, 3 FAT32
  uint8_t hardwareRevision = 0;
  uint8_t softwareMajorRevision = 0;
  uint8_t softwareMinorRevision = 0;
  uint8_t softwareHotFix = 0;
  uint64_t memorySize = 0;
  uint64_t freeMemorySize = 0;
  uint32_t nFileSequences = 0;
  uint8_t reserved1 = 0;

  static std::wstring FlashStateToString(FlashStateType state);
  VM_COMMAND_FACES(FlashStatusResponse, FlashStatus, true);
};

struct FlashFormatRequest final : CommandFaces<FlashFormatRequest, FlashCommand> {
  bool formatData = false;
  bool formatConfig = false;
  bool formatAsFAT16 = false;
  FlashFormatRequest() = default;
  VM_COMMAND_FACES(FlashFormatRequest, FlashFormat, false);
};

// One file of a node's flash storage; times are Unix seconds.
struct FlashFileItem : CommandRecord<FlashFileItem> {
  static constexpr const char* kName = "FlashFileItem";
  std::wstring filename;
  uint32_t filesize = 0;
  uint32_t createTime = 0;
  uint32_t accessTime = 0;
  uint32_t modifyTime = 0;
  bool hasExtendedInfo = false;

  FlashFileItem() = default;
  explicit FlashFileItem(const std::wstring& text);
  FlashFileItem(const std::wstring& filename, uint32_t filesize);
  FlashFileItem(const std::wstring& filename, uint32_t filesize, uint32_t createTime,
                uint32_t accessTime, uint32_t modifyTime);
  bool operator==(const FlashFileItem&) const = default;

  static const text::RecordText<FlashFileItem>& Text();
};

struct FlashListResponse final : CommandFaces<FlashListResponse, FlashCommand> {
  std::vector<FlashFileItem> flashFile;
  VM_COMMAND_FACES(FlashListResponse, FlashList, true);
};

struct FlashListExRequest final : CommandFaces<FlashListExRequest, FlashCommand> {
  uint32_t fromTime = 0;  // only files created after this time; 0 for all
  FlashListExRequest() = default;
  VM_COMMAND_FACES(FlashListExRequest, FlashListEx, false);
};

struct FlashListExResponse final : CommandFaces<FlashListExResponse, FlashCommand> {
  uint8_t listExVersion = 0;
  uint8_t chunkIndex = 0;  // 0 to 15, the part of a listing in several responses
  std::vector<FlashFileItem> flashFile;
  VM_COMMAND_FACES(FlashListExResponse, FlashListEx, true);
};

struct FlashOpenRequest final : CommandFaces<FlashOpenRequest, FlashCommand> {
  std::wstring filename;
  FlashOpenRequest() = default;
  VM_COMMAND_FACES(FlashOpenRequest, FlashOpen, false);
};

struct FlashCreateRequest final : CommandFaces<FlashCreateRequest, FlashCommand> {
  std::wstring filename;
  FlashCreateRequest() = default;
  VM_COMMAND_FACES(FlashCreateRequest, FlashCreate, false);
};

struct FlashReadRequest final : CommandFaces<FlashReadRequest, FlashCommand> {
  uint32_t readSize = 0;
  FlashReadRequest() = default;
  VM_COMMAND_FACES(FlashReadRequest, FlashRead, false);
};

struct FlashReadResponse final : CommandFaces<FlashReadResponse, FlashCommand> {
  uint32_t filePointer = 0;  // position of rawdata's first byte in the file
  std::vector<uint8_t> rawdata;
  // False when the node's payload was too short to hold a file position, so
  // that filePointer and rawdata carry nothing.
  bool valid = true;
  bool IsValid() const { return valid; }
  VM_COMMAND_FACES_WITHOUT_DECODE(FlashReadResponse, FlashRead, true);
  // Logs under the byte constructor's name.
  void Decode(ByteReader& in, const std::source_location& constructor);
};

struct FlashSeekRequest final : CommandFaces<FlashSeekRequest, FlashCommand> {
  uint32_t filePointer = 0;
  FlashSeekRequest() = default;
  VM_COMMAND_FACES(FlashSeekRequest, FlashSeek, false);
};

struct FlashWriteRequest final : CommandFaces<FlashWriteRequest, FlashCommand> {
  std::vector<uint8_t> data;
  FlashWriteRequest() = default;
  VM_COMMAND_FACES(FlashWriteRequest, FlashWrite, false);
};

// The step-wise walk through a node's storage by file sequence and pointer.
struct FlashGetFirstFileRequest final : CommandFaces<FlashGetFirstFileRequest, FlashCommand> {
  uint8_t sequenceID = 0;
  FlashGetFirstFileRequest() = default;
  VM_COMMAND_FACES(FlashGetFirstFileRequest, FlashGetFirstFile, false);
};

struct FlashGetFirstFileResponse final : CommandFaces<FlashGetFirstFileResponse, FlashCommand> {
  bool result = false;
  uint32_t filePointer = 0;
  VM_COMMAND_FACES(FlashGetFirstFileResponse, FlashGetFirstFile, true);
};

struct FlashGetNextFileRequest final : CommandFaces<FlashGetNextFileRequest, FlashCommand> {
  uint32_t filePointer = 0;
  int32_t fileCount = 0;
  FlashGetNextFileRequest() = default;
  VM_COMMAND_FACES(FlashGetNextFileRequest, FlashGetNextFile, false);
};

struct FlashGetNextFileResponse final : CommandFaces<FlashGetNextFileResponse, FlashCommand> {
  bool result = false;
  uint8_t fileLength = 0;  // raw bytes announced by the node
  uint8_t sequenceID = 0;
  uint8_t displacement = 0;
  std::vector<uint8_t> rawdata;
  VM_COMMAND_FACES_WITHOUT_DECODE(FlashGetNextFileResponse, FlashGetNextFile, true);
  // Logs under the byte constructor's name.
  void Decode(ByteReader& in, const std::source_location& constructor);
};

}  // namespace velmora
