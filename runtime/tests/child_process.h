// Running a piece of a test, or a helper program, in a child process: for
// process-wide state (the run log, the panic hook, the working folder) that
// a test must not leave behind in the test program.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace recomp::testing {

// A fresh folder under the system's temporary folder, removed with its
// contents at the end of the test.
struct TempFolder {
  std::filesystem::path path;
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kolv-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    path = pattern;
  }
  ~TempFolder() {
    std::error_code error;
    std::filesystem::remove_all(path, error);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
};

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void write_file(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

struct ChildResult {
  int exit_code = -1;  // -1 when the child was killed by a signal
  int signal = 0;
  std::string out;
  std::string err;
};

// Whether the process has ended: gone, or a zombie that nobody has reaped.
inline bool has_ended(pid_t pid) {
  const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t name_end = stat.rfind(')');
  return stat.empty() || (name_end != std::string::npos && stat.substr(name_end + 2, 1) == "Z");
}

// Whether the process ends before the limit has passed.
inline bool ends_within(pid_t pid, std::chrono::milliseconds limit) {
  const auto give_up = std::chrono::steady_clock::now() + limit;
  while (!has_ended(pid)) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

namespace detail {

inline ChildResult wait_for_child(pid_t child, const std::filesystem::path& out, const std::filesystem::path& err) {
  ChildResult result;
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  result.out = read_file(out);
  result.err = read_file(err);
  return result;
}

// In the child: standard output and error into files, a time limit, the
// working folder.
inline void prepare_child(const std::filesystem::path& out, const std::filesystem::path& err,
                          const std::filesystem::path& working_folder, unsigned seconds) {
  const int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (out_fd < 0 || err_fd < 0 || dup2(out_fd, 1) < 0 || dup2(err_fd, 2) < 0) _exit(120);
  close(out_fd);
  close(err_fd);
  if (chdir(working_folder.c_str()) != 0) _exit(121);
  alarm(seconds);
}

// Sends the signal to the child once its standard output holds `ready` (or
// after the time limit's half, when it never does), then waits for it.
inline ChildResult signal_when_ready(pid_t child, const std::filesystem::path& out, const std::filesystem::path& err,
                                     const std::string& ready, int signal, unsigned seconds) {
  for (unsigned waited = 0; waited < seconds * 50; ++waited) {
    if (std::filesystem::exists(out) && read_file(out).find(ready) != std::string::npos) break;
    usleep(10'000);
  }
  kill(child, signal);
  return wait_for_child(child, out, err);
}

// Forks a child that runs `body` as run_in_child describes; the child's id.
inline pid_t start_child(const std::filesystem::path& working_folder, const std::function<int()>& body,
                         unsigned seconds, const std::filesystem::path& out, const std::filesystem::path& err) {
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    prepare_child(out, err, working_folder, seconds);
    const int code = body();
    std::fflush(nullptr);
    _exit(code);
  }
  return child;
}

}  // namespace detail

// Runs `body` in a forked child whose working folder is `working_folder`;
// its result is the child's exit status. Output is captured; a child that
// hangs is killed after the time limit.
inline ChildResult run_in_child(const std::filesystem::path& working_folder, const std::function<int()>& body,
                                unsigned seconds = 20) {
  TempFolder streams;
  const auto out = streams.path / "out", err = streams.path / "err";
  return detail::wait_for_child(detail::start_child(working_folder, body, seconds, out, err), out, err);
}

// The same, sending the signal once the child's standard output holds
// `ready` (or after the time limit's half, when it never does).
inline ChildResult run_in_child_and_signal(const std::filesystem::path& working_folder,
                                           const std::function<int()>& body, const std::string& ready, int signal,
                                           unsigned seconds = 20) {
  TempFolder streams;
  const auto out = streams.path / "out", err = streams.path / "err";
  const pid_t child = detail::start_child(working_folder, body, seconds, out, err);
  return detail::signal_when_ready(child, out, err, ready, signal, seconds);
}

// Environment changes for a program: a value to set, or none to unset.
using EnvironmentChanges = std::vector<std::pair<std::string, std::optional<std::string>>>;

namespace detail {

// Forks and executes the program as run_program describes; the child's id.
inline pid_t start_program(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                           const std::filesystem::path& working_folder, EnvironmentChanges changes,
                           unsigned seconds, const std::filesystem::path& out, const std::filesystem::path& err) {
  // SDL3 from the library path only where the test gave that path.
  std::optional<std::string> sdl3_folders;
  for (const auto& [name, value] : changes)
    if (name == "LD_LIBRARY_PATH") sdl3_folders = value;
  changes.insert(changes.begin(), {{"RECOMP_HEADLESS", std::nullopt},
                                   {"RECOMP_SCRIPT", std::nullopt},
                                   {"DISPLAY", std::nullopt},
                                   {"WAYLAND_DISPLAY", std::nullopt},
                                   {"LD_AUDIT", KOLV_MACHINE_SDL3_HIDDEN},
                                   {"KOLV_TEST_SDL3_FOLDERS", sdl3_folders}});
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) environment.emplace_back(*entry);
  for (const auto& change : changes) {
    const std::string prefix = change.first + "=";
    std::erase_if(environment, [&](const std::string& text) { return text.rfind(prefix, 0) == 0; });
    if (change.second) environment.push_back(prefix + *change.second);
  }
  std::vector<std::string> argument_texts{program.string()};
  argument_texts.insert(argument_texts.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv, envp;
  for (auto& text : argument_texts) argv.push_back(text.data());
  argv.push_back(nullptr);
  for (auto& text : environment) envp.push_back(text.data());
  envp.push_back(nullptr);

  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    detail::prepare_child(out, err, working_folder, seconds);
    execve(argv[0], argv.data(), envp.data());
    _exit(122);
  }
  return child;
}

}  // namespace detail

// Runs a program in `working_folder` with the test's environment changed as
// given (RECOMP_HEADLESS and RECOMP_SCRIPT are always unset unless given).
// The program never sees a display, nor an SDL3 of the machine's (installed
// where the system's loader finds it, or on the developer's library path),
// which would give it another preference folder, settings of the developer's
// own, or a window or a box that waits for a click: SDL3 loads in it only
// from a path (a copy beside the program) or from the LD_LIBRARY_PATH that
// the test gives.
inline ChildResult run_program(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                               const std::filesystem::path& working_folder, EnvironmentChanges changes = {},
                               unsigned seconds = 20) {
  TempFolder streams;
  const auto out = streams.path / "out", err = streams.path / "err";
  const pid_t child =
      detail::start_program(program, arguments, working_folder, std::move(changes), seconds, out, err);
  return detail::wait_for_child(child, out, err);
}

// The same, sending the signal once the program's standard output holds
// `ready` (or after the time limit's half, when it never does).
inline ChildResult run_program_and_signal(const std::filesystem::path& program,
                                          const std::vector<std::string>& arguments,
                                          const std::filesystem::path& working_folder, EnvironmentChanges changes,
                                          const std::string& ready, int signal, unsigned seconds = 20) {
  TempFolder streams;
  const auto out = streams.path / "out", err = streams.path / "err";
  const pid_t child =
      detail::start_program(program, arguments, working_folder, std::move(changes), seconds, out, err);
  return detail::signal_when_ready(child, out, err, ready, signal, seconds);
}

}  // namespace recomp::testing
