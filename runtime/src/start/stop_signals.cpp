#include "start/stop_signals.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <string>

#include "base/run_log.h"
#include "base/stop_request.h"

namespace recomp {
namespace {

constexpr int watched_signals[] = {SIGINT, SIGTERM};
constexpr int game_thread_grace_milliseconds = 2000;
// An unpack stops within a chunk of its copying, then removes what it made.
constexpr int stop_hold_grace_milliseconds = 10000;

int signal_pipe[2] = {-1, -1};
std::atomic<int> signals_seen{0};  // lock-free, so the handler may touch it
std::atomic<bool> game_thread_running{false};

// Async-signal-safe: the first signal goes to the watcher, a second one ends
// the program at once.
void on_stop_signal(int signal) {
  if (signals_seen.fetch_add(1) > 0) _exit(128 + signal);
  const unsigned char number = static_cast<unsigned char>(signal);
  const int saved_errno = errno;
  while (write(signal_pipe[1], &number, 1) < 0 && errno == EINTR) {
  }
  errno = saved_errno;
}

const char* signal_name(int signal) { return signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : "a signal"; }

void sleep_milliseconds(long milliseconds) {
  timespec left{milliseconds / 1000, (milliseconds % 1000) * 1000000};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

// Waits while `busy` holds, at most `limit` milliseconds.
template <typename Busy>
void wait_while(const Busy& busy, int limit) {
  for (int waited = 0; busy() && waited < limit; waited += 10) sleep_milliseconds(10);
}

void* watch_stop_signals(void*) {
  unsigned char number = 0;
  for (;;) {
    const ssize_t got = read(signal_pipe[0], &number, 1);
    if (got == 1) break;
    if (got < 0 && errno == EINTR) continue;
    return nullptr;  // the pipe is gone: nothing more to watch
  }
  const int signal = number;
  write_run_log_line(std::string("stopped by ") + signal_name(signal));
  request_stop(signal);
  // Whatever holds the stop off ends the program itself once it is tidy;
  // this ends it when that doesn't come in time.
  wait_while([] { return stop_held(); }, stop_hold_grace_milliseconds);
  wait_while([] { return game_thread_running.load(); }, game_thread_grace_milliseconds);
  end_for_stop(signal);
}

// A process forked from the program that runs no program of its own (the
// copy SDL forks to show a message box under X11) has no watcher: with the
// program's handlers it would shrug the signals off and pass them to the
// program's watcher through the pipe it shares. It ends on them as any
// process does, and a program it starts (a file chooser) meets the file-size
// limit as programs usually do.
void take_default_actions_in_child() {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  for (int signal : watched_signals) sigaction(signal, &action, nullptr);
  sigaction(SIGXFSZ, &action, nullptr);
}

}  // namespace

void fail_writes_past_the_file_size_limit() {
  struct sigaction action {};
  action.sa_handler = SIG_IGN;
  sigemptyset(&action.sa_mask);
  sigaction(SIGXFSZ, &action, nullptr);
  static std::once_flag defaults_in_children;
  std::call_once(defaults_in_children, [] { pthread_atfork(nullptr, nullptr, &take_default_actions_in_child); });
}

void end_on_stop_signals() {
  fail_writes_past_the_file_size_limit();
  if (signal_pipe[0] >= 0) return;
  if (pipe2(signal_pipe, O_CLOEXEC) != 0) return;  // the signals keep their default action
  pthread_t watcher;
  if (pthread_create(&watcher, nullptr, &watch_stop_signals, nullptr) != 0) return;
  pthread_detach(watcher);
  struct sigaction action {};
  action.sa_handler = &on_stop_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal : watched_signals) sigaction(signal, &action, nullptr);
}

void set_game_thread_running(bool running) { game_thread_running.store(running); }

}  // namespace recomp
