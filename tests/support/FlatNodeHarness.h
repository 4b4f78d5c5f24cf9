/* What a C test of the flat interface needs from the C++ side: a simulated
 * node on a pseudo-terminal (the serial port the interface opens), samples
 * placed in the library's sample buffers, and firmware-update reports handed
 * to the listeners as the library hands them. */
#ifndef VELMORA_FLAT_NODE_HARNESS_H
#define VELMORA_FLAT_NODE_HARNESS_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct FlatNode FlatNode;

/* A gateway with one accelerometer node behind a pseudo-terminal; `path`
 * receives the serial device to open. */
FlatNode* flatNodeStart(uint32_t node, char* path, size_t room);
/* A data-acquisition node: channel 1 (input stage and hardware gain items
 * only) and, with `power`, power management with bipolar supplies 0 and 1. */
FlatNode* flatDaqNodeStart(uint32_t node, bool power, char* path, size_t room);

/* What the node received in its last channel and power configurations. */
typedef struct {
  uint32_t sets; /* configuration sets written to the node */
  bool selectACDC;
  uint32_t activeFrontEnd;
  bool enable200InputImp;
  bool currentSourceOn;
  double current;
  uint32_t gain;
  double bias;
  bool enableSampling;
  uint32_t instanceMask;
  double supply0Pos, supply0Neg, supply1Pos, supply1Neg;
} FlatDaqWrite;
/* Waits (with a watchdog) until `sets` sets have reached the node; fills
 * `out` from the last channel and power sets among them. */
bool flatDaqNodeWrites(FlatNode* node, uint32_t sets, FlatDaqWrite* out);
/* How many configuration sets reached the node so far. */
uint32_t flatNodeSetsWritten(FlatNode* node);

/* After the connect: waits (with a watchdog) until the library knows the
 * node's identity and configuration and has its status answer (a status
 * response, which the flat interface keeps as a status row). */
bool flatNodeWaitKnown(FlatNode* node);
/* `messages` sample messages of `perMessage` accelerometer samples, as fast
 * as the gateway goes. */
void flatNodeStream(FlatNode* node, uint32_t messages, uint32_t perMessage);
/* The same at `samplesPerSecond`: a node that keeps streaming for a while. */
void flatNodeStreamAt(FlatNode* node, double samplesPerSecond, uint32_t messages,
                      uint32_t perMessage);
/* Waits (with a watchdog) until the node was asked for its configuration: a
 * connection, of this process or of another one, has opened the port and
 * identifies the node. */
bool flatNodeWaitAsked(FlatNode* node);
/* `count` status responses (service command 8) of the node carrying the
 * three status bytes. */
void flatNodeSendStatusResponses(FlatNode* node, uint32_t count, uint8_t b0, uint8_t b1,
                                 uint8_t b2);
/* Waits (with a watchdog) until `count` status responses of the node (the
 * connection's own request's answer included) have reached the connection's
 * listeners since the start. */
bool flatNodeWaitStatusResponses(FlatNode* node, uint32_t count);
/* Waits (with a watchdog) until `count` samples of the node have reached the
 * connection's listeners since the start. */
bool flatNodeWaitSamples(FlatNode* node, uint32_t count);
void flatNodeStop(FlatNode* node);

/* One sample into the library's buffer of (port, node). Groups: bit 0
 * accelerometer (ax, ay, az), bit 1 gyroscope (gx, gy, gz); `adcChannels`
 * ADC channels 1..n with value channel * 10 + time. */
void flatBufferSample(const char* port, uint32_t node, double time, bool timeValid, uint32_t groups,
                      double x, double y, double z, uint32_t adcChannels);

/* A firmware-update report to the listeners for all ports. */
void flatDeliverFirmwareReport(uint32_t node, int32_t infoType, bool success, const char* text);

/* How many listeners a connection opened now would take for all ports. */
uint32_t flatListenersForAllPorts(void);

/* Ends every connection (and waits for them). */
void flatCloseAll(void);

#ifdef __cplusplus
}
#endif

#endif
