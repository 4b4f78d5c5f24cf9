#pragma once
// The identifiers of the nodes' Bluetooth LE serial-port service and of its
// six characteristics.

#include "io/platform/BLEBackend.h"

namespace velmora::ble {

// The service: the devices that offer it are listed, and it is opened.
inline const platform::BLEUuid kSerialService =
    platform::BLEUuid::Parse("DA2B84F1-6279-48DE-BDC0-AFBEA0226079");
// Read once at connect, logged.
inline const platform::BLEUuid kInfoChar =
    platform::BLEUuid::Parse("99564A02-DC01-4D3C-B04E-3BB1EF0571B2");
// Read once at connect, logged; then the mode byte 0x01 is written.
inline const platform::BLEUuid kBrspModeChar =
    platform::BLEUuid::Parse("A87988B9-694C-479C-900E-95DFA6C00A24");
// The host writes outgoing bytes here.
inline const platform::BLEUuid kRxChar =
    platform::BLEUuid::Parse("BF03260C-7205-4C25-AF43-93B1C299D159");
// The device notifies incoming bytes here.
inline const platform::BLEUuid kTxChar =
    platform::BLEUuid::Parse("18CDA784-4BD3-4370-85BB-BFED91EC86AF");
// Read once at connect, logged.
inline const platform::BLEUuid kCtsChar =
    platform::BLEUuid::Parse("0A1934F5-24B8-4F13-9842-37BB167C6AFF");
// The device's flow control: read at connect and notified; sending is
// allowed while its first byte is 0.
inline const platform::BLEUuid kRtsChar =
    platform::BLEUuid::Parse("FDD6B4D3-046D-4330-BDEC-1FD0C90CB43B");

// The mode byte written to the mode characteristic at connect.
inline constexpr uint8_t kSerialMode = 0x01;

}  // namespace velmora::ble
