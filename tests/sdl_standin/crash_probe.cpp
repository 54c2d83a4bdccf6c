// A small program for the tests of the run log, the panic hook and SDL3's
// loading: each mode does what start-up would, in a fresh process whose
// executable folder and working folder the test chooses.
//
//   crash_probe panic <title> <message>   run log in the working folder, hook installed,
//                                         a panic on a second thread; exit 1
//   crash_probe error-box <title> <text>  show_error_box; exit 0, or 101 when it stops
//   crash_probe pref-log <title>          run log with no base folder, so in SDL3's
//                                         preference folder; prints the log's path
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>

#include "host/sdl/sdl3.h"
#include "host/video/error_box.h"
#include "base/panic.h"
#include "start/panic_hook.h"
#include "base/run_log.h"

namespace {

int panic_on_second_thread(const std::string& title, const std::string& message) {
  recomp::open_run_log(title, "1.2.3", std::filesystem::current_path(),
                       [&] { return recomp::sdl_pref_folder(title); });
  recomp::write_run_log_line("started");
  recomp::install_panic_hook(title);
  bool stopped = false;
  std::thread game([&] {
    try {
      recomp::panic(message);
    } catch (const recomp::Panic&) {
      stopped = true;
    }
  });
  game.join();
  return stopped ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view mode = argc > 1 ? argv[1] : "";
  try {
    if (mode == "panic" && argc == 4) return panic_on_second_thread(argv[2], argv[3]);
    if (mode == "error-box" && argc == 4) {
      recomp::show_error_box(argv[2], argv[3]);
      return 0;
    }
    if (mode == "pref-log" && argc == 3) {
      const std::string title = argv[2];
      recomp::open_run_log(title, "1.2.3", std::nullopt, [&] { return recomp::sdl_pref_folder(title); });
      const auto path = recomp::run_log_path();
      std::printf("%s\n", path ? path->c_str() : "none");
      return 0;
    }
  } catch (const recomp::Panic&) {
    return 101;
  }
  std::fprintf(stderr, "usage: crash_probe panic|error-box <title> <text> | pref-log <title>\n");
  return 2;
}
