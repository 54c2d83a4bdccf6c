#include <gtest/gtest.h>

#include <map>

#include "function_tables.h"

namespace kolv {
namespace {

struct Range {
  const char* release;
  std::vector<recomp::FunctionEntry> (*table)();
  recomp::u64 first, last;
};

TEST(FunctionTables, EveryAddressIsRegisteredOnceInsideItsRelease) {
  const Range releases[] = {
      {"Windows", &windows_function_table, 0x401000, 0x4A0119},
      // The DOS image begins with the trap that catches calls through a null
      // code pointer, two entries below its first compiled routine.
      {"DOS", &dos_function_table, 0x1000000, 0x10B0C3E},
  };
  for (const Range& r : releases) {
    std::map<recomp::u64, int> seen;
    for (const recomp::FunctionEntry& e : r.table()) {
      EXPECT_NE(e.function, nullptr) << r.release << " " << std::hex << e.address;
      EXPECT_GE(e.address, r.first) << r.release << " " << std::hex << e.address;
      EXPECT_LE(e.address, r.last) << r.release << " " << std::hex << e.address;
      EXPECT_EQ(++seen[e.address], 1) << r.release << " registers 0x" << std::hex << e.address << " twice";
    }
    EXPECT_FALSE(seen.empty()) << r.release;
  }
}

}  // namespace
}  // namespace kolv
