/* A file chooser that stays open: what the SDL3 stand-in runs in the place
 * of zenity, named "zenity" in a folder of its own. It writes its process id
 * to the file FAKE_ZENITY_PID_FILE names, then waits to be ended; with
 * FAKE_ZENITY_IGNORES_TERM set it ignores SIGTERM. It ends by itself after
 * 30 seconds, so that a test that fails leaves nothing behind for long. */
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

int main(void) {
  if (getenv("FAKE_ZENITY_IGNORES_TERM") != NULL) signal(SIGTERM, SIG_IGN);
  const char* pid_file = getenv("FAKE_ZENITY_PID_FILE");
  if (pid_file != NULL) {
    FILE* file = fopen(pid_file, "w");
    if (file != NULL) {
      fprintf(file, "%d\n", (int)getpid());
      fclose(file);
    }
  }
  alarm(30);
  for (;;) pause();
}
