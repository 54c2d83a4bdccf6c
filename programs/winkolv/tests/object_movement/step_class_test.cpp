// The object's step class and its per-class records.
#include <string>

#include "movement_fixture.h"

namespace kolv {
namespace {

using testing::Movement;

// Checks how an object's step class is changed, using a table of thirteen records laid out at
// fixed addresses. Each case puts the class in AL and a mode in EBX, runs the routine, and
// compares the stored class byte, three pointers inside the object and ESI. Mode 1 moves the
// pointers to the new record, while mode 0 leaves them and hands back a dword of that record in
// ESI.
inline constexpr u32 records = 0x2A000000;  // record of class k at records + 0x100 * k

template <class L>
class StepClass : public Movement<L> {
 public:
  // The dword at offset 32 of record k holds 0xC0DE0000 + k, so a look-up result in ESI tells
  // which record was read.
  StepClass() {
    for (u32 k = 0; k <= 12; ++k) {
      this->set_dword(L::step_class_records + 4 * k, records + 0x100 * k);
      this->set_dword(records + 0x100 * k + 32, 0xC0DE0000 + k);
    }
    // A byte of 1 leaves the class as it is, so the other tests see no shift whichever of the two
    // is selected.
    if constexpr (!L::is_dos) {
      this->put(L::setting_pair_first, 1);
      this->put(L::setting_pair_second, 1);
    }
    for (const u32 f : {32u, 166u, 178u}) this->set_dword(this->object() + f, 0x51515151);
    // Starts from 255, because asking for the class already held writes nothing.
    this->set_field(MoveField::step_class, 255);
  }
  void set_class(u8 k, u32 mode) {
    // The class travels in AL alone; the upper bytes are noise that must not reach the table
    // index.
    this->t.c.eax = 0xAAAAAA00 | k;
    this->t.c.ebx = mode;
    this->t.c.esi = 0x5E5E5E5E;
    this->run(L::set_object_step_class);
  }
  u32 pointer(u32 field) { return this->dword(this->object() + field); }
};
TYPED_TEST_SUITE(StepClass, Releases);

TYPED_TEST(StepClass, SetAndLookUp) {
  struct Case {
    u8 before, k;
    u32 mode;
    u8 after;
    u32 pointers;  // 0 = unchanged
    u32 esi;       // 0 = unchanged
  };
  const Case cases[] = {
      {255, 5, 1, 5, records + 0x500, 0},
      {5, 5, 1, 5, 0, 0},                       // no change: nothing written
      {5, 5, 0, 5, 0, 0},
      {3, 7, 0, 7, 0, 0xC0DE0007},              // look-up: the pointers stay
      {3, 0xFF, 1, 0xFF, records, 0},           // a negative class takes entry 0
      {3, 12, 1, 12, records + 0xC00, 0},
  };
  for (const Case& k : cases) {
    StepClass<TypeParam> h;
    h.set_field(MoveField::step_class, k.before);
    h.set_class(k.k, k.mode);
    EXPECT_EQ(h.field(MoveField::step_class), k.after) << int(k.k);
    for (const u32 f : {32u, 166u, 178u}) EXPECT_EQ(h.pointer(f), k.pointers ? k.pointers : 0x51515151u);
    EXPECT_EQ(h.t.c.esi, k.esi ? k.esi : 0x5E5E5E5Eu);
    EXPECT_EQ(h.t.c.ebx, k.mode);
  }
}

// The DOS releases stop with a divide by zero for class 13; the others clamp it to 12 and use the
// last record.
TYPED_TEST(StepClass, AClassAboveTwelve) {
  using L = TypeParam;
  if constexpr (L::is_dos) {
    EXPECT_NE(panic_message([&] { this->set_class(13, 1); }).find("divide by zero"), std::string::npos);
  } else {
    this->set_class(13, 1);
    EXPECT_EQ(this->field(MoveField::step_class), 12);
    EXPECT_EQ(this->pointer(166), records + 0xC00);
  }
}

// The select byte picks which setting byte counts. A 2 adds 3 to the class (4 to 7, 11 to 14 and
// then 12), a 1 keeps it, and 0 or 7 takes 3 off (7 to 4, 2 to 0 and not -1).
TEST(StepClassSettings, TheWindowsSettingMovesTheClass) {
  struct Case {
    u8 select, first, second;
    u8 k, after;
  };
  const Case cases[] = {
      {0, 1, 2, 6, 6},   {0, 2, 1, 11, 12},  // 14 clamped
      {0, 2, 1, 4, 7},   {0, 0, 1, 2, 0},    {0, 7, 1, 7, 4},
      {1, 0, 2, 4, 7},   {1, 2, 1, 4, 4},    // the second byte decides
  };
  for (const Case& k : cases) {
    StepClass<Win> h;
    h.put(Win::setting_pair_select, k.select);
    h.put(Win::setting_pair_first, k.first);
    h.put(Win::setting_pair_second, k.second);
    h.set_class(k.k, 1);
    EXPECT_EQ(h.field(MoveField::step_class), k.after) << int(k.k) << " " << int(k.first);
  }
}

}  // namespace
}  // namespace kolv
