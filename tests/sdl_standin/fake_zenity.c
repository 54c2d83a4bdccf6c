/* A file chooser or message box for the SDL3 stand-in to run in the place of
 * zenity, named "zenity" in a folder of its own. With FAKE_ZENITY_EXIT set it
 * ends at once with that status, printing nothing, as zenity does when the
 * player cancels (1) or closes the box, or when it fails. Otherwise it stays
 * open: it writes its process id to the file FAKE_ZENITY_PID_FILE names,
 * then waits to be ended; with FAKE_ZENITY_IGNORES_TERM set it ignores
 * SIGTERM. It ends by itself after 30 seconds, so that a test that fails
 * leaves nothing behind for long. */
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

int main(void) {
  const char* exit_status = getenv("FAKE_ZENITY_EXIT");
  if (exit_status != NULL) return atoi(exit_status);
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
