// Every guest address is declared once: the declaration files expanded once
// more, into a plain list, and no two routines, no two globals, no two
// tables and no two import slots share an address in one release. (Names can't repeat: the layout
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
  }
  return "?";
}

// "DOS routine 0x1057945: a, b" for every non-zero address that two
// declarations of one kind share in one release.
std::vector<std::string> shared_addresses(std::span<const Declaration> declarations) {
  std::vector<std::string> found;
  for (const bool dos : {true, false}) {
    std::map<std::pair<Kind, u32>, std::vector<const char*>> by_address;
    for (const Declaration& d : declarations) {
      const u32 address = dos ? d.dos : d.windows;
      if (address != 0) by_address[{d.kind, address}].push_back(d.name);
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
  };
  EXPECT_EQ(shared_addresses(sample), (std::vector<std::string>{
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

}  // namespace
}  // namespace kolv
