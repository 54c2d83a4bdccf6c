/*
 * Turns the script text from the environment into a queue of steps and sets up the state a run
 * starts from. create_script_state reads the clock through script_host_services, so a replacement
 * clock has to be in place before the call. Shots are kept by name in the same state, and both
 * storing and finding one copies the whole frame.
 */
#include "host/script/script_state.h"

#include <cstdlib>

#include "host/script/script_services.h"
#include "base/text.h"

namespace recomp {
namespace {

// The length of the white-space character at the start of `text`, 0 if none.
std::size_t white_space_at(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  if (text.empty()) return 0;
  const unsigned char b = byte(0);
  if (b == ' ' || (b >= 0x09 && b <= 0x0D)) return 1;
  if (b == 0xC2 && text.size() >= 2 && (byte(1) == 0x85 || byte(1) == 0xA0)) return 2;  // U+0085, U+00A0
  if (text.size() >= 3) {
    // The value means something only once the next line has confirmed a three-byte UTF-8 lead and
    // two continuation bytes: E2 80 83 gives 0x2000 | 0 | 3 = 0x2003, inside the range 0x2000 to
    // 0x200A.
    const unsigned code = (b & 0x0Fu) << 12 | (byte(1) & 0x3Fu) << 6 | (byte(2) & 0x3Fu);
    if ((b & 0xF0) == 0xE0 && (byte(1) & 0xC0) == 0x80 && (byte(2) & 0xC0) == 0x80) {
      if (code == 0x1680 || (code >= 0x2000 && code <= 0x200A) || code == 0x2028 || code == 0x2029 ||
          code == 0x202F || code == 0x205F || code == 0x3000)
        return 3;
    }
  }
  return 0;
}

}  // namespace

std::deque<std::string> split_script_steps(std::string_view text) {
  std::deque<std::string> steps;
  std::string word;
  for (std::size_t i = 0; i < text.size();) {
    if (const std::size_t n = white_space_at(text.substr(i))) {
      // A moved-from string has an unspecified value, so clear() is what guarantees that the next
      // word starts empty.
      if (!word.empty()) steps.push_back(std::move(word)), word.clear();
      i += n;
    } else {
      word += text[i++];
    }
  }
  if (!word.empty()) steps.push_back(std::move(word));
  return steps;
}

ScriptState create_script_state() {
  ScriptState state;
  const auto now = script_host_services.now();
  state.next_step_due = now;
  state.last_input_poll = now;
  state.fps_since = now;
  // Text that isn't valid UTF-8 leaves the queue empty and stall_armed false, just as an unset
  // variable does.
  if (const char* script = std::getenv("RECOMP_SCRIPT"); script && is_valid_utf8(script)) {
    state.steps = split_script_steps(script);
    state.stall_armed = !state.steps.empty();
  }
  state.output_folder = script_output_folder();
  return state;
}

std::string script_output_folder() {
  // An empty folder would put the pictures at the root of the file system.
  if (const char* out = std::getenv("RECOMP_OUT"); out && *out && is_valid_utf8(out)) return out;
  return ".";
}

void remember_shot(ScriptState& script, std::string_view name, const RgbFrame& frame) {
  script.shots.insert_or_assign(std::string(name), frame);
}

std::optional<RgbFrame> find_shot(const ScriptState& script, std::string_view name) {
  const auto found = script.shots.find(name);
  if (found == script.shots.end()) return std::nullopt;
  return found->second;
}

}  // namespace recomp
