#pragma once
// Setting the times of an existing file from a node's own records (Unix
// seconds). The platform layer of the log files: on Linux a file's creation
// (birth) time cannot be set, so only the last-access and last-write times
// are applied; the creation time is accepted and left to the file system.

#include <cstdint>
#include <string>

namespace velmora::platform {

// Sets the file's last-access time to `accessTime` and its last-write time to
// `modifyTime`; a time of 0 leaves that time unchanged. `createTime` cannot be
// applied here. False when the file cannot be changed (missing, no
// permission); the times stay as they were then.
bool SetFileTimes(const std::wstring& path, uint32_t createTime, uint32_t accessTime,
                  uint32_t modifyTime);

}  // namespace velmora::platform
