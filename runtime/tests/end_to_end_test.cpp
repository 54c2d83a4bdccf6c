// The whole program from its main function: the test program (tests/e2e)
// runs start-up and the game thread on game files that the tests write, in a
// temporary working folder, headless.
#include <csignal>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "child_process.h"
#include "dialog_template_writer.h"
#include "host/launcher/game_files.h"
#include "host/script/png_writer.h"
#include "host/video/screen_capture.h"
#include "le_writer.h"
#include "png_test_decoder.h"
#include "pe_writer.h"
#include "resource_writer.h"
#include "test_program_executable.h"

namespace recomp {
namespace {

namespace fs = std::filesystem;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;
using testing::ChildResult;
using testing::EnvironmentChanges;
using testing::read_file;
using testing::TempFolder;
using namespace testing::test_program;

const std::string log_header = "Kolv 0.0-test, on linux x86_64\n";

// The run-log line of a checked game file; the test program pins no digest.
std::string checked_line(const std::string& build_path, const std::string& host_path, const std::vector<u8>& bytes) {
  return "checked " + build_path + " (" + host_path + "): " + std::to_string(bytes.size()) + " bytes, sha256 " +
         sha256_digest_text(bytes) + ", digest not pinned\n";
}

// The executable of the dialog scenario: dialog 0x65 with a label, a check
// box (id 3) and the OK (1) and Cancel (2) buttons; with GetMessageA the
// entry routine runs the message loop after the dialog.
std::vector<u8> dialog_executable(bool message_loop) {
  testing::PeImportLibrary user32{.dll = "USER32.dll",
                                  .functions = {{.name = "DialogBoxParamA"}, {.name = "EndDialog"}}};
  if (message_loop) user32.functions.push_back({.name = "GetMessageA"});
  return windows_executable(open_dialog, {user32}, {campaign_dialog()});
}

// The PNG file that a shot of 640 x 480 pixels of 5-6-5 bits gives.
std::string expected_shot(const fs::path& folder, const std::vector<u16>& pixels) {
  const RgbFrame frame = rgb_frame_from_565(pixels, 640, 480);
  const fs::path path = folder / "expected.png";
  write_png_file(path.string(), 640, 480, frame.pixels);
  return read_file(path);
}

class EndToEnd : public ::testing::Test {
 protected:
  TempFolder work;  // the working folder
  TempFolder home;  // HOME, the XDG folders and the program's folder

  // The program's folder, where its run log goes: APPIMAGE names a file in
  // it, so that tests running at once don't share the log beside the real
  // test program.
  fs::path program_folder() const { return home.path / "program"; }
  fs::path run_log_path() const { return program_folder() / "kolv_test_program.log"; }

  void put(const fs::path& relative, const std::vector<u8>& bytes) {
    fs::create_directories((work.path / relative).parent_path());
    testing::write_file(work.path / relative, std::string(bytes.begin(), bytes.end()));
  }

  // A headless child's environment with this test's folders, none of the
  // runtime's other settings, then `changes`.
  EnvironmentChanges environment(EnvironmentChanges changes) const {
    EnvironmentChanges all = {
        {"RECOMP_HEADLESS", "1"},
        {"HOME", home.path.string()},
        {"XDG_CONFIG_HOME", (home.path / "config").string()},
        {"XDG_DATA_HOME", (home.path / "data").string()},
        {"APPIMAGE", (program_folder() / "kolv_test_program.AppImage").string()},
    };
    for (const char* name : {"RECOMP_TRACE", "RECOMP_IMPORTS", "RECOMP_DOS_ARGUMENTS", "RECOMP_SCALE",
                             "RECOMP_FULLSCREEN", "RECOMP_GLIDE", "RECOMP_OUT", "SDL_NO_SIGNAL_HANDLERS"})
      all.emplace_back(name, std::nullopt);
    all.insert(all.end(), changes.begin(), changes.end());
    return all;
  }

  ChildResult run(const std::vector<std::string>& arguments, EnvironmentChanges changes = {}) {
    fs::create_directories(program_folder());
    return testing::run_program(KOLV_TEST_PROGRAM, arguments, work.path, environment(std::move(changes)));
  }
};

TEST_F(EndToEnd, TheGameRunsFromTheGameFolderAndReturns) {
  const std::vector<u8> executable = windows_executable(return_normally);
  put("game/Kolv/WINKOLV.EXE", executable);
  const ChildResult result = run({});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out,
            "1 modules loaded, 6 functions, 0 imports for the runtime\n"
            "the game's entry point returned, to 0x0, with esp 0x6fffff00 and eax 0x600df00d\n");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(read_file(run_log_path()),
            log_header + checked_line("Kolv/WINKOLV.EXE", "game/Kolv/WINKOLV.EXE", executable) +
                "game folder: game\ncommand: Kolv\\WINKOLV.EXE\n");
  EXPECT_FALSE(fs::exists(work.path / "recomp-crash.log"));
}

TEST_F(EndToEnd, TheGameThreadHasA512MiBStack) {
  put("game/Kolv/WINKOLV.EXE", windows_executable(print_stack_size));
  const ChildResult result = run({});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  const auto at = result.out.find("\nstack ");
  ASSERT_NE(at, std::string::npos) << result.out;
  const std::size_t size = std::stoull(result.out.substr(at + 7));
  EXPECT_GE(size, std::size_t{512} << 20);
  EXPECT_LT(size, std::size_t{513} << 20);
}

TEST_F(EndToEnd, ASingleCharacterArgumentNamesTheFolder) {
  put("kolv/winkolv.exe", windows_executable(return_normally));
  const ChildResult result = run({"--play", "."});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_THAT(read_file(run_log_path()), HasSubstr("\ngame folder: .\ncommand: Kolv\\WINKOLV.EXE\n"));
}

TEST_F(EndToEnd, AnImportWithoutHandlerStopsTheGameWithACrashReport) {
  const std::vector<u8> executable =
      windows_executable(Scenario::call_import, {{.dll = "KERNEL32.dll", .functions = {{.name = "NoSuchFunction"}}}});
  put("game/Kolv/WINKOLV.EXE", executable);
  const ChildResult result = run({}, {{"RECOMP_IMPORTS", "unbound.txt"}, {"RECOMP_TRACE", "NoSuch"}});
  EXPECT_EQ(result.exit_code, 1) << result.err;
  EXPECT_EQ(result.out,
            "1 modules loaded, 6 functions, 1 imports for the runtime\n"
            "kernel32.dll!NoSuchFunction [0, 0, 0] from 0x401001\n");
  EXPECT_EQ(read_file(work.path / "unbound.txt"), "kernel32.dll!NoSuchFunction");

  const std::string crash = read_file(work.path / "recomp-crash.log");
  EXPECT_THAT(crash, StartsWith("Kolv stopped with an error:\n\npanicked at runtime/src/cpu/dispatch.cpp:"));
  EXPECT_THAT(crash, EndsWith(":\nthe runtime doesn't have kernel32.dll!NoSuchFunction yet"));
  EXPECT_EQ(result.err, crash + "\n\nPlease send this file with your report:\n" + run_log_path().string() + "\n");
  const std::string log = read_file(run_log_path());
  EXPECT_THAT(log, StartsWith(log_header + checked_line("Kolv/WINKOLV.EXE", "game/Kolv/WINKOLV.EXE", executable) +
                              "game folder: game\ncommand: Kolv\\WINKOLV.EXE\n\n" + crash +
                              "\n\nbacktrace:\n0: "));
}

// A scripted run: the script's steps run at the game's message checks, its
// input reaches the game's loop, and its checks and quit end the process.
TEST_F(EndToEnd, AScriptDrivesTheGamesMessageLoop) {
  const std::vector<u8> executable =
      windows_executable(message_loop, {{.dll = "USER32.dll", .functions = {{.name = "GetMessageA"}}}});
  put("game/Kolv/WINKOLV.EXE", executable);
  const ChildResult result =
      run({}, {{"RECOMP_SCRIPT", "move:16,20 key:65 peek:402000 expect:402000,4 wait:0.2\n"
                                 "click:1,2 jump wait:0.05 quit"}});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out,
            "1 modules loaded, 6 functions, 1 imports for the runtime\n"
            "peek 402000 = 0x4\n"
            "expect 402000 = 0x4: ok\n"
            "message 0x200 0x0 0x140010\n"
            "message 0x100 0x41 0x0\n"
            "message 0x101 0x41 0x0\n"
            "unknown script step: jump\n"
            "message 0x200 0x0 0x20001\n"
            "message 0x201 0x1 0x20001\n"
            "message 0x202 0x0 0x20001\n"
            "the script ended the run\n");
  EXPECT_EQ(result.err, "");

  const ChildResult failed = run({}, {{"RECOMP_SCRIPT", "expect:402000,5 quit"}});
  EXPECT_EQ(failed.exit_code, 3) << failed.err;
  EXPECT_EQ(failed.out,
            "1 modules loaded, 6 functions, 1 imports for the runtime\n"
            "expect failed: 402000 holds 0x4, not 0x5\n");
  EXPECT_FALSE(fs::exists(work.path / "recomp-crash.log"));
}

// A dialog box of the game answered by the script: the dialog is printed
// whenever it changes, the script's presses reach the dialog procedure, whose
// EndDialog gives DialogBoxParamA its result; the script's checks after the
// dialog run at the message checks that follow it.
TEST_F(EndToEnd, AScriptAnswersTheGamesDialog) {
  const TempFolder out;  // where the dialog's pictures go
  const auto dialog_text = [](const char* music) {
    return std::string("dialog \"Start a campaign\":\n  Ready to march?\n  Music ") + music +
           "\n  OK (button)\n  Cancel (button)\n";
  };
  const std::string returned = "the game's entry point returned, to 0x0, with esp 0x6fffff00 and eax 0x600df00d\n";

  // The check box's press shows in the next print; OK ends the dialog with
  // the procedure's 42, and the game returns after printing it.
  put("game/Kolv/WINKOLV.EXE", dialog_executable(false));
  const ChildResult answered =
      run({}, {{"RECOMP_SCRIPT", "dialog:65 press:3 wait:0.05 press:1"}, {"RECOMP_OUT", out.path.string()}});
  EXPECT_EQ(answered.exit_code, 0) << answered.err;
  EXPECT_EQ(answered.out,
            "1 modules loaded, 6 functions, 2 imports for the runtime\n" + dialog_text("[ ]") +
                "dialog 0x65 \"Start a campaign\" 200x100 style 0x80c80000\n"
                "  0xffff Static \"Ready to march?\" at 10,10 100x10 style 0x50000000\n"
                "  0x3 Button \"&Music\" at 10,30 100x12 style 0x50010003\n"
                "  0x1 Button \"OK\" at 10,60 50x14 style 0x50010001\n"
                "  0x2 Button \"Cancel\" at 70,60 50x14 style 0x50010000\n" +
                dialog_text("[x]") + "dialog 0x65 closed with 42\ndialog result 42\n" + returned);
  EXPECT_EQ(answered.err, "");

  // The procedure ignores Cancel, so the dialog is still open when the
  // script runs out: the runtime answers Cancel for it.
  const ChildResult cancelled = run({}, {{"RECOMP_SCRIPT", "press:9 press:2"}, {"RECOMP_OUT", out.path.string()}});
  EXPECT_EQ(cancelled.exit_code, 0) << cancelled.err;
  EXPECT_EQ(cancelled.out, "1 modules loaded, 6 functions, 2 imports for the runtime\n" + dialog_text("[ ]") +
                               "the dialog has no control 0x9\n"
                               "the script ended with dialog 0x65 open, which answers Cancel\n"
                               "dialog 0x65 closed with 2\ndialog result 2\n" + returned);

  // The steps after the wait run at the game's message checks after the
  // dialog, where the result is in guest memory.
  put("game/Kolv/WINKOLV.EXE", dialog_executable(true));
  const std::string opened = "1 modules loaded, 6 functions, 3 imports for the runtime\n" + dialog_text("[ ]") +
                             "dialog 0x65 closed with 42\ndialog result 42\n";
  const ChildResult checked = run({}, {{"RECOMP_SCRIPT", "press:1 wait:0.05 expect:402010,2a quit"},
                                       {"RECOMP_OUT", out.path.string()}});
  EXPECT_EQ(checked.exit_code, 0) << checked.err;
  EXPECT_EQ(checked.out, opened + "expect 402010 = 0x2a: ok\nthe script ended the run\n");
  EXPECT_EQ(checked.err, "");

  const ChildResult failed =
      run({}, {{"RECOMP_SCRIPT", "press:1 wait:0.05 expect:402010,2"}, {"RECOMP_OUT", out.path.string()}});
  EXPECT_EQ(failed.exit_code, 3) << failed.err;
  EXPECT_EQ(failed.out, opened + "expect failed: 402010 holds 0x2a, not 0x2\n");
  EXPECT_FALSE(fs::exists(work.path / "recomp-crash.log"));
}

TEST_F(EndToEnd, TheDosReleaseGetsItsCommandLine) {
  put("game/DRAV.EXE", testing::sample_dos_executable());
  put("game/Kolv/MAIN.PAC", {});  // a complete copy, not one installed to a hard disk
  const ChildResult result = run({"game"});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_THAT(result.out, StartsWith("1 modules loaded, "));
  EXPECT_THAT(result.out, HasSubstr("\nthe game's entry point returned"));
  EXPECT_EQ(read_file(run_log_path()),
            log_header + checked_line("DRAV.EXE", "game/DRAV.EXE", testing::sample_dos_executable()) +
                "game folder: game\ncommand: C:\\DRAV.EXE /CD:E /eng\n");
}

// The DOS program runs to its exit: files, folders, timer and keyboard
// interrupts, mode 13h and a VBE mode whose pictures the script takes.
TEST_F(EndToEnd, TheDosProgramToursItsMachineAndExits) {
  TempFolder out;
  put("game/DRAV.EXE", dos_tour_executable());
  put("game/Kolv/MAIN.PAC", {});
  const std::string input = "from the test";
  put("game/data/Input.dat", std::vector<u8>(input.begin(), input.end()));
  put("game/data/second.dat", {1, 2});
  const ChildResult result = run({"game"}, {{"RECOMP_SCRIPT", "wait:1 shot:mode13 key:32 wait:1 shot:vbe key:32"},
                                            {"RECOMP_OUT", out.path.string()}});
  EXPECT_EQ(result.exit_code, 7) << result.err;
  EXPECT_THAT(result.out, StartsWith("1 modules loaded, 6 functions, 0 imports for the runtime\n"
                                     "read back olv\r\n"
                                     "input from the test\r\n"
                                     "listed INPUT.DAT SECOND.DAT\r\n"
                                     "ten timer interrupts\r\n"
                                     "mode 13h\r\n"));
  EXPECT_THAT(result.out, HasSubstr("mode 0x13 320x200, planar false"));
  EXPECT_THAT(result.out, HasSubstr("saved as mode13.png, 4 colours\nvbe 640x480\r\n"));
  EXPECT_THAT(result.out, HasSubstr("mode 0x101 640x480"));
  EXPECT_THAT(result.out, EndsWith("saved as vbe.png, 4 colours\na mouse\r\nthe game exited with code 7\n"));
  EXPECT_EQ(read_file(work.path / "game/OUT/RESULT.TXT"), "kolv");

  // The colours in RGB565: red, green, blue and white.
  const u16 colours[] = {0xF800, 0x07E0, 0x001F, 0xFFFF};
  std::vector<u16> stripes(640 * 480), tiles(640 * 480);
  for (u32 y = 0; y < 480; ++y)
    for (u32 x = 0; x < 640; ++x) {
      stripes[y * 640 + x] = colours[x / 160];  // 80 columns of 320, doubled
      tiles[y * 640 + x] = colours[(x / 160 + y / 120) & 3];
    }
  EXPECT_TRUE(read_file(out.path / "mode13.png") == expected_shot(out.path, stripes));
  EXPECT_TRUE(read_file(out.path / "vbe.png") == expected_shot(out.path, tiles));
}

// SIGINT and SIGTERM end the program as they end a console program, with
// the status 128 + signal, after the game thread has closed the game's files:
// headless, and with SDL3 (the stand-in installs signal handlers as the real
// SDL3 does, unless told not to), where the game window is open.
TEST_F(EndToEnd, StopSignalsEndTheProgramWithTheirStatus) {
  put("game/Kolv/WINKOLV.EXE",
      windows_executable(message_loop, {{.dll = "USER32.dll", .functions = {{.name = "GetMessageA"}}}}));
  put("game/DRAV.EXE", dos_tour_executable());
  put("game/Kolv/MAIN.PAC", {});
  put("game/data/Input.dat", {'x'});
  put("game/data/second.dat", {1, 2});
  fs::create_directories(program_folder());

  for (const int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    const ChildResult result = testing::run_program_and_signal(KOLV_TEST_PROGRAM, {"--play", "game"}, work.path,
                                                               environment({}), "modules loaded", signal);
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.exit_code, 128 + signal) << result.err;
    EXPECT_THAT(read_file(run_log_path()),
                HasSubstr(signal == SIGTERM ? "\nstopped by SIGTERM\n" : "\nstopped by SIGINT\n"));
  }

  // The DOS program in the game window, on an SDL3 that would take the signals.
  fs::remove(work.path / "game/Kolv/WINKOLV.EXE");
  fs::copy_file(KOLV_SDL3_STANDIN, program_folder() / "libSDL3.so.0");
  const fs::path calls = home.path / "sdl-calls.txt";
  const ChildResult result = testing::run_program_and_signal(
      KOLV_TEST_PROGRAM, {"--play", "game"}, work.path,
      environment({{"RECOMP_HEADLESS", std::nullopt},
                   {"RECOMP_GLIDE", "cpu"},
                   {"SDL_STANDIN_CALLS", calls.string()},
                   {"SDL_STANDIN_AS_REAL", "signals"}}),
      "ten timer interrupts", SIGTERM);
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.exit_code, 128 + SIGTERM) << result.err;
  const std::string recorded = fs::exists(calls) ? read_file(calls) : "";
  EXPECT_THAT(recorded, HasSubstr("SDL_CreateWindow Kolv 1280x960"));
  EXPECT_THAT(recorded, Not(HasSubstr("signal handlers installed")));
}

// With SDL3 beside the program, the DOS program's start opens the game window
// and the device tick shows the program's screens in it.
TEST_F(EndToEnd, TheDosProgramShowsItsScreensInTheGameWindow) {
  TempFolder out;
  put("game/DRAV.EXE", dos_tour_executable());
  put("game/Kolv/MAIN.PAC", {});
  put("game/data/Input.dat", {'x'});
  put("game/data/second.dat", {1, 2});
  fs::create_directories(program_folder());
  fs::copy_file(KOLV_SDL3_STANDIN, program_folder() / "libSDL3.so.0");
  const fs::path calls = home.path / "sdl-calls.txt";
  const ChildResult result = run({"game"}, {{"RECOMP_HEADLESS", std::nullopt},
                                            {"RECOMP_GLIDE", "cpu"},
                                            {"SDL_STANDIN_CALLS", calls.string()},
                                            {"RECOMP_SCRIPT", "wait:1 shot:mode13 key:32 wait:1 shot:vbe key:32"},
                                            {"RECOMP_OUT", out.path.string()}});
  EXPECT_EQ(result.exit_code, 7) << result.err;
  EXPECT_THAT(result.out, EndsWith("saved as vbe.png, 4 colours\na mouse\r\nthe game exited with code 7\n"));
  const std::string recorded = fs::exists(calls) ? read_file(calls) : "";
  EXPECT_THAT(recorded, HasSubstr("SDL_CreateWindow Kolv 1280x960"));
  EXPECT_THAT(recorded, HasSubstr("SDL_RenderPresent"));
}

TEST_F(EndToEnd, WithoutGameFilesTheReportNamesTheMissingFile) {
  const ChildResult result = run({});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.out, "");
  const std::string report =
      "Kolv can't start, because of the files in this folder:\ngame\n\nMissing: Kolv/WINKOLV.EXE\n\n"
      "Kolv needs the test program's two releases.\n\nPut this program in the game's folder, or put the game's "
      "files in a folder named game beside it, or start it with the folder as its argument.";
  EXPECT_EQ(result.err, report + "\n");
  EXPECT_FALSE(fs::exists(work.path / "recomp-crash.log"));
  EXPECT_EQ(read_file(run_log_path()), log_header + "game folder: game\n" + report + "\n");
}

TEST_F(EndToEnd, AnArgumentThatIsNotUtf8StopsBeforeAnythingIsLogged) {
  put("game/Kolv/WINKOLV.EXE", windows_executable(return_normally));
  const ChildResult result = run({"--play", "game\xFF"});
  EXPECT_EQ(result.exit_code, 101);
  EXPECT_NE(result.err, "");
  EXPECT_EQ(result.out, "");
  EXPECT_FALSE(fs::exists(run_log_path()));
}

TEST_F(EndToEnd, DisplayOptionsReachTheGameThreadThroughTheEnvironment) {
  put("game/Kolv/WINKOLV.EXE", windows_executable(print_display_variables));
  struct Case {
    std::vector<std::string> arguments;
    EnvironmentChanges environment;
    const char* expected;
  };
  const Case cases[] = {
      {{}, {}, "RECOMP_SCALE 3\nRECOMP_FULLSCREEN (unset)\nRECOMP_GLIDE (unset)\n"},
      {{"--scale=9"}, {}, "RECOMP_SCALE 6\nRECOMP_FULLSCREEN (unset)\nRECOMP_GLIDE (unset)\n"},
      {{"--scale=x", "--scale=+4"}, {{"RECOMP_SCALE", "2"}}, "RECOMP_SCALE 4\nRECOMP_FULLSCREEN (unset)\nRECOMP_GLIDE (unset)\n"},
      {{}, {{"RECOMP_SCALE", "0"}, {"RECOMP_FULLSCREEN", "0"}}, "RECOMP_SCALE 1\nRECOMP_FULLSCREEN 0\nRECOMP_GLIDE (unset)\n"},
      {{"--fullscreen"}, {}, "RECOMP_SCALE 3\nRECOMP_FULLSCREEN 1\nRECOMP_GLIDE (unset)\n"},
      {{"--FullScreen"}, {{"RECOMP_FULLSCREEN", "0"}}, "RECOMP_SCALE 3\nRECOMP_FULLSCREEN 1\nRECOMP_GLIDE (unset)\n"},
      {{"--window"}, {}, "RECOMP_SCALE 3\nRECOMP_FULLSCREEN (unset)\nRECOMP_GLIDE (unset)\n"},
      {{"--drawing=processor"}, {}, "RECOMP_SCALE 3\nRECOMP_FULLSCREEN (unset)\nRECOMP_GLIDE cpu\n"},
      {{"--Drawing=Processor"}, {{"RECOMP_GLIDE", "opengl"}}, "RECOMP_SCALE 3\nRECOMP_FULLSCREEN (unset)\nRECOMP_GLIDE opengl\n"},
      {{"--drawing=processor"}, {{"RECOMP_GLIDE", ""}}, "RECOMP_SCALE 3\nRECOMP_FULLSCREEN (unset)\nRECOMP_GLIDE \n"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& argument : c.arguments) shown += argument + " ";
    const ChildResult result = run(c.arguments, c.environment);
    EXPECT_EQ(result.exit_code, 0) << shown << result.err;
    EXPECT_THAT(result.out, HasSubstr(std::string("imports for the runtime\n") + c.expected + "the game's entry"))
        << shown;
  }
}

// Where the log can't be opened beside the program, SDL3's preference folder
// is asked; an SDL3 there without its functions is a failure of the main
// thread, before the panic hook exists.
TEST_F(EndToEnd, AForeignSdl3AskedForTheLogFolderStopsTheMainThread) {
  put("game/Kolv/WINKOLV.EXE", windows_executable(return_normally));
  fs::create_directories(run_log_path());  // a folder in the log's place
  fs::copy_file(KOLV_FOREIGN_SDL3, program_folder() / "libSDL3.so.0");
  const ChildResult result = run({});
  EXPECT_EQ(result.exit_code, 101) << "signal " << result.signal;
  EXPECT_THAT(result.err, HasSubstr("\nthis SDL3 has no SDL_GetPrefPath\n"));
  EXPECT_EQ(result.out, "");
}

TEST_F(EndToEnd, InXdgModeTheLogGoesToTheDataFolder) {
  const std::vector<u8> executable = windows_executable(return_normally);
  put("my game/KOLV/WINKOLV.EXE", executable);
  const fs::path folder = work.path / "my game";
  const ChildResult result = run({"--xdg", folder.string()});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(read_file(home.path / "data" / "kolv-nimbel" / "kolv_test_program.log"),
            log_header + checked_line("Kolv/WINKOLV.EXE", (folder / "KOLV/WINKOLV.EXE").string(), executable) +
                "game folder: " + folder.string() + "\ncommand: Kolv\\WINKOLV.EXE\n");
  EXPECT_TRUE(fs::exists(home.path / "config" / "kolv-nimbel" / "kolv_test_program.settings.ini"));
  EXPECT_FALSE(fs::exists(run_log_path()));
}

// XDG folders that can't be made: the files stay beside the program, and the
// player reads why and where they went.
TEST_F(EndToEnd, XdgFoldersThatCantBeMadeSayWhereTheFilesWent) {
  put("game/Kolv/WINKOLV.EXE", windows_executable(return_normally));
  testing::write_file(home.path / "config", "a file where the folder should be");
  const ChildResult result = run({"--xdg", "game"});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  const std::string warning = "warning: the XDG folder " + (home.path / "config" / "kolv-nimbel").string() +
                              " can't be made (Not a directory), so the settings are kept in " +
                              (program_folder() / "kolv_test_program.settings.ini").string() + " and the log is in " +
                              run_log_path().string();
  EXPECT_EQ(result.err, warning + "\n");
  EXPECT_THAT(read_file(run_log_path()), StartsWith(log_header + warning + "\n"));
  EXPECT_FALSE(fs::exists(home.path / "data" / "kolv-nimbel"));
}

// The game draws into a DirectDraw back buffer and flips; a headless
// scripted run saves the screen, which shows the primary through the game's
// palette.
TEST_F(EndToEnd, AScriptSavesTheScreenThatDirectDrawShows) {
  const TempFolder out;
  put("game/Kolv/WINKOLV.EXE",
      windows_executable(draw_with_directdraw, {{.dll = "DDRAW.dll", .functions = {{.name = "DirectDrawCreate"}}},
                                                {.dll = "USER32.dll", .functions = {{.name = "GetMessageA"}}}}));
  const ChildResult result = run({}, {{"RECOMP_SCRIPT", "shot:screen quit"}, {"RECOMP_OUT", out.path.string()}});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out,
            "1 modules loaded, 6 functions, 2 imports for the runtime\n"
            "frame 1 saved as screen.png, 12 colours\n"
            "the script ended the run\n");
  EXPECT_EQ(result.err, "");

  const std::string file = read_file(out.path / "screen.png");
  const test_png::DecodedPng png = test_png::decode_png(std::vector<u8>(file.begin(), file.end()));
  ASSERT_EQ(png.error, "");
  ASSERT_EQ(png.width, 640u);
  ASSERT_EQ(png.height, 480u);
  const auto colour = [](u32 i) {
    return std::vector<u8>{static_cast<u8>(16 * i), static_cast<u8>(255 - 16 * i), static_cast<u8>(64 * (i & 3))};
  };
  int wrong = 0;
  for (u32 y = 0; y < 480; ++y) {
    for (u32 x = 0; x < 640; ++x) {
      const bool filled = x >= 100 && x < 200 && y >= 100 && y < 150;
      const std::vector<u8> expected = colour(filled ? 5 : y / 40);
      wrong += !std::equal(expected.begin(), expected.end(), png.pixels.begin() + (y * 640 + x) * 3);
    }
  }
  EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace recomp
