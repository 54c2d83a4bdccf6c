// Paths of the moves towards another object that the other partner tests
// leave out: the partner's record marked by the real status routine, and
// the acting object's mode set of the query reassignment.
#include <gtest/gtest.h>

#include "sequence_fixture.h"

namespace kolv {
namespace {

using testing::Sequences;

template <class L>
class SequencesPathsPartners : public Sequences<L> {
 public:
  SequencesPathsPartners() {
    this->stand_in_for_state_services();
    for (recomp::Routine r : {L::claim_cell_entry_for_object_path, L::set_object_substate_4, L::add_unit_to_id_list,
                              L::run_object_order, L::release_object_map_item_claim, L::set_object_substate_2,
                              L::start_move_to_point})
      this->stub(r);
    this->stub(L::start_object_path, {.body = [](CpuState& c) { c.cf = 1; }});
    this->stub(L::compare_object_sides, {.body = [](CpuState& c) { c.cf = 0; }});
    this->stub(L::unit_region_flag_test, {.body = [](CpuState& c) { c.cf = 0; }});
  }
  static constexpr u32 o = Sequences<L>::object(70);
};
TYPED_TEST_SUITE(SequencesPathsPartners, Releases);

// A refused start with a live partner: the partner's queued record gets the
// status nibble 0xF, its low nibble kept; the object takes state 18.
TYPED_TEST(SequencesPathsPartners, LivePartnerIsMarked) {
  using L = TypeParam;
  const u32 o = this->o, partner = this->object(71);
  const u32 record = L::queued_record_table + 44 * 9;
  for (u8 before : {u8{0x35}, u8{0x0A}, u8{0xFF}}) {
    this->set_dword(o + 80, partner);
    this->set_byte(o + F::state, 30);
    this->set_byte(partner + F::side_flags, 0x04);
    this->set_byte(partner + F::state, 7);
    this->set_dword(partner + F::queued_record, record);
    this->set_byte(record + 4, before);
    this->run_on(L::head_for_partner_object, o);
    EXPECT_FALSE(this->t.c.cf);
    EXPECT_EQ(this->byte(record + 4), 0xF0 | (before & 0x0F)) << std::hex << +before;
    EXPECT_EQ(this->byte(o + F::state), 18);
    EXPECT_EQ(this->byte(partner + F::state), 7);
    EXPECT_EQ(this->t.c.esi, partner);
  }
  EXPECT_EQ(this->count_of(L::reset_object_state), 0u);
}

// The order branch is taken for the modes 3, 15, 16 and 0 only; every other
// mode moves the acting object to the second object.
TYPED_TEST(SequencesPathsPartners, QueryModes) {
  using L = TypeParam;
  const u32 o = this->o, other = this->object(12);
  this->set_word(other + F::x, 640);
  this->set_word(other + F::y, 320);
  this->put(L::game_mode, 0);
  for (u32 mode : {0u, 3u, 15u, 16u, 1u, 2u, 4u, 14u, 17u, 18u, 255u}) {
    this->t.forget_calls();
    const bool order = mode == 0 || mode == 3 || mode == 15 || mode == 16;
    this->set_byte(o + F::mode, mode);
    this->set_byte(o + 52, 0);
    this->t.c.edx = 12u << 8;
    this->run_on(L::reassign_object_from_player_query, o);
    EXPECT_EQ(this->count_of(L::run_object_order), order ? 1u : 0u) << mode;
    EXPECT_EQ(this->count_of(L::start_move_to_point), order ? 0u : 1u) << mode;
    EXPECT_EQ(this->count_of(L::add_unit_to_id_list), order ? 0u : 1u) << mode;
    EXPECT_EQ(this->byte(o + 52), order ? 0 : 255) << mode;
    if (!order) {
      const auto move = this->calls_of(L::start_move_to_point)[0];
      EXPECT_EQ(move.eax, 640u) << mode;
      EXPECT_EQ(move.ebx & 0xFFFF, 320u) << mode;
    }
  }
}

}  // namespace
}  // namespace kolv
