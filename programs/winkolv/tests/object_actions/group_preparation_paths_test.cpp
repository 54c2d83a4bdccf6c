// Bringing a group's object into play: the type search that finds nothing,
// and the Windows stand-in queued record.
#include "group_fixture.h"
#include "object_actions/behaviour.h"

namespace kolv {
namespace {

namespace B = BehaviourFields;

constexpr u32 block = 0x02100000;
constexpr u32 cell = 0x02200000;
constexpr u32 queued = 0x02300000;
constexpr u32 tile_cell = 16, shot_setting = 99, next_kind = 138, next_mode = 139;

constexpr u32 type_record(u32 n) { return block + 18000 + 82 * n; }

// Object 10 of group 7 on a cell of terrain 3 with a queued record of half
// range 40 and attack values 11, 12; the level's types at `block`.
template <class L>
class ActionsPathsPreparation : public GroupFixture<L> {
 public:
  const u32 object = this->obj(10);
  ActionsPathsPreparation() {
    this->make_group(7, {10});
    this->put(L::type_data_block, block);
    this->set_dword(object + tile_cell, cell);
    this->set_byte(cell, 0x03);
    this->set_dword(object + ObjectRecord::queued_record, queued);
    this->set_byte(queued + 5, 40);
    this->set_byte(queued + 41, 11);
    this->set_byte(queued + 42, 12);
    this->set_byte(object + B::fire_delay, 9);
    this->set_byte(object + B::range, 33);
    this->stub(L::apply_object_queued_record);
  }
  void prepare() {
    this->t.c.ebp = object;
    this->run(L::prepare_object_from_group_type);
  }
};

TYPED_TEST_SUITE(ActionsPathsPreparation, Releases);

// A group without a type when no type is on offer: refused, and neither
// the group nor the object is touched.
TYPED_TEST(ActionsPathsPreparation, NoTypeOnOfferRefusesTheObject) {
  using L = TypeParam;
  this->set_byte(this->object + next_kind, 0x21);
  this->set_byte(this->object + next_mode, 0x22);
  this->set_byte(this->object + shot_setting, 0x23);
  this->prepare();
  EXPECT_TRUE(this->t.c.cf);
  EXPECT_EQ(this->dword(this->group(7) + GroupRecord::source_type_record), 0u);
  EXPECT_EQ(this->dword(this->group(7) + GroupRecord::type_record), 0u);
  EXPECT_EQ(this->byte(this->object + next_kind), 0x21u);
  EXPECT_EQ(this->byte(this->object + next_mode), 0x22u);
  EXPECT_EQ(this->byte(this->object + shot_setting), 0x23u);
  EXPECT_EQ(this->byte(this->object + B::fire_delay), 9u);
  EXPECT_EQ(this->byte(this->object + B::attack_value), 0u);
  EXPECT_TRUE(this->calls_of(L::apply_object_queued_record).empty());
  EXPECT_EQ(this->t.c.ebp, this->object);
}

// Windows: without a queued record before the application the attack
// values come from the stand-in record; a record of 0 after it takes the
// range from the stand-in too, one of -1 keeps the range.
TEST(ActionsPathsPreparationWin, TheStandInQueuedRecord) {
  using L = Win;
  struct Case {
    u32 before, after;
    u8 range_after;
  };
  const Case cases[] = {
      {0, 0, 50}, {0xFFFFFFFF, 0, 50}, {0, 0xFFFFFFFF, 33}, {0xFFFFFFFF, queued, 80}, {queued, 0, 50},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << k.before << " " << k.after);
    ActionsPathsPreparation<L> f;
    f.set_dword(f.group(7) + GroupRecord::source_type_record, type_record(5));
    f.set_dword(f.object + ObjectRecord::queued_record, k.before);
    f.set_byte(L::default_queued_record + 5, 25);
    f.set_byte(L::default_queued_record + 41, 61);
    f.set_byte(L::default_queued_record + 42, 62);
    const u32 object = f.object;
    const u32 after = k.after;
    f.stub(L::apply_object_queued_record,
           keeping(kept::none, [&f, object, after](CpuState&) { f.set_dword(object + ObjectRecord::queued_record, after); }));
    f.prepare();
    EXPECT_FALSE(f.t.c.cf);
    const bool stand_in_before = k.before == 0 || k.before == 0xFFFFFFFF;
    EXPECT_EQ(f.byte(object + B::attack_parameter), stand_in_before ? 61u : 11u);
    EXPECT_EQ(f.byte(object + B::attack_value), stand_in_before ? 62u : 12u);
    EXPECT_EQ(f.byte(object + B::range), k.range_after);
    EXPECT_EQ(f.byte(object + B::fire_delay), 0u);
    EXPECT_EQ(f.dword(f.group(7) + GroupRecord::type_record), type_record(5));
  }
}

}  // namespace
}  // namespace kolv
