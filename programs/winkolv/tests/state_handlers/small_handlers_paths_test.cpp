// The small handlers on their other ways: the link wait with the real link
// test, markers on the near side and past the marker count, the signed
// countdown, and the group heading's member walk.
#include <gtest/gtest.h>

#include "handler_world.h"

namespace kolv::testing {
namespace {

template <class L>
class HandlersPathsSmall : public HandlerWorld<L> {
 public:
  HandlersPathsSmall() { this->stub(L::reset_object_state, {.body = {}, .kept = kept_registers::ebp}); }
  std::size_t resets() { return this->count(L::reset_object_state); }
};

using Releases = ::testing::Types<Dos, Win>;
TYPED_TEST_SUITE(HandlersPathsSmall, Releases);

// The wait runs the game's own link test: a visible mode-1 partner close by
// holds while the countdown lasts; the last count or a partner out of play
// ends the link and the state.
TYPED_TEST(HandlersPathsSmall, TheLinkWaitWithTheLinkTestItself) {
  using L = TypeParam;
  struct Case {
    const char* what;
    u8 flags111, partner_flags, countdown;
    i16 dx, dy;
    u8 flags111_after, countdown_after;
    bool ends;
  };
  const Case cases[] = {
      {"no link", 0x12, 0x04, 5, 0, 0, 0x12, 5, false},
      {"a close partner", 0x13, 0x04, 5, 48, -48, 0x13, 4, false},
      {"the last count", 0x13, 0x04, 1, 0, 0, 0x12, 0, true},
      {"a partner out of play", 0x13, 0x00, 5, 0, 0, 0x12, 5, true},
      {"a partner too far", 0x13, 0x04, 5, 49, 0, 0x12, 4, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    TestFixture t;
    t.stub(L::update_object_waypoint_counter);
    const u32 partner = t.object_at(20);
    t.set_byte(t.object + 110, 20);
    t.set_byte(t.object + 111, k.flags111);
    t.set_byte(t.object + 112, k.countdown);
    t.set_byte(t.object + 53, 33);
    t.set_word(t.object + 44, 1000);
    t.set_word(t.object + 46, 900);
    t.set_byte(partner + 49, k.partner_flags);
    t.set_byte(partner + 53, 1);
    t.set_byte(partner + 121, 1);  // a partner in mode 1 counts the link down
    t.set_word(partner + 44, static_cast<u16>(1000 + k.dx));
    t.set_word(partner + 46, static_cast<u16>(900 + k.dy));
    t.run_on_object(L::run_state_while_link_holds);
    EXPECT_EQ(t.byte(t.object + 111), k.flags111_after);
    EXPECT_EQ(t.byte(t.object + 112), k.countdown_after);
    EXPECT_EQ(t.resets(), k.ends ? 1u : 0u);
    EXPECT_EQ(t.count(L::update_object_waypoint_counter), k.ends ? 1u : 0u);
    EXPECT_EQ(t.byte(t.object + 53), 33) << "the handler itself writes no state";
    EXPECT_EQ(t.t.c.ebp, t.object);
  }
}

// Markers on the left and above count as near as those on the right and
// below; the walk stops at the marker count; a record near on one axis only
// does not keep the object, a later one may.
TYPED_TEST(HandlersPathsSmall, MarkersOnBothSidesAndTheMarkerCount) {
  using L = TypeParam;
  struct Case {
    const char* what;
    u8 count;
    i32 dx0, dy0, dx1, dy1;
    bool stays;
  };
  const Case cases[] = {
      {"left and above, 23", 1, -23, -23, 5000, 5000, true},
      {"left, 24", 1, -24, 0, 5000, 5000, false},
      {"above, 24", 1, 0, -24, 5000, 5000, false},
      {"a near record past the count", 1, 5000, 5000, 0, 0, false},
      {"near in x only, then a near one", 2, 3, 400, -10, 10, true},
      {"near in y only, then a far one", 2, 400, 3, 24, 24, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    TestFixture t;
    t.set_word(t.object + 44, 600);
    t.set_word(t.object + 46, 700);
    t.set_byte(t.object + 53, 30);
    t.set_byte(t.object + 115, 9);
    t.put(L::marker_count, k.count);
    t.set_dword(L::marker_list + 4, static_cast<u32>(600 + k.dx0));
    t.set_dword(L::marker_list + 8, static_cast<u32>(700 + k.dy0));
    t.set_dword(L::marker_list + 20 + 4, static_cast<u32>(600 + k.dx1));
    t.set_dword(L::marker_list + 20 + 8, static_cast<u32>(700 + k.dy1));
    t.t.c.edi = 0xE0E0E0E0;
    t.run_on_object(L::run_state_wait_near_markers);
    EXPECT_EQ(t.byte(t.object + 53), k.stays ? 30 : 24);
    EXPECT_EQ(t.byte(t.object + 115), k.stays ? 9 : 0);
    EXPECT_EQ(t.t.c.ebp, t.object);
    EXPECT_EQ(t.t.c.edi, 0xE0E0E0E0u);
    EXPECT_EQ(t.resets(), 0u);
  }
}

// The countdown's test at 11 is signed: 11 and up to 127 reset, the
// negative counts go on.
TYPED_TEST(HandlersPathsSmall, TheShortCountdownsSignedLimit) {
  using L = TypeParam;
  struct Case {
    u8 frame, after;
    bool reset;
  };
  for (const Case& k : {Case{11, 12, true}, Case{125, 126, true}, Case{200, 201, false}, Case{128, 129, false},
                        Case{0, 1, false}}) {
    SCOPED_TRACE(int(k.frame));
    TestFixture t;
    t.put(L::step_parity_flag, 0);
    t.set_byte(t.object + 50, k.frame);
    t.run_on_object(L::run_state_short_countdown);
    EXPECT_EQ(t.byte(t.object + 50), k.after);
    EXPECT_EQ(t.resets(), k.reset ? 1u : 0u);
  }
}

// A heading change reaches the members at the first and the last object
// table index and leaves EBX and ECX as they came; a stored heading that no
// direction gives is always replaced.
TYPED_TEST(HandlersPathsSmall, TheHeadingReachesEveryMemberIndex) {
  using L = TypeParam;
  const u32 group = L::group_records + 72 * 9;
  this->put(L::current_group_record, group);
  for (u32 i = 19; i < 40; ++i) this->set_byte(group + i, 255);
  this->set_byte(group + 19, 0);
  this->set_byte(group + 25, 239);
  this->set_byte(group + 40, 7);  // past the member bytes
  this->set_word(group + 10, 0x1234);
  for (u32 m : {0u, 239u, 7u}) this->set_byte(this->object_at(m) + 49, 0xC5);
  this->stub(L::direction_from_delta, {.body = [](CpuState& c) { c.eax = 0x12345603; },
                                       .kept = kept_registers::all & ~kept_registers::eax});
  this->t.c.eax = 0x0000A0A0;
  this->t.c.ebx = 0x0000B0B0;
  this->t.c.ecx = 0x0000C0C0;
  this->t.c.edx = 0x0000D0D0;
  this->run(L::set_group_heading);
  EXPECT_EQ(this->word(group + 10), ((0u - 3u) & 7u) * 128u);
  EXPECT_EQ(this->byte(this->object_at(0) + 49), 0x45);
  EXPECT_EQ(this->byte(this->object_at(239) + 49), 0x45);
  EXPECT_EQ(this->byte(this->object_at(7) + 49), 0xC5) << "byte +40 is no member byte";
  EXPECT_EQ(this->t.c.eax, 0x0000A0A0u);
  EXPECT_EQ(this->t.c.ebx, 0x0000B0B0u);
  EXPECT_EQ(this->t.c.ecx, 0x0000C0C0u);
  EXPECT_EQ(this->t.c.edx, 0x0000D0D0u);
  const auto asked = this->calls_of(L::direction_from_delta);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].eax, 0x0000A0A0u);
  EXPECT_EQ(asked[0].ebx, 0x0000B0B0u);
  EXPECT_EQ(asked[0].edx, 0x0000D0D0u);
}

}  // namespace
}  // namespace kolv::testing
