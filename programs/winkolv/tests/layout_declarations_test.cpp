// Every guest address is declared once: the declaration files expanded once
// more, into a plain list, and no two routines, no two globals, no two
// tables and no two import slots share an address in one release; a stretch
// of the game's own code starts where no routine or other stretch does, and
// resumes at a declared routine. (Names can't repeat: the layout
// doesn't compile then. Aliases are other names of one declaration and are
// left out.) A table and a global at one address are apart on purpose: a
// record's table and its first field, such as `check_rectangle` and
// `selection_group`.
#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <map>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "layout/declarations.h"
#include "layout/layout.h"

namespace kolv {
namespace {

using layout::Declaration;
using layout::Kind;
using layout::declarations;

const char* kind_name(Kind k) {
  switch (k) {
    case Kind::routine:
      return "routine";
    case Kind::global:
      return "global";
    case Kind::table:
      return "table";
    case Kind::import:
      return "import";
    case Kind::game_code:
      return "game code";
  }
  return "?";
}

// The stretches of the game's own code take a function-table entry at their
// start as routines do, so the two share one set of addresses.
Kind address_kind(Kind k) { return k == Kind::game_code ? Kind::routine : k; }

// "DOS routine 0x1057945: a, b" for every non-zero address that two
// declarations of one kind share in one release.
std::vector<std::string> shared_addresses(std::span<const Declaration> declarations) {
  std::vector<std::string> found;
  for (const bool dos : {true, false}) {
    std::map<std::pair<Kind, u32>, std::vector<const char*>> by_address;
    for (const Declaration& d : declarations) {
      const u32 address = dos ? d.dos : d.windows;
      if (address != 0) by_address[{address_kind(d.kind), address}].push_back(d.name);
    }
    for (const auto& [key, names] : by_address) {
      if (names.size() < 2) continue;
      char head[64];
      std::snprintf(head, sizeof head, "%s %s 0x%x:", dos ? "DOS" : "Windows", kind_name(key.first), key.second);
      std::string line = head;
      for (std::size_t i = 0; i < names.size(); ++i) line += (i ? ", " : " ") + std::string(names[i]);
      found.push_back(line);
    }
  }
  return found;
}

TEST(LayoutDeclarations, TwoOfOneKindAtOneAddressAreFoundPerRelease) {
  const Declaration sample[] = {
      {Kind::routine, "first", 0x1000000, 0x401000},
      {Kind::routine, "second", 0x1000010, 0x401000},
      {Kind::global, "a", 0x1100000, 0x450000},
      {Kind::global, "b", 0x1100000, 0x450004},
      {Kind::table, "records", 0x1200000, 0x500000},
      {Kind::global, "first_field", 0x1200000, 0x500000},
      {Kind::table, "one_list", 0, 0x510000},
      {Kind::table, "other_list", 0, 0x510000},
      {Kind::routine, "dos_only", 0x1300000, 0},
      {Kind::routine, "other_dos_only", 0x1300010, 0},
      {Kind::import, "import_a", 0, 0x4a1200},
      {Kind::import, "import_b", 0, 0x4a1200},
      {Kind::import, "by_name_only", 0, 0},
      {Kind::import, "other_by_name_only", 0, 0},
      {Kind::game_code, "stretch_at_a_routine", 0x1000010, 0},
      {Kind::game_code, "stretch", 0x1400000, 0},
      {Kind::game_code, "other_stretch", 0x1400000, 0},
  };
  EXPECT_EQ(shared_addresses(sample), (std::vector<std::string>{
                                          "DOS routine 0x1000010: second, stretch_at_a_routine",
                                          "DOS routine 0x1400000: stretch, other_stretch",
                                          "DOS global 0x1100000: a, b",
                                          "Windows routine 0x401000: first, second",
                                          "Windows table 0x510000: one_list, other_list",
                                          "Windows import 0x4a1200: import_a, import_b",
                                      }));
}

TEST(LayoutDeclarations, NoTwoRoutinesGlobalsOrTablesShareAnAddressInARelease) {
  EXPECT_GT(std::size(declarations), 500u);
  EXPECT_EQ(shared_addresses(declarations), std::vector<std::string>{});
}

// "DOS name 0x1234567" for every stretch of the game's code of a release
// whose resume address no routine declares.
std::vector<std::string> resumes_without_routine(std::span<const layout::GameCodePlace> places,
                                                 std::span<const Declaration> declarations) {
  std::vector<std::string> found;
  for (const bool dos : {true, false}) {
    for (const layout::GameCodePlace& p : places) {
      const u32 resume = dos ? p.dos_resume : p.windows_resume;
      if (resume == 0) continue;
      bool declared = false;
      for (const Declaration& d : declarations)
        declared = declared || (d.kind == Kind::routine && (dos ? d.dos : d.windows) == resume);
      if (declared) continue;
      char line[160];
      std::snprintf(line, sizeof line, "%s %s 0x%x", dos ? "DOS" : "Windows", p.name, resume);
      found.push_back(line);
    }
  }
  return found;
}

TEST(LayoutDeclarations, AStretchOfTheGamesCodeResumesAtADeclaredRoutine) {
  const Declaration sample_declarations[] = {
      {Kind::routine, "resumed", 0x1000107, 0x401107},
      {Kind::global, "a_global_is_no_code", 0x1000207, 0},
  };
  const layout::GameCodePlace sample[] = {
      {"fine", 0x1000100, 0x1000107, 0x401100, 0x401107},
      {"into_data", 0x1000200, 0x1000207, 0, 0},
      {"windows_nowhere", 0, 0, 0x401300, 0x401307},
  };
  EXPECT_EQ(resumes_without_routine(sample, sample_declarations),
            (std::vector<std::string>{"DOS into_data 0x1000207", "Windows windows_nowhere 0x401307"}));
  EXPECT_EQ(resumes_without_routine(layout::game_code_places, declarations), std::vector<std::string>{});
}

}  // namespace
}  // namespace kolv
