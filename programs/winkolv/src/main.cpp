// The program's entry: start-up is not built yet, so it says so and stops.
#include <cstdio>

int main() {
  std::fprintf(stderr, "Kolv: the program's start-up isn't built yet; only the execution core and its tests exist.\n");
  return 1;
}
