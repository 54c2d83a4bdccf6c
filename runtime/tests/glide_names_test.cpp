// glide2x.dll's names: the table, the fallback stubs and the calling rule of
// every handler.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "glide_test_support.h"

namespace recomp {
namespace {

using testing::GlideMachine;

HostFunction stub_for(unsigned bytes) { return match_glide_name("_grUnlisted@" + std::to_string(bytes)); }

TEST(GlideNames, FiftyNamesHaveHandlersOfTheirOwn) {
  const auto names = glide_function_names();
  ASSERT_EQ(names.size(), 50u);
  for (std::string_view name : names) {
    EXPECT_NE(match_glide_name(name), nullptr) << name;
  }
  EXPECT_EQ(match_glide_name("_grSstWinOpen@28"), match_glide_name("_grSstWinOpen@28"));
  EXPECT_NE(match_glide_name("_grSstWinOpen@28"), stub_for(28));
}

TEST(GlideNames, OtherNamesBindToTheStubOfTheirByteCount) {
  struct Case {
    const char* name;
    int stub;  // bytes of the stub, -1 for none
  };
  const Case cases[] = {
      {"_grsstwinopen@28", 28},  // the table compares with case
      {"_grGlideShutdown@0", 0}, {"_grFoo@64", 64}, {"_grFoo@+8", 8}, {"_grTexCombine@28", 28},
      {"_grFoo@8x", -1},         {"_grFoo@-8", -1}, {"_grFoo@", -1},  {"_grFoo", -1},
      {"_grFoo@68", -1},         {"_grFoo@6", -1},  {"_grFoo@+", -1}, {"_grFoo@4294967296", -1},
      {"_gr@Foo@12", 12},  // split at the last "@"
  };
  for (const Case& c : cases) {
    const HostFunction expected = c.stub < 0 ? nullptr : stub_for(static_cast<unsigned>(c.stub));
    EXPECT_EQ(match_glide_name(c.name), expected) << c.name;
    if (c.stub >= 0) {
      EXPECT_NE(expected, nullptr) << c.name;
    }
  }
  // The handler of _grTexMinAddress@4 is the four-byte stub.
  EXPECT_EQ(match_glide_name("_grTexMinAddress@4"), stub_for(4));
}

TEST(GlideNames, AStubOnlyRemovesItsArgumentsAndAnswersZero) {
  GlideMachine g;
  std::vector<u8> before(g.t.c.memory + 0x100000, g.t.c.memory + 0x101000);
  g.t.c.eax = 0x12345678;
  g.t.c.ebx = 0x0B0B0B0B;
  EXPECT_EQ(g.call("_grGlideGetState@16", {0xDEADBEEF, 0xFFFFFFFF, 0, 0x100000}), 0u);
  EXPECT_EQ(g.t.c.ebx, 0x0B0B0B0Bu);
  EXPECT_FALSE(g.t.machine.glide);
  EXPECT_EQ(std::memcmp(before.data(), g.t.c.memory + 0x100000, before.size()), 0);
}

TEST(GlideNames, FixedAnswers) {
  GlideMachine g;
  for (int open = 0; open < 2; ++open) {
    if (open) g.open(4);
    EXPECT_EQ(g.call("_grTexMaxAddress@4", {0}), 4194304u);
    EXPECT_EQ(g.call("_guTexMemQueryAvail@4", {0}), 4194304u);
    EXPECT_EQ(g.call("_grTexMinAddress@4", {0}), 0u);
    EXPECT_EQ(g.call("_grSstScreenWidth@0"), 640u);
    EXPECT_EQ(g.call("_grSstScreenHeight@0"), 480u);
  }
}

// Every handler removes its name's byte count and keeps the return address,
// closed and open. Pointer arguments point at zeroed scratch memory. A frame
// buffer lock while Glide is closed stops the game, so it is called open only.
TEST(GlideNames, EveryHandlerFollowsTheCallingRule) {
  GlideMachine g;
  constexpr u32 scratch = 0x400;  // also the counts of the polygon calls
  const auto call_all = [&](bool skip_open) {
    for (std::string_view name : glide_function_names()) {
      if (skip_open && (name == "_grSstWinOpen@28" || name == "_grLfbLock@24")) continue;
      const std::size_t at = name.rfind('@');
      const unsigned words = static_cast<unsigned>(std::stoul(std::string(name.substr(at + 1)))) / 4;
      if (name == "_grSstWinOpen@28") {
        g.open();
        continue;
      }
      g.call(name, std::vector<u32>(words, scratch));
    }
  };
  call_all(true);
  EXPECT_FALSE(g.t.machine.glide);
  g.open();
  call_all(false);
  EXPECT_TRUE(g.t.machine.glide);
}

}  // namespace
}  // namespace recomp
