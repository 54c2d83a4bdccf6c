// The claims of uncontested territories: which territories are claimed, and
// which group is sent to the centre of the marker tile.
#include "region_steps_fixture.h"

namespace kolv::testing {
namespace {

// Runs two routines apart from each other: the scan of the region table for claimable territories,
// and the routine that sends a group to one of them. The scan tests put a stub in place of the
// sending routine and read from ESI which territories it was given. The sending tests call it
// directly through send(), with ESI on territory 6. scene() rebuilds the world, so groups have to
// be added with bound_group() after it and before send(). send() refills `orders`, which the tests
// compare with the flags left in the group records.
template <class L>
class RegionClaimsTest : public RegionStepsFixture<L> {
 protected:
  static constexpr u32 claimed = 6;

  // Territory 6 of side 0, its countdown running, with side-1 strength only;
  // its marker tile at (5, 9).
  void scene() {
    this->clear_world();
    this->territory(claimed, 0, 0, 0, 8, 8, 5, 9);
    this->strengths(claimed, 0, 25);
    this->set_word(this->region(claimed) + Region::capture_timer, 100);
    this->put(L::uncontested_claim_off, 0u);
  }
  // A live side-1 unit of group `g` (unit index g + 100) bound to the
  // claimed territory.
  void bound_group(u32 g, u8 flags = ai_group_bound) {
    // The unit index differs from the group index, 103 for group 3, so an order that carried the
    // group's index in place of its unit's would not match.
    this->unit_at(g + 100, 0x05, 40, 40);
    this->group_unit(g + 100, g, this->region(claimed), flags);
  }
  // submit_order records the order globals and clobbers every register.
  struct Order {
    u32 object;
    u8 kind;
    u16 x, y, z;
  };
  std::vector<Order> orders;
  void stub_orders() {
    orders.clear();
    // The globals are copied while the call is under way, so each entry shows what the order saw.
    // Because the stub keeps no register, the routine under test has to save its caller's
    // registers itself.
    this->stub(L::submit_order, {.body =
                                     [this](CpuState&) {
                                       orders.push_back({this->get(L::order_object), this->get(L::order_code),
                                                         this->get(L::order_args_x), this->get(L::order_args_y),
                                                         this->get(L::order_args_z)});
                                     },
                                 .kept = kept_registers::none});
  }
  void send() {
    stub_orders();
    this->t.poison_registers();
    this->t.c.esi = this->region(claimed);
    // Taken after ESI is set, so the comparison after the run covers ESI as well.
    const CpuState before = this->t.c;
    this->run(L::send_group_to_claim_region);
    this->expect_registers_kept(before);
  }
  u8 flags_of(u32 g) { return this->byte(this->ai(g) + AiGroupRecord::flags); }
};
TYPED_TEST_SUITE(RegionClaimsTest, Releases);

TYPED_TEST(RegionClaimsTest, ClaimsOnlyRunningUncontestedTerritoriesOfOtherSides) {
  using L = TypeParam;
  struct Case {
    const char* what;
    u16 countdown, side_0, side_1;
    u8 owner;
    bool claimed;
  };
  // Apart from "owned by nobody", each rejected case changes one value of the accepted first row.
  // That second row holds the smallest accepted values, countdown 1 and strength 1, and an owner
  // that is neither side 0 nor side 1.
  const Case cases[] = {
      {"uncontested", 100, 0, 25, 0, true},   {"owned by nobody", 1, 0, 1, 4, true},
      {"countdown 0", 0, 0, 25, 0, false},    {"no side-1 strength", 100, 0, 0, 0, false},
      {"side 0 present", 100, 1, 25, 0, false}, {"side 1's own", 100, 0, 25, 1, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    this->scene();
    const u32 r = this->region(TestFixture::claimed);
    this->set_word(r + Region::capture_timer, k.countdown);
    this->strengths(TestFixture::claimed, k.side_0, k.side_1);
    this->set_byte(r + Region::owner, k.owner);
    // A record not in use is tested like the others.
    this->set_word(this->region(40) + Region::capture_timer, 3);
    this->strengths(40, 0, 2);
    this->stub(L::send_group_to_claim_region);
    this->t.poison_registers();
    const CpuState before = this->t.c;
    this->run(L::claim_uncontested_regions);
    std::vector<u32> sent;
    for (const StubCall& call : this->calls_of(L::send_group_to_claim_region)) sent.push_back(call.esi);
    std::vector<u32> expected;
    if (k.claimed) expected.push_back(r);
    // Territory 40 is expected in every case and after territory 6, so the scan must go on past a
    // rejected record and follow table order. For "countdown 0" the list is territory 40 alone.
    expected.push_back(this->region(40));
    EXPECT_EQ(sent, expected);
    // The scan runs to the table's end even after a claim: ESI has moved past the last record and
    // ECX has counted down to 0. Those two registers are therefore left out of the comparison with
    // the earlier state.
    EXPECT_EQ(this->t.c.esi, TestFixture::region_table_end);
    EXPECT_EQ(this->t.c.ecx, 0u);
    this->expect_registers_kept(before, kept_registers::esi | kept_registers::ecx);
    this->t.forget_calls();
  }
}

TYPED_TEST(RegionClaimsTest, SwitchedOffTheStepLooksAtNothing) {
  using L = TypeParam;
  this->scene();
  // Territory 6 from scene() would be claimed if the switch were 0. Here ESI and ECX must be
  // unchanged too, so the switch is tested before the scan loads them.
  this->put(L::uncontested_claim_off, 1u);
  this->stub(L::send_group_to_claim_region);
  this->t.poison_registers();
  const CpuState before = this->t.c;
  this->run(L::claim_uncontested_regions);
  EXPECT_TRUE(this->calls().empty());
  this->expect_registers_kept(before);
}

TYPED_TEST(RegionClaimsTest, SendsTheFirstFreeBoundGroupToTheMarkerTile) {
  this->scene();
  this->bound_group(3);
  this->bound_group(8);
  this->send();
  ASSERT_EQ(this->orders.size(), 1u);
  EXPECT_EQ(this->orders[0].object, this->unit(103));
  EXPECT_EQ(this->orders[0].kind, 1);
  // The tile is turned into pixels at its centre: tile (5, 9) gives x = 88 and y = 152.
  EXPECT_EQ(this->orders[0].x, 5 * 16 + 8);
  EXPECT_EQ(this->orders[0].y, 9 * 16 + 8);
  EXPECT_EQ(this->orders[0].z, 0);
  EXPECT_EQ(this->flags_of(3), ai_group_bound | ai_group_ready);
  EXPECT_EQ(this->flags_of(8), ai_group_bound);
  // The group is now on its task: the next call sends nobody.
  this->t.forget_calls();
  // Group 8 is still free, yet it is not sent: group 3, bound to the same territory and now marked
  // ready, ends the search before it.
  this->send();
  EXPECT_TRUE(this->orders.empty());
  // A marker tile at (0, 0) is ordered to (8, 8).
  this->scene();
  this->set_byte(this->region(TestFixture::claimed) + Region::target_tile_x, 0);
  this->set_byte(this->region(TestFixture::claimed) + Region::target_tile_y, 0);
  this->bound_group(3);
  this->send();
  ASSERT_EQ(this->orders.size(), 1u);
  EXPECT_EQ(this->orders[0].x, 8);
  EXPECT_EQ(this->orders[0].y, 8);
}

TYPED_TEST(RegionClaimsTest, WhichRecordsAreSkippedAndWhichEndTheSearch) {
  struct Case {
    const char* what;
    int change;  // applied to group 3; group 8 qualifies
    bool group_8_sent;
  };
  // Changes 0 to 5 make group 3 a record to step over, so group 8 gets the order. Changes 6 and 7
  // leave it bound to the territory but busy, which stops the search with no order at all.
  const Case cases[] = {
      {"not live", 0, true},           {"not bound", 1, true},          {"committed", 2, true},
      {"bound elsewhere", 3, true},    {"no first member", 4, true},    {"member left out", 5, true},
      {"already on a task", 6, false}, {"idle flag set", 7, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    this->scene();
    this->bound_group(3);
    this->bound_group(8);
    const u32 a = this->ai(3);
    switch (k.change) {
      case 0: this->set_byte(a + AiGroupRecord::active, 0); break;
      case 1: this->set_byte(a + AiGroupRecord::flags, 0); break;
      // The bound bit stays set here and in cases 6 and 7, so the added bit alone decides the
      // outcome.
      case 2: this->set_byte(a + AiGroupRecord::flags, ai_group_bound | ai_group_committed); break;
      case 3: this->set_dword(a + AiGroupRecord::region, this->region(7)); break;
      case 4: this->set_byte(this->group(3) + GroupRecord::first_member, 255); break;
      case 5: this->set_byte(this->unit(103) + 111, 0x01); break;
      case 6: this->set_byte(a + AiGroupRecord::flags, ai_group_bound | ai_group_ready); break;
      case 7: this->set_byte(a + AiGroupRecord::flags, ai_group_bound | ai_group_errand); break;
    }
    this->send();
    ASSERT_EQ(this->orders.size(), k.group_8_sent ? 1u : 0u);
    if (k.group_8_sent) {
      EXPECT_EQ(this->orders[0].object, this->unit(108));
    }
    // The ready bit must appear on group 8 exactly when it was ordered; a search that ends early
    // may not mark it.
    EXPECT_EQ((this->flags_of(8) & ai_group_ready) != 0, k.group_8_sent);
    this->t.forget_calls();
  }
}

}  // namespace
}  // namespace kolv::testing
