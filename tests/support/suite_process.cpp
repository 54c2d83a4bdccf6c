// Linked into every test program: SDL3 is the stand-in of tests/sdl_standin
// whether or not the machine has an SDL3 of its own, and each test starts from
// the process state the program started with, whatever ran before it.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "base/panic.h"
#include "base/run_log.h"
#include "host/launcher/launcher_window.h"

extern char** environ;

namespace recomp::testing {
namespace {

// What a test may change of the process and is put back after it.
struct ProcessState {
  std::filesystem::path working_folder;
  std::map<std::string, std::string> environment;
  PanicHook panic_hook = nullptr;
};

// Loaded before any test. The stand-in carries SDL3's file name as its own,
// so the program's every later load of "libSDL3.so.0" (and a forked child's)
// gets it back instead of searching the library path and the system.
void* load_standin() {
  void* handle = dlopen(KOLV_SDL3_STANDIN, RTLD_NOW);
  if (handle == nullptr) {
    std::fprintf(stderr, "the SDL3 stand-in doesn't load: %s\n", dlerror());
    std::abort();
  }
  return handle;
}

void* const standin = load_standin();

template <typename Fn>
Fn standin_function(const char* name) {
  return reinterpret_cast<Fn>(dlsym(standin, name));
}

std::map<std::string, std::string> environment_now() {
  std::map<std::string, std::string> variables;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    const auto equals = text.find('=');
    if (equals != std::string::npos) variables.emplace(text.substr(0, equals), text.substr(equals + 1));
  }
  return variables;
}

ProcessState save_process_state();
void restore_process_state(const ProcessState& state);

class SuiteProcess : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo&) override {
    reset_standin();
    saved_ = save_process_state();
  }
  // The process-wide pieces that only start-up sets, once, start unset again.
  void OnTestEnd(const ::testing::TestInfo&) override {
    restore_process_state(saved_);
    forget_run_log();
    forget_launcher_style();
    reset_standin();
  }

 private:
  static void reset_standin() {
    if (const auto reset = standin_function<void (*)()>("standin_reset")) reset();
    if (const auto reset_audio = standin_function<void (*)(const char*)>("standin_audio_reset"))
      reset_audio(nullptr);
  }

  ProcessState saved_;
};

const bool registered = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new SuiteProcess);
  return true;
}();

ProcessState save_process_state() {
  ProcessState state;
  std::error_code error;
  state.working_folder = std::filesystem::current_path(error);
  state.environment = environment_now();
  state.panic_hook = set_panic_hook(nullptr);
  set_panic_hook(state.panic_hook);
  return state;
}

void restore_process_state(const ProcessState& state) {
  set_panic_hook(state.panic_hook);
  std::error_code error;
  if (!state.working_folder.empty() && state.working_folder != std::filesystem::current_path(error)) {
    if (chdir(state.working_folder.c_str()) != 0) std::perror("the test's working folder can't be put back");
  }
  const auto now = environment_now();
  for (const auto& [name, value] : now)
    if (!state.environment.contains(name)) ::unsetenv(name.c_str());
  for (const auto& [name, value] : state.environment) {
    const auto current = now.find(name);
    if (current == now.end() || current->second != value) ::setenv(name.c_str(), value.c_str(), 1);
  }
}

}  // namespace
}  // namespace recomp::testing
