/* An audit module of the system loader (LD_AUDIT, rtld-audit(7)) for the
 * programs that the tests start: in them SDL3 loads only by its path (a copy
 * beside the program) or from the folders that KOLV_TEST_SDL3_FOLDERS lists
 * (separated by ":"), never from where the machine keeps its own: the loader's
 * cache, its default folders, a program's run path or a library path that the
 * developer set. The test alone decides which SDL3 a program meets, or that it
 * meets none, whatever the machine has installed. Every other library is
 * searched as ever. */
#define _GNU_SOURCE
#include <link.h>
#include <stdlib.h>
#include <string.h>

unsigned int la_version(unsigned int version) { return version < LAV_CURRENT ? version : LAV_CURRENT; }

/* "libSDL3.so", "libSDL3.so.0", "libSDL3.so.0.<version>", in any folder. */
static int names_sdl3(const char* path) {
  const char* slash = strrchr(path, '/');
  return strncmp(slash != NULL ? slash + 1 : path, "libSDL3.", 8) == 0;
}

static int in_listed_folder(const char* path) {
  const char* folders = getenv("KOLV_TEST_SDL3_FOLDERS");
  const char* slash = strrchr(path, '/');
  if (folders == NULL || slash == NULL) return 0;
  const size_t length = (size_t)(slash - path);
  for (const char* folder = folders; *folder != '\0';) {
    const char* end = strchr(folder, ':');
    if (end == NULL) end = folder + strlen(folder);
    if ((size_t)(end - folder) == length && strncmp(folder, path, length) == 0) return 1;
    folder = *end == ':' ? end + 1 : end;
  }
  return 0;
}

/* Called with the name asked for (LA_SER_ORIG), then with each place the
 * loader is about to try; a null answer skips that place. */
char* la_objsearch(const char* name, uintptr_t* cookie, unsigned int flag) {
  (void)cookie;
  if (flag == LA_SER_ORIG || !names_sdl3(name) || in_listed_folder(name)) return (char*)name;
  return NULL;
}
