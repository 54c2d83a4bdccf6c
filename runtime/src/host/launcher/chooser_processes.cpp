#include "host/launcher/chooser_processes.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <system_error>
#include <thread>

namespace recomp {
namespace {

// System call numbers of x86-64, for C libraries that don't name them.
#ifndef SYS_pidfd_open
#define SYS_pidfd_open 434
#endif
#ifndef SYS_pidfd_send_signal
#define SYS_pidfd_send_signal 424
#endif
#ifndef SYS_close_range
#define SYS_close_range 436
#endif

using Clock = std::chrono::steady_clock;

constexpr auto appearing_time = std::chrono::seconds(1);
constexpr auto looking_interval = std::chrono::milliseconds(50);
constexpr int warden_grace_milliseconds = 1000;
constexpr int warden_capacity = 64;

struct ChooserState {
  std::mutex mutex;
  bool looking = false;  // a picker is open and its process not found yet
  Clock::time_point shown_at{};
  Clock::time_point looked_at{};
  std::vector<pid_t> handed{};  // the processes handed over that may still run
  int boxes_shown = 0;          // message boxes being shown now
  std::vector<pid_t> boxes{};   // their processes handed over
  std::condition_variable box_closed;
  pid_t warden = -1;
  int warden_socket = -1;  // the program's end
};

// The program's end of the warden's socket, for the processes the program
// forks: one that keeps it (a copy that SDL forks to show a box, which runs
// no other program that would close it) would keep the warden from seeing
// the program end.
std::atomic<int> socket_for_children{-1};

void close_socket_in_child() {
  const int socket = socket_for_children.load();
  if (socket >= 0) close(socket);
}

ChooserState& state() {
  static ChooserState s;
  return s;
}

std::string read_whole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> command_line_of(pid_t pid) {
  const std::string text = read_whole("/proc/" + std::to_string(pid) + "/cmdline");
  std::vector<std::string> arguments;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\0', start);
    arguments.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return arguments;
}

std::optional<pid_t> parent_of(pid_t pid) {
  return parent_in_stat(read_whole("/proc/" + std::to_string(pid) + "/stat"));
}

bool is_own_chooser(pid_t pid) { return parent_of(pid) == getpid() && is_chooser_command_line(command_line_of(pid)); }

// Whether the process runs this program's executable (a copy forked from it).
bool runs_this_program(pid_t pid) {
  struct stat own {}, other {};
  const std::string executable = "/proc/" + std::to_string(pid) + "/exe";
  return stat("/proc/self/exe", &own) == 0 && stat(executable.c_str(), &other) == 0 && own.st_dev == other.st_dev &&
         own.st_ino == other.st_ino;
}

bool is_own_box(pid_t pid, pid_t warden) {
  if (pid == warden || parent_of(pid) != getpid()) return false;
  return is_message_box_command_line(command_line_of(pid)) || runs_this_program(pid);
}

// The processes that pass the test.
template <typename Test>
std::vector<pid_t> processes_where(const Test& test) {
  std::vector<pid_t> found;
  DIR* folder = opendir("/proc");
  if (folder == nullptr) return found;
  while (const dirent* entry = readdir(folder)) {
    char* end = nullptr;
    const long number = std::strtol(entry->d_name, &end, 10);
    if (end == entry->d_name || *end != '\0' || number <= 0) continue;
    const auto pid = static_cast<pid_t>(number);
    if (test(pid)) found.push_back(pid);
  }
  closedir(folder);
  return found;
}

// ---- The warden, in its own process: only async-signal-safe calls ----

long milliseconds_now() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

void close_all_but(int kept) {
  if (kept > 0 && syscall(SYS_close_range, 0u, static_cast<unsigned>(kept - 1), 0u) == 0 &&
      syscall(SYS_close_range, static_cast<unsigned>(kept + 1), ~0u, 0u) == 0)
    return;
  rlimit limit{};
  const long last = getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < 65536 ? static_cast<long>(limit.rlim_cur)
                                                                                      : 65536;
  for (long fd = 0; fd < last; ++fd)
    if (fd != kept) close(static_cast<int>(fd));
}

void signal_all(const int* pidfds, int count, int signal) {
  for (int i = 0; i < count; ++i)
    if (pidfds[i] >= 0) syscall(SYS_pidfd_send_signal, pidfds[i], signal, nullptr, 0u);
}

[[noreturn]] void run_warden(int socket) {
  close_all_but(socket);
  prctl(PR_SET_NAME, "chooser-warden", 0, 0, 0);
  // Ctrl+C and a closed terminal reach the whole process group: the warden
  // stays to do its work once the program has gone.
  struct sigaction action {};
  action.sa_handler = SIG_IGN;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
  action.sa_handler = SIG_DFL;
  sigaction(SIGTERM, &action, nullptr);

  int pidfds[warden_capacity];
  int count = 0;
  for (;;) {
    char byte = 0;
    iovec part{&byte, 1};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    const ssize_t got = recvmsg(socket, &message, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;  // the program's end closed
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c)) {
      if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
      int fd = -1;
      std::memcpy(&fd, CMSG_DATA(c), sizeof fd);
      if (count < warden_capacity) pidfds[count++] = fd;
      else close(fd);
    }
  }

  signal_all(pidfds, count, SIGTERM);
  // A pidfd becomes readable when its process has ended.
  pollfd waits[warden_capacity];
  for (int i = 0; i < count; ++i) waits[i] = {pidfds[i], POLLIN, 0};
  const long give_up = milliseconds_now() + warden_grace_milliseconds;
  for (long left = warden_grace_milliseconds; left > 0; left = give_up - milliseconds_now()) {
    bool running = false;
    for (int i = 0; i < count; ++i) running = running || waits[i].fd >= 0;
    if (!running) break;
    if (poll(waits, static_cast<nfds_t>(count), static_cast<int>(left)) < 0 && errno != EINTR) break;
    for (int i = 0; i < count; ++i) {
      if (waits[i].fd >= 0 && waits[i].revents != 0) {
        pidfds[i] = -1;
        waits[i].fd = -1;
      }
    }
  }
  signal_all(pidfds, count, SIGKILL);
  _exit(0);
}

// ---- The program's side ----

bool start_warden(ChooserState& s) {
  if (s.warden_socket >= 0) return true;
  static std::once_flag closing_in_children;
  std::call_once(closing_in_children, [] { pthread_atfork(nullptr, nullptr, &close_socket_in_child); });
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) return false;
  const pid_t pid = fork();
  if (pid < 0) {
    close(ends[0]);
    close(ends[1]);
    return false;
  }
  if (pid == 0) run_warden(ends[1]);
  close(ends[1]);
  s.warden = pid;
  s.warden_socket = ends[0];
  socket_for_children.store(ends[0]);
  return true;
}

void close_warden(ChooserState& s) {
  if (s.warden_socket < 0) return;
  socket_for_children.store(-1);
  close(s.warden_socket);
  s.warden_socket = -1;
  while (waitpid(s.warden, nullptr, 0) < 0 && errno == EINTR) {
  }
  s.warden = -1;
}

bool send_pidfd(int socket, int pidfd) {
  char byte = 0;
  iovec part{&byte, 1};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))]{};
  msghdr message{};
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  cmsghdr* c = CMSG_FIRSTHDR(&message);
  c->cmsg_level = SOL_SOCKET;
  c->cmsg_type = SCM_RIGHTS;
  c->cmsg_len = CMSG_LEN(sizeof(int));
  std::memcpy(CMSG_DATA(c), &pidfd, sizeof pidfd);
  ssize_t sent;
  do {
    sent = sendmsg(socket, &message, MSG_NOSIGNAL);
  } while (sent < 0 && errno == EINTR);
  return sent == 1;
}

// To the warden, started when there is none; a warden that has gone (someone
// ended it) is replaced once, keeping nothing of what it held.
bool hand_over(ChooserState& s, int pidfd) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (!start_warden(s)) return false;
    if (send_pidfd(s.warden_socket, pidfd)) return true;
    close_warden(s);
  }
  return false;
}

// Hands over the processes that pass the test and aren't in `handed` yet,
// adding them there; the new ones.
template <typename Test>
std::vector<pid_t> hand_over_new(ChooserState& s, std::vector<pid_t>& handed, const Test& test) {
  std::vector<pid_t> new_ones;
  for (const pid_t pid : processes_where(test)) {
    if (std::find(handed.begin(), handed.end(), pid) != handed.end()) continue;
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0u));
    if (pidfd < 0) continue;
    // Checked again through the pidfd's process: the number may have been
    // given to another process since the listing.
    if (test(pid) && hand_over(s, pidfd)) {
      handed.push_back(pid);
      new_ones.push_back(pid);
    }
    close(pidfd);
  }
  return new_ones;
}

// Looks once for choosers not handed over yet; the new ones.
std::vector<pid_t> look_for_choosers(ChooserState& s) {
  std::vector<pid_t> new_ones = hand_over_new(s, s.handed, is_own_chooser);
  if (!new_ones.empty()) s.looking = false;
  return new_ones;
}

// The same for the processes of message boxes. The warden, which runs this
// program too, is never one; it may start while looking.
std::vector<pid_t> look_for_boxes(ChooserState& s) {
  return hand_over_new(s, s.boxes, [&s](pid_t pid) { return is_own_box(pid, s.warden); });
}

// Whether the command line runs zenity, directly or through env, with this
// first argument.
bool runs_zenity_with(std::span<const std::string> arguments, std::span<const std::string_view> modes) {
  const auto name = [](const std::string& argument) {
    const std::size_t slash = argument.rfind('/');
    return std::string_view(argument).substr(slash == std::string::npos ? 0 : slash + 1);
  };
  const std::size_t program = !arguments.empty() && name(arguments[0]) == "env" ? 1 : 0;
  return program + 1 < arguments.size() && name(arguments[program]) == "zenity" &&
         std::find(modes.begin(), modes.end(), arguments[program + 1]) != modes.end();
}

}  // namespace

void note_chooser_shown() {
  ChooserState& s = state();
  std::lock_guard lock(s.mutex);
  s.looking = true;
  s.shown_at = Clock::now();
  s.looked_at = {};
  // Those that ended: their numbers may come back for later processes.
  std::erase_if(s.handed, [](pid_t pid) { return !is_own_chooser(pid); });
}

void note_chooser_answered() {
  ChooserState& s = state();
  std::lock_guard lock(s.mutex);
  s.looking = false;
}

std::vector<pid_t> watch_chooser_processes() {
  ChooserState& s = state();
  std::lock_guard lock(s.mutex);
  const Clock::time_point now = Clock::now();
  if (!s.looking || now - s.looked_at < looking_interval) return {};
  s.looked_at = now;
  return look_for_choosers(s);
}

bool end_chooser_processes() {
  ChooserState& s = state();
  std::unique_lock lock(s.mutex);
  while (s.looking) {
    look_for_choosers(s);
    if (!s.looking || Clock::now() - s.shown_at >= appearing_time) break;
    lock.unlock();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    lock.lock();
  }
  s.looking = false;
  const bool open = std::any_of(s.handed.begin(), s.handed.end(), is_own_chooser);
  s.handed.clear();
  close_warden(s);
  return open;
}

void show_with_box_process_watched(const std::function<void()>& show, const std::function<void(pid_t)>& found) {
  ChooserState& s = state();
  bool closed = false;
  {
    std::lock_guard lock(s.mutex);
    ++s.boxes_shown;
  }
  std::thread looker;
  try {
    looker = std::thread([&] {
      std::unique_lock lock(s.mutex);
      while (!closed) {
        const std::vector<pid_t> new_ones = look_for_boxes(s);
        lock.unlock();
        for (const pid_t pid : new_ones) found(pid);
        lock.lock();
        s.box_closed.wait_for(lock, looking_interval, [&] { return closed; });
      }
    });
  } catch (const std::system_error&) {
    // No thread to look with: the box is shown all the same.
  }
  // Whatever `show` does, the looking ends with it.
  struct Closing {
    ChooserState& s;
    bool& closed;
    std::thread& looker;
    ~Closing() {
      {
        std::lock_guard lock(s.mutex);
        closed = true;
      }
      s.box_closed.notify_all();
      if (looker.joinable()) looker.join();
      std::lock_guard lock(s.mutex);
      // SDL has waited for the box's process: it has ended.
      if (--s.boxes_shown > 0) return;
      s.boxes.clear();
      if (s.handed.empty() && !s.looking) close_warden(s);
    }
  } closing{s, closed, looker};
  show();
}

bool is_chooser_command_line(std::span<const std::string> arguments) {
  constexpr std::string_view modes[] = {"--file-selection"};
  return runs_zenity_with(arguments, modes);
}

bool is_message_box_command_line(std::span<const std::string> arguments) {
  constexpr std::string_view modes[] = {"--question", "--error", "--warning", "--info"};
  return runs_zenity_with(arguments, modes);
}

std::optional<pid_t> parent_in_stat(std::string_view stat) {
  // "<pid> (<name>) <state> <parent> ...": the name may hold spaces and parentheses.
  const std::size_t name_end = stat.rfind(')');
  if (name_end == std::string_view::npos) return std::nullopt;
  std::istringstream rest{std::string(stat.substr(name_end + 1))};
  std::string state_letter;
  long parent = -1;
  if (!(rest >> state_letter >> parent) || parent < 0) return std::nullopt;
  return static_cast<pid_t>(parent);
}

}  // namespace recomp
