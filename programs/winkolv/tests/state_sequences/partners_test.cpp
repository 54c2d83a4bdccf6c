/*
 * Runs two guest routines of each release against stubbed collaborators: one sends an object
 * towards its partner, the other passes two tests and then either runs an order or starts a move
 * to another object's position. The fixture's three switches decide what the stubs answer in the
 * carry flag, so a case picks its branch by setting them before the run. Afterwards the ordered
 * call log, the registers handed to the stubs and the bytes left in guest memory are compared. The
 * cases of a test share one machine, so each has to clear the log and write its starting bytes
 * again.
 */
#include <gtest/gtest.h>

#include "sequence_fixture.h"

namespace kolv {
namespace {

using testing::Sequences;

template <class L>
class Partners : public Sequences<L> {
 public:
  Partners() {
    this->stand_in_for_state_services();
    for (recomp::Routine r : {L::claim_cell_entry_for_object_path, L::set_object_substate_4,
                              L::start_weapon_phase_down, L::add_unit_to_id_list, L::run_object_order,
                              L::release_object_map_item_claim, L::set_object_substate_2, L::start_move_to_point})
      this->stub(r);
    // The body reads the switch when it is called, so a case can change the answer long after the
    // fixture is built.
    this->stub(L::start_object_path, {.body = [this](CpuState& c) { c.cf = path_refused; }});
    // This stub and the next overwrite DX and leave EDX out of their kept registers. The routine
    // under test must therefore restore its own EDX after each of them, or the DH check in the
    // second test fails.
    this->stub(L::compare_object_sides, {.body = [this](CpuState& c) {
                                           recomp::set_dx(c, 0xEEEE);
                                           c.cf = same_side;
                                         },
                                         .kept = kept_registers::all & ~kept_registers::edx});
    this->stub(L::unit_region_flag_test, {.body = [this](CpuState& c) {
                                            recomp::set_dx(c, 0xDDDD);
                                            c.cf = region_refuses;
                                          },
                                          .kept = kept_registers::all & ~kept_registers::edx});
  }
  const u32 o = this->object(20);
  bool path_refused = false, same_side = false, region_refuses = false;

  std::vector<u32> log() const { return this->calls(); }
};
TYPED_TEST_SUITE(Partners, Releases);

TYPED_TEST(Partners, HeadForPartner) {
  using L = TypeParam;
  const u32 partner = this->object(21), o = this->o;
  // An accepted path leaves state 30. A refused one gives state 18 while the partner is live,
  // otherwise state 1, link 0 and bit 0x20 cleared from byte 98 (0x21 becomes 0x01).
  struct Case {
    bool refused, partner_live;
    u16 x;
    u8 state, group_link, flags98;
  };
  for (const Case& k : {Case{false, true, 0xFFFC, 30, 4, 0x21}, Case{true, true, 100, 18, 4, 0x21},
                        Case{true, false, 100, 1, 0, 0x01}}) {
    this->t.forget_calls();
    this->path_refused = k.refused;
    this->set_dword(o + 80, partner);
    this->set_word(partner + F::x, k.x);
    this->set_word(partner + F::y, 300);
    // Only bit 0x04 differs between the two values, so that bit alone decides whether the partner
    // counts as live.
    this->set_byte(partner + F::side_flags, k.partner_live ? 0x05 : 0x01);
    this->set_byte(partner + F::state, 7);
    this->set_byte(o + F::state, 30);
    this->set_byte(o + F::group_link, 4);
    this->set_byte(o + 98, 0x21);
    // The high halves are markers. The added 8 must stay within 16 bits: x 0xFFFC gives 4 and EAX
    // 0xABCD0004, with no carry into the marker.
    this->t.c.eax = 0xABCD0000;
    this->t.c.ebx = 0x12340000;
    // Carry starts set and the stub sets it again on a refusal, yet it must end clear: a refused
    // path is not reported to the caller.
    this->t.c.cf = 1;
    this->run_on(L::head_for_partner_object, o);
    EXPECT_FALSE(this->t.c.cf);
    EXPECT_EQ(this->t.c.esi, partner);
    const auto claim = this->calls_of(L::claim_cell_entry_for_object_path);
    ASSERT_EQ(claim.size(), 1u);
    EXPECT_EQ(claim[0].eax, 0xABCD0000u | static_cast<u16>(k.x + 8));
    EXPECT_EQ(claim[0].ebx, 0x12340000u | 308u);
    EXPECT_EQ(this->byte(o + F::state), k.state) << k.refused << k.partner_live;
    EXPECT_EQ(this->byte(o + F::group_link), k.group_link);
    EXPECT_EQ(this->byte(o + 98), k.flags98);
    EXPECT_EQ(this->byte(partner + F::state), 7);
    const auto marks = this->calls_of(L::start_weapon_phase_down);
    ASSERT_EQ(marks.size(), k.refused && k.partner_live ? 1u : 0u);
    if (!marks.empty()) {
      EXPECT_EQ(marks[0].ebp, partner);
    }
    std::vector<u32> expected = {L::claim_cell_entry_for_object_path.address, L::set_object_substate_4.address,
                                 L::start_object_path.address};
    if (k.refused) expected.push_back(k.partner_live ? L::start_weapon_phase_down.address
                                                     : L::reset_object_state.address);
    EXPECT_EQ(this->log(), expected);
  }
}

// The two tests (left out in the game mode), then the branch by mode.
TYPED_TEST(Partners, ReassignFromPlayerQuery) {
  using L = TypeParam;
  const u32 o = this->o;
  const u32 other = this->object(239);
  this->set_word(other + F::x, 1234);
  this->set_word(other + F::y, 567);
  this->put(L::current_group_record, 0x778899);
  struct Case {
    const char* name;
    u8 game_mode, mode;
    bool same_side, region_refuses;
    std::vector<u32> log;
    bool cf;
  };
  const u32 sides = L::compare_object_sides.address, region = L::unit_region_flag_test.address,
            order = L::run_object_order.address, ids = L::add_unit_to_id_list.address,
            claim = L::release_object_map_item_claim.address, sub2 = L::set_object_substate_2.address,
            move = L::start_move_to_point.address;
  const Case cases[] = {
      {"same side", 0, 2, true, false, {sides}, true},
      {"region refuses", 0, 2, false, true, {sides, region}, true},
      {"mode 15 runs the order", 0, 15, false, false, {sides, region, order}, false},
      {"mode 0 runs the order", 0, 0, false, false, {sides, region, order}, false},
      {"mode 2 moves", 0, 2, false, false, {sides, region, ids, claim, sub2, move}, false},
      {"game mode: no tests", 1, 2, true, true, {ids, claim, sub2, move}, false},
      {"game mode, mode 3", 1, 3, true, true, {order}, false},
  };
  for (const Case& k : cases) {
    this->t.forget_calls();
    this->put(L::game_mode, k.game_mode);
    this->set_byte(o + F::mode, k.mode);
    // Cleared for each case, since only the branch that moves may write 255 here.
    this->set_byte(o + 52, 0);
    this->same_side = k.same_side;
    this->region_refuses = k.region_refuses;
    // DH carries the other object's index. 239 is 0xEF, so the marker value already holds it and
    // the OR changes nothing.
    this->t.c.edx = 0x5500EF00 | 239 << 8;
    this->t.c.ebx = 0x42;
    this->t.c.edi = 0x600;
    this->t.c.cf = 0;
    this->run_on(L::reassign_object_from_player_query, o);
    EXPECT_EQ(this->log(), k.log) << k.name;
    EXPECT_EQ(this->t.c.cf, k.cf) << k.name;
    EXPECT_EQ(this->t.c.edi, 0x600u) << k.name;
    for (const auto& call : this->t.calls()) EXPECT_EQ((call.edx >> 8) & 0xFF, 239u) << k.name;
    const bool tested = k.game_mode == 0 && !k.same_side && !k.region_refuses;
    // Once both tests pass, the high half of the group record 0x778899 stays in EBX. On the other
    // branches EBX still has the zero high half it started with.
    EXPECT_EQ(this->t.c.ebx & 0xFFFF0000u, tested ? 0x770000u : 0u) << k.name;
    if (k.log.back() == move) {
      const auto m = this->calls_of(L::start_move_to_point)[0];
      EXPECT_EQ(m.eax, 1234u);
      EXPECT_EQ(m.ebx & 0xFFFF, 567u);
      EXPECT_EQ(m.esi, other);
      EXPECT_EQ(this->calls_of(L::release_object_map_item_claim)[0].edi, o);
      EXPECT_EQ(this->byte(o + 52), 255);
    } else {
      EXPECT_EQ(this->byte(o + 52), 0);
    }
    if (k.log.size() == 1 && k.log[0] == sides) {
      // A refusal by the first test leaves the index times 184 in EAX, here 43976.
      EXPECT_EQ(this->t.c.eax, 239u * 184);
    }
  }
}

}  // namespace
}  // namespace kolv
