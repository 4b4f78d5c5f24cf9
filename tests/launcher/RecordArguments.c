/* A stand-in for the GUI program in the launcher's tests: writes its working
 * directory and its arguments, argv[0] included, each ended by a zero byte,
 * to the file VELMORA_STUB_RECORD names, and exits with the status
 * VELMORA_STUB_STATUS gives (0 without it). Without a record file it exits
 * with 100. It prints nothing. */
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static int WriteEntry(FILE* record, const char* text) {
  return fwrite(text, 1, strlen(text) + 1, record) == strlen(text) + 1;
}

int main(int argc, char** argv) {
  const char* recordPath = getenv("VELMORA_STUB_RECORD");
  if (recordPath == NULL) return 100;
  FILE* record = fopen(recordPath, "wb");
  if (record == NULL) return 101;
  char directory[PATH_MAX];
  int written = getcwd(directory, sizeof directory) != NULL && WriteEntry(record, directory);
  for (int i = 0; written && i < argc; ++i) written = WriteEntry(record, argv[i]);
  if (fclose(record) != 0 || !written) return 102;
  const char* status = getenv("VELMORA_STUB_STATUS");
  return status != NULL ? atoi(status) : 0;
}
