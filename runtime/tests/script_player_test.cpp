// The automation script player: its steps with stand-ins for the display,
// sound, DOS and dialog services and a clock the test moves; the exits in
// child processes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "child_process.h"
#include "cpu/calls.h"
#include "guest_harness.h"
#include "host/script/script_numbers.h"
#include "host/script/script_player.h"
#include "host/script/script_services.h"
#include "host/script/script_state.h"
#include "host/video/host_input.h"
#include "host/video/screen_capture.h"
#include "panic_message.h"
#include "png_test_decoder.h"
#include "scoped_environment.h"
#include "host/machine_state.h"
#include "user32_windows_test_support.h"

namespace recomp {

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;
using testing::TempFolder;
using Steps = std::deque<std::string>;
using Messages = std::vector<QueuedMessage>;

// The file is read as text, then each char is converted to u8 one by one, so bytes of 0x80 and
// more keep their bit pattern for the PNG decoder.
std::vector<u8> bytes_of_file(const fs::path& path) {
  const std::string text = testing::read_file(path);
  return {text.begin(), text.end()};
}

// Pixels are packed as red, green, blue with no padding at the end of a row, so a 2 × 2 frame
// holds 12 bytes. Tests that poke single bytes, such as pixels[5], count on this order.
RgbFrame solid_frame(u32 width, u32 height, u8 red, u8 green, u8 blue) {
  RgbFrame frame{width, height, {}};
  for (u32 i = 0; i < width * height; ++i) frame.pixels.insert(frame.pixels.end(), {red, green, blue});
  return frame;
}

// A guest machine whose script services are stand-ins: the frames they give
// are set by the test, the calls that act are noted in `events`, and the clock
// stands still until the test moves it.
struct ScriptHarness : testing::GuestHarness {
  // Starting 1000 hours past the clock's zero keeps a time point left at its default value from
  // passing for the present moment.
  MonotonicClock::time_point clock = MonotonicClock::time_point{} + std::chrono::hours(1000);
  // Members are initialised in the order they are declared, so this has to stay below `clock`. It
  // keeps its value while the tests move `clock`, which makes `clock - start` the time played so
  // far.
  MonotonicClock::time_point start = clock;
  std::vector<std::string> events;
  // An empty optional is the answer "there is no such picture", which the steps report in words of
  // their own instead of writing a file.
  std::optional<RgbFrame> game_frame, wide_frame, gl_frame;
  // Pixels of 16 bits, five of red, six of green and five of blue, as the DOS screen gives them;
  // the player has to widen them to 24 bits before saving.
  std::optional<std::vector<u16>> vga_frame;
  bool opengl = false;
  bool glide = false;
  bool dialog_open = true;
  std::vector<DialogAction> actions;
  TempFolder out;

  // The services are shared state outside the harness, and the lambdas put there hold `this`. One
  // harness is therefore in effect at a time, the one built last, and a harness must not be copied
  // or moved once it is built.
  ScriptHarness() {
    ScriptState& s = machine.script;
    s.output_folder = out.path.string();
    s.next_step_due = s.last_input_poll = s.fps_since = clock;
    // Armed by hand because the steps arrive later, through play(); create_script_state() arms the
    // watchdog only for a script that has steps.
    s.stall_armed = true;
    const auto note = [this](std::string event) { events.push_back(std::move(event)); };
    script_host_services = {
        .now = [this] { return clock; },
        .capture_game_frame = [this](CpuState&) { return game_frame; },
        .capture_wide_frame = [this](CpuState&) { return wide_frame; },
        .read_gl_window =
            [this, note](CpuState&) {
              // The read is noted before the answer is given, so a test can tell a window that was
              // never read from one that was read and had no picture.
              note("read gl window");
              return gl_frame;
            },
        .window_drawn_with_opengl = [this](const MachineState&) { return opengl; },
        .glide_output_open = [this](const MachineState&) { return glide; },
        .vga_frame_to_rgb = [this](CpuState&) { return vga_frame; },
        .describe_vga_screen = [](CpuState&) { return std::string("mode 12h, 16 colours"); },
        .queue_keyboard_scan_code =
            [note](CpuState&, u8 code, bool pressed) {
              note("scan " + hex(code) + (pressed ? " down" : " up") + " now");
            },
        .queue_keyboard_scan_code_at =
            [this, note](CpuState&, u8 code, bool pressed, MonotonicClock::time_point due) {
              // The due time is written relative to the test's clock, so a release meant for 120
              // ms from now reads "at +120 ms" wherever the clock stands.
              note("scan " + hex(code) + (pressed ? " down" : " up") + " at +" +
                   std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(due - clock).count()) +
                   " ms");
            },
        .start_sound_recording =
            [note](CpuState&, const std::string& path, double seconds) {
              // Only the file's name is kept, since the temporary folder in front of it isn't
              // known when the test is written. std::to_string gives a double six decimals: 2.5
              // becomes "2.500000".
              note("record " + fs::path(path).filename().string() + " " + std::to_string(seconds));
            },
        .queue_dialog_action =
            [this](MachineState&, DialogAction action) {
              if (dialog_open) actions.push_back(action);
              return dialog_open;
            },
    };
  }
  ~ScriptHarness() { script_host_services = real_script_host_services(); }

  // Lower case, without a prefix or leading zeros: 0x1E gives "1e". Eight digits and the final
  // zero byte are the longest result, so 16 bytes are enough.
  static std::string hex(u32 value) {
    char text[16];
    std::snprintf(text, sizeof text, "%x", value);
    return text;
  }

  // Puts the script in place and runs its due steps; gives what was printed.
  std::string play(std::string_view script) {
    // Steps left over from an earlier script are replaced, but the time the next step is due stays
    // as it was. After a script that ended in a wait, the clock has to be moved before new steps
    // run.
    machine.script.steps = split_script_steps(script);
    return poll();
  }
  // One input poll of the game.
  std::string poll() {
    // GoogleTest allows one capture of standard output at a time, so each capture is closed by
    // GetCapturedStdout() before the helper returns. A test that captures by itself must not call
    // poll() or stall_check() in between.
    CaptureStdout();
    step_automation_script(c);
    return GetCapturedStdout();
  }
  // Runs the watchdog without an input poll, so `last_input_poll` keeps its age. Calling poll()
  // here instead would count as the message check whose absence is being tested.
  std::string stall_check() {
    CaptureStdout();
    check_script_stall(c);
    return GetCapturedStdout();
  }

  // Copied into a vector so that a test can compare the whole queue, order included, with a list
  // of expected messages.
  Messages queue() const { return {machine.window.message_queue.begin(), machine.window.message_queue.end()}; }
  Steps& steps() { return machine.script.steps; }
  std::pair<u32, u32> pointer() const { return {machine.window.pointer_x, machine.window.pointer_y}; }
};

// ---- Numbers ----

TEST(ScriptNumbers, UnsignedValuesAreWholeDigitsWithAnOptionalPlus) {
  // Each text is read twice, as decimal and as hexadecimal; an empty optional means that this
  // reading must refuse it.
  struct Case {
    std::string_view text;
    std::optional<u32> decimal, hex;
  };
  // The limits sit at 32 bits. 4294967295 is the largest decimal value, yet taken as ten
  // hexadecimal digits it is far too large. 100000000 is an ordinary decimal number, but in
  // hexadecimal it is 2 to the power of 32, one more than fits. A "0x" prefix, spaces and a second
  // sign are refused instead of being skipped.
  const Case cases[] = {
      {"0", 0, 0},
      {"+7", 7, 7},
      {"007", 7, 7},
      {"4294967295", 4294967295u, std::nullopt},
      {"4294967296", std::nullopt, std::nullopt},
      {"fF", std::nullopt, 0xFF},
      {"+ffffffff", std::nullopt, 0xFFFFFFFFu},
      {"100000000", 100000000u, std::nullopt},
      {"", std::nullopt, std::nullopt},
      {"+", std::nullopt, std::nullopt},
      {"++1", std::nullopt, std::nullopt},
      {"+-1", std::nullopt, std::nullopt},
      {"-1", std::nullopt, std::nullopt},
      {" 1", std::nullopt, std::nullopt},
      {"1 ", std::nullopt, std::nullopt},
      {"0x10", std::nullopt, std::nullopt},
      {"12g", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(read_script_decimal(c.text), c.decimal) << c.text;
    EXPECT_EQ(read_script_hex(c.text), c.hex) << c.text;
    // The parse functions share the rules of the read functions but turn a refusal into 0, so a
    // step that uses them can't tell bad text from a zero.
    EXPECT_EQ(parse_script_decimal(c.text), c.decimal.value_or(0)) << c.text;
    EXPECT_EQ(parse_script_hex(c.text), c.hex.value_or(0)) << c.text;
  }
  // 18446744073709551615 is 2 to the power of 64 less one, the largest u64; the next number must
  // be refused, not wrapped round to 0.
  EXPECT_EQ(read_script_decimal64("18446744073709551615"), std::numeric_limits<u64>::max());
  EXPECT_EQ(read_script_decimal64("18446744073709551616"), std::nullopt);
}

// The range is lopsided, as two's complement is: 2147483648 fits with a minus sign and is refused
// without one. A reader that took the digits as an i32 first and negated them afterwards would
// lose the lowest value.
TEST(ScriptNumbers, SignedValuesTakeOneSign) {
  EXPECT_EQ(read_script_signed("-5"), -5);
  EXPECT_EQ(read_script_signed("+5"), 5);
  EXPECT_EQ(read_script_signed("-2147483648"), std::numeric_limits<i32>::min());
  EXPECT_EQ(read_script_signed("2147483648"), std::nullopt);
  EXPECT_EQ(read_script_signed("+-5"), std::nullopt);
  EXPECT_EQ(read_script_signed("--5"), std::nullopt);
  EXPECT_EQ(read_script_signed(""), std::nullopt);
}

TEST(ScriptNumbers, SecondsInDecimalNotation) {
  // A number too large for a double, such as 1e999, is refused. The words inf and nan, checked
  // below the table, are read as values, so a step that needs a finite number has to test for that
  // itself.
  const std::pair<std::string_view, std::optional<double>> cases[] = {
      {"0.5", 0.5},   {"+1e3", 1000.0}, {".5", 0.5},           {"5.", 5.0},
      {"-0.25", -0.25}, {"12", 12.0},   {"", std::nullopt},   {"1e999", std::nullopt},
      {"0x1p3", std::nullopt},          {"1.5s", std::nullopt}, {"+-1", std::nullopt},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(read_script_seconds(text), expected) << text;
  EXPECT_TRUE(std::isinf(*read_script_seconds("inf")));
  // NaN compares unequal to everything, itself included, so it can't be a row of the table above.
  EXPECT_TRUE(std::isnan(*read_script_seconds("nan")));
  EXPECT_EQ(read_script_float("-0.5"), -0.5f);
  EXPECT_EQ(read_script_float("x"), std::nullopt);
}

// What follows the first comma is read as one number. For "1,2,3" that is "2,3", which is no
// number, so y becomes 0 while x stays 1. A missing or unreadable half counts as 0 and leaves the
// other half alone.
TEST(ScriptNumbers, APointIsSplitAtTheFirstComma) {
  const std::pair<std::string_view, std::pair<u32, u32>> cases[] = {
      {"100,50", {100, 50}}, {"7", {7, 0}},     {"a,3", {0, 3}},
      {"1,2,3", {1, 0}},     {",9", {0, 9}},    {"", {0, 0}},
  };
  for (const auto& [text, point] : cases) EXPECT_EQ(parse_script_point(text), point) << text;
  // y goes into the upper 16 bits and x into the lower: 50 is 0x32 and 100 is 0x64, which gives
  // 0x320064.
  EXPECT_EQ(point_l_param({100, 50}), 0x320064u);
}

// ---- The step runner and waits ----

TEST(ScriptRunner, StepsWithoutWaitsRunInOneCall) {
  ScriptHarness t;
  wr32(t.c, 0x300000, 9);
  // Both peeks before the wait run in the same poll. The wait then ends the poll and sets the due
  // time, so peek:0 stays in the queue and prints nothing yet.
  EXPECT_EQ(t.play("peek:300000 peek:300000 wait:1 peek:0"), "peek 300000 = 0x9\npeek 300000 = 0x9\n");
  EXPECT_THAT(t.steps(), ElementsAre("peek:0"));
  EXPECT_EQ(t.machine.script.next_step_due, t.clock + 1s);
  EXPECT_EQ(t.machine.script.last_input_poll, t.clock);
}

TEST(ScriptRunner, AShotAfterAWaitComesAtTheFirstPollPastIt) {
  ScriptHarness t;
  t.game_frame = solid_frame(2, 2, 1, 2, 3);
  EXPECT_EQ(t.play("wait:0.5 shot:a"), "");
  std::string printed;
  // The limit of 2 s ends the loop if the shot never comes; the checks below then fail instead of
  // the test hanging.
  while (printed.empty() && t.clock - t.start < 2s) {
    t.clock += 10ms;
    printed = t.poll();
  }
  EXPECT_EQ(printed, "frame 0 saved as a.png, 1 colours\n");
  // The shot runs in the poll where the clock equals the due time, the 50th step of 10 ms. Were
  // the due time itself still counted as waiting, this would be 510 ms.
  EXPECT_EQ(t.clock - t.start, 500ms);
  EXPECT_TRUE(fs::exists(t.out.path / "a.png"));
}

TEST(ScriptRunner, WaitsThatCantBeTimed) {
  struct Case {
    std::string_view script;
    std::string printed;
    std::optional<MonotonicClock::duration> due;  // after start; none for never
  };
  // A wait that is missing, negative or unreadable costs no time, so the peek follows in the same
  // poll. 1e999 falls under unreadable because the number reader refuses it, while inf and nan are
  // read and so get an error line. The last two rows are the ends of the range: one nanosecond
  // must not round to nothing, and 1e300 seconds must not overflow the clock's count.
  const Case cases[] = {
      {"wait wait: peek:0", "peek 0 = 0x0\n", 0s},
      {"wait:-2 peek:0", "peek 0 = 0x0\n", 0s},
      {"wait:x peek:0", "peek 0 = 0x0\n", 0s},
      {"wait:1e999 peek:0", "peek 0 = 0x0\n", 0s},
      {"wait:inf peek:0", "script error: wait:inf doesn't wait a finite number of seconds\npeek 0 = 0x0\n", 0s},
      {"wait:nan peek:0", "script error: wait:nan doesn't wait a finite number of seconds\npeek 0 = 0x0\n", 0s},
      {"wait:0.000000001 peek:0", "", 1ns},
      {"wait:1e300 peek:0", "", std::nullopt},
  };
  for (const Case& c : cases) {
    // A new harness for each row, because a due time left by the row before would hold up the next
    // script.
    ScriptHarness t;
    EXPECT_EQ(t.play(c.script), c.printed) << c.script;
    if (c.due) {
      EXPECT_EQ(t.machine.script.next_step_due, t.start + *c.due) << c.script;
    } else {
      EXPECT_EQ(t.machine.script.next_step_due, MonotonicClock::time_point::max()) << c.script;
      // A hundred years are 876,000 hours, about 3.15e18 ns. That still fits a signed 64-bit count
      // of nanoseconds, so the clock itself doesn't overflow while the endless wait is tested.
      t.clock += std::chrono::hours(24 * 365 * 100);
      EXPECT_EQ(t.poll(), "") << c.script;
    }
  }
}

TEST(ScriptRunner, UnknownStepsAreReportedAndTheRunGoesOn) {
  ScriptHarness t;
  // Step names are matched with their case, so Quit is unknown and doesn't end the run as quit
  // would. launcher:x has no line in the expected text: it is passed over without a report.
  EXPECT_EQ(t.play("jump:1 Quit launcher:x errors:401000 peek:0"),
            "unknown script step: jump:1\nunknown script step: Quit\nunknown script step: errors:401000\n"
            "peek 0 = 0x0\n");
  EXPECT_TRUE(t.steps().empty());
  EXPECT_EQ(t.poll(), "");  // an empty queue ends nothing
}

TEST(ScriptState, BuiltFromTheEnvironmentAtTheClocksTime) {
  // The harness is built for its clock: create_script_state() asks the installed services for the
  // time, which makes the three times below predictable.
  ScriptHarness t;
  testing::ScopedEnvironment env;
  // Spaces, tabs and line ends all separate steps, and those at either end of the text produce no
  // empty step.
  env.set("RECOMP_SCRIPT", " shot:a\n\tquit ");
  env.set("RECOMP_OUT", "");
  ScriptState s = create_script_state();
  EXPECT_THAT(s.steps, ElementsAre("shot:a", "quit"));
  EXPECT_EQ(s.output_folder, ".");
  EXPECT_EQ(s.next_step_due, t.clock);
  EXPECT_EQ(s.last_input_poll, t.clock);
  EXPECT_EQ(s.fps_since, t.clock);
  EXPECT_EQ(s.fps_frames, 0u);
  EXPECT_TRUE(s.dialog_answer);
  EXPECT_TRUE(s.stall_armed);
  EXPECT_FALSE(s.stall_reported);

  // A script of nothing but white space has no steps, and then the watchdog must stay off, or it
  // would report on a run that nobody scripted.
  env.set("RECOMP_SCRIPT", " \n ");
  // The folder is taken whole, its space included, unlike the script, which is split at white
  // space.
  env.set("RECOMP_OUT", "pictures/run 1");
  s = create_script_state();
  EXPECT_TRUE(s.steps.empty());
  EXPECT_FALSE(s.stall_armed);
  EXPECT_EQ(s.output_folder, "pictures/run 1");
}

// ---- Pointer and keys ----

TEST(ScriptInput, PointerAndKeyStepsOfTheWindowsRelease) {
  namespace wm = window_message;
  // `left` is what remains queued after a single poll. It shows which steps are finished at once
  // and which put a follow-up step in the queue.
  struct Case {
    std::string_view script;
    Messages queued;
    std::pair<u32, u32> pointer;
    Steps left;
  };
  // A button message carries the mask of the buttons held after it, 1 for left and 2 for right, so
  // a release has 0. The release steps send no move and leave the pointer at its first place,
  // 320,240. In move:70000,2 the x isn't cut to 16 bits: 70000 is 0x11170, and with 2 << 16 the
  // result is 0x31170. Keys 13 and 27 also send a character and 65 doesn't. type sends the
  // upper-case code as the key and the letter itself as the character, and skips the two bytes of
  // a non-ASCII letter.
  const Case cases[] = {
      {"move:100,50", {{wm::mouse_move, 0, 0x320064}}, {100, 50}, {}},
      {"click:100,50",
       {{wm::mouse_move, 0, 0x320064}, {wm::left_button_down, 1, 0x320064}, {wm::left_button_up, 0, 0x320064}},
       {100, 50},
       {}},
      {"rclick:7,8", {{wm::mouse_move, 0, 0x80007}, {wm::right_button_down, 2, 0x80007}}, {7, 8}, {"rrelease:7,8"}},
      {"release:3,4", {{wm::left_button_up, 0, 0x40003}}, {320, 240}, {}},
      {"rrelease:3", {{wm::right_button_up, 0, 3}}, {320, 240}, {}},
      {"move", {{wm::mouse_move, 0, 0}}, {0, 0}, {}},
      {"move:70000,2", {{wm::mouse_move, 0, 70000 | 2 << 16}}, {70000, 2}, {}},
      {"key:13", {{wm::key_down, 13, 0}, {wm::character, 13, 0}, {wm::key_up, 13, 0}}, {320, 240}, {}},
      {"key:65", {{wm::key_down, 65, 0}, {wm::key_up, 65, 0}}, {320, 240}, {}},
      {"keydown:27 keyup:27", {{wm::key_down, 27, 0}, {wm::character, 27, 0}, {wm::key_up, 27, 0}}, {320, 240}, {}},
      {"keydown:x", {{wm::key_down, 0, 0}}, {320, 240}, {}},
      {"type:ab1",
       {{wm::key_down, 65, 0}, {wm::character, 97, 0}, {wm::key_up, 65, 0},
        {wm::key_down, 66, 0}, {wm::character, 98, 0}, {wm::key_up, 66, 0},
        {wm::key_down, 49, 0}, {wm::character, 49, 0}, {wm::key_up, 49, 0}},
       {320, 240},
       {}},
      {"type:\xC3\xA9!", {{wm::key_down, 33, 0}, {wm::character, 33, 0}, {wm::key_up, 33, 0}}, {320, 240}, {}},
  };
  for (const Case& c : cases) {
    // Each row needs an untouched pointer, since several of them check that it hasn't left
    // 320,240.
    ScriptHarness t;
    EXPECT_EQ(t.play(c.script), "") << c.script;
    EXPECT_EQ(t.queue(), c.queued) << c.script;
    EXPECT_EQ(t.pointer(), c.pointer) << c.script;
    EXPECT_EQ(t.steps(), c.left) << c.script;
  }
}

TEST(ScriptInput, ARightClickLetsGoAfterATenthOfASecond) {
  ScriptHarness t;
  t.play("rclick:7,8 peek:0");
  // The click puts its own release at the front of the queue, ahead of the steps already there, so
  // nothing later in the script runs while the button is held.
  EXPECT_THAT(t.steps(), ElementsAre("rrelease:7,8", "peek:0"));
  t.clock += 99ms;
  // One millisecond short of the tenth of a second nothing may run; at 100 ms the release and the
  // waiting peek run in the same poll.
  EXPECT_EQ(t.poll(), "");
  t.clock += 1ms;
  EXPECT_EQ(t.poll(), "peek 0 = 0x0\n");
  EXPECT_EQ(t.queue().back(), (QueuedMessage{window_message::right_button_up, 0, 0x80007}));
  // No reader has seen the press yet, so its release waits for one.
  EXPECT_TRUE(t.machine.input.down(right_button_code));
  EXPECT_THAT(t.machine.input.release_pending, ElementsAre(right_button_code));
}

TEST(ScriptInput, EventsReachTheSharedKeyAndButtonState) {
  ScriptHarness t;
  // The steps name virtual keys, while the shared state is kept by scan code: 65 becomes 0x1E and
  // 38 becomes 0xC8.
  t.play("keydown:65 keydown:38 move:1,1");
  EXPECT_TRUE(t.machine.input.down(0x1E));
  EXPECT_TRUE(t.machine.input.down(0xC8));  // Up is an extended key
  t.machine.input.pressed.fill(0);          // a reader has seen both presses
  // keyup:65 takes effect at once because its press counts as read, whereas the click is pressed
  // and released within this one poll, so its release is held back.
  t.machine.script.steps = {"keyup:65", "click:1,1"};
  t.poll();
  EXPECT_FALSE(t.machine.input.down(0x1E));
  EXPECT_TRUE(t.machine.input.down(0xC8));
  // The click's release waits until a reader has seen its press.
  EXPECT_TRUE(t.machine.input.down(left_button_code));
  EXPECT_THAT(t.machine.input.release_pending, ElementsAre(left_button_code));
}

TEST(ScriptInput, TheDosReleaseGetsInputThroughTheSharedStateAndTheKeyboard) {
  ScriptHarness t;
  // With this flag the steps leave the window's message queue empty; a click goes to the shared
  // button state and its release waits 120 ms, not the 100 ms of the other release's right click.
  t.machine.dos_release_running = true;
  t.play("click:100,50 peek:0");
  EXPECT_TRUE(t.queue().empty());
  EXPECT_TRUE(t.machine.input.down(left_button_code));
  EXPECT_EQ(t.pointer(), (std::pair<u32, u32>{100, 50}));
  EXPECT_THAT(t.steps(), ElementsAre("release:100,50", "peek:0"));
  t.clock += 119ms;
  t.poll();
  // At 119 ms the release step hasn't run, so nothing is pending. One millisecond later it runs,
  // and as nobody has read the press, the button code moves to the pending list.
  EXPECT_TRUE(t.machine.input.release_pending.empty());
  t.clock += 1ms;
  EXPECT_EQ(t.poll(), "peek 0 = 0x0\n");
  EXPECT_THAT(t.machine.input.release_pending, ElementsAre(left_button_code));
  EXPECT_TRUE(t.queue().empty());

  // Only the first two keys leave scan events, each a press now and a release 120 ms on. key:200
  // and type:a add none, and keydown:13 shows up in the shared state instead, as scan code 28.
  t.play("key:65 key:38 key:200 keydown:13 type:a");
  EXPECT_THAT(t.events, ElementsAre("scan 1e down now", "scan 1e up at +120 ms", "scan c8 down now",
                                    "scan c8 up at +120 ms"));
  EXPECT_TRUE(t.queue().empty());
  EXPECT_TRUE(t.machine.input.down(28));
}

TEST(ScriptInput, GamePadSticksTriggersAndButtons) {
  namespace wm = window_message;
  ScriptHarness t;
  t.play("stick:0.5,-0.25");
  EXPECT_EQ(t.machine.gamepad.axes[0], 0.5f);
  EXPECT_EQ(t.machine.gamepad.axes[1], -0.25f);
  // The first step leaves 0.75 on the x axis, so the 0 checked below shows that NaN was replaced
  // by 0 and not merely ignored.
  t.play("stick:0.75 stick:nan,inf");
  EXPECT_EQ(t.machine.gamepad.axes[0], 0.0f);
  EXPECT_EQ(t.machine.gamepad.axes[1], 0.0f);

  t.play("move:10,20");
  // The move was needed to place the pointer; its message is removed so that the queue below holds
  // nothing but what the triggers send.
  t.machine.window.message_queue.clear();
  EXPECT_EQ(t.play("trigger:lt trigger:rt"), "trigger lt at (10, 20)\ntrigger rt at (10, 20)\n");
  // The left trigger stands for the right mouse button and the right trigger for the left one. The
  // position is that of the pointer: 20 << 16 | 10 is 0x14000A.
  EXPECT_EQ(t.queue(), (Messages{{wm::right_button_down, 2, 0x14000A},
                                 {wm::right_button_up, 0, 0x14000A},
                                 {wm::left_button_down, 1, 0x14000A},
                                 {wm::left_button_up, 0, 0x14000A}}));
  // A trigger step presses and lets go within the step, so the state must be off again, or a later
  // real movement of the trigger would be taken for a change it isn't.
  EXPECT_FALSE(t.machine.gamepad.trigger_on[0]);
  EXPECT_FALSE(t.machine.gamepad.trigger_on[1]);

  t.machine.window.message_queue.clear();
  // start sends the Escape key without a character message, and east acts as the right button. A
  // pad step without a name prints an empty name and acts as the left button.
  EXPECT_EQ(t.play("pad:start pad:east pad"), "pad start at (10, 20)\npad east at (10, 20)\npad  at (10, 20)\n");
  EXPECT_EQ(t.queue(), (Messages{{wm::key_down, 27, 0},
                                 {wm::key_up, 27, 0},
                                 {wm::right_button_down, 2, 0x14000A},
                                 {wm::right_button_up, 0, 0x14000A},
                                 {wm::left_button_down, 1, 0x14000A},
                                 {wm::left_button_up, 0, 0x14000A}}));
}

TEST(GamePad, TriggersSwitchWithHysteresisAndButtonsCarryTheHeldMask) {
  namespace wm = window_message;
  ScriptHarness t;
  // Axis 4 is the left trigger and axis 5 the right. A trigger switches on at 0.5 and off below
  // 0.3; between the two it keeps its state, so a value that trembles around one limit doesn't
  // produce a burst of clicks.
  apply_gamepad_axis(t.c, 4, 0.49f);
  EXPECT_TRUE(t.queue().empty());
  apply_gamepad_axis(t.c, 4, 0.5f);
  apply_gamepad_axis(t.c, 4, 0.31f);  // still on
  apply_gamepad_button(t.c, gamepad_button::south, true);
  apply_gamepad_axis(t.c, 4, 0.3f);  // still on: it lets go below 0.3
  apply_gamepad_axis(t.c, 4, 0.29f);
  apply_gamepad_button(t.c, gamepad_button::south, false);
  apply_gamepad_axis(t.c, 5, 0.4f);  // the right trigger, from rest: stays released
  apply_gamepad_axis(t.c, 5, 0.9f);  // the left button
  apply_gamepad_axis(t.c, 5, 0.4f);  // pressed: stays pressed
  apply_gamepad_axis(t.c, 5, 0.0f);
  const u32 at = 240 << 16 | 320;
  // South goes down while the trigger still holds the right button, so its mask is 1 + 2 = 3. When
  // the trigger lets go, the left button is still held and the mask is 1; after south is released
  // it is 0. The last pair comes from axis 5, whose two readings of 0.4 send nothing.
  EXPECT_EQ(t.queue(), (Messages{{wm::right_button_down, 2, at},
                                 {wm::left_button_down, 3, at},
                                 {wm::right_button_up, 1, at},
                                 {wm::left_button_up, 0, at},
                                 {wm::left_button_down, 1, at},
                                 {wm::left_button_up, 0, at}}));
  apply_gamepad_axis(t.c, 9, 1.0f);  // no such axis

  // The menu is requested when back is let go, not when it is pressed, so the flag is checked
  // after both halves.
  apply_gamepad_button(t.c, gamepad_button::back, true);
  EXPECT_FALSE(t.machine.window.menu_request_flag);
  apply_gamepad_button(t.c, gamepad_button::back, false);
  EXPECT_TRUE(t.machine.window.menu_request_flag);

  t.machine.window.message_queue.clear();
  t.machine.dos_release_running = true;
  apply_gamepad_button(t.c, gamepad_button::dpad_left, true);
  EXPECT_TRUE(t.queue().empty());
  EXPECT_TRUE(t.machine.input.down(0xCB));
}

// Extended keys have the top bit set: Up is 0xC8, that is 0x48 with 0x80 added. The digits run
// from '1' at 2 to '9' at 10, and '0' follows at 11 instead of coming first. A lower-case 'a'
// isn't the code of the letter key. 0x151 guards against cutting the key to a byte, which would
// leave 0x51, the code of Q, and give 0x10.
TEST(VirtualKeys, ScanCodesOfTheKeysThatHaveThem) {
  const std::pair<u32, std::optional<u8>> cases[] = {
      {8, 14},    {9, 15},    {13, 28},   {16, 42},   {17, 29},   {18, 56},   {27, 1},    {32, 57},
      {33, 0xC9}, {34, 0xD1}, {35, 0xCF}, {36, 0xC7}, {37, 0xCB}, {38, 0xC8}, {39, 0xCD}, {40, 0xD0},
      {45, 0xD2}, {46, 0xD3}, {'0', 11},  {'1', 2},   {'9', 10},  {'A', 0x1E}, {'Q', 0x10}, {'P', 0x19},
      {'L', 0x26}, {'Z', 0x2C}, {'M', 0x32}, {0x70, 59}, {0x79, 68}, {0x7A, 87}, {0x7B, 88},
      {'a', std::nullopt}, {0x7C, std::nullopt}, {0x151, std::nullopt}, {0, std::nullopt},
  };
  for (const auto& [key, code] : cases) EXPECT_EQ(virtual_key_to_scan_code(key), code) << key;
}

// ---- Pictures and checks ----

TEST(ScriptPictures, ShotsAreWrittenCountedAndRemembered) {
  ScriptHarness t;
  t.machine.directdraw.flip_counter = 7;
  RgbFrame many{20, 15, {}};
  // All 300 pixels differ: red repeats after 256, but green then goes from 0 to 1. The line
  // printed still says 256 colours, so the count stops there.
  for (u32 i = 0; i < 300; ++i) many.pixels.insert(many.pixels.end(), {static_cast<u8>(i), static_cast<u8>(i >> 8), 9});
  t.game_frame = many;
  EXPECT_EQ(t.play("shot:many"), "frame 7 saved as many.png, 256 colours\n");
  const test_png::DecodedPng saved = test_png::decode_png(bytes_of_file(t.out.path / "many.png"));
  ASSERT_EQ(saved.error, "");
  EXPECT_EQ(saved.width, 20u);
  EXPECT_EQ(saved.height, 15u);
  EXPECT_EQ(saved.pixels, many.pixels);
  // The picture is also kept in memory under its name, because a later changed step compares the
  // screen with it.
  ASSERT_TRUE(find_shot(t.machine.script, "many"));
  EXPECT_EQ(find_shot(t.machine.script, "many")->pixels, many.pixels);

  t.game_frame = solid_frame(2, 1, 255, 0, 0);
  EXPECT_EQ(t.play("shot"), "frame 7 saved as .png, 1 colours\n");
  EXPECT_TRUE(fs::exists(t.out.path / ".png"));
  EXPECT_TRUE(find_shot(t.machine.script, ""));

  t.game_frame.reset();
  EXPECT_EQ(t.play("shot:none"), "no frame yet for none\n");
  // A shot without a frame must not leave an entry behind, or a later comparison would run against
  // an empty picture.
  EXPECT_FALSE(find_shot(t.machine.script, "none"));
}

TEST(ScriptPictures, TheDosScreenIsDescribedAndWidened) {
  ScriptHarness t;
  t.machine.dos_release_running = true;
  // 0x001F has all five blue bits set and no others, so every pixel must widen to 0, 0, 255. The
  // size, 640 × 480, isn't in the vector and has to come from the player.
  t.vga_frame = std::vector<u16>(640 * 480, 0x001F);
  EXPECT_EQ(t.play("shot:d"), "  mode 12h, 16 colours\nframe 0 saved as d.png, 1 colours\n");
  const auto shot = find_shot(t.machine.script, "d");
  ASSERT_TRUE(shot);
  EXPECT_EQ(shot->width, 640u);
  EXPECT_EQ(shot->height, 480u);
  EXPECT_EQ(std::vector<u8>(shot->pixels.begin(), shot->pixels.begin() + 3), (std::vector<u8>{0, 0, 255}));

  // Without a DOS screen the Windows picture is taken.
  t.vga_frame.reset();
  t.game_frame = solid_frame(1, 1, 4, 5, 6);
  EXPECT_EQ(t.play("shot:w"), "frame 0 saved as w.png, 1 colours\n");
}

TEST(ScriptPictures, WideFramesAndTheOpenGLWindow) {
  ScriptHarness t;
  EXPECT_EQ(t.play("wide:w window:g"), "no wide frame for w\nno window drawn with OpenGL for g\n");
  EXPECT_TRUE(t.events.empty());  // the window isn't read unless it is drawn with OpenGL
  t.wide_frame = solid_frame(3, 2, 0, 0, 0);
  t.opengl = true;
  // A window drawn with OpenGL can still have no picture to give; the step then prints the same
  // line as for a window that isn't drawn with OpenGL.
  EXPECT_EQ(t.play("wide:w window:g"), "wide frame saved as w.png, 3x2\nno window drawn with OpenGL for g\n");
  t.gl_frame = solid_frame(1, 1, 0, 0, 0);
  EXPECT_EQ(t.play("window:sub/g"), "couldn't write " + (t.out.path / "sub/g.png").string() +
                                        ": No such file or directory\nwindow saved as sub/g.png\n");
  EXPECT_TRUE(fs::exists(t.out.path / "w.png"));
}

// The fraction counts pixels, not bytes: one changed byte out of twelve makes one pixel of four,
// which is 0.25. Frames that can't be compared count as wholly changed. 2 × 2 against 4 × 1 is
// such a case although both have four pixels, and so is a frame with a byte missing. Two empty
// frames also give 1.0, so that no division by zero pixels takes place.
TEST(ScriptChecks, ChangedFraction) {
  const RgbFrame a = solid_frame(2, 2, 1, 1, 1);
  RgbFrame b = a;
  EXPECT_EQ(changed_fraction(a, b), 0.0);
  b.pixels[5] = 0;  // the second pixel's blue
  EXPECT_EQ(changed_fraction(a, b), 0.25);
  EXPECT_EQ(changed_fraction(a, solid_frame(4, 1, 1, 1, 1)), 1.0);
  EXPECT_EQ(changed_fraction(RgbFrame{}, RgbFrame{}), 1.0);
  RgbFrame short_one = a;
  short_one.pixels.pop_back();
  EXPECT_EQ(changed_fraction(a, short_one), 1.0);
}

TEST(ScriptChecks, ChecksThatPass) {
  ScriptHarness t;
  // Written as a little-endian dword, so the mask ff picks the low byte, 0x12, out of 0xab12.
  wr32(t.c, 0x4D0000, 0xAB12);
  t.game_frame = solid_frame(2, 1, 0, 0, 0);
  t.play("shot:a");
  // One of the two pixels now differs from the remembered shot, which gives the 50.0% below.
  t.game_frame->pixels[0] = 1;
  // expect takes an address, a value and a mask, all in hexadecimal, and without a mask compares
  // the whole dword. Text after the mask is ignored. A comma with nothing behind it gives the mask
  // 0, under which any value passes as 0x0. For a name without a shot the change is 0.0%, which
  // still reaches a limit of -1.
  EXPECT_EQ(t.play("peek:4D0000 expect:4d0000,12,ff expect:+4d0000,AB12 expect:4d0000,12,ff,junk expect:4d0000,5, "
                   "changed:a changed:a,50 changed:x,-1"),
            "peek 4d0000 = 0xab12\nexpect 4d0000 = 0x12: ok\nexpect 4d0000 = 0xab12: ok\n"
            "expect 4d0000 = 0x12: ok\nexpect 4d0000 = 0x0: ok\nchanged 50.0% from a: ok\n"
            "changed 50.0% from a: ok\nchanged 0.0% from x: ok\n");
}

// The steps that end the run, each in a child process.
TEST(ScriptChecks, FailedChecksEndTheRunWithStatus3AndQuitWith0) {
  struct Case {
    std::string_view script;
    int status;
    std::string printed;
  };
  // The value wanted is printed unmasked, so 105 appears as 0x105 under the mask ff. Without a
  // number, changed asks for 20%. A limit of nan has to fail: comparisons with NaN are false, so
  // the test must be "enough has changed" and not "too little has changed". The peek after quit
  // must not print, as the run is over by then.
  const Case cases[] = {
      {"expect:300000,5 peek:0", 3, "expect failed: 300000 holds 0x4, not 0x5\n"},
      {"expect:300000,105,ff", 3, "expect failed: 300000 holds 0x4, not 0x105\n"},
      {"changed:x", 3, "expect failed: only 0.0% of the screen changed from x, not 20%\n"},
      {"shot:a changed:a,12.5", 3,
       "frame 0 saved as a.png, 1 colours\nexpect failed: only 0.0% of the screen changed from a, not 12.5%\n"},
      {"changed:a,nan", 3, "expect failed: only 0.0% of the screen changed from a, not nan%\n"},
      {"expect:300000,4 quit peek:0", 0, "expect 300000 = 0x4: ok\nthe script ended the run\n"},
      {"menu-quit", 0, "the player quit from the menu\n"},
  };
  for (const Case& c : cases) {
    ScriptHarness t;
    wr32(t.c, 0x300000, 4);
    t.game_frame = solid_frame(1, 1, 0, 0, 0);
    t.machine.script.steps = split_script_steps(c.script);
    const testing::ChildResult result = testing::run_in_child(t.out.path, [&] {
      // Called directly and not through poll(), whose capture would keep the text from result.out.
      step_automation_script(t.c);
      // Reached only if the script didn't end the process; 99 differs from both statuses in the
      // table, so such a row fails.
      return 99;
    });
    EXPECT_EQ(result.exit_code, c.status) << c.script;
    EXPECT_EQ(result.out, c.printed) << c.script;
  }
}

// ---- Figures ----

TEST(ScriptFigures, ProfileAndHits) {
  ScriptHarness t;
  // A count from before the profile step, there to show that the step starts from nothing.
  t.c.entry_counts = {{0x123, 1}};
  t.play("profile");
  EXPECT_TRUE(t.c.entry_trace);
  EXPECT_TRUE(t.c.entry_counts.empty());
  t.c.entry_counts = {{0x401000, 3}, {0x400500, 1}, {0x1400000, 9}, {0x3FFFFF, 2}, {0x10, 5}};
  // Entries below the given base or past the window are left out, and the rest come in order of
  // address, each printed as its distance from the base plus 400000. With the base 400000 that
  // changes nothing. Without a number the base is 0, so 0x10 prints as 400010 and 0x3FFFFF as
  // 7fffff.
  EXPECT_EQ(t.play("hits:400000"), "hit 400500 1\nhit 401000 3\n");
  // hits stops the counting but keeps the counts, which is why the second hits step can list them
  // again from another base.
  EXPECT_FALSE(t.c.entry_trace);
  EXPECT_EQ(t.play("hits"), "hit 400010 5\nhit 7fffff 2\nhit 800500 1\nhit 801000 3\n");
  // The window's end wraps in 32 bits: nothing lies in it.
  t.c.entry_counts = {{0xFF800000u, 1}, {0x10, 1}};
  EXPECT_EQ(t.play("hits:ff800000"), "");
}

TEST(ScriptFigures, StatsTogglesTheOverlayOfAnOpenGLWindowOnly) {
  ScriptHarness t;
  t.machine.video.emplace();
  t.play("stats");
  EXPECT_FALSE(t.machine.video->stats_visible);
  t.opengl = true;
  t.play("stats");
  EXPECT_TRUE(t.machine.video->stats_visible);
  t.play("stats");
  EXPECT_FALSE(t.machine.video->stats_visible);
}

TEST(ScriptFigures, FpsReportsTheTimeSinceTheLastFpsStep) {
  ScriptHarness t;
  PresentationStatistics& p = t.machine.presentation;
  // Over these 2 s, 120 flips make 60 frames a second, 0.5 s asleep is 25% and 0.2 s presenting is
  // 10%.
  t.clock += 2s;
  t.machine.directdraw.flip_counter = 120;
  p.glide_swaps = 99;  // not counted while Glide output is closed
  t.machine.idle_seconds = 0.5;
  p.presenting_seconds = 0.2;
  // Sorted, these are 15, 16, 16, 17, 40. The middle is 16, and the 90% point, 0.9 × 4 = 3.6, is
  // cut down to index 3 and gives 17. Rounding it up would already give the 40, which belongs to
  // the longest alone.
  p.frame_intervals_ms = {16, 17, 15, 40, 16};
  EXPECT_EQ(t.play("fps"),
            "60.0 frames a second\n25% asleep, 10% putting frames on screen\n"
            "frames shown 16.0 ms apart in the middle, 10% to 90% 15.0 to 17.0, 1% 17.0, longest 40.0\n");
  // The step leaves the frame total and the time behind as the new starting point and clears the
  // sums, so each fps step covers the time since the one before.
  EXPECT_EQ(t.machine.script.fps_frames, 120u);
  EXPECT_EQ(t.machine.script.fps_since, t.clock);
  EXPECT_EQ(t.machine.idle_seconds, 0.0);
  EXPECT_EQ(p.presenting_seconds, 0.0);
  EXPECT_TRUE(p.frame_intervals_ms.empty());

  // No time has passed: no figure divides by it.
  EXPECT_EQ(t.play("fps"), "0.0 frames a second\n0% asleep, 0% putting frames on screen\n");

  t.glide = true;
  t.clock += 2s;
  // 30 flips since the last step and 120 swaps make 150 frames in 2 s, so 75 a second. 1.0 s of
  // drawing is 50%, 0.3 s of 2D is 15%, and 300 locks over 150 frames are 2.0 each. The new total
  // to count from is 150 + 120 = 270.
  t.machine.directdraw.flip_counter = 150;
  p.glide_swaps = 120;  // 150 frames in all since the last step
  p.drawing_seconds = 1.0;
  p.two_d_seconds = 0.3;
  p.two_d_locks = 300;
  p.longest_frame_seconds = 0.0334;
  EXPECT_EQ(t.play("fps"),
            "75.0 frames a second\n50% of the time drawing, 15% on 2D, 2.0 2D locks a frame\n"
            "longest frame 33 ms\n0% asleep, 0% putting frames on screen\n");
  EXPECT_EQ(p.drawing_seconds, 0.0);
  EXPECT_EQ(p.two_d_locks, 0.0);
  EXPECT_EQ(p.longest_frame_seconds, 0.0);
  EXPECT_EQ(t.machine.script.fps_frames, 270u);

  // NaN has no place under the usual less-than, and a sort that relies on it would be undefined.
  // The expected text puts NaN last: every point cut down to index 0 reads 5.0, and only the
  // longest shows nan.
  p.frame_intervals_ms = {std::nanf(""), 5};
  EXPECT_THAT(t.play("fps"), HasSubstr("frames shown 5.0 ms apart in the middle, 10% to 90% 5.0 to 5.0, 1% 5.0, "
                                       "longest nan\n"));
}

TEST(ScriptFigures, AudioPeaksAndRecordings) {
  ScriptHarness t;
  t.machine.sound_peaks = {0.5f, 0.125f};
  // Reading the peaks resets them, so the second step reports only what was heard since the first,
  // here nothing.
  EXPECT_EQ(t.play("audio audio"), "sound peak 0.500, music peak 0.125\nsound peak 0.000, music peak 0.000\n");
  // The length falls back to 10 s when it is missing, unreadable, negative or infinite; a
  // recording without an end would otherwise keep growing.
  EXPECT_EQ(t.play("record:song,2.5 record:x record:y,abc record:z,-1 record:v,inf"), "");
  EXPECT_THAT(t.events, ElementsAre("record song.wav 2.500000", "record x.wav 10.000000", "record y.wav 10.000000",
                                    "record z.wav 10.000000", "record v.wav 10.000000"));
}

TEST(ScriptFigures, TheStackScanKeepsCodeAddresses) {
  ScriptHarness t;
  t.c.esp = 0x6FFFF000;
  // Values just inside and just outside the code: 401000 is the first address kept and 49E3FF the
  // last, so 400FFF and 49E400 are dropped. The DOS release's range reaches further and keeps
  // 49E400 too.
  const u32 words[] = {0x401000, 0x400FFF, 0x49E3FF, 0x49E400, 0x12345678, 0x401234};
  for (u32 i = 0; i < 6; ++i) wr32(t.c, t.c.esp + 4 * i, words[i]);
  EXPECT_EQ(t.play("stack"), "stack 401000 49e3ff 401234\n");
  t.machine.dos_release_running = true;
  EXPECT_EQ(t.play("stack"), "stack 401000 49e3ff 49e400 401234\n");
  t.machine.dos_release_running = false;
  // With this module loaded at another base the range moves with it, and none of the planted words
  // lies in it any longer.
  t.machine.modules.push_back({.name = "winkolv.exe", .exports = {}, .base = 0x10000000});
  EXPECT_EQ(t.play("stack"), "stack \n");
  // Only the dwords asked for are read.
  wr32(t.c, t.c.esp + 4 * 6, 0x401000);
  // The seventh dword is a valid code address but lies outside the six asked for, so the count
  // stays at 3.
  EXPECT_EQ(collect_stack_code_addresses(t.c, 0x400000, 0x9E400, 6).size(), 3u);
}

// ---- The stall watchdog ----

TEST(ScriptStall, ReportsOnceAfterTenSecondsWithoutAPoll) {
  ScriptHarness t;
  t.c.esp = 0x6FFFF000;
  wr32(t.c, 0x6FFFF000, 0x401000);
  // Index 511 is the last dword the report scans, so this address has to appear, and its neighbour
  // at 512 must not.
  wr32(t.c, 0x6FFFF000 + 4 * 511, 0x401234);
  wr32(t.c, 0x6FFFF000 + 4 * 512, 0x405678);  // past the 512 dwords
  // A different value in each register, so that two of them swapped in the report would show.
  t.c.eax = 1, t.c.ebx = 2, t.c.ecx = 3, t.c.edx = 4, t.c.esi = 5, t.c.edi = 6, t.c.ebp = 7;
  t.clock += 9s;
  t.poll();  // the message check keeps the watchdog quiet
  // 18.999 s have passed since the start but only 9.999 s since the poll; a watchdog that counted
  // from the start would already speak up here.
  t.clock += 9999ms;
  EXPECT_EQ(t.stall_check(), "");
  t.clock += 1ms;
  EXPECT_EQ(t.stall_check(),
            "stalled: no message check for 10 s; code on the stack: 401000 401234\n"
            "stalled: eax 1 ebx 2 ecx 3 edx 4 esi 5 edi 6 ebp 7 esp 6ffff000\n");
  EXPECT_TRUE(t.machine.script.stall_reported);
  t.clock += 1h;
  // Even an hour later there is no second report, since `stall_reported` is set; the log isn't
  // flooded while the game hangs.
  EXPECT_EQ(t.stall_check(), "");
}

TEST(ScriptStall, OnlyAScriptedWindowsRunIsWatched) {
  ScriptHarness unarmed;
  unarmed.machine.script.stall_armed = false;
  unarmed.clock += 1h;
  EXPECT_EQ(unarmed.stall_check(), "");

  // Building this harness points the shared services at its own clock, so the checks on `unarmed`
  // have to be finished before.
  ScriptHarness dos;
  dos.machine.dos_release_running = true;
  dos.clock += 1h;
  EXPECT_EQ(dos.stall_check(), "");
}

TEST(ScriptStall, TheServicePointRunsTheWatchdog) {
  ScriptHarness t;
  t.clock += 10s;
  CaptureStdout();
  // The watchdog has to hang on something other than the input poll, because a stalled game no
  // longer makes that call; guest code still passes its service points.
  run_service_point(t.c);
  EXPECT_THAT(GetCapturedStdout(), HasSubstr("stalled: no message check for 10 s"));
}

// ---- Menus ----

std::vector<MenuItem> sample_menu() {
  MenuItem file{.label = "File"};
  // The separator takes up a position of its own, so Save is the path 0,2 and not 0,1. Command
  // numbers are printed in hexadecimal, 0x66 as 66.
  file.sub_items = {{.label = "New", .command_id = 0x65}, {.separator = true}, {.label = "Save", .command_id = 0x66}};
  return {file, {.label = "Help", .command_id = 0x70, .greyed = true},
          {.label = "Sound", .command_id = 0x71, .ticked = true}};
}

TEST(ScriptMenus, TheListingWalksTheMenuDepthFirst) {
  ScriptHarness t;
  EXPECT_EQ(t.play("menu"), "the window has no menu\n");
  t.machine.menu.menus[0x104] = sample_menu();
  // A menu that merely exists isn't enough: the window must be tied to it through `window_menu`,
  // which is set next.
  EXPECT_EQ(t.play("menu"), "the window has no menu\n");
  t.machine.window.window_menu = 0x104;
  EXPECT_EQ(t.play("menu"),
            "menu 0 File 0\nmenu   0 New 65\nmenu   1 line\nmenu   2 Save 66\nmenu 1 Help 70 greyed\n"
            "menu 2 Sound 71 ticked\n");
}

TEST(ScriptMenus, PicksPostTheCommandOfAChoosableItem) {
  struct Case {
    std::string_view step;
    std::string printed;
  };
  // A path is a list of positions counted from 0, one for each level. Refused are an item that
  // opens a submenu, a separator, a greyed item, a position past the end, a part that isn't a
  // number, and a path that goes on below an item without a submenu.
  const Case cases[] = {
      {"pick:0,2", "picked Save (66)\n"},
      {"pick:+2", "picked Sound (71)\n"},
      {"pick:0", "nothing to pick at 0\n"},
      {"pick:0,1", "nothing to pick at 0,1\n"},
      {"pick:1", "nothing to pick at 1\n"},
      {"pick:3", "nothing to pick at 3\n"},
      {"pick:x,0", "nothing to pick at x,0\n"},
      {"pick:0,2,0", "nothing to pick at 0,2,0\n"},
      {"pick:0,", "nothing to pick at 0,\n"},
      {"pick", "nothing to pick at \n"},
  };
  // The whole table runs for both releases, because a pick is posted to the window's queue even
  // when the DOS release is running.
  for (const bool dos : {false, true}) {
    for (const Case& c : cases) {
      ScriptHarness t;
      t.machine.dos_release_running = dos;
      t.machine.menu.menus[0x104] = sample_menu();
      t.machine.window.window_menu = 0x104;
      EXPECT_EQ(t.play(c.step), c.printed) << c.step;
      const bool picked = c.printed.starts_with("picked");
      EXPECT_EQ(t.queue().size(), picked ? 1u : 0u) << c.step;
      EXPECT_FALSE(t.machine.window.menu_command_flag);
    }
  }
  // Without any menu the step has to report the same refusal and not look into a menu that isn't
  // there.
  ScriptHarness t;
  EXPECT_EQ(t.play("pick:0"), "nothing to pick at 0\n");
}

TEST(ScriptMenus, CommandsAndTheAltKey) {
  ScriptHarness t;
  t.machine.dos_release_running = true;  // commands are posted for either release
  // The command number is hexadecimal, so 1F4 arrives as 500.
  t.play("command:1F4 alt");
  EXPECT_EQ(t.queue(), (Messages{{window_message::command, 0x1F4, 0}}));
  EXPECT_TRUE(t.machine.window.menu_command_flag);
  EXPECT_TRUE(t.machine.window.menu_request_flag);
}

// ---- Dialogs ----

TEST(ScriptDialogs, ActionsGoToTheOpenDialog) {
  ScriptHarness t;
  EXPECT_EQ(t.play("press:1f slide:20,-5 slide:20 line:21,18446744073709551615 line:21,x answer:no"), "");
  // The first field tells the steps apart: 0 for press, 1 for slide and 2 for line. The control's
  // number is hexadecimal and the value decimal. A negative slide value is carried as its 64-bit
  // two's complement, and a value that is missing or unreadable becomes 0.
  EXPECT_THAT(t.actions, ElementsAre(DialogAction{0, 0x1F, 0}, DialogAction{1, 0x20, static_cast<u64>(-5)},
                                     DialogAction{1, 0x20, 0}, DialogAction{2, 0x21, ~u64{0}},
                                     DialogAction{2, 0x21, 0}));
  EXPECT_FALSE(t.machine.script.dialog_answer);
  t.play("answer:yes");
  EXPECT_TRUE(t.machine.script.dialog_answer);
  // The first step sets the answer to no, so it must be the bare answer step that turns it back to
  // yes.
  t.play("answer:no answer");
  EXPECT_TRUE(t.machine.script.dialog_answer);

  t.dialog_open = false;
  EXPECT_EQ(t.play("press:1f line:2,3"), "no dialog is open for press:1f\nno dialog is open for line:2,3\n");
}

TEST(ScriptDialogs, TheDialogStepDescribesATemplate) {
  ScriptHarness t;
  EXPECT_EQ(t.play("dialog:65"), "no dialog 0x65\n");
}

// ---- The sound output behind the record step ----

TEST(ScriptServices, TheRecordStepStartsARecordingOfTheSoundOutput) {
  // A plain GuestHarness and not a ScriptHarness, so that the step reaches the real sound service.
  testing::GuestHarness t;
  TempFolder out;
  t.machine.script.output_folder = out.path.string();
  t.machine.script.steps = split_script_steps("record:a,0.5");
  EXPECT_EQ(testing::panic_message([&] { step_automation_script(t.c); }), "");
  ASSERT_TRUE(t.machine.audio.dump);
  EXPECT_EQ(t.machine.audio.dump->path, (out.path / "a.wav").string());
  // Half a second at 44,100 frames a second is 22,050 frames.
  EXPECT_EQ(t.machine.audio.dump->frames_to_record, 22050u);
}

TEST(ScriptServices, WhatTheRealServicesCanAnswerAlready) {
  testing::GuestHarness t;
  TempFolder out;
  t.machine.script.output_folder = out.path.string();
  std::vector<u16> still(640 * 480, 0);
  // Two pixels that aren't black make three colours with the background. 0x0841 is nearly black
  // and would merge with it if the low bits were lost in widening.
  still[0] = 0xFFFF;
  still[1] = 0x0841;
  t.machine.script.steps = split_script_steps("shot:none");
  CaptureStdout();
  step_automation_script(t.c);
  EXPECT_EQ(GetCapturedStdout(), "no frame yet for none\n");
  t.machine.directdraw.video_frame = still;
  t.machine.script.steps = split_script_steps("shot:still wide:w window:g press:1 pick:0");
  CaptureStdout();
  step_automation_script(t.c);
  EXPECT_EQ(GetCapturedStdout(),
            "frame 0 saved as still.png, 3 colours\nno wide frame for w\nno window drawn with OpenGL for g\n"
            "no dialog is open for press:1\nnothing to pick at 0\n");
  const test_png::DecodedPng saved = test_png::decode_png(bytes_of_file(out.path / "still.png"));
  ASSERT_EQ(saved.error, "");
  EXPECT_EQ(saved.width, 640u);
  EXPECT_EQ(saved.height, 480u);
  // A screen of 640 × 480 comes out compressed: 922,218 bytes uncompressed.
  EXPECT_LT(fs::file_size(out.path / "still.png"), 20'000u);

  // The DOS release's screen in text mode is no picture, and neither is
  // anything the Windows release's side holds.
  testing::GuestHarness dos;
  // The third argument-free run uses a machine of its own, so the still picture set above can't be
  // what the step finds.
  dos.machine.script.output_folder = out.path.string();
  dos.machine.dos_release_running = true;
  dos.machine.script.steps = split_script_steps("shot:text");
  CaptureStdout();
  step_automation_script(dos.c);
  EXPECT_EQ(GetCapturedStdout(), "no frame yet for text\n");
}

TEST(ScreenCapture, SixteenBitPixelsAreWidenedByTruncatingDivision) {
  const u16 pixels[] = {0xFFFF, 0xF800, 0x07E0, 0x001F, 0x0841};
  // Five pixels for a frame of six: the missing one comes out black. In 0x0841 red and blue are 1
  // and green is 2, so 1 × 255 / 31 = 8.2 and 2 × 255 / 63 = 8.1 both become 8.
  const RgbFrame frame = rgb_frame_from_565(pixels, 3, 2);
  EXPECT_EQ(frame.pixels, (std::vector<u8>{255, 255, 255, 255, 0, 0, 0, 255, 0, 0, 0, 255, 8, 8, 8, 0, 0, 0}));
}

}  // namespace
}  // namespace recomp
