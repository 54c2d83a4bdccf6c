/* Whether a program started now would find an SDL3 of the machine's: ends
 * with 0 when "libSDL3.so.0" or "libSDL3.so" loads by its name, else with 1.
 * A process of its own, so that the library never enters the test program,
 * whose own loads of SDL3 are answered by its stand-in. It ends without
 * running the library's or the leak checker's exit handlers. */
#include <dlfcn.h>
#include <unistd.h>

int main(void) {
  const char* names[] = {"libSDL3.so.0", "libSDL3.so"};
  for (unsigned i = 0; i < sizeof names / sizeof names[0]; ++i) {
    if (dlopen(names[i], RTLD_LAZY) != NULL) _exit(0);
  }
  _exit(1);
}
