// The labels of the DOS session body, joined from its topics' tables.
#include "session_dos/body.h"

#include <algorithm>

#include "session_dos/startup.h"
#include "session_dos/play_start.h"
#include "session_dos/frame_steps.h"
#include "session_dos/frame_keys.h"
#include "session_dos/menus_end.h"
#include "session_dos/fault_exits.h"
#include "session_dos/front_end.h"
#include "session_dos/link_screens.h"

namespace kolv {
namespace {

using namespace dos_session;

// Each table's length is deduced from its type, so the joined size follows at compile time when a
// topic gains labels.
template <std::size_t... N>
constexpr auto join_labels(const std::array<recomp::BodyLabel, N>&... parts) {
  std::array<recomp::BodyLabel, (N + ... + 0)> all{};
  // The comma fold runs left to right: tables of 2 and 3 entries land at offsets 0 and 2.
  std::size_t at = 0;
  ((std::copy(parts.begin(), parts.end(), all.begin() + at), at += N), ...);
  return all;
}

constexpr auto labels = join_labels(startup_labels, play_start_labels, frame_step_labels, frame_key_labels, menu_labels, fault_exit_labels, front_end_labels, link_screen_labels);

}  // namespace

// Without the extern declaration in body.h, this const would have internal linkage and other files
// could not link to it.
const recomp::Body merged_session_body{"DOS session body", labels};

}  // namespace kolv
