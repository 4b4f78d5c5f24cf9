// The expected sample interval of a node: the time within which new data of
// the node is due, worked out from its configuration and the kind of its
// connection. The GUI timer reports a node silent for longer; 0 means no
// interval is known and no silence check is made. Window-free.
#pragma once

#include <cstdint>
#include <map>
#include <optional>

#include "data/DeviceInfo.h"
#include "data/VelmoraConfig.h"
#include "data/config/ConfigChannel.h"
#include "data/config/GlobalSamplingConfig.h"

// The transmit medium a node's data needs to reach this computer over a
// connection of `kind`: serial for a serial port, radio through a gateway,
// Bluetooth for either Bluetooth kind; none for the other kinds.
std::optional<velmora::TransmitType> RequiredTransmitType(velmora::DeviceConnection kind);

// m / freq seconds, m being the configuration's lowest modulo or the smaller
// modulo of a custom channel registered for the node; 0 when the
// configuration has no global sampling record, sampling or transmitting is
// off, the frequency is 0, or the node does not transmit over the medium
// its connection needs.
double ExpectedSampleInterval(const velmora::VelmoraConfig& config, velmora::DeviceConnection kind,
                              const std::map<uint32_t, velmora::Channel>& customChannels);
