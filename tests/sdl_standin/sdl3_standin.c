/* A stand-in for SDL3 in tests: the few functions the runtime looks up,
 * each answering as SDL3 documents and appending one line per call to the
 * file named by SDL_STANDIN_CALLS. Built without SDL_ShowSimpleMessageBox
 * when STANDIN_WITHOUT_MESSAGE_BOX is defined. */
#include <stdbool.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#define EXPORTED __attribute__((visibility("default")))

typedef struct SDL_Window SDL_Window;

/* Writes the text with "\\" and line feeds escaped, so each call stays one line. */
static void put_escaped(FILE* file, const char* text) {
  if (text == NULL) {
    fputs("(null)", file);
    return;
  }
  for (; *text != '\0'; ++text) {
    if (*text == '\n') {
      fputs("\\n", file);
    } else if (*text == '\\') {
      fputs("\\\\", file);
    } else {
      fputc(*text, file);
    }
  }
}

static FILE* open_call_record(void) {
  const char* path = getenv("SDL_STANDIN_CALLS");
  return path == NULL ? NULL : fopen(path, "a");
}

#ifndef STANDIN_WITHOUT_MESSAGE_BOX
EXPORTED bool SDL_ShowSimpleMessageBox(uint32_t flags, const char* title, const char* message, SDL_Window* window) {
  FILE* record = open_call_record();
  if (record != NULL) {
    fprintf(record, "SDL_ShowSimpleMessageBox flags=0x%x window=%s title=", (unsigned)flags,
            window == NULL ? "none" : "some");
    put_escaped(record, title);
    fputs(" message=", record);
    put_escaped(record, message);
    fputc('\n', record);
    fclose(record);
  }
  return true;
}
#endif

/* "<working folder>/pref/<org>/<app>/", created as needed, ending with "/". */
EXPORTED char* SDL_GetPrefPath(const char* org, const char* app) {
  FILE* record = open_call_record();
  if (record != NULL) {
    fputs("SDL_GetPrefPath org=", record);
    put_escaped(record, org);
    fputs(" app=", record);
    put_escaped(record, app);
    fputc('\n', record);
    fclose(record);
  }
  if (org == NULL || app == NULL) return NULL;
  char here[4096];
  if (getcwd(here, sizeof here) == NULL) return NULL;
  size_t size = strlen(here) + strlen(org) + strlen(app) + 16;
  char* path = malloc(size);
  if (path == NULL) return NULL;
  snprintf(path, size, "%s/pref", here);
  mkdir(path, 0777);
  snprintf(path, size, "%s/pref/%s", here, org);
  mkdir(path, 0777);
  snprintf(path, size, "%s/pref/%s/%s/", here, org, app);
  if (mkdir(path, 0777) != 0 && access(path, W_OK) != 0) {
    free(path);
    return NULL;
  }
  return path;
}

EXPORTED void SDL_free(void* mem) {
  FILE* record = open_call_record();
  if (record != NULL) {
    fputs(mem == NULL ? "SDL_free null\n" : "SDL_free pointer\n", record);
    fclose(record);
  }
  free(mem);
}
