/* An SDL3 of the machine's as the tests must never meet it: loaded, it adds
 * "<process id> <program>" to the file SDL3_MARKS names, and it keeps an
 * allocation it never frees, as the system's SDL3 and the libraries it brings
 * along do (the leak checker reports it in any process that loads this). */
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

static void* volatile kept;

__attribute__((constructor)) static void loaded(void) {
  const char* marks = getenv("SDL3_MARKS");
  if (marks != NULL) {
    char program[4096] = "";
    const ssize_t length = readlink("/proc/self/exe", program, sizeof program - 1);
    if (length > 0) program[length] = '\0';
    FILE* file = fopen(marks, "a");
    if (file != NULL) {
      fprintf(file, "%d %s\n", (int)getpid(), program);
      fclose(file);
    }
  }
  kept = malloc(1200);
  kept = NULL;
}
