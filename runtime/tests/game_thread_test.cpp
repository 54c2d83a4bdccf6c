/*
 * Builds small Windows and DOS executables in a temporary folder, runs the game thread on them in
 * a child process, and compares the child's output, exit code and run log with expected texts. The
 * function tables map the executables' entry addresses to host routines here, which print the
 * guest state they find. A test first puts files under the work folder, then makes inputs from a
 * program description and calls run, with environment changes and a callback for the entry routine
 * where it needs them. The parent reads the files the child wrote only after run has returned.
 */
#include "start/game_thread.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "child_process.h"
#include "cpu/translated.h"
#include "base/program_paths.h"
#include "host/script/script_state.h"
#include "le_writer.h"
#include "pe_writer.h"
#include "host/machine_state.h"
#include "base/panic.h"
#include "base/run_log.h"

namespace recomp {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::ChildResult;
using testing::EnvironmentChanges;
using testing::read_file;
using testing::TempFolder;

// Each run of the game thread happens in a child process: it reads the
// environment, prints, writes the run log and keeps its 4 GiB reservation.
// The child's entry routines print what the test looks at.

// What the Windows entry routine does before it returns with EAX 0x1234; set
// in the child.
std::function<void(CpuState&)> on_entry;

// The callback runs before guest_return, so ESP still points at the return address when it looks.
// EAX is set after the callback, which therefore can't change the 0x1234 that the tests expect in
// the closing line.
void windows_entry(CpuState& c) {
  function_entry(c, Routine{0x401000});
  // Stays empty when a test passes no callback, and calling an empty std::function would throw.
  if (on_entry) on_entry(c);
  c.eax = 0x1234;
  guest_return(c);
}

// DllMain(hinstDLL, fdwReason, lpvReserved), a RET 12.
void library_entry(CpuState& c) {
  // At entry ESP points at the return address, so the three arguments lie at +4, +8 and +12.
  std::printf("library entry %x %x %x, returning to %x\n", rd32(c, c.esp + 4), rd32(c, c.esp + 8),
              rd32(c, c.esp + 12), rd32(c, c.esp));
  // TRUE from DllMain reports that the library's initialisation succeeded.
  c.eax = 1;
  // The callee removes its three 4-byte arguments, 12 bytes, on top of the return address.
  guest_return(c, 12);
}

// Prints the command tail that the program segment prefix hands it.
void dos_entry(CpuState& c) {
  std::string tail;
  // A program segment prefix holds the tail's length in the byte at offset 0x80 and its text from
  // 0x81, so here the prefix starts at 0x5000. The tail " /CD:E /eng" gives a count of 11, its
  // leading space included.
  for (u32 i = 0; i < rd8(c, 0x5080); ++i) tail += static_cast<char>(rd8(c, 0x5081 + i));
  std::printf("the DOS entry point ran with \"%s\"\n", tail.c_str());
  // EAX is left as it was, which is why the DOS runs end with eax 0x0.
  guest_return(c);
}

// Keys are guest addresses: image base plus entry offset, so 0x400000 + 0x1000 for the executable
// and 0x10000000 + 0x1000 for the library. They must agree with the images the tests write.
constexpr FunctionEntry windows_functions[] = {{0x401000, windows_entry}, {0x10001000, library_entry}};
constexpr FunctionEntry dos_functions[] = {{0x1000000, dos_entry}};
// Both tables are given to every run, so the start line counts 3 functions whichever release is
// loaded.
constexpr std::span<const FunctionEntry> function_tables[] = {windows_functions, dos_functions};

// Order matters: with both files present the first entry, the Windows release, is the one started.
// The DOS tests therefore leave WINKOLV.EXE out.
constexpr BuildDescriptor game_builds[] = {
    {"Kolv/WINKOLV.EXE", "", "Windows 95 release", 0x400000, true},
    {"DRAV.EXE", "", "DOS release", 0x1000000, true},
};
// The Windows release with a library beside it.
constexpr BuildDescriptor builds_with_library[] = {
    {"Kolv/WINKOLV.EXE", "", "Windows 95 release", 0x400000, true},
    {"Kolv/QUILLKITR.DLL", "", "Windows 95 release", 0x10000000, false},
    {"DRAV.EXE", "", "DOS release", 0x1000000, true},
};

// Both addresses lie in the 0x20 bytes of the data section at 0x402000, which starts as zeros, so
// a switch that is on shows as 1 and one that is off as 0.
constexpr GuestSwitch switches[] = {{"-cheat", 0x402008, "Cheat"}, {"-nosound", 0x40200C, "No sound"}};
constexpr ModDescriptor mods[] = {{"fog", "Fog", true, true}, {"speed", "Speed", true, false}, {"zoom", "Zoom", false, false}};
constexpr u8 icon[4] = {1, 2, 3, 4};

// The arrays it refers to have static storage, so they outlive the returned description. Callers
// still have to keep the description itself in a variable, because the inputs point to it.
ProgramDescription description(std::span<const BuildDescriptor> builds = game_builds) {
  ProgramDescription d{};
  d.title = "Kolv";
  d.version = "test";
  d.command_line = "Kolv\\WINKOLV.EXE";
  d.switches = switches;
  d.mods = mods;
  d.builds = builds;
  d.function_tables = function_tables;
  d.icon_rgba = icon;
  d.cd_volume_label = "KOLV95VOLUME";
  return d;
}

// The Windows executable: code at 0x401000 (the entry point), data at
// 0x402000, then its import table.
testing::PeImageSpec windows_executable(std::vector<testing::PeImportLibrary> imports = {}) {
  // The entry offset 0x1000 is that of .text, the first section. Its filler 0xC3 is the x86 RET
  // instruction, but the output comes from the host routine registered for that address.
  testing::PeImageSpec spec;
  spec.entry_rva = 0x1000;
  spec.sections.push_back({.name = ".text", .raw = std::vector<u8>(0x10, 0xC3)});
  spec.sections.push_back({.name = ".data", .raw = std::vector<u8>(0x20, 0), .characteristics = testing::section_data});
  spec.imports = std::move(imports);
  return spec;
}

class GameThread : public ::testing::Test {
 protected:
  TempFolder work;
  // Must stay below work: members are initialised in the order of their declaration, and this one
  // reads work.path.
  fs::path game = work.path / "game";

  void put(const fs::path& relative, const std::vector<u8>& bytes) {
    fs::create_directories((work.path / relative).parent_path());
    // Built from the iterators, not from a C string, so that the zero bytes of an image are kept.
    testing::write_file(work.path / relative, std::string(bytes.begin(), bytes.end()));
  }
  // The default text serves files that matter only by being there, such as the cut-scene logos.
  void put(const fs::path& relative, std::string_view text = "x") {
    put(relative, std::vector<u8>(text.begin(), text.end()));
  }
  std::string run_log() const { return read_file(work.path / (log_name_stem() + ".log")); }

  // Runs the game thread in a child whose working folder is `work`, headless,
  // with the run log there; a stop prints "stopped: <message>" and gives status 1.
  ChildResult run(GameThreadInputs inputs, EnvironmentChanges environment = {},
                  std::function<void(CpuState&)> entry = {}) {
    // The lambda may capture by reference because the arguments of run live until the child's
    // result is back. Its return value becomes the exit code.
    return testing::run_in_child(work.path, [&] {
      // Clears these variables so that settings of the shell that started the tests can't change
      // the expected output. This comes before the test's own changes, which would otherwise be
      // lost.
      for (const char* name : {"RECOMP_TRACE", "RECOMP_SCRIPT", "RECOMP_OUT", "RECOMP_IMPORTS", "RECOMP_DOS_ARGUMENTS"})
        unsetenv(name);
      // Headless unless a test says otherwise: the DOS release's start would
      // open a window on the machine's SDL3.
      setenv("RECOMP_HEADLESS", "1", 1);
      // No value removes the variable, while an empty string sets it to empty. The trace and DOS
      // argument tests depend on that difference.
      for (const auto& [name, value] : environment) {
        if (value) setenv(name.c_str(), value->c_str(), 1);
        else unsetenv(name.c_str());
      }
      set_panic_hook([](const PanicInfo&) {});
      // Opened before the game thread starts, so a run that stops early has a log too. Its first
      // line is made from the title and version given here.
      open_run_log("Kolv", "test", work.path, nullptr);
      on_entry = std::move(entry);
      try {
        game_thread_main(inputs);
      } catch (const Panic& stop) {
        std::printf("stopped: %s\n", stop.what());
        return 1;
      }
      return 0;
    });
  }

  static GameThreadInputs inputs(const ProgramDescription& d) {
    GameThreadInputs in;
    // Keeps a pointer, so the description must be a variable that lives until run returns, not a
    // temporary.
    in.description = &d;
    // Relative, hence resolved in the child's working folder; messages such as "is missing from
    // game" show it as given.
    in.game_folder = "game";
    // Differs from the description's command line by -x, so the tests can tell which of the two
    // reaches the machine and the log.
    in.command_line = "Kolv\\WINKOLV.EXE -x";
    return in;
  }
};

std::string hex(u32 value) {
  // Enough for the 8 digits of the largest u32 and the terminating zero.
  char text[16];
  std::snprintf(text, sizeof text, "%x", value);
  return text;
}

TEST_F(GameThread, EntersTheWindowsEntryPointOnAFreshMachine) {
  put("game/Kolv/WINKOLV.EXE", testing::write_pe_image(windows_executable()));
  put("game/DRAV.EXE", testing::sample_dos_executable());  // the first build wins
  // Old text in the file shows that the run replaces it even when there are no imports to list: it
  // must read empty afterwards.
  put("imports.txt", "left from an earlier run");
  const ProgramDescription d = description();
  GameThreadInputs in = inputs(d);
  in.switches = {true};
  // Fog is on and speed is off, so only speed may appear in mods_off. Zoom has no entry here and
  // must not be listed either.
  in.mods = {true, false};

  const ChildResult result = run(in, {{"RECOMP_IMPORTS", "imports.txt"}}, [](CpuState& c) {
    const MachineState& m = *c.machine;
    // The return address 0 takes 4 bytes below 0x6fffff00, which gives 6ffffefc. After the return
    // ESP is back at 0x6fffff00, as the last expected line shows.
    std::printf("esp %x, returns to %x\n", c.esp, rd32(c, c.esp));
    // The thread information block that FS points to: the end mark of the exception chain, the
    // stack's top and its limit, and at 0x18 the block's own address. 0x70000000 - 0x6fc00000
    // makes a stack of 4 MiB.
    std::printf("block %x %x %x %x, fs %x\n", rd32(c, 0x7FFD0000), rd32(c, 0x7FFD0004), rd32(c, 0x7FFD0008),
                rd32(c, 0x7FFD0018), c.fs_base);
    std::printf("switches %x %x\n", rd32(c, 0x402008), rd32(c, 0x40200C));
    std::printf("traces %d %d %zu, steps %zu\n", c.import_trace, c.entry_trace, c.call_trace_names.size(),
                m.script.steps.size());
    std::printf("functions %d %d %d\n", find_function(c.function_table, 0x401000) == &windows_entry,
                find_function(c.function_table, 0x10001000) == &library_entry,
                find_function(c.function_table, 0x1000000) == &dos_entry);
    std::printf("machine \"%s\" \"%s\" \"%s\" %zu, folder %s\n", m.title.c_str(), m.command_line.c_str(),
                m.cd_volume_label.c_str(), m.icon_rgba.size(), m.game_folder.c_str());
    for (const std::string& name : m.mods_off) std::printf("mod off %s\n", name.c_str());
    // The entry routine is still running here, yet entry_done is expected to be 1, so the flag has
    // to be set before the call.
    for (const GuestModule& module : m.modules)
      std::printf("module %s %x %x %d\n", module.name.c_str(), module.base, module.entry, module.entry_done);
  });

  EXPECT_EQ(result.exit_code, 0) << result.out << result.err;
  EXPECT_EQ(result.out,
            "1 modules loaded, 3 functions, 0 imports for the runtime\n"
            "esp 6ffffefc, returns to 0\n"
            "block ffffffff 70000000 6fc00000 7ffd0000, fs 7ffd0000\n"
            "switches 1 0\n"
            "traces 0 0 0, steps 0\n"
            "functions 1 1 1\n"
            "machine \"Kolv\" \"Kolv\\WINKOLV.EXE -x\" \"KOLV95VOLUME\" 4, folder game\n"
            "mod off speed\n"
            "module winkolv.exe 400000 401000 1\n"
            "the game's entry point returned, to 0x0, with esp 0x6fffff00 and eax 0x1234\n");
  EXPECT_EQ(read_file(work.path / "imports.txt"), "");
  EXPECT_EQ(run_log(), "Kolv test, on linux x86_64\ncommand: Kolv\\WINKOLV.EXE -x\n");
}

TEST_F(GameThread, TheRunLogShowsTheCommandLineTheGameGets) {
  put("game/Kolv/WINKOLV.EXE", testing::write_pe_image(windows_executable()));
  const ProgramDescription d = description();
  // RECOMP_COMMAND replaces the command line from the inputs: the log must show -given and not -x.
  const ChildResult result = run(inputs(d), {{"RECOMP_COMMAND", "Kolv\\WINKOLV.EXE -given"}});
  EXPECT_EQ(result.exit_code, 0) << result.out << result.err;
  EXPECT_EQ(run_log(), "Kolv test, on linux x86_64\ncommand: Kolv\\WINKOLV.EXE -given\n");
}

TEST_F(GameThread, ImportsOfLoadedLibrariesAreLinkedAndTheRestListed) {
  testing::PeLayout layout;
  // The names on disk differ in case from those in the build table, so the files must be found
  // without regard to case.
  put("game/kolv/WinKolv.exe",
      testing::write_pe_image(
          windows_executable({{.dll = "QUILLKITR.DLL", .functions = {{.name = "Alpha"}, {.name = "Gamma"}}},
                              {.dll = "NOWHERE.dll", .functions = {{.name = "GetTickCount"}, {.name = "Sleep"}}}}),
          &layout));
  testing::PeImageSpec library = testing::sample_pe_library();
  // GetTickCount is wanted by both modules and must be counted once: two names from the executable
  // and one ordinal from the library make 3 imports.
  library.imports = {{.dll = "nowhere.DLL", .functions = {{.name = "GetTickCount"}, {.ordinal = 9}}}};
  put("game/kolv/quillkitr.dll", testing::write_pe_image(library));
  put("imports.txt", "old");
  // The layout is filled in by write_pe_image above, so the slots can't be worked out earlier.
  // Each slot takes 4 bytes, which puts Sleep, second in its table, at +4.
  const u32 alpha_slot = 0x400000 + layout.import_address_tables[0];
  const u32 sleep_slot = 0x400000 + layout.import_address_tables[1] + 4;
  const ProgramDescription d = description(builds_with_library);

  const ChildResult result = run(inputs(d), {{"RECOMP_IMPORTS", "imports.txt"}}, [=](CpuState& c) {
    std::printf("slots %x %x %x\n", rd32(c, alpha_slot), rd32(c, alpha_slot + 4), rd32(c, sleep_slot));
    for (const GuestModule& module : c.machine->modules)
      std::printf("module %s %x %x %d\n", module.name.c_str(), module.base, module.entry, module.entry_done);
  });

  EXPECT_EQ(result.exit_code, 0) << result.out << result.err;
  // The library's line precedes the slots, so its entry routine runs before the game's. Alpha and
  // Gamma hold the library's own addresses, while Sleep, at index 1 of the imports list, holds
  // f0000001.
  EXPECT_EQ(result.out,
            "2 modules loaded, 3 functions, 3 imports for the runtime\n"
            "library entry 10000000 1 0, returning to 0\n"
            "slots 10001000 10001030 f0000001\n"
            "module winkolv.exe 400000 401000 1\n"
            "module quillkitr.dll 10000000 10001000 1\n"
            "the game's entry point returned, to 0x0, with esp 0x6fffff00 and eax 0x1234\n");
  // One entry per name over both modules, in binding order, no line feed at the end.
  EXPECT_EQ(read_file(work.path / "imports.txt"), "nowhere.dll!GetTickCount\nnowhere.dll!Sleep\nnowhere.dll!#9");
}

TEST_F(GameThread, AnUnwritableImportsFileIsIgnored) {
  put("game/Kolv/WINKOLV.EXE", testing::write_pe_image(windows_executable(
                                   {{.dll = "KERNEL32.dll", .functions = {{.name = "GetTickCount"}}}})));
  const ProgramDescription d = description();
  // The file's parent folder doesn't exist, so it can't be written. The run must go on regardless
  // and must not create the folder.
  const ChildResult result = run(inputs(d), {{"RECOMP_IMPORTS", (work.path / "absent" / "imports.txt").string()}});
  EXPECT_EQ(result.exit_code, 0) << result.out << result.err;
  EXPECT_THAT(result.out, HasSubstr("1 modules loaded, 3 functions, 1 imports for the runtime\n"));
  EXPECT_FALSE(fs::exists(work.path / "absent"));
}

TEST_F(GameThread, ImportTraceFromTheEnvironment) {
  put("game/Kolv/WINKOLV.EXE", testing::write_pe_image(windows_executable()));
  const ProgramDescription d = description();
  // Only the exact text "1" means a trace without a filter; "11" is already a filter. A value that
  // isn't valid UTF-8 turns the trace on but gives no filter.
  const std::pair<std::optional<std::string>, std::string> cases[] = {
      {std::nullopt, "trace 0, no filter"},
      {"1", "trace 1, no filter"},
      {"GetTick", "trace 1, filter \"GetTick\""},
      {"", "trace 1, filter \"\""},  // traces every import, as "1" does
      {"11", "trace 1, filter \"11\""},
      {"Get\xFF", "trace 1, no filter"},
  };
  for (const auto& [value, expected] : cases) {
    const ChildResult result = run(inputs(d), {{"RECOMP_TRACE", value}}, [](CpuState& c) {
      std::printf("trace %d, ", c.import_trace);
      if (c.import_trace_filter) std::printf("filter \"%s\"\n", c.import_trace_filter->c_str());
      else std::printf("no filter\n");
    });
    EXPECT_EQ(result.exit_code, 0) << result.out << result.err;
    EXPECT_THAT(result.out, HasSubstr("\n" + expected + "\n")) << (value ? *value : "(unset)");
  }
}

// The state that the script head leaves, as the entry routine sees it.
void print_script_head(CpuState& c) {
  // The string from hex is a temporary that lasts until the end of this printf call, so its
  // c_str() stays valid.
  std::printf("entry trace %d, watch %s, steps [", c.entry_trace,
              c.watch_address ? hex(*c.watch_address).c_str() : "none");
  for (const std::string& step : c.machine->script.steps) std::printf(" %s", step.c_str());
  std::printf(" ], names [");
  // Copied and sorted by address, so that the printed order doesn't depend on the container.
  std::vector<std::pair<u32, std::string>> names(c.call_trace_names.begin(), c.call_trace_names.end());
  std::sort(names.begin(), names.end());
  for (const auto& [address, name] : names) std::printf(" %x=%s", address, name.c_str());
  std::printf(" ]\n");
}

TEST_F(GameThread, ScriptHeadSetsUpTheTracesAndNeverReachesTheScript) {
  testing::PeImageSpec exe = windows_executable();
  // The second export has no name, so offset 0x1008 must show up as 401008 with nothing after the
  // equals sign.
  exe.exports = testing::PeExportTable{.dll_name = "WINKOLV.EXE",
                                       .functions = {{.name = "GameMain", .rva = 0x1000}, {.rva = 0x1008}}};
  put("game/Kolv/WINKOLV.EXE", testing::write_pe_image(exe));
  put("game/Kolv/QUILLKITR.DLL", testing::write_pe_image(testing::sample_pe_library()));
  const ProgramDescription d = description(builds_with_library);

  // An errors: word counts only at the very start, and watch: only there or right after it;
  // elsewhere they remain steps. The prefixes are case-sensitive, the module name isn't. The
  // address is hexadecimal with at most one plus sign and must fit 32 bits: 100000000 doesn't, so
  // the trace is on but nothing is watched.
  const std::pair<const char*, const char*> cases[] = {
      {"errors:401000 shot quit", "entry trace 1, watch 401000, steps [ shot quit ], names [ ]"},
      {"errors:+0000401000", "entry trace 1, watch 401000, steps [ ], names [ ]"},
      {"errors:fFfFfFfF", "entry trace 1, watch ffffffff, steps [ ], names [ ]"},
      {"errors:", "entry trace 1, watch none, steps [ ], names [ ]"},
      {"errors:40100g shot", "entry trace 1, watch none, steps [ shot ], names [ ]"},
      {"errors:100000000", "entry trace 1, watch none, steps [ ], names [ ]"},
      {"errors:++1", "entry trace 1, watch none, steps [ ], names [ ]"},
      {"Errors:401000", "entry trace 0, watch none, steps [ Errors:401000 ], names [ ]"},
      {"shot errors:401000", "entry trace 0, watch none, steps [ shot errors:401000 ], names [ ]"},
      {"errors:401000 watch:QuillKitR.dll shot",
       "entry trace 1, watch 401000, steps [ shot ], names [ 10001000=Alpha 10001020= 10001030=Gamma ]"},
      {"watch:winkolv.exe", "entry trace 0, watch none, steps [ ], names [ 401000=GameMain 401008= ]"},
      {"watch:other.dll shot", "entry trace 0, watch none, steps [ shot ], names [ ]"},
      {"watch:winkolv.exe errors:401000", "entry trace 0, watch none, steps [ errors:401000 ], names [ 401000=GameMain 401008= ]"},
      {"WATCH:winkolv.exe", "entry trace 0, watch none, steps [ WATCH:winkolv.exe ], names [ ]"},
  };
  for (const auto& [script, expected] : cases) {
    const ChildResult result = run(inputs(d), {{"RECOMP_SCRIPT", script}}, print_script_head);
    EXPECT_EQ(result.exit_code, 0) << result.out << result.err;
    EXPECT_THAT(result.out, HasSubstr(std::string("\n") + expected + "\n")) << script;
  }

  // The traces act: the watched entry point reports its call, the watched
  // module's export its arguments and result.
  ChildResult watched = run(inputs(d), {{"RECOMP_SCRIPT", "errors:401000 watch:winkolv.exe"}});
  EXPECT_EQ(watched.exit_code, 0) << watched.out << watched.err;
  EXPECT_THAT(watched.out, HasSubstr("\nGameMain(0, "));
  EXPECT_THAT(watched.out, HasSubstr("\ngame error from 0x0: "));
  EXPECT_THAT(watched.out, HasSubstr("\n  = eax 1234 "));
}

TEST(ScriptSteps, WordsBetweenRunsOfAnyWhiteSpace) {
  using Steps = std::deque<std::string>;
  // Empty or blank text gives no steps at all, not one empty step.
  EXPECT_EQ(split_script_steps(""), Steps{});
  EXPECT_EQ(split_script_steps(" \t\r\n\v\f"), Steps{});
  EXPECT_EQ(split_script_steps("errors:401000\n\twait:2  shot:a "), (Steps{"errors:401000", "wait:2", "shot:a"}));
  // No-break space, next line, ogham space, en quad, line separator, narrow
  // no-break space, ideographic space.
  EXPECT_EQ(split_script_steps("a\xC2\xA0" "b\xC2\x85" "c\xE1\x9A\x80" "d\xE2\x80\x80" "e\xE2\x80\xA8"
                               "f\xE2\x80\xAF" "g\xE3\x80\x80" "h"),
            (Steps{"a", "b", "c", "d", "e", "f", "g", "h"}));
  // Zero-width space and the byte-order mark are not white space; a cut
  // sequence stays in its word.
  EXPECT_EQ(split_script_steps("a\xE2\x80\x8B" "b\xEF\xBB\xBF" "c \xC2"), (Steps{"a\xE2\x80\x8B" "b\xEF\xBB\xBF" "c", "\xC2"}));
}

TEST_F(GameThread, DosReleaseArguments) {
  struct Case {
    const char* name;
    std::vector<const char*> game_files;
    std::vector<const char*> disc_files;  // empty: no disc folder
    std::optional<std::string> dos_arguments;
    const char* expected;
  };
  // Arguments from the environment win, even when empty, unless they aren't valid UTF-8. Otherwise
  // G_LOGO.JV in a folder named Cuts, in any case, selects /ger. With a disc folder only the disc
  // is searched, so an English disc beats a German game folder.
  const Case cases[] = {
      {"plain", {}, {}, std::nullopt, "/CD:E /eng"},
      {"German cut-scenes in the game folder", {"Cuts/g_logo.JV"}, {}, std::nullopt, "/CD:E /ger"},
      {"a file named like the folder", {"CUTS"}, {}, std::nullopt, "/CD:E /eng"},
      {"German disc", {}, {"cuts/G_LOGO.jv"}, std::nullopt, "/CD:E /ger"},
      {"the disc decides", {"CUTS/G_LOGO.JV"}, {"CUTS/E_LOGO.JV"}, std::nullopt, "/CD:E /eng"},
      {"given", {"CUTS/G_LOGO.JV"}, {}, "/CD:F /fra", "/CD:F /fra"},
      {"given empty", {"CUTS/G_LOGO.JV"}, {}, "", ""},
      {"given but not UTF-8", {"CUTS/G_LOGO.JV"}, {}, "/CD:\xFF", "/CD:E /ger"},
  };
  const ProgramDescription d = description();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    work.path.swap(folder.path);  // a fresh working folder per case
    // The only executable in the folder, so the DOS release is chosen.
    put("game/drav.exe", testing::sample_dos_executable());
    for (const char* file : c.game_files) put(fs::path("game") / file);
    for (const char* file : c.disc_files) put(fs::path("disc") / file);
    GameThreadInputs in = inputs(d);
    if (!c.disc_files.empty()) in.disc_folder = "disc";

    const ChildResult result = run(in, {{"RECOMP_DOS_ARGUMENTS", c.dos_arguments}});
    EXPECT_EQ(result.exit_code, 0) << result.out << result.err;
    // The tail has a space before the first argument, but is wholly empty when there are no
    // arguments.
    const std::string tail = *c.expected ? std::string(" ") + c.expected : "";
    EXPECT_EQ(result.out, "1 modules loaded, 3 functions, 0 imports for the runtime\n"
                          "the DOS entry point ran with \"" + tail + "\"\n"
                          "the game's entry point returned, to 0x0, with esp 0x1000f00 and eax 0x0\n");
    // The space after DRAV.EXE is always logged, so with empty arguments the line ends in it.
    EXPECT_EQ(run_log(), std::string("Kolv test, on linux x86_64\ncommand: C:\\DRAV.EXE ") + c.expected + "\n");
    // Swapped back before folder is destroyed, so each TempFolder ends with the path it was
    // created with.
    work.path.swap(folder.path);
  }
}

TEST_F(GameThread, AMissingOrForeignFileStopsWithTheLoadersMessage) {
  const ProgramDescription d = description();
  // With no game files at all, the message names the executable of the first build.
  ChildResult result = run(inputs(d));
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.out, "stopped: Kolv/WINKOLV.EXE is missing from game\n");

  // The MZ signature alone isn't enough: the file is found but its format is refused.
  put("game/Kolv/WINKOLV.EXE", "MZ but nothing more");
  result = run(inputs(d));
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.out, "stopped: a game file isn't a 32-bit Windows or DOS/4GW program\n");

  // The library of a build is loaded as well.
  put("game/Kolv/WINKOLV.EXE", testing::write_pe_image(windows_executable()));
  const ProgramDescription with_library = description(builds_with_library);
  result = run(inputs(with_library));
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.out, "stopped: Kolv/QUILLKITR.DLL is missing from game\n");
  // The stop comes before the command line is written to the log.
  EXPECT_THAT(run_log(), Not(HasSubstr("command:")));
}

}  // namespace
}  // namespace recomp
