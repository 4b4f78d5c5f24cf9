#pragma once
// The facade's firmware update: validate a firmware package against a node,
// or validate it and reprogram the node over the radio. Both return at once;
// results reach every listener of the port as RRPProgress service responses.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dll/FirmwareSettings.h"

namespace velmora {

// An empty port checks the file only (no node is asked).
void FirmwareValidate(const std::wstring& port, uint32_t node, const FirmwareSettings& settings);
void FirmwareReprogram(const std::wstring& port, uint32_t node, const FirmwareSettings& settings);
// Ends every firmware update (shutdown).
void FirmwareRemoveAll();

// How a data file of a package reaches the node's flash: (port, node, remote
// file name, bytes) -> whether the upload started. Its progress must come back
// as flash-upload progress reports of the port. Without one the upload fails
// with a log line and the component ends by its time-out. A seam of the
// context (io/Context.h; the library's, a flash file upload, in
// dll/FacadeWiring.cpp): set only as a context becomes current or ends, with
// no other call into the library in flight; a test that needs another builds
// a context with it. Returns the one it replaces.
using FirmwareDataUpload = std::function<bool(const std::wstring&, uint32_t, const std::wstring&,
                                              const std::vector<uint8_t>&)>;
FirmwareDataUpload SetFirmwareDataUpload(FirmwareDataUpload upload);

}  // namespace velmora
