/*
 * Runs two DOS routines against stubbed callees and checks the guest memory, carry and registers
 * they leave. Each test seeds state, runs the routine, and samples inside the stub any flag that
 * is raised only for the duration of the call.
 */
#include "../core_services/core_services_fixture.h"
#include "object_geometry/map_item_record.h"

namespace kolv {
namespace {

namespace kept = recomp::testing::kept_registers;

class DosRoutines : public ReleaseHarness<Dos> {
 public:
  // Lets the harness be built as a plain local, so each table row below starts from fresh state.
  void TestBody() override {}
};

TEST(PointOrder, AnObjectIsOrderedToAPointAsFromThePointer) {
  DosRoutines f;
  u8 flag_during = 0;
  f.stub(Dos::submit_order, keeping(kept::none, [&f, &flag_during](CpuState&) {
           flag_during = f.get(Dos::internal_order_flag);
         }));
  // Nonzero beforehand, so the final check for 0 proves that the routine writes z itself.
  f.put(Dos::order_args_z, u16{9});
  f.t.c.ebp = f.record(7);
  // The upper halves are filler: only the low words, 0x0100 and 0x0200, may reach the order
  // arguments.
  f.t.c.eax = 0x12340100;
  f.t.c.ebx = 0x56780200;
  f.run(Dos::order_object_to_point);
  EXPECT_EQ(f.calls_of(Dos::submit_order).size(), 1u);
  EXPECT_EQ(flag_during, 1);
  EXPECT_EQ(f.get(Dos::internal_order_flag), 0);
  EXPECT_EQ(f.get(Dos::order_object), f.record(7));
  EXPECT_EQ(f.get(Dos::order_code), 1);
  EXPECT_EQ(f.get(Dos::order_args_x), 0x0100);
  EXPECT_EQ(f.get(Dos::order_args_y), 0x0200);
  EXPECT_EQ(f.get(Dos::order_args_z), 0);
}

// The item the point test finds first decides: one of the first three
// marked kinds is the answer (carry clear), any other kind or none is not.
TEST(SpecialItem, OnlyTheFirstThreeMarkedKindsCount) {
  struct Case {
    bool hit;
    u32 descriptor;
    bool found;
  };
  constexpr u32 first = Dos::marked_item_descriptors;
  // Offsets of 0, 1 and 2 descriptors pass; 3 and 6 fail. first + 1 lies inside that span but on
  // no descriptor boundary, so a bare range check would wrongly accept it.
  const Case cases[] = {
      {true, first, true},
      {true, first + MAP_ITEM_DESCRIPTOR_SIZE, true},
      {true, first + 2 * MAP_ITEM_DESCRIPTOR_SIZE, true},
      {true, first + 3 * MAP_ITEM_DESCRIPTOR_SIZE, false},
      {true, first + 6 * MAP_ITEM_DESCRIPTOR_SIZE, false},
      {true, first + 1, false},
      {false, first, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.hit << " " << std::hex << k.descriptor);
    DosRoutines f;
    const u32 item = map_item_record<Dos>(4);
    f.set_dword(item + MapItem::descriptor, k.descriptor);
    f.put(Dos::action_target, 0x77u);
    u8 flag_during = 0;
    f.stub(Dos::find_map_item_at_point_filtered, keeping(kept::all & ~kept::esi, [&](CpuState& c) {
             flag_during = f.get(Dos::map_item_any_flags);
             EXPECT_EQ(recomp::ax(c), 0x300);
             EXPECT_EQ(recomp::bx(c), 0x400);
             c.esi = item;
             // Carry set means a hit here, the opposite of the tested routine's result.
             c.cf = k.hit;
           }));
    f.t.c.eax = 0x300;
    f.t.c.ebx = 0x400;
    // The stub overwrites ESI with the item, so the routine has to restore this value.
    f.t.c.esi = 0x5555;
    const CpuState before = f.t.c;
    f.run(Dos::find_special_item_at_point);
    EXPECT_EQ(f.t.c.cf, k.found ? 0 : 1);
    EXPECT_EQ(f.get(Dos::action_target), k.found ? item : 0x77u);
    EXPECT_EQ(flag_during, 1);
    EXPECT_EQ(f.get(Dos::map_item_any_flags), 0);
    f.expect_registers_kept(before);
  }
}

}  // namespace
}  // namespace kolv
