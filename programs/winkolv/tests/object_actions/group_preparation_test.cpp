/*
 * Checks how a group's type reaches one of its objects, in both releases. A test lays out type,
 * link and detail records in guest memory, puts the object in EBP and runs the preparation, then
 * reads back the carry flag, the object, the group and the recorded calls. A group without a
 * source type first gets one from the search, which is also tested alone. Applying the queued
 * record is stubbed, so the test decides which record the object holds afterwards.
 */
#include "group_fixture.h"
#include "object_actions/behaviour.h"

namespace kolv {
namespace {

namespace B = BehaviourFields;

constexpr u32 block = 0x02100000;
constexpr u32 cell = 0x02200000;
constexpr u32 queued = 0x02300000, requeued = 0x02300100;
constexpr u32 tile_cell = 16, shot_setting = 99, shot_reach = 113, next_kind = 138, next_mode = 139;

// Type 6 lies at block + 18492, and type 32, the highest used here, ends at block + 20706, before
// the details start at block + 22000.
constexpr u32 type_record(u32 n) { return block + 18000 + 82 * n; }
constexpr u32 link_record(u32 i) { return block + 44 * i; }
constexpr u32 detail_record(u32 m) { return block + 22000 + 42 * m; }

// Object 10 of group 7 on a cell of terrain 3, with a queued record of half
// range 40 and attack values 11, 12; the level's types at `block`.
template <class L>
class GroupPreparation : public GroupFixture<L> {
 public:
  const u32 object = this->obj(10);
  GroupPreparation() {
    this->make_group(7, {10});
    this->put(L::type_data_block, block);
    this->set_dword(object + tile_cell, cell);
    // Bit 7 is no part of the terrain number: 0x83 reads as terrain 3, and the 0x90 of a later
    // test as 16.
    this->set_byte(cell, 0x83);
    this->set_dword(object + ObjectRecord::queued_record, queued);
    this->set_byte(queued + 5, 40);
    this->set_byte(queued + 41, 11);
    this->set_byte(queued + 42, 12);
    this->set_byte(object + B::fire_delay, 9);
    // The flag is sampled inside the stub because the preparation has cleared it again by the time
    // it returns.
    this->stub(L::apply_object_queued_record, keeping(kept::none, [this](CpuState&) {
                 flag_during = this->get(L::pointer_orders_flag);
               }));
  }
  // Type n offered, with link i and detail m (detail free or taken).
  void offer(u32 n, u8 link, u8 detail, bool free) {
    // The search follows this chain: the type's link word picks a link record, whose byte 34 picks
    // the detail, whose byte 1 is nonzero when it is taken. A case that needs a broken step
    // overwrites it after this call.
    this->set_byte(type_record(n), 1);
    this->set_byte(type_record(n) + 74, 1);
    this->set_word(type_record(n) + 28, link);
    this->set_byte(link_record(link) + 34, detail);
    this->set_byte(detail_record(detail) + 1, free ? 0 : 1);
  }
  void prepare() {
    this->t.c.ebp = object;
    this->run(L::prepare_object_from_group_type);
  }
  u8 flag_during = 0;
};

TYPED_TEST_SUITE(GroupPreparation, Releases);

TYPED_TEST(GroupPreparation, AGroupWithATypeHandsItToTheObject) {
  using L = TypeParam;
  const u32 group = this->group(7);
  this->set_dword(group + GroupRecord::source_type_record, type_record(5));
  // The queued record changes while it is applied: the range comes from the
  // new one, the attack values from the one queued before.
  this->stub(L::apply_object_queued_record, keeping(kept::none, [this](CpuState&) {
               this->flag_during = this->get(L::pointer_orders_flag);
               this->set_dword(this->object + ObjectRecord::queued_record, requeued);
               this->set_byte(requeued + 5, 100);
             }));
  this->prepare();
  EXPECT_FALSE(this->t.c.cf);
  EXPECT_EQ(this->dword(group + GroupRecord::type_record), type_record(5));
  EXPECT_EQ(this->flag_during, 1);
  EXPECT_EQ(this->get(L::pointer_orders_flag), 0);
  ASSERT_EQ(this->calls_of(L::apply_object_queued_record).size(), 1u);
  EXPECT_EQ(this->calls_of(L::apply_object_queued_record)[0].edi, this->object);
  EXPECT_EQ(this->byte(this->object + B::range), 200);
  EXPECT_EQ(this->byte(this->object + B::attack_parameter), 11);
  EXPECT_EQ(this->byte(this->object + B::attack_value), 12);
  EXPECT_EQ(this->byte(this->object + B::fire_delay), 0);
  // EDI comes back as the queued record read after the application, even when that is -1, as in
  // the second run below.
  EXPECT_EQ(this->t.c.edi, requeued);
  EXPECT_EQ(this->t.c.ebx, group);
  EXPECT_EQ(this->t.c.ebp, this->object);
  EXPECT_EQ(this->dword(group + GroupRecord::source_type_record), type_record(5));
  // A queued record of -1 after the application keeps the range.
  this->set_byte(this->object + B::range, 33);
  // This run starts with the requeued record still on the object, so the attack parameter 21 is
  // read from it before the stub puts -1 in its place.
  this->stub(L::apply_object_queued_record, keeping(kept::none, [this](CpuState&) {
               this->set_dword(this->object + ObjectRecord::queued_record, 0xFFFFFFFF);
             }));
  this->set_byte(requeued + 41, 21);
  this->prepare();
  EXPECT_FALSE(this->t.c.cf);
  EXPECT_EQ(this->byte(this->object + B::range), 33);
  EXPECT_EQ(this->byte(this->object + B::attack_parameter), 21);
  EXPECT_EQ(this->t.c.edi, 0xFFFFFFFFu);
}

TYPED_TEST(GroupPreparation, NothingIsPreparedOnTerrainSixteen) {
  const u32 group = this->group(7);
  this->set_dword(group + GroupRecord::source_type_record, type_record(5));
  this->set_dword(group + GroupRecord::type_record, 0x1234);
  this->set_byte(cell, 0x90);
  this->prepare();
  EXPECT_TRUE(this->t.c.cf);
  EXPECT_EQ(this->dword(group + GroupRecord::type_record), 0x1234u);
  EXPECT_EQ(this->byte(this->object + B::fire_delay), 9);
  EXPECT_TRUE(this->calls().empty());
}

// A group without a type takes the first offered type whose detail is
// free; its attack values reach the object before the terrain test.
TYPED_TEST(GroupPreparation, AGroupWithoutATypeTakesTheFirstAvailable) {
  using L = TypeParam;
  for (const bool blocked : {false, true}) {
    SCOPED_TRACE(blocked);
    GroupPreparation<L> f;
    const u32 group = f.group(7);
    f.offer(2, 3, 4, false);
    f.offer(6, 1, 9, true);
    f.set_byte(detail_record(9) + 32, 44);
    f.set_word(detail_record(9) + 2, 0x0FF8);
    f.set_byte(detail_record(9) + 34, 55);
    f.set_byte(detail_record(9) + 35, 66);
    if (blocked) f.set_byte(cell, 0x10);
    f.prepare();
    EXPECT_EQ(f.t.c.cf, blocked ? 1 : 0);
    EXPECT_EQ(f.dword(group + GroupRecord::source_type_record), type_record(6));
    EXPECT_EQ(f.byte(f.object + next_kind), 4);
    EXPECT_EQ(f.byte(f.object + next_mode), 0);
    EXPECT_EQ(f.byte(f.object + shot_setting), 44);
    EXPECT_EQ(f.byte(f.object + shot_reach), 0xFF);
    // On open terrain the queued record's 11 and 12 replace the detail's 55 and 66. On terrain 16
    // the detail's values stay, and the group keeps source type 6 although its type_record is
    // still 0.
    EXPECT_EQ(f.byte(f.object + B::attack_parameter), blocked ? 55 : 11);
    EXPECT_EQ(f.byte(f.object + B::attack_value), blocked ? 66 : 12);
    EXPECT_EQ(f.dword(group + GroupRecord::type_record), blocked ? 0u : type_record(6));
  }
}

// The type search: types 1 to 32 in order; a type not offered, not present
// or without a link is passed over; the last type tried is taken even with
// its detail taken.
TYPED_TEST(GroupPreparation, TheTypeSearchTriesThirtyTwoTypes) {
  using L = TypeParam;
  struct Case {
    const char* name;
    std::function<void(GroupPreparation<L>&)> setup;
    bool found;
    u32 type;
  };
  const Case cases[] = {
      {"none offered", [](GroupPreparation<L>&) {}, false, 0},
      {"first free wins",
       [](GroupPreparation<L>& f) {
         f.offer(3, 1, 1, true);
         f.offer(4, 2, 2, true);
       },
       true, 3},
      {"taken details pass",
       [](GroupPreparation<L>& f) {
         f.offer(3, 1, 1, false);
         f.offer(9, 2, 2, true);
       },
       true, 9},
      {"type 32 taken anyway", [](GroupPreparation<L>& f) { f.offer(32, 1, 1, false); }, true, 32},
      {"type 32 without a link",
       [](GroupPreparation<L>& f) {
         // Type 31 has a link but a taken detail, so this case also shows that a passed-over type
         // is not kept as a fallback when type 32 fails.
         f.offer(31, 1, 1, false);
         f.offer(32, 1, 1, false);
         // The link parameter of offer() is a byte, so the word 0xFFFF that means no link is
         // written afterwards.
         f.set_word(type_record(32) + 28, 0xFFFF);
       },
       false, 0},
      {"not offered",
       [](GroupPreparation<L>& f) {
         f.offer(3, 1, 1, true);
         // The type is still present and linked and its detail is free, which leaves this byte as
         // the sole reason for passing it over.
         f.set_byte(type_record(3) + 74, 0);
       },
       false, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    GroupPreparation<L> f;
    k.setup(f);
    f.t.c.ecx = 0x11;
    f.t.c.edx = 0x22;
    f.t.c.esi = 0x33;
    f.t.c.edi = 0x44;
    f.t.c.ebp = 0x55;
    f.run(L::find_available_object_type);
    EXPECT_EQ(f.t.c.cf, k.found ? 0 : 1);
    if (k.found) {
      EXPECT_EQ(f.t.c.eax, type_record(k.type));
    }
    EXPECT_EQ(f.t.c.ecx, 0x11u);
    EXPECT_EQ(f.t.c.edx, 0x22u);
    EXPECT_EQ(f.t.c.esi, 0x33u);
    EXPECT_EQ(f.t.c.edi, 0x44u);
    EXPECT_EQ(f.t.c.ebp, 0x55u);
    // The counter ends on the number of the last type tried: 9 when type 9 is found, 32 after a
    // full search without a find.
    EXPECT_EQ(f.get(L::probe_counter), k.found ? k.type : 32u);
  }
}

TYPED_TEST(GroupPreparation, TheSearchDelayIsCleared) {
  using L = TypeParam;
  this->set_byte(this->object + B::search_delay, 7);
  this->t.c.ebp = this->object;
  // Taken after EBP is set, so the comparison covers the object pointer too.
  const CpuState before = this->t.c;
  this->run(L::clear_search_delay);
  EXPECT_EQ(this->byte(this->object + B::search_delay), 0);
  this->expect_registers_kept(before);
}

}  // namespace
}  // namespace kolv
