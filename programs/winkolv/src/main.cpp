// The program's entry: hands the description to start-up.
#include <cstdio>

#include "program.h"
#include "start/startup.h"

int main(int argc, char** argv) {
  const auto arguments = recomp::collect_arguments(argc, argv);
  if (!arguments) {
    std::fprintf(stderr, "an argument isn't valid UTF-8 text\n");
    return 101;
  }
  return recomp::run_program(kolv::program_description(), *arguments);
}
