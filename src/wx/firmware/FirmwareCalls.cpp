/*
 * Binds the dialog's two calls to the library's own functions.
 */
#include "wx/firmware/FirmwareCalls.h"

#include "dll/FirmwareUpdate.h"

FirmwareCalls FirmwareCalls::Library() {
  return FirmwareCalls{&velmora::FirmwareValidate, &velmora::FirmwareReprogram};
}
