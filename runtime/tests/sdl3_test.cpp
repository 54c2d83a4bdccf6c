#include "host/sdl/sdl3.h"
#include "host/video/error_box.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include "child_process.h"
#include "base/panic.h"

namespace recomp {
namespace {

using testing::ChildResult;
using testing::read_file;
using testing::run_program;
using testing::TempFolder;
namespace fs = std::filesystem;

const fs::path probe_program = KOLV_CRASH_PROBE;
const fs::path full_standin = KOLV_SDL3_STANDIN;
const fs::path standin_without_box = KOLV_SDL3_STANDIN_WITHOUT_MESSAGE_BOX;

// The probe copied into a folder of its own ("program"), with a stand-in
// beside it when one is given, and an empty working folder ("work").
struct ProbeRun {
  TempFolder root;
  fs::path program = root.path / "program";
  fs::path work = root.path / "work";
  fs::path calls = root.path / "calls.txt";

  explicit ProbeRun(const std::optional<fs::path>& beside = std::nullopt) {
    fs::create_directory(program);
    fs::create_directory(work);
    fs::copy_file(probe_program, program / "crash_probe");
    if (beside) fs::copy_file(*beside, program / "libSDL3.so.0");
  }

  ChildResult run(const std::vector<std::string>& arguments, testing::EnvironmentChanges changes = {}) {
    changes.emplace_back("SDL_STANDIN_CALLS", calls.string());
    return run_program(program / "crash_probe", arguments, work, std::move(changes));
  }

  std::string recorded_calls() const { return fs::exists(calls) ? read_file(calls) : "(no SDL3 call)"; }
};

// The stand-in's record of the video's start, asked before every box.
const std::string recorded_video_start = "SDL_Init 0x20\n";

// The stand-in's record of a message box after the video's start: line feeds
// and "\" escaped.
std::string recorded_box(const std::string& title, const std::string& text) {
  std::string escaped;
  for (char c : text) escaped += c == '\n' ? "\\n" : c == '\\' ? "\\\\" : std::string(1, c);
  return recorded_video_start + "SDL_ShowSimpleMessageBox flags=0x10 window=none title=" + title +
         " message=" + escaped + "\n";
}

TEST(Sdl3, AMissingFunctionStopsWithItsName) {
  void* handle = dlopen(standin_without_box.c_str(), RTLD_NOW);
  ASSERT_NE(handle, nullptr) << dlerror();
  const Sdl3Library library{handle};
  EXPECT_NE(find_sdl3_function(library, "SDL_free"), nullptr);
  EXPECT_EQ(find_sdl3_function(library, "SDL_ShowSimpleMessageBox"), nullptr);
  try {
    require_sdl3_function<sdl3::ShowSimpleMessageBoxFn>(library, "SDL_ShowSimpleMessageBox");
    ADD_FAILURE() << "no stop";
  } catch (const Panic& stop) {
    EXPECT_STREQ(stop.what(), "this SDL3 has no SDL_ShowSimpleMessageBox");
    EXPECT_NE(stop.info().file.find("sdl3_test.cpp"), std::string::npos) << "the caller's place is reported";
  }
}

// Why the window can't open comes first, then what to do about that reason:
// without SDL3, how to install it; with SDL3 whose video doesn't start, the
// display it needs. Either way a run without a window is possible.
TEST(Sdl3, TheStartUpMessageGivesTheAdviceThatFitsTheReason) {
  const std::string install = "Install SDL3 (on Debian 13 and newer Ubuntu releases: the package libsdl3-0";
  const std::string display = "Is there a display (DISPLAY or WAYLAND_DISPLAY)?";
  const std::string headless = "RECOMP_HEADLESS=1 runs the game without a window and without sound.";
  struct Case {
    std::string text, reason, advice, not_advice;
  };
  const Case cases[] = {
      {sdl3_missing_text("Kolv", "libSDL3.so: cannot open shared object file"),
       "Kolv can't open its window: SDL3 isn't there (libSDL3.so: cannot open shared object file).\n\n", install,
       display},
      {sdl3_missing_text("Kolv", ""), "Kolv can't open its window: SDL3 isn't there.\n\n", install, display},
      {sdl3_video_failed_text("Kolv", "No available video device"),
       "Kolv can't open its window: SDL3's video doesn't start (No available video device). " + display, display,
       install},
      {sdl3_video_failed_text("Kolv", ""), "Kolv can't open its window: SDL3's video doesn't start (no reason given). ",
       "Start Kolv from a desktop session, or set DISPLAY or WAYLAND_DISPLAY to the display to use.", "libSDL3"},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(c.text.starts_with(c.reason)) << c.text;
    EXPECT_NE(c.text.find(c.advice), std::string::npos) << c.text;
    EXPECT_EQ(c.text.find(c.not_advice), std::string::npos) << c.text;
    EXPECT_TRUE(c.text.ends_with(headless)) << c.text;
  }
}

TEST(ErrorBox, ShowsAnErrorBoxAfterStandardError) {
  ProbeRun probe(full_standin);
  const auto result = probe.run({"error-box", "Kolv", "The game files are missing.\nPick another folder."});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.err, "The game files are missing.\nPick another folder.\n");
  EXPECT_EQ(probe.recorded_calls(), recorded_box("Kolv", "The game files are missing.\nPick another folder."));
}

// Without a display SDL3's video doesn't start, and no box is tried: SDL3
// would only run helper programs that fail with warnings of their own.
TEST(ErrorBox, WithoutADisplayNoBoxIsTried) {
  ProbeRun probe(full_standin);
  const auto result = probe.run({"error-box", "Kolv", "The disc can't be read."}, {{"SDL_STANDIN_FAIL", "SDL_Init"}});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.err, "The disc can't be read.\n");
  EXPECT_EQ(probe.recorded_calls(), recorded_video_start);
}

TEST(ErrorBox, TheBoxsLinesAreWrapped) {
  const std::string seventy(70, 'x');
  struct Case {
    std::string text, wrapped;
    std::size_t width = 70;
  };
  const Case cases[] = {
      {"", ""},
      {"short\n\nlines stay", "short\n\nlines stay"},
      {seventy, seventy},
      {seventy + "y", seventy + "\ny"},
      {"one two three four", "one two\nthree four", 10},
      {"one two three four", "one two\nthree\nfour", 8},
      {"a path/without/spaces/at/all", "a\npath/witho\nut/spaces/\nat/all", 10},
      {"spaces  inside   stay", "spaces \ninside  \nstay", 8},
      {"\u00e9\u00e9\u00e9\u00e9 \u00e9\u00e9", "\u00e9\u00e9\u00e9\u00e9\n\u00e9\u00e9", 5},  // characters, not bytes
      {"\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9", "\u00e9\u00e9\u00e9\u00e9\n\u00e9\u00e9", 4},
      {"x\n" + seventy + " " + seventy + "\ny", "x\n" + seventy + "\n" + seventy + "\ny"},
  };
  for (const Case& c : cases) EXPECT_EQ(wrap_box_text(c.text, c.width), c.wrapped) << c.text;

  // Standard error gets the text whole; the box gets it wrapped.
  ProbeRun probe(full_standin);
  const std::string text = "Kolv couldn't start. " + std::string(80, 'z');
  const auto result = probe.run({"error-box", "Kolv", text});
  EXPECT_EQ(result.err, text + "\n");
  EXPECT_EQ(probe.recorded_calls(), recorded_box("Kolv", wrap_box_text(text)));
  EXPECT_NE(wrap_box_text(text), text);
}

TEST(ErrorBox, AnSdl3WithoutTheMessageBoxStops) {
  ProbeRun probe(standin_without_box);
  const auto result = probe.run({"error-box", "Kolv", "The disc can't be read."});
  EXPECT_EQ(result.exit_code, 101);
  EXPECT_EQ(result.err.rfind("The disc can't be read.\npanicked at ", 0), 0u) << result.err;
  EXPECT_TRUE(result.err.ends_with(":\nthis SDL3 has no SDL_ShowSimpleMessageBox\n")) << result.err;
}

TEST(ErrorBox, WithoutSdl3OnlyStandardError) {
  ProbeRun probe;
  const auto result = probe.run({"error-box", "Kolv", "The disc can't be read."});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.err, "The disc can't be read.\n");
}

// Which SDL3 is taken: one beside the program first, then the system's by its
// two names, and never one in the working folder. The system's copy is the
// one on the library path that the case gives: the probe never meets an SDL3
// that the machine has installed, so every case holds on any machine, the
// system with only the development link among them.
TEST(Sdl3, LoadingOrder) {
  struct Case {
    const char* name;
    std::optional<fs::path> beside;
    std::optional<fs::path> system;  // put on LD_LIBRARY_PATH
    const char* system_name;
    std::optional<fs::path> in_working_folder;
    bool box_expected;
  };
  const Case cases[] = {
      {"beside the program before the system's", full_standin, standin_without_box, "libSDL3.so.0", {}, true},
      {"the system's libSDL3.so.0", {}, full_standin, "libSDL3.so.0", {}, true},
      {"the system's development link", {}, full_standin, "libSDL3.so", {}, true},
      {"not from the working folder", {}, {}, "", full_standin, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProbeRun probe(c.beside);
    testing::EnvironmentChanges changes;
    if (c.system) {
      const fs::path system_folder = probe.root.path / "system";
      fs::create_directory(system_folder);
      fs::copy_file(*c.system, system_folder / c.system_name);
      changes.emplace_back("LD_LIBRARY_PATH", system_folder.string());
    }
    if (c.in_working_folder) fs::copy_file(*c.in_working_folder, probe.work / "libSDL3.so.0");
    const auto result = probe.run({"error-box", "Kolv", "text"}, changes);
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(probe.recorded_calls(), c.box_expected ? recorded_box("Kolv", "text") : "(no SDL3 call)");
  }
}

TEST(Sdl3, PreferenceFolderHoldsTheLogWhenThereIsNoBaseFolder) {
  ProbeRun probe(full_standin);
  const auto result = probe.run({"pref-log", "Kolv Gold"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const fs::path log = probe.work / "pref" / "Velmire" / "Kolv Gold" / "crash_probe.log";
  EXPECT_EQ(result.out, log.string() + "\n");
  EXPECT_EQ(read_file(log), "Kolv Gold 1.2.3, on linux x86_64\n");
  EXPECT_EQ(probe.recorded_calls(), "SDL_GetPrefPath org=Velmire app=Kolv Gold\nSDL_free pointer\n");
}

TEST(Sdl3, WithoutSdl3ThereIsNoPreferenceFolder) {
  ProbeRun probe;
  const auto result = probe.run({"pref-log", "Kolv"});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out, "none\n");
  EXPECT_EQ(result.err, "");
}

// A panic on the probe's game thread with each kind of SDL3 and environment.
TEST(PanicHookWithSdl3, ReportsOnEveryPath) {
  struct Case {
    const char* name;
    std::optional<fs::path> beside;
    testing::EnvironmentChanges environment;
    bool box_expected;
    const char* extra_error_line;
    bool video_started = false;  // without a box
  };
  const Case cases[] = {
      {"a box", full_standin, {}, true, ""},
      {"a box when the script is only spaces", full_standin, {{"RECOMP_SCRIPT", "   "}}, true, ""},
      {"no box when headless", full_standin, {{"RECOMP_HEADLESS", ""}}, false, ""},
      {"no box when scripted", full_standin, {{"RECOMP_SCRIPT", "shot title"}}, false, ""},
      {"no box without a display", full_standin, {{"SDL_STANDIN_FAIL", "SDL_Init"}}, false, "", true},
      {"an SDL3 without the box", standin_without_box, {}, false, "this SDL3 has no SDL_ShowSimpleMessageBox\n",
       true},
      {"no SDL3 at all", {}, {}, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProbeRun probe(c.beside);
    const auto result = probe.run({"panic", "Kolv", "the guest jumped to 0x00000000"}, c.environment);
    EXPECT_EQ(result.exit_code, 1) << result.err;

    const std::string text = read_file(probe.work / "recomp-crash.log");
    EXPECT_EQ(text.rfind("Kolv stopped with an error:\n\npanicked at ", 0), 0u) << text;
    EXPECT_NE(text.find("crash_probe.cpp:"), std::string::npos) << text;
    EXPECT_TRUE(text.ends_with(":\nthe guest jumped to 0x00000000")) << text;

    const fs::path log = probe.work / "crash_probe.log";
    const std::string box_text = text + "\n\nPlease send this file with your report:\n" + log.string();
    EXPECT_EQ(result.err, box_text + "\n" + c.extra_error_line);
    EXPECT_EQ(probe.recorded_calls(), c.box_expected    ? recorded_box("Kolv", box_text)
                                      : c.video_started ? recorded_video_start
                                                        : "(no SDL3 call)");
    const std::string logged = read_file(log);
    EXPECT_NE(logged.find("started\n\n" + text + "\n\nbacktrace:\n0: "), std::string::npos) << logged;
    EXPECT_NE(logged.find(": recomp::panic("), std::string::npos) << "a named, demangled frame\n" << logged;
  }
}

}  // namespace
}  // namespace recomp
