/* The library's flat function interface, for outside programs that do not use
 * its classes (C or any language that calls C): one serial connection, motion,
 * analog and status samples copied into caller-owned arrays of doubles, the
 * orientation switches, a data-acquisition channel's front-end settings and a
 * firmware update.
 *
 * Text is zero-terminated UTF-8; node IDs and counts are unsigned 32-bit.
 * Arrays are row-major: row r starts at element r * (row width). A value the
 * row's sample does not have is a quiet NaN. No function lets an error out:
 * a failure is written to the library's diagnostics log and the function
 * answers false, 0 or nothing.
 *
 * The functions may be called from several threads; a reader with a long
 * timeout keeps its own thread waiting.
 *
 * There is no teardown call: once the program's main thread has called a
 * function here, the program's end through that thread (main returns, or it
 * calls exit) first closes the connections and stops the library's threads,
 * before the process's static objects are destroyed. */
#ifndef VELMORA_FLAT_H
#define VELMORA_FLAT_H

#include <stdbool.h>
#include <stdint.h>

#define VELMORA_FLAT_API __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

/* Opens (connect true) the serial port at 460800 baud with hardware flow
 * control, or closes it. A connect starts a fresh listener for the status
 * rows and the firmware update state; a disconnect drops it and the port's
 * last samples. Closing a port never opened answers true. */
VELMORA_FLAT_API bool setConnection(const char* port, bool connect);

/* IMU row: time (s); accelerometer x y z; compass x y z; gyroscope x y z;
 * high-g accelerometer x y z; quaternion w x y z; pressure. */
VELMORA_FLAT_API int32_t getImuColumns(void);
/* Up to `count` rows of the node's newest samples, each group carried
 * forward from the last sample that had it. Waits for samples until `count`
 * rows are written or `timeoutMs` has passed (0: no time limit). Returns the
 * rows written. */
VELMORA_FLAT_API uint32_t getImuSamples(const char* port, uint32_t node, double* values,
                                        uint32_t count, uint32_t timeoutMs);
/* ADC row of `width` columns: time (s), then ADC channel 1 to width - 1.
 * Otherwise as getImuSamples, without carrying values forward. */
VELMORA_FLAT_API uint32_t getADCSamples(const char* port, uint32_t node, double* values,
                                        uint32_t count, uint32_t width, uint32_t timeoutMs);

/* Status row: time (s); battery voltage (status key 0); temperature (key 2);
 * external input (key 4); RSSI. */
VELMORA_FLAT_API int32_t getStatusColumns(void);
/* The status rows that arrived since the last call (the newest `count`), or
 * the last known row again when none arrived. Never waits. 0 without a
 * connection made by setConnection. */
VELMORA_FLAT_API uint32_t getStatusSamples(const char* port, uint32_t node, double* values,
                                           uint32_t count);

/* Starts the orientation computation of every node of the port anew. */
VELMORA_FLAT_API bool resetOrientationAlgorithm(const char* port);
/* Switches orientation computation; always true. */
VELMORA_FLAT_API bool setOrientationSettings(bool enable, bool useCompass,
                                             bool enableBiasEstimation, bool resetInRest);

/* Rewrites the front end of data-acquisition channel `channel` (and of every
 * channel of a non-zero `instanceMask`) and the bipolar supply voltages, and
 * sends both configurations to the node. Modes: 0 and 1 voltage inputs with
 * the given coupling, 2 current source of `current` mA, 3 and 4 the other
 * front ends. False when the node lacks the channel or its power management,
 * or when a send fails. */
VELMORA_FLAT_API bool updateZuvoSettings(const char* port, uint32_t node, int32_t channel,
                                         int32_t instanceMask, bool enableSampling, uint16_t gain,
                                         float bias, float supplyVoltage0, float supplyVoltage1,
                                         float current, bool selectACDC, int32_t mode);

/* Starts reprogramming the node with a firmware package; `checks` switches
 * the hardware, revision, firmware and component checks. Returns at once. */
VELMORA_FLAT_API void firmwareUpdate(const char* port, uint32_t node, const char* packageFile,
                                     bool checks);
/* 0 idle or finished, 1 running, 2 failed; 0 without a connection made by
 * setConnection. */
VELMORA_FLAT_API uint32_t getFirmwareUpdateStatus(void);

/* The clock of the readers' timeouts: milliseconds from any fixed start.
 * NULL restores the steady system clock. */
typedef uint64_t (*VelmoraFlatClock)(void* context);
VELMORA_FLAT_API void setFlatInterfaceClock(VelmoraFlatClock clock, void* context);

#ifdef __cplusplus
}
#endif

#endif /* VELMORA_FLAT_H */
