// Guest COM objects: vtables of import entries, one per slot, and objects
// that point at them; a method call takes the import road.
#include <gtest/gtest.h>

#include "com_test_support.h"
#include "host/com/guest_com.h"
#include "panic_message.h"

namespace recomp {
namespace {

// Pops 8 bytes, two stack words: the object pointer and the one argument call_method passes. This
// matches the 2 in the ComMethod rows.
void answer_seven(CpuState& c) {
  c.eax = 7;
  guest_return(c, 8);
}
void answer_eight(CpuState& c) {
  c.eax = 8;
  guest_return(c, 8);
}

TEST(GuestCom, EverySlotGetsAnImportEntryInSlotOrder) {
  testing::GuestHarness t;
  // An entry already in the list shifts the table's entries to indexes 1 to 36, so the checks
  // below would catch code that assumes the list starts empty.
  t.c.imports.push_back({"kernel32.dll!Sleep", nullptr});
  std::vector<ComMethod> methods;
  // Offsets run 0, 8, up to 128, which are slots 0, 2, up to 32. Slot 34 is even but gets no
  // method, hence the slot < 34 below.
  for (u32 i = 0; i < 17; ++i) methods.push_back({4 * (2 * i), 2, answer_seven});  // every other slot
  const u32 vtable = build_com_vtable(t.c, "IDirectDrawSurface", 36, methods);
  ASSERT_EQ(t.c.imports.size(), 37u);
  for (u32 slot = 0; slot < 36; ++slot) {
    SCOPED_TRACE(slot);
    // A slot holds import_thunk_base plus the index of its entry in imports, not a handler
    // address.
    EXPECT_EQ(rd32(t.c, vtable + 4 * slot), import_thunk_base + 1 + slot);
    char name[48];
    std::snprintf(name, sizeof name, "IDirectDrawSurface method 0x%x", 4 * slot);
    EXPECT_EQ(t.c.imports[1 + slot].name, name);
    EXPECT_EQ(t.c.imports[1 + slot].handler != nullptr, slot % 2 == 0 && slot < 34);
  }

  const u32 object = new_guest_com_object(t.c, vtable);
  EXPECT_EQ(rd32(t.c, object), vtable);
  EXPECT_EQ(testing::call_method(t, object, 0x20, {0}), 7u);
  // 0x44 is slot 17, which has a name but no handler, so calling it panics with that name.
  EXPECT_EQ(testing::panic_message([&] { testing::call_method(t, object, 0x44); }),
            "the runtime doesn't have IDirectDrawSurface method 0x44 yet");
}

TEST(GuestCom, TheFirstMethodListedForAnOffsetIsBound) {
  testing::GuestHarness t;
  const ComMethod methods[] = {{0x4, 2, answer_eight}, {0x4, 2, answer_seven}};
  const u32 object = new_guest_com_object(t.c, build_com_vtable(t.c, "IThing", 2, methods));
  EXPECT_EQ(testing::call_method(t, object, 0x4, {1}), 8u);
}

TEST(GuestCom, BuildingTwiceGivesTwoTablesOfEqualNames) {
  testing::GuestHarness t;
  const ComMethod methods[] = {{0x0, 2, answer_seven}};
  const u32 first = build_com_vtable(t.c, "IThing", 2, methods);
  const u32 second = build_com_vtable(t.c, "IThing", 2, methods);
  EXPECT_NE(first, second);
  // The second build adds entries 2 and 3 instead of sharing 0 and 1, so even equal slots hold
  // different thunk addresses.
  EXPECT_NE(rd32(t.c, first), rd32(t.c, second));
  ASSERT_EQ(t.c.imports.size(), 4u);
  EXPECT_EQ(t.c.imports[0].name, t.c.imports[2].name);
  EXPECT_EQ(t.c.imports[1].name, "IThing method 0x4");

  // No slots: nothing registered, the smallest block given.
  const u32 empty = build_com_vtable(t.c, "INothing", 0, {});
  EXPECT_NE(empty, 0u);
  EXPECT_EQ(t.c.imports.size(), 4u);
}

}  // namespace
}  // namespace recomp
