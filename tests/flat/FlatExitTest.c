/* Outside programs that end as C programs do: they return from main right
 * after using the flat interface, with no teardown call. Each one is a child
 * process that opens a serial connection to a streaming node, takes a few
 * rows, and returns from main either right after closing the connection or
 * while the node still streams. The library's threads must be stopped before
 * the child's static objects are destroyed; under AddressSanitizer a thread
 * that reaches a freed registry ends the child with a report and a non-zero
 * status.
 *
 * This process plays the nodes (on pseudo-terminals) and checks how each
 * child ended. */
#include <errno.h>
#include <stdbool.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include "dll/VelmoraFlat.h"
#include "support/FlatNodeHarness.h"

#define IMU 18
#define RUNS_PER_WAY 5
#define CHILDREN (2 * RUNS_PER_WAY)
#define NODE 5

enum Way { AFTER_DISCONNECT = 0, WHILE_STREAMING = 1 };
static const char* const wayNames[] = {"right after a disconnect", "while streaming"};

/* Exit statuses of a child that did not get as far as its exit. */
enum { NO_PATH = 10, NO_CONNECTION = 11, NO_ROWS = 12, NO_DISCONNECT = 13 };

/* The outside program: the port's path comes through `pathIn`. */
static int OutsideProgram(enum Way way, int pathIn) {
  /* A hang (at exit too) fails the run instead of holding up the test. */
  alarm(60);
  char path[256];
  size_t got = 0;
  while (got < sizeof path) {
    const ssize_t n = read(pathIn, path + got, 1);
    if (n == 1 && path[got] == '\0') break;
    if (n == 1) ++got;
    if (n == 0 || (n < 0 && errno != EINTR)) return NO_PATH;
  }
  if (got == sizeof path) return NO_PATH;
  close(pathIn);
  if (!setConnection(path, true)) return NO_CONNECTION;
  double rows[4 * IMU];
  if (getImuSamples(path, NODE, rows, 4, 20000) != 4) return NO_ROWS;
  if (way == AFTER_DISCONNECT && !setConnection(path, false)) return NO_DISCONNECT;
  return 0;
}

int main(void) {
  pid_t children[CHILDREN];
  int pathOut[CHILDREN];
  /* Every child is forked before this process starts a thread (the nodes
   * run threads): a child gets only the thread that forked it. */
  for (int i = 0; i < CHILDREN; ++i) {
    int fds[2];
    if (pipe(fds) != 0) {
      perror("pipe");
      return 1;
    }
    const pid_t pid = fork();
    if (pid < 0) {
      perror("fork");
      return 1;
    }
    if (pid == 0) {
      for (int j = 0; j < i; ++j) close(pathOut[j]);
      close(fds[1]);
      /* Returns from main: the way every C program ends. */
      return OutsideProgram((enum Way)(i % 2), fds[0]);
    }
    close(fds[0]);
    children[i] = pid;
    pathOut[i] = fds[1];
  }

  int failures = 0;
  for (int i = 0; i < CHILDREN; ++i) {
    const enum Way way = (enum Way)(i % 2);
    char path[256];
    FlatNode* node = flatNodeStart(NODE, path, sizeof path);
    const size_t length = strlen(path) + 1;
    const bool sent = write(pathOut[i], path, length) == (ssize_t)length;
    close(pathOut[i]);
    /* The node streams from the connection's first request on, for longer
     * than the child lives. */
    const bool asked = sent && flatNodeWaitAsked(node);
    if (asked) flatNodeStreamAt(node, 200.0, 2000, 4);
    int status = 0;
    while (waitpid(children[i], &status, 0) < 0 && errno == EINTR) {
    }
    flatNodeStop(node);
    if (!asked) {
      fprintf(stderr, "run %d (%s): the child never opened the port\n", i, wayNames[way]);
      ++failures;
    }
    if (WIFSIGNALED(status)) {
      fprintf(stderr, "run %d (%s): the child ended by signal %d\n", i, wayNames[way],
              WTERMSIG(status));
      ++failures;
    } else if (WEXITSTATUS(status) != 0) {
      fprintf(stderr, "run %d (%s): the child exited with %d\n", i, wayNames[way],
              WEXITSTATUS(status));
      ++failures;
    }
  }
  if (failures != 0) {
    fprintf(stderr, "%d of %d runs failed\n", failures, CHILDREN);
    return 1;
  }
  printf("flat interface exits: %d runs ended cleanly\n", CHILDREN);
  return 0;
}
