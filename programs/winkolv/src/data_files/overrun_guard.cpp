/*
 * Copies the bytes behind a fixed-size area before a file read and writes them back afterwards, so
 * the constructor must run before the read and cut after it, with the read's length.
 */
#include "data_files/overrun_guard.h"

#include <string>

#include "base/run_log.h"

namespace kolv {

namespace {
constexpr u32 overrun_window = 1u << 20;
}

OverrunGuard::OverrunGuard(CpuState& c, u32 area, u32 area_size, const char* file, const char* what)
    : end(area + area_size), size(area_size), file_name(file), area_name(what) {
  const u64 room = recomp::guest_room(end);
  kept.resize(static_cast<size_t>(room < overrun_window ? room : overrun_window));
  recomp::copy_from_guest(c, end, kept.data(), kept.size());
}

void OverrunGuard::cut(CpuState& c, u32 length) const {
  if (length <= size) return;
  const u64 overrun = length - size;
  // A read of 1300 bytes into an area of 1000 puts back 300; beyond kept.size() there is nothing
  // to restore from.
  const u64 restored = overrun < kept.size() ? overrun : kept.size();
  recomp::copy_to_guest(c, end, kept.data(), restored);
  std::string line = std::string(file_name) + " has " + std::to_string(length) + " bytes; only the first " +
                     std::to_string(size) + " are kept";
  if (restored < overrun)
    line += ", but the " + std::to_string(overrun - restored) + " bytes past the first " +
            std::to_string(restored) + " behind " + area_name + " stay overwritten";
  recomp::write_run_log_line(line);
}

}  // namespace kolv
