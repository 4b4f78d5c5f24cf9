#pragma once
// How many bytes a new file at a path could grow to: the free space of its
// file system (for this user) and the process's file size limit.

#include <cstdint>
#include <string>

namespace velmora::platform {

// The smaller of the two; UINT64_MAX for what the system does not tell.
uint64_t WritableBytes(const std::wstring& path);

}  // namespace velmora::platform
