/* The flat function interface as a C program calls it, against the shared
 * library: a node on a pseudo-terminal for the connection, the library's
 * sample buffers for the array readers, and firmware-update reports through
 * the connection registry. */
#include <math.h>
#include <stdbool.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "dll/VelmoraFlat.h"
#include "support/FlatNodeHarness.h"

static int failures = 0;

#define CHECK(cond)                                                            \
  do {                                                                         \
    if (!(cond)) {                                                             \
      fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
      ++failures;                                                              \
    }                                                                          \
  } while (0)

#define IMU 18

/* The standard quiet NaN: sign clear, exponent all ones, top mantissa bit. */
static bool IsQuietNaN(double v) {
  uint64_t bits;
  memcpy(&bits, &v, sizeof bits);
  return bits == 0x7FF8000000000000ULL;
}

/* A manual clock: every reading moves it on by `step` ms. */
typedef struct {
  uint64_t now;
  uint64_t step;
  uint32_t reads;
} StepClock;

static uint64_t ReadStepClock(void* context) {
  StepClock* clock = (StepClock*)context;
  ++clock->reads;
  clock->now += clock->step;
  return clock->now;
}

static void NeutralAnswers(void) {
  double values[IMU * 2];
  for (int i = 0; i < IMU * 2; ++i) values[i] = 7.0;
  CHECK(getImuColumns() == 18);
  CHECK(getStatusColumns() == 5);
  CHECK(getImuSamples(NULL, 1, values, 2, 10) == 0);
  CHECK(getImuSamples("", 1, values, 2, 10) == 0);
  CHECK(getImuSamples("buf", 1, NULL, 2, 10) == 0);
  CHECK(getImuSamples("buf", 1, values, 0, 10) == 0);
  CHECK(getADCSamples("buf", 1, values, 2, 0, 10) == 0);
  CHECK(values[0] == 7.0 && values[IMU * 2 - 1] == 7.0);
  CHECK(!setConnection(NULL, true));
  CHECK(!resetOrientationAlgorithm(""));
  CHECK(resetOrientationAlgorithm("nothing-here"));
  CHECK(setOrientationSettings(true, false, true, false));
  CHECK(setOrientationSettings(false, false, false, false));
  /* Nothing to report before any connection was made. */
  CHECK(getStatusSamples("buf", 1, values, 2) == 0);
  CHECK(getFirmwareUpdateStatus() == 0);
  /* Closing a port never opened succeeds. */
  CHECK(setConnection("never-opened", false));
  CHECK(!updateZuvoSettings("never-opened", 1, 1, 0, true, 1, 0.0f, 5.0f, 5.0f, 4.0f, false, 2));
  firmwareUpdate(NULL, 1, "x.fwu", true);
  firmwareUpdate("p", 1, NULL, true);
}

/* Rows from the buffered samples: NaN where a group never came, the
 * accelerometer carried forward, a sample without a valid time writing no
 * row, ADC channels beyond the width left out. */
static void ArraysFromBufferedSamples(void) {
  const char* port = "buffered";
  double rows[4 * IMU];
  flatBufferSample(port, 3, 1.0, true, 1, 0.5, 0.25, -1.0, 0);  /* accelerometer */
  flatBufferSample(port, 3, 1.5, false, 2, 9.0, 9.0, 9.0, 0);   /* no valid time */
  flatBufferSample(port, 3, 2.0, true, 2, 10.0, 20.0, 30.0, 0); /* gyroscope only */
  CHECK(getImuSamples(port, 3, rows, 4, 50) == 2);
  CHECK(rows[0] == 1.0 && rows[1] == 0.5 && rows[2] == 0.25 && rows[3] == -1.0);
  CHECK(IsQuietNaN(rows[4]) && IsQuietNaN(rows[7]) && IsQuietNaN(rows[17]));
  CHECK(rows[IMU] == 2.0);
  CHECK(rows[IMU + 1] == 0.5 && rows[IMU + 3] == -1.0); /* carried forward */
  CHECK(rows[IMU + 7] == 10.0 && rows[IMU + 9] == 30.0);
  CHECK(IsQuietNaN(rows[IMU + 4]) && IsQuietNaN(rows[IMU + 13]));

  double adc[2 * 4];
  flatBufferSample(port, 4, 3.0, true, 0, 0, 0, 0, 8);
  CHECK(getADCSamples(port, 4, adc, 2, 4, 50) == 1);
  CHECK(adc[0] == 3.0 && adc[1] == 13.0 && adc[2] == 23.0 && adc[3] == 33.0);
}

/* Timeouts run on the interface's clock: a silent node gives up once more
 * than the timeout has passed on it. */
static void TimeoutsOnTheClock(void) {
  double rows[IMU];
  StepClock clock = {0, 10, 0};
  setFlatInterfaceClock(ReadStepClock, &clock);
  CHECK(getImuSamples("silent", 1, rows, 1, 100) == 0);
  /* start, then readings at 10, 20, ... 110: past 100 after eleven. */
  CHECK(clock.reads == 12);
  clock.reads = 0;
  CHECK(getADCSamples("silent", 1, rows, 1, 3, 35) == 0);
  CHECK(clock.reads == 5);
  setFlatInterfaceClock(NULL, NULL);
}

/* The firmware-update state follows the reports of the run. */
static void FirmwareStatus(void) {
  static const struct {
    int32_t type;
    bool success;
    const char* text;
    uint32_t status;
  } reports[] = {
      {0, true, "Validating and Reprogramming...", 1},
      {5, true, "step", 1},
      {13, false, "failed", 2},
      {14, true, "step", 2}, /* a later step leaves a failure as it is */
      {13, true, "ok", 1},
      {15, true, "OK", 0},
      {16, false, "timeout", 2},
      {17, true, "other", 2},
      {15, true, "not quite", 1},
  };
  for (size_t i = 0; i < sizeof reports / sizeof reports[0]; ++i) {
    flatDeliverFirmwareReport(1, reports[i].type, reports[i].success, reports[i].text);
    if (getFirmwareUpdateStatus() != reports[i].status) {
      fprintf(stderr, "report %zu (type %d): status %u, expected %u\n", i, reports[i].type,
              getFirmwareUpdateStatus(), reports[i].status);
      ++failures;
    }
  }
}

/* A real serial connection to a streaming node: its rows, and the listener
 * living from a connect to the disconnect (a reconnect starts a fresh one). */
static void LiveNode(void) {
  char path[256];
  FlatNode* node = flatNodeStart(5, path, sizeof path);
  CHECK(setConnection(path, true));
  CHECK(flatNodeWaitKnown(node));
  double status[5];
  CHECK(getStatusSamples(path, 9, status, 1) == 0); /* no status of that node */
  /* A status response makes a row although the node streams no status: the
   * one the connection asked for, then one more. */
  CHECK(getStatusSamples(path, 5, status, 3) == 1);
  const double validated = status[1];
  flatNodeSendStatusResponses(node, 1, 0x80, 0x40, 0x01);
  CHECK(flatNodeWaitStatusResponses(node, 2));
  double again[5];
  CHECK(getStatusSamples(path, 5, status, 3) == 1);
  CHECK(status[0] == 0.0 && !isnan(status[1]) && !isnan(status[2]) && IsQuietNaN(status[4]));
  CHECK(status[1] != validated);
  /* Nothing new: the last row again. */
  CHECK(getStatusSamples(path, 5, again, 3) == 1);
  CHECK(memcmp(status, again, sizeof again) == 0);
  /* 1200 unread rows, one response at a time: at most 1000 are kept (they
   * are dropped 100 at a time from the oldest end). */
  flatNodeSendStatusResponses(node, 1200, 0x80, 0x40, 0x01);
  CHECK(flatNodeWaitStatusResponses(node, 1202));
  static double many[2000 * 5];
  const uint32_t kept = getStatusSamples(path, 5, many, 2000);
  CHECK(kept > 900 && kept <= 1000);
  CHECK(many[(kept - 1) * 5 + 1] == status[1]);
  flatNodeStream(node, 10, 4);
  double rows[10 * IMU];
  /* Timeout 0: waits until ten rows are there (the newest samples). */
  CHECK(getImuSamples(path, 5, rows, 10, 0) == 10);
  for (int r = 0; r < 10; ++r) {
    CHECK(!isnan(rows[r * IMU]) && !isnan(rows[r * IMU + 1]));
    CHECK(IsQuietNaN(rows[r * IMU + 4]) && IsQuietNaN(rows[r * IMU + 7]));
    CHECK(IsQuietNaN(rows[r * IMU + 13]) && IsQuietNaN(rows[r * IMU + 17]));
    CHECK(rows[r * IMU + 3] == 0.0); /* the stream sends z = 0 */
  }
  CHECK(getFirmwareUpdateStatus() == 0);
  FirmwareStatus();
  const uint32_t listeners = flatListenersForAllPorts();
  CHECK(setConnection(path, true)); /* connected again: still one listener */
  CHECK(flatListenersForAllPorts() == listeners);
  CHECK(setConnection(path, false));
  CHECK(flatListenersForAllPorts() == listeners - 1);
  CHECK(getFirmwareUpdateStatus() == 0); /* the listener went with the disconnect */
  flatDeliverFirmwareReport(5, 16, false, "timeout");
  CHECK(getFirmwareUpdateStatus() == 0);
  /* A reconnect starts a fresh listener. */
  CHECK(setConnection(path, true));
  CHECK(flatListenersForAllPorts() == listeners);
  CHECK(getFirmwareUpdateStatus() == 0);
  CHECK(setConnection(path, false));
  flatNodeStop(node);
}

/* The front end of a data-acquisition channel by mode, sent to the node as
 * a channel set and a power set. */
static void DaqChannelSettings(void) {
  static const struct {
    int32_t mode;
    bool selectACDC;
    /* what the node receives */
    bool acdc;
    uint32_t frontEnd;
    bool imp200;
    bool currentOn;
  } modes[] = {
      {0, true, true, 2, false, false}, {1, true, true, 1, false, false},
      {2, false, true, 1, false, true}, {3, true, false, 3, false, false},
      {4, true, false, 1, true, false},
  };
  char path[256];
  FlatNode* node = flatDaqNodeStart(7, true, path, sizeof path);
  CHECK(setConnection(path, true));
  CHECK(flatNodeWaitKnown(node));
  uint32_t sets = flatNodeSetsWritten(node);

  /* A channel the node does not have: nothing is sent. */
  CHECK(!updateZuvoSettings(path, 7, 3, 0, true, 2, 0.5f, 5.0f, 6.0f, 4.0f, false, 0));
  CHECK(flatNodeSetsWritten(node) == sets);

  for (size_t i = 0; i < sizeof modes / sizeof modes[0]; ++i) {
    CHECK(updateZuvoSettings(path, 7, 1, 0, true, (uint16_t)(10 + i), 0.5f, 5.0f, 6.0f, 4.0f,
                             modes[i].selectACDC, modes[i].mode));
    sets += 2;
    FlatDaqWrite w;
    if (!flatDaqNodeWrites(node, sets, &w)) {
      fprintf(stderr, "mode %d: the node did not get both sets\n", modes[i].mode);
      ++failures;
      continue;
    }
    if (w.selectACDC != modes[i].acdc || w.activeFrontEnd != modes[i].frontEnd ||
        w.enable200InputImp != modes[i].imp200 || w.currentSourceOn != modes[i].currentOn ||
        w.gain != 10 + i || w.bias != 0.5) {
      fprintf(stderr, "mode %d: acdc %d front end %u 200 %d current %d gain %u bias %f\n",
              modes[i].mode, w.selectACDC, w.activeFrontEnd, w.enable200InputImp, w.currentSourceOn,
              w.gain, w.bias);
      ++failures;
    }
    if (modes[i].mode == 2) CHECK(fabs(w.current - 0.004) < 1e-9);
    CHECK(w.supply0Pos == 5.0 && w.supply0Neg == -5.0 && w.supply1Pos == 6.0 &&
          w.supply1Neg == -6.0);
    CHECK(w.enableSampling && w.instanceMask == 1);
    CHECK(w.sets == sets); /* nothing more reached the node */
  }
  /* A mask makes the entry apply to every channel of it. */
  CHECK(updateZuvoSettings(path, 7, 1, 0x0F, false, 1, 0.0f, 5.0f, 6.0f, 0.0f, false, 0));
  FlatDaqWrite masked;
  CHECK(flatDaqNodeWrites(node, sets + 2, &masked));
  CHECK(masked.instanceMask == 0x0F && !masked.enableSampling);
  CHECK(setConnection(path, false));
  flatNodeStop(node);

  /* Without power management nothing is sent, not even the channel. */
  node = flatDaqNodeStart(8, false, path, sizeof path);
  CHECK(setConnection(path, true));
  CHECK(flatNodeWaitKnown(node));
  sets = flatNodeSetsWritten(node);
  CHECK(!updateZuvoSettings(path, 8, 1, 0, true, 2, 0.5f, 5.0f, 6.0f, 4.0f, false, 0));
  CHECK(setConnection(path, false));
  CHECK(flatNodeSetsWritten(node) == sets);
  flatNodeStop(node);
}

int main(void) {
  NeutralAnswers();
  ArraysFromBufferedSamples();
  TimeoutsOnTheClock();
  LiveNode();
  DaqChannelSettings();
  flatCloseAll();
  if (failures != 0) {
    fprintf(stderr, "%d check(s) failed\n", failures);
    return 1;
  }
  printf("flat interface: all checks passed\n");
  return 0;
}
