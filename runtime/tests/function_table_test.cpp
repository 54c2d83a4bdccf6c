/*
 * Checks insert_function and find_function on a RecompiledFunctionTable, which maps 32-bit
 * addresses to host functions. Small tables cover the edge cases, and a large one is compared with
 * a std::unordered_map given the same insertions.
 */
#include "cpu/function_table.h"

#include <gtest/gtest.h>

#include <random>
#include <unordered_map>

namespace recomp {
namespace {

void first(CpuState&) {}
void second(CpuState&) {}

TEST(FunctionTable, EmptyTableFindsNothingNotEvenAddressZero) {
  const RecompiledFunctionTable table;
  for (u32 address : {0u, 1u, 0x401000u, 0xFFFFFFFFu}) EXPECT_EQ(find_function(table, address), nullptr) << address;
}

TEST(FunctionTable, AddressZeroIsAnOrdinaryKey) {
  RecompiledFunctionTable table;
  insert_function(table, 0x401000, &first);
  // Zero must be reported absent while another entry exists, so a free slot can't pass for a
  // stored key 0.
  EXPECT_EQ(find_function(table, 0), nullptr);
  insert_function(table, 0, &second);
  EXPECT_EQ(find_function(table, 0), &second);
  EXPECT_EQ(find_function(table, 0x401000), &first);
}

TEST(FunctionTable, LaterEntryReplacesAndNullIsIgnored) {
  RecompiledFunctionTable table;
  insert_function(table, 0x401000, &first);
  insert_function(table, 0x401000, &second);
  insert_function(table, 0x401000, nullptr);
  insert_function(table, 0x402000, nullptr);
  EXPECT_EQ(find_function(table, 0x401000), &second);
  EXPECT_EQ(find_function(table, 0x402000), nullptr);
  // Neither null insertion counts: 0x401000 keeps its second function and 0x402000 gets no entry.
  EXPECT_EQ(table.count, 1u);
}

TEST(FunctionTable, FindsEveryEntryAcrossGrowth) {
  RecompiledFunctionTable table;
  std::unordered_map<u32, HostFunction> expected;
  std::mt19937 random(7);
  for (int i = 0; i < 20000; ++i) {
    // Dense neighbours and scattered addresses, so that probe runs form.
    const u32 address = i % 2 ? 0x401000u + static_cast<u32>(i) : static_cast<u32>(random());
    const HostFunction f = i % 3 ? &first : &second;
    insert_function(table, address, f);
    expected[address] = f;
  }
  // Random addresses may repeat, so the count is compared with the map's size, not with 20000.
  EXPECT_EQ(table.count, expected.size());
  for (const auto& [address, f] : expected) ASSERT_EQ(find_function(table, address), f) << address;
  // The dense addresses end at 0x405E1F, below this range; only a random one can fall inside it,
  // and those are skipped.
  for (u32 address = 0x500000; address < 0x510000; ++address) {
    if (!expected.count(address)) {
      ASSERT_EQ(find_function(table, address), nullptr) << address;
    }
  }
}

}  // namespace
}  // namespace recomp
