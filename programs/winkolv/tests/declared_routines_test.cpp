// Every routine that a declaration file gives an address for in a release
// has code in that release's function table, so a caller that declares a
// callee nobody builds fails here and not in a player's game. The few
// declared addresses that are no callee are listed below, each with its
// reason. Every stretch of the game's own code has an entry at its start
// that runs it, and code where it resumes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "function_tables.h"
#include "layout/declarations.h"
#include "layout/layout.h"

namespace kolv {
namespace {

using layout::Declaration;
using layout::Kind;

// A declared routine that has no entry on purpose.
struct Exception {
  // Selects the release the excuse holds for. The same name may be excused in one release and
  // still need code in the other, so a routine missing from both takes two rows.
  bool dos;
  // Compared character for character with the declaration's name, so renaming a routine in the
  // declarations makes its row stale until the name here follows.
  const char* name;
  // Neither check reads this text. It is here for whoever has to decide whether a row still holds.
  const char* reason;
};

constexpr const char* dos_body_label = "a label of the DOS session body: its pieces go there, no call enters it";
constexpr const char* inside_host_function = "a place inside another routine's host function, which nothing enters";

// Rows are held to account in both directions: routines_without_code skips what they name, and
// stale_exceptions reports a row as soon as its name is no longer declared for that release or has
// gained an entry. Giving one of these addresses code therefore means deleting its row in the same
// change.
constexpr Exception exceptions[] = {
    {true, "enter_play", dos_body_label},
    {true, "render_timing_run", dos_body_label},
    {true, "quit_menu_dos", dos_body_label},
    {true, "load_menu_dos", dos_body_label},
    {true, "save_menu_dos", dos_body_label},
    {true, "restart_menu_dos", dos_body_label},
    {true, "picture_info_screen", dos_body_label},
    {true, "slot_list_screen_a", dos_body_label},
    {true, "slot_list_screen_b", dos_body_label},
    {false, "compare_key_states", inside_host_function},
    {false, "read_pointer_input_second_half", inside_host_function},
    {true, "trample_and_scatter_inside_compare", inside_host_function},
    {true, "trample_give_way_fragment", inside_host_function},
    {true, "give_way_inside_cell_test", inside_host_function},
    {false, "give_way_inside_side_test", inside_host_function},
    {false, "give_way_inside_group_load", inside_host_function},
};

// "DOS name 0x1234567" for every declared routine of a release that its
// table lacks and the exceptions don't name.
std::vector<std::string> routines_without_code(std::span<const Declaration> declared,
                                               std::span<const recomp::FunctionEntry> dos_table,
                                               std::span<const recomp::FunctionEntry> windows_table,
                                               std::span<const Exception> allowed) {
  // The result lists the DOS findings first, then the Windows ones, each in declaration order. The
  // sample test compares the whole vector, so this order is part of what it checks.
  std::vector<std::string> missing;
  for (const bool dos : {true, false}) {
    std::set<recomp::u64> registered;
    // Only the addresses are collected. An entry's function pointer is not looked at, so an
    // address counts as having code merely by being in the table.
    for (const recomp::FunctionEntry& e : dos ? dos_table : windows_table) registered.insert(e.address);
    for (const Declaration& d : declared) {
      const u32 address = dos ? d.dos : d.windows;
      // Address 0 means the routine is not part of this release: windows_only_missing in the
      // sample has 0 for DOS and yields only a Windows line. Globals have addresses too but are
      // not called, so their kind rules them out.
      if (d.kind != Kind::routine || address == 0 || registered.contains(address)) continue;
      bool excused = false;
      // Building a std::string makes this a comparison of text. Comparing the two character
      // pointers directly would compare where the names are stored. The release must match as well
      // as the name.
      for (const Exception& x : allowed) excused = excused || (x.dos == dos && std::string(x.name) == d.name);
      if (excused) continue;
      char line[160];
      // snprintf cuts the text at 159 characters plus the terminator, so an overlong name shortens
      // the message and does not run past the buffer.
      std::snprintf(line, sizeof line, "%s %s 0x%x", dos ? "DOS" : "Windows", d.name, address);
      missing.push_back(line);
    }
  }
  return missing;
}

// Puts each text on an indented line of its own for a failure message; an empty list gives an
// empty string.
std::string lines(const std::vector<std::string>& texts) {
  std::string out;
  for (const std::string& t : texts) out += "  " + t + "\n";
  return out;
}

// An exception that names no declared routine of its release, or one that
// has code by now, is stale.
std::vector<std::string> stale_exceptions(std::span<const Declaration> declared,
                                          std::span<const recomp::FunctionEntry> dos_table,
                                          std::span<const recomp::FunctionEntry> windows_table,
                                          std::span<const Exception> allowed) {
  std::vector<std::string> stale;
  for (const Exception& x : allowed) {
    // The set is rebuilt for each exception because the row decides which release's table applies.
    // The list is short, so the repeated work does not matter.
    std::set<recomp::u64> registered;
    for (const recomp::FunctionEntry& e : x.dos ? dos_table : windows_table) registered.insert(e.address);
    bool without_code = false;
    for (const Declaration& d : declared) {
      const u32 address = x.dos ? d.dos : d.windows;
      // This is the same condition under which routines_without_code would report the name, so a
      // row is kept only while it suppresses something. One declaration that fits is enough. A
      // misspelt name, a global, an address of 0 and an address with code all leave the flag
      // false.
      if (d.kind == Kind::routine && std::string(d.name) == x.name && address != 0 && !registered.contains(address))
        without_code = true;
    }
    if (!without_code) stale.push_back(std::string(x.dos ? "DOS " : "Windows ") + x.name);
  }
  return stale;
}

// "DOS name starts at 0x1234567 without an entry" or "... resumes at
// 0x1234567 without code" for every stretch of the game's code of a release
// whose start or resume address its table lacks.
std::vector<std::string> game_code_without_entries(std::span<const layout::GameCodePlace> places,
                                                   std::span<const recomp::FunctionEntry> dos_table,
                                                   std::span<const recomp::FunctionEntry> windows_table) {
  std::vector<std::string> missing;
  for (const bool dos : {true, false}) {
    std::set<recomp::u64> registered;
    for (const recomp::FunctionEntry& e : dos ? dos_table : windows_table) registered.insert(e.address);
    for (const layout::GameCodePlace& p : places) {
      const u32 start = dos ? p.dos : p.windows;
      const u32 resume = dos ? p.dos_resume : p.windows_resume;
      // A start of 0 means the stretch does not exist in this release, so its resume address is
      // not looked at either. Without this skip, windows_only in the sample would add two DOS
      // lines for address 0.
      if (start == 0) continue;
      char line[160];
      // Start and resume are tested independently, so a stretch that lacks both gives two lines,
      // the start first.
      if (!registered.contains(start)) {
        std::snprintf(line, sizeof line, "%s %s starts at 0x%x without an entry", dos ? "DOS" : "Windows", p.name,
                      start);
        missing.push_back(line);
      }
      if (!registered.contains(resume)) {
        std::snprintf(line, sizeof line, "%s %s resumes at 0x%x without code", dos ? "DOS" : "Windows", p.name,
                      resume);
        missing.push_back(line);
      }
    }
  }
  return missing;
}

TEST(DeclaredRoutines, OnesWithoutCodeAreNamedPerRelease) {
  // The two numbers are the DOS address and the Windows address, in that order, with 0 for a
  // release that lacks the routine.
  const Declaration sample[] = {
      {Kind::routine, "built_in_both", 0x1000000, 0x401000},
      {Kind::routine, "dos_copy_missing", 0x1000010, 0x401010},
      {Kind::routine, "windows_only_missing", 0, 0x401020},
      {Kind::routine, "excused_label", 0x1000030, 0},
      {Kind::routine, "excused_in_dos_only", 0x1000040, 0x401040},
      {Kind::global, "a_global_is_no_callee", 0x1100000, 0x450000},
  };
  // The checks look at addresses alone and do not run an entry, so one empty routine serves for
  // the whole of both tables.
  auto nothing = [](CpuState&) {};
  const recomp::FunctionEntry dos_table[] = {{0x1000000, nothing}};
  const recomp::FunctionEntry windows_table[] = {{0x401000, nothing}, {0x401010, nothing}};
  const Exception allowed[] = {{true, "excused_label", "a label"}, {true, "excused_in_dos_only", "a label"}};
  // In the DOS pass 0x1000000 is registered, 0x1000010 is reported, windows_only_missing has
  // address 0 and both excused names are skipped. In the Windows pass 0x401000 and 0x401010 are
  // registered, 0x401020 is reported, excused_label has address 0, and 0x401040 is reported
  // because its excuse covers DOS only.
  EXPECT_EQ(routines_without_code(sample, dos_table, windows_table, allowed),
            (std::vector<std::string>{"DOS dos_copy_missing 0x1000010", "Windows windows_only_missing 0x401020",
                                      "Windows excused_in_dos_only 0x401040"}));
  // Only the first row still has a purpose: 0x1000030 is declared for DOS and absent from its
  // table. The other three each fail a different part of the condition, as their reasons say.
  const Exception stale[] = {{true, "excused_label", "a label"},
                             {false, "built_in_both", "has code by now"},
                             {true, "windows_only_missing", "not declared in this release"},
                             {false, "never_declared", "a name no declaration has"}};
  EXPECT_EQ(stale_exceptions(sample, dos_table, windows_table, stale),
            (std::vector<std::string>{"Windows built_in_both", "DOS windows_only_missing", "Windows never_declared"}));
}

TEST(DeclaredRoutines, StretchesOfTheGamesCodeWithoutTheirEntriesAreNamedPerRelease) {
  // After the name come the DOS start and resume, then the Windows start and resume.
  const layout::GameCodePlace sample[] = {
      {"complete", 0x1000100, 0x1000107, 0, 0},
      {"no_start", 0x1000200, 0x1000205, 0, 0},
      {"no_resume", 0x1000300, 0x1000305, 0x401300, 0x401305},
      {"windows_only", 0, 0, 0x401400, 0x401404},
  };
  auto nothing = [](CpuState&) {};
  const recomp::FunctionEntry dos_table[] = {
      {0x1000100, nothing}, {0x1000107, nothing}, {0x1000205, nothing}, {0x1000300, nothing}};
  const recomp::FunctionEntry windows_table[] = {{0x401300, nothing}, {0x401305, nothing}, {0x401400, nothing}};
  // The stretch named complete has both DOS addresses registered and no Windows start, so it gives
  // no line. The others each lack exactly one address, which shows that a missing start and a
  // missing resume are told apart.
  EXPECT_EQ(game_code_without_entries(sample, dos_table, windows_table),
            (std::vector<std::string>{"DOS no_start starts at 0x1000200 without an entry",
                                      "DOS no_resume resumes at 0x1000305 without code",
                                      "Windows windows_only resumes at 0x401404 without code"}));
}

TEST(DeclaredRoutines, EveryStretchOfTheGamesCodeHasItsEntryAndCodeWhereItResumes) {
  // With an empty list of places the check below would pass without testing anything; this lower
  // bound rules that out.
  EXPECT_GE(std::size(layout::game_code_places), 4u);
  const std::vector<std::string> missing =
      game_code_without_entries(layout::game_code_places, dos_function_table(), windows_function_table());
  EXPECT_TRUE(missing.empty()) << "stretches of the game's code without their entries:\n" << lines(missing);
}

TEST(DeclaredRoutines, EveryDeclaredRoutineHasCodeInItsRelease) {
  // Guards against a declaration list that has come out empty or nearly so, for which the search
  // for missing code would find nothing to report.
  EXPECT_GT(std::count_if(std::begin(layout::declarations), std::end(layout::declarations),
                          [](const Declaration& d) { return d.kind == Kind::routine; }),
            500);
  const std::vector<std::string> missing =
      routines_without_code(layout::declarations, dos_function_table(), windows_function_table(), exceptions);
  EXPECT_TRUE(missing.empty()) << "declared routines without code in their release's function table:\n"
                               << lines(missing);
  // Checked apart from the missing routines, with a non-fatal expectation above, so one run can
  // show both kinds of error.
  const std::vector<std::string> stale =
      stale_exceptions(layout::declarations, dos_function_table(), windows_function_table(), exceptions);
  EXPECT_TRUE(stale.empty()) << "exceptions that name no declared routine without code:\n" << lines(stale);
}

}  // namespace
}  // namespace kolv
