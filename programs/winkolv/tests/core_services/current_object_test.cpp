/*
 * Runs the guest routines that look after the current object and the followed one, and compares
 * the guest variables, record bytes and registers they leave behind. A test puts ids, flags and
 * record fields into guest memory, then calls a routine by its entry in the release's table L. Ids
 * count from 1, with 0 for none, while records count from 0, so id 7 lies at offset 6 * 184. The
 * loops put their state again before a run, because the routines clear it themselves. The last
 * test is for DOS alone.
 */
#include "core_services/current_object.h"
#include "core_services/objects.h"
#include "release_harness.h"

namespace kolv::testing {
namespace {

template <class L>
class CurrentObject : public ReleaseHarness<L> {};
TYPED_TEST_SUITE(CurrentObject, Releases);

TYPED_TEST(CurrentObject, RecordOfTheCurrentObjectWithItsRegisterResults) {
  using L = TypeParam;
  struct Case {
    u16 id;
    u8 flags98;
    u32 offset;
    u32 ecx;
    u16 dx;
  };
  // The offset is (id - 1) * 184 and ECX is 20 + 16 * (flags98 & 3): flags 7 give 20 + 16 * 3 =
  // 68, flags 0x80 give 20. DX is the high word of the 16-bit product: for id 0, 65535 * 184 is
  // 0xB7FF48, so the offset is 0xFF48 = 65352 and DX is 0xB7 = 183.
  const Case cases[] = {
      {1, 0, 0, 20, 0},
      {2, 1, 184, 36, 0},
      {240, 2, 43976, 52, 0},
      {17, 3, 16 * 184, 68, 0},
      {5, 7, 4 * 184, 68, 0},       // only bits 0-1 count
      {5, 0x80, 4 * 184, 20, 0},
      {0, 0, 65352, 20, 183},       // id 0 wraps to 65535, past the table
  };
  for (const Case& k : cases) {
    this->put(L::current_object_id, k.id);
    this->set_byte(L::object_table + k.offset + ObjectRecord::flags98, k.flags98);
    this->t.poison_registers();
    // ZF and SF start as the opposite of what is expected, and so do CF and OF for ids with a
    // small product, so a routine that leaves the flags alone fails.
    this->t.c.cf = this->t.c.of = this->t.c.sf = 1;
    this->t.c.zf = 0;
    const CpuState before = this->t.c;
    this->run(L::current_object_record);
    EXPECT_EQ(this->t.c.eax, L::object_table + k.offset) << k.id;
    EXPECT_EQ(this->t.c.ebp, this->t.c.eax);
    EXPECT_EQ(this->t.c.ecx, k.ecx) << k.id;
    // The product goes to DX alone; the upper half of EDX must come through unchanged.
    EXPECT_EQ(this->t.c.edx, (before.edx & 0xFFFF0000u) | k.dx) << k.id;
    EXPECT_EQ(this->t.c.ebx, before.ebx);
    EXPECT_EQ(this->t.c.esi, before.esi);
    EXPECT_EQ(this->t.c.edi, before.edi);
    // CF and OF only for a product past 16 bits; ZF set, SF clear.
    EXPECT_EQ(this->t.c.cf, k.dx != 0) << k.id;
    EXPECT_EQ(this->t.c.of, k.dx != 0) << k.id;
    EXPECT_TRUE(this->t.c.zf) << k.id;
    EXPECT_FALSE(this->t.c.sf) << k.id;
  }
  // A literal address per release checks the record() helper itself, which the tests below use to
  // place their data.
  EXPECT_EQ(this->record(240), L::is_dos ? 0x115da1cu : 0x513e58u);
}

// No current id is put, so this relies on the fixture starting without one. The three values are
// nonzero so that a wrong clear would show.
TYPED_TEST(CurrentObject, DeselectingWithoutACurrentObjectChangesNothing) {
  using L = TypeParam;
  this->put(L::selected_group_state, 2);
  this->put(L::object_selected_flag, 1);
  this->put(L::tracked_object_id, 9);
  this->run(L::deselect_current_object);
  EXPECT_EQ(this->get(L::selected_group_state), 2);
  EXPECT_EQ(this->get(L::object_selected_flag), 1);
  EXPECT_EQ(this->get(L::tracked_object_id), 9);
}

TYPED_TEST(CurrentObject, DeselectingClearsTheGroupMarkOnlyForLinksBelowOne) {
  using L = TypeParam;
  struct Case {
    u8 link;
    bool clears;
  };
  // The link byte is compared as a signed number: 128 and 255 are -128 and -1, hence below 1 like
  // 0, while 127 stays above.
  const Case cases[] = {{0, true}, {1, false}, {127, false}, {128, true}, {255, true}};
  for (const Case& k : cases) {
    this->put(L::current_object_id, 7);
    this->put(L::tracked_object_id, 7);
    this->put(L::object_selected_flag, 1);
    this->put(L::selected_group_state, 8);
    this->set_byte(this->record(7) + ObjectRecord::group_link, k.link);
    this->set_byte(this->record(7) + ObjectRecord::group_index, 239);
    this->set_byte(this->group(239) + GroupRecord::flags, 0xFF);
    this->run(L::deselect_current_object);
    // Clearing the mark takes away bit 1 alone, 0xFF to 0xFD; the other flags of the group must
    // survive.
    EXPECT_EQ(this->byte(this->group(239) + GroupRecord::flags), k.clears ? 0xFD : 0xFF) << int{k.link};
    EXPECT_EQ(this->get(L::current_object_id), 0);
    EXPECT_EQ(this->get(L::object_selected_flag), 0);
    EXPECT_EQ(this->get(L::selected_group_state), 0);
    EXPECT_EQ(this->get(L::tracked_object_id), 0);  // following ends
    EXPECT_EQ(this->t.c.ebp, this->record(7));
  }
}

TYPED_TEST(CurrentObject, FrameCheckDropsObjectsThatLeftTheMap) {
  using L = TypeParam;
  this->stub(L::empty_service_hook);
  struct Case {
    const char* what;
    u8 state, side_flags;
    u16 x, y;
    bool dropped;
  };
  // The edge is inclusive: 2048 stays and 2049 goes. 0x8000 and 0xFFFF are there because a signed
  // test against the upper edge alone would let them pass as negative numbers. State 18 drops an
  // object even when its position and presence are fine.
  const Case cases[] = {
      {"on the map", 1, 4, 100, 100, false},
      {"at the edge", 1, 4, 2048, 2048, false},
      {"x past the edge", 1, 4, 2049, 5, true},
      {"y past the edge", 1, 4, 5, 2049, true},
      {"x with bit 15", 1, 4, 0x8000, 5, true},
      {"y negative", 1, 4, 5, 0xFFFF, true},
      {"not present", 1, 0, 100, 100, true},
      {"state 18, present and on the map", 18, 4, 100, 100, true},
  };
  for (const Case& k : cases) {
    this->put(L::current_object_id, 3);
    const u32 r = this->record(3);
    this->set_byte(r + ObjectRecord::state, k.state);
    this->set_byte(r + ObjectRecord::side_flags, k.side_flags);
    this->set_word(r + ObjectRecord::x, k.x);
    this->set_word(r + ObjectRecord::y, k.y);
    // Recorded calls pile up over the cases, so the count before the run is the base; a drop adds
    // exactly one hook call.
    const std::size_t hooks = this->calls_of(L::empty_service_hook).size();
    this->run(L::validate_current_and_tracked_objects);
    EXPECT_EQ(this->get(L::current_object_id), k.dropped ? 0 : 3) << k.what;
    EXPECT_EQ(this->calls_of(L::empty_service_hook).size(), hooks + (k.dropped ? 1 : 0)) << k.what;
  }
}

TYPED_TEST(CurrentObject, FrameCheckForgetsAFollowedObjectThatIsGone) {
  using L = TypeParam;
  this->put(L::tracked_object_id, 12);
  this->put(L::last_selected_object_id, 12);
  this->set_byte(this->record(12) + ObjectRecord::side_flags, 4);
  this->set_word(this->record(12) + ObjectRecord::x, 5000);  // far off the map: only presence counts
  this->run(L::validate_current_and_tracked_objects);
  EXPECT_EQ(this->get(L::tracked_object_id), 12);
  // 3 leaves side bits but lacks the presence bit 4, so the object counts as gone, and both the
  // followed id and the last selected id are cleared.
  this->set_byte(this->record(12) + ObjectRecord::side_flags, 3);
  this->run(L::validate_current_and_tracked_objects);
  EXPECT_EQ(this->get(L::tracked_object_id), 0);
  EXPECT_EQ(this->get(L::last_selected_object_id), 0);
  // Losing the followed object doesn't call the hook, unlike losing the current one.
  EXPECT_TRUE(this->calls().empty());
}

TYPED_TEST(CurrentObject, ToggleStartsAndStopsFollowing) {
  using L = TypeParam;
  this->put(L::last_selected_object_id, 44);
  this->put(L::scroll_target_x, 300);
  this->run(L::toggle_tracked_object);
  EXPECT_EQ(this->get(L::tracked_object_id), 44);
  EXPECT_EQ(recomp::ax(this->t.c), 44);
  EXPECT_EQ(this->get(L::scroll_target_x), 0xFFFF);  // the scroll ends
  // A fresh 300 shows that stopping leaves the scroll target alone, whereas starting overwrote it
  // with 0xFFFF.
  this->put(L::scroll_target_x, 300);
  this->run(L::toggle_tracked_object);
  EXPECT_EQ(this->get(L::tracked_object_id), 0);
  EXPECT_EQ(this->get(L::scroll_target_x), 300);

  // Nothing to follow: nothing changes.
  this->put(L::last_selected_object_id, 0);
  this->run(L::toggle_tracked_object);
  EXPECT_EQ(this->get(L::tracked_object_id), 0);
  EXPECT_EQ(this->get(L::scroll_target_x), 300);

  // Clearing never starts following.
  this->put(L::last_selected_object_id, 44);
  this->run(L::clear_tracked_object);
  EXPECT_EQ(this->get(L::tracked_object_id), 0);
  this->put(L::tracked_object_id, 44);
  this->run(L::clear_tracked_object);
  EXPECT_EQ(this->get(L::tracked_object_id), 0);
  EXPECT_EQ(this->get(L::scroll_target_x), 300);
}

using CurrentObjectDos = ReleaseHarness<Dos>;

TEST_F(CurrentObjectDos, ResettingTheSelectionMarkers) {
  put(Dos::selected_group_state, 2);
  run(Dos::reset_selection_markers);
  EXPECT_EQ(get(Dos::selection_marker_a), 255);
  EXPECT_EQ(get(Dos::selection_marker_b), 255);
  EXPECT_EQ(get(Dos::selected_group_state), 0);
}

}  // namespace
}  // namespace kolv::testing
