// The choice of the production type on the information panel, over both
// releases.
#include <gtest/gtest.h>

#include <vector>

#include "object_types_fixture.h"

namespace kolv {
namespace {

// The list holds types 1 to 20 at positions 0 to 19, with pictures 100 up.
constexpr u8 type_at(u32 position) { return static_cast<u8>(position + 1); }

// Fixture for the routines that move the panel's production type through a list. It fills the type
// and picture lists, counts steps through the two log stubs, and offers step for a single move and
// choose for a search that skips types the structure may not build.
template <class L>
class KindChoice : public ObjectTypesHarness<L> {
 protected:
  void SetUp() override {
    for (u32 i = 0; i < 20; ++i) {
      this->set_byte(L::panel_kind_list + i, type_at(i));
      // Pictures are 16-bit words, so entry i lies at 2 * i. Position 3, for example, holds type 4
      // and picture 103.
      this->set_word(L::panel_picture_list + 2 * i, 100 + i);
    }
    this->stub(L::log_event_code125);
    this->stub(L::log_event_code124);
  }
  // Steps once from type `from` and gives the type reached.
  u8 step(bool forward, u8 from) {
    this->put(L::panel_object_type, from);
    this->t.poison_registers();
    // The snapshot is taken after the registers are filled with junk, so a register that is merely
    // reloaded with a usual value would be noticed.
    const CpuState before = this->t.c;
    this->run(forward ? L::step_panel_kind_forward : L::step_panel_kind_back);
    EXPECT_EQ(this->t.c.eax, before.eax);
    EXPECT_EQ(this->t.c.ecx, before.ecx);
    EXPECT_EQ(this->t.c.edi, before.edi);
    const u8 reached = this->get(L::panel_object_type);
    // Just types 1 to 20 have a picture known to the test; the check is passed over for others.
    if (reached >= 1 && reached <= 20) {
      EXPECT_EQ(this->get(L::panel_picture), 100 + reached - 1);
    }
    return reached;
  }
  // Runs a chooser for a structure of `structure_type` and `value`.
  u8 choose(recomp::Routine chooser, u8 structure_type, u32 value, u8 from) {
    const u32 s = this->place_structure(0, structure_type, 0);
    this->set_dword(s + StructureRecord::value, value);
    this->put(L::panel_object_type, from);
    this->t.forget_calls();
    this->t.c.ebp = s;
    this->run(chooser);
    EXPECT_EQ(this->t.c.ebp, s);
    return this->get(L::panel_object_type);
  }
  // Each move logs one event, forward or back, so the sum also counts the moves onto types that
  // were refused.
  size_t steps_logged() {
    return this->calls_of(L::log_event_code125).size() + this->calls_of(L::log_event_code124).size();
  }
};
TYPED_TEST_SUITE(KindChoice, Releases);

TYPED_TEST(KindChoice, StepsWrapAtTheListsInUse) {
  using L = TypeParam;
  struct Case {
    bool forward;
    u8 from;
    bool linked;
    u8 level;
    u8 dos, win;
  };
  // Positions count from 0. The list in use ends at 16, or at 15 in a linked game and, on Windows,
  // in later levels; a step past the end goes to 0 and a step back from 0 goes to the end. Level
  // 200 reads as -56 and so is not a later level.
  const Case cases[] = {
      {true, type_at(3), false, 0, type_at(4), type_at(4)},
      {true, type_at(16), false, 0, type_at(0), type_at(0)},
      {true, type_at(15), false, 0, type_at(16), type_at(16)},
      {true, type_at(15), true, 0, type_at(0), type_at(0)},
      {true, type_at(15), false, 21, type_at(16), type_at(0)},   // later levels: 16 positions (Windows)
      {true, type_at(15), false, 200, type_at(16), type_at(16)},  // level byte read signed
      {false, type_at(0), false, 0, type_at(16), type_at(16)},
      {false, type_at(0), true, 0, type_at(15), type_at(15)},
      {false, type_at(0), false, 30, type_at(16), type_at(15)},
      {false, type_at(5), false, 0, type_at(4), type_at(4)},
      // Positions 17 to 19 step forward to 0 and back without a limit.
      {true, type_at(18), false, 0, type_at(0), type_at(0)},
      {false, type_at(18), false, 0, type_at(17), type_at(17)},
      // A type not in the list counts as position -1.
      {true, 77, false, 0, type_at(0), type_at(0)},
      {false, 77, false, 0, type_at(16), type_at(16)},
      // The 21st byte scanned is the low byte of the first picture (100).
      {true, 100, false, 0, type_at(0), type_at(0)},
      {false, 100, true, 0, type_at(15), type_at(15)},
  };
  for (const Case& k : cases) {
    this->put(L::linked_game_flag, k.linked ? 1 : 0);
    this->put(L::current_level_number, k.level);
    this->t.forget_calls();
    EXPECT_EQ(this->step(k.forward, k.from), L::is_dos ? k.dos : k.win)
        << (k.forward ? "forward from " : "back from ") << int(k.from) << (k.linked ? " linked" : "")
        << " level " << int(k.level);
    // One step must log one event of its own direction, wrapped or not.
    EXPECT_EQ(this->calls_of(k.forward ? L::log_event_code125 : L::log_event_code124).size(), 1u);
  }
}

TYPED_TEST(KindChoice, NoTypeIsSearchedAsTypeZero) {
  using L = TypeParam;
  // Type 255 is looked up as 0, which is now found at position 3, so the neighbours are positions
  // 4 and 2. Without this entry the search would fail and count as -1.
  this->set_byte(L::panel_kind_list + 3, 0);
  EXPECT_EQ(this->step(true, 255), type_at(4));
  EXPECT_EQ(this->step(false, 255), type_at(2));
}

TYPED_TEST(KindChoice, PictureLookUpOfTheFirstTwentyEntries) {
  using L = TypeParam;
  struct Case {
    u8 type;
    u16 picture;
  };
  // 77 is not in the list and 100 is only the 21st byte: the picture stays.
  for (const Case k : {Case{type_at(0), 100}, Case{type_at(19), 119}, Case{77, 4321}, Case{100, 4321}}) {
    this->put(L::panel_picture, 4321);
    this->put(L::panel_object_type, 9);
    this->t.poison_registers();
    // The type is passed in the low byte of eax. The junk above it shows that the routine compares
    // the byte alone and returns the whole register unchanged.
    this->t.c.eax = 0x12345600 | k.type;
    const CpuState before = this->t.c;
    this->run(L::look_up_panel_kind_picture);
    EXPECT_EQ(this->get(L::panel_picture), k.picture) << int(k.type);
    // The current type stays 9, so the look-up neither reads its argument from there nor stores it
    // there.
    EXPECT_EQ(this->get(L::panel_object_type), 9);
    EXPECT_EQ(this->t.c.eax, before.eax);
    EXPECT_EQ(this->t.c.ecx, before.ecx);
    EXPECT_EQ(this->t.c.edi, before.edi);
  }
}

TYPED_TEST(KindChoice, ChoosersSkipTypesTheStructureMayNotBuild) {
  using L = TypeParam;
  // Types 1 to 20 of class 7 (type 1 and 2 only), never offered by default.
  for (u32 i = 0; i < 20; ++i) this->define_type(type_at(i), 7);
  // The third argument is the value needed by structure type 1, in thousands: 5 is met by 5000 but
  // not by 4999.
  this->define_type(type_at(2), 7, 5);          // type 1 from value 5000
  this->define_type(type_at(4), 7, 3);
  this->set_byte(this->type_record(type_at(4)), 0);              // undefined
  this->define_type(type_at(5), 7, 3);
  this->set_word(this->type_record(type_at(5)) + ObjectTypeRecord::part_list, 0xFFFF);  // no parts
  this->define_type(type_at(6), 3, 3);          // class 3: not for type 1
  this->define_type(type_at(7), 7, 4);
  this->define_type(type_at(8), 3, 0, 2);       // other structure types only
  this->define_type(type_at(9), 17, 0, 0, 1);   // type 2 only
  struct Case {
    recomp::Routine chooser;
    u8 structure_type;
    u32 value;
    u8 from, expected;
    size_t steps;
  };
  // With value 4999, the search from position 0 refuses 1 to 6 for the reasons set up above and
  // stops at 7 after 7 steps. With 4000 it goes back from 9 over 8 to 7, whose limit of 4 is just
  // met. The last case wraps from 0 to 16 and walks down to 9, which makes 8 steps.
  const Case cases[] = {
      {L::choose_next_kind_type1, 1, 5000, type_at(0), type_at(2), 2},   // equal value passes
      {L::choose_next_kind_type1, 1, 4999, type_at(0), type_at(7), 7},
      {L::choose_previous_kind_type1, 1, 4000, type_at(9), type_at(7), 2},
      {L::choose_next_kind_other, 4, 2000, type_at(0), type_at(8), 8},
      {L::choose_next_kind_other, 3, 2000, type_at(0), type_at(8), 8},
      {L::choose_next_kind_type2, 2, 100000, type_at(7), type_at(9), 2},
      {L::choose_previous_kind_type2, 2, 100000, type_at(0), type_at(9), 8},  // 16, 15, ..., 9
  };
  for (const Case& k : cases) {
    EXPECT_EQ(this->choose(k.chooser, k.structure_type, k.value, k.from), k.expected)
        << std::hex << k.chooser.address << std::dec << " from " << int(k.from);
    EXPECT_EQ(this->steps_logged(), k.steps);
  }
}

TYPED_TEST(KindChoice, ThirtyTwoRefusalsLeaveTheTypeReached) {
  using L = TypeParam;
  // No type is defined: every step is refused.
  EXPECT_EQ(this->choose(L::choose_next_kind_type1, 1, 100000, type_at(5)), type_at(3));
  EXPECT_EQ(this->steps_logged(), 32u);
  // Backwards, 5 - 32 = -27, which is position 7 after adding 34.
  EXPECT_EQ(this->choose(L::choose_previous_kind_other, 4, 100000, type_at(5)), type_at(7));
  this->put(L::linked_game_flag, 1);
  // A linked game has 16 positions, so 32 steps are two full rounds and end where they began.
  EXPECT_EQ(this->choose(L::choose_next_kind_type2, 2, 100000, type_at(5)), type_at(5));
}

TYPED_TEST(KindChoice, ArrowsActOnlyOnAnIdleStructureWithTheButtonsDark) {
  using L = TypeParam;
  const recomp::Routine choosers[] = {L::choose_next_kind_type1,     L::choose_previous_kind_type1,
                                      L::choose_next_kind_type2,     L::choose_previous_kind_type2,
                                      L::choose_next_kind_other,     L::choose_previous_kind_other};
  for (const recomp::Routine r : choosers) this->stub(r, keeping(kept::none));
  struct Case {
    u8 structure_type;
    u32 countdown;
    u8 second, main, producing;
    int up_chooser, down_chooser;  // index into choosers, -1 = refused
  };
  // Structure types 1 and 2 have their own pair of choosers, and the others tried here, 4 and 7,
  // share the third pair. The last four rows each break one condition: a closing countdown, a lit
  // second button, a lit main button, and a production in progress (type 12).
  const Case cases[] = {
      {1, 0, 0, 0, 255, 0, 1},   {2, 0, 0, 0, 255, 2, 3},  {4, 0, 0, 0, 255, 4, 5},
      {7, 0, 0, 0, 255, 4, 5},   {1, 1, 0, 0, 255, -1, -1}, {1, 0, 3, 0, 255, -1, -1},
      {1, 0, 0, 2, 255, -1, -1}, {1, 0, 0, 0, 12, -1, -1},
  };
  for (const Case& k : cases) {
    for (const bool up : {true, false}) {
      const u32 s = this->place_structure(2, k.structure_type, 0, k.producing);
      this->put(L::panel_subject, s);
      this->put(L::panel_close_countdown, k.countdown);
      this->put(L::second_button_highlight, k.second);
      this->put(L::main_button_highlight, k.main);
      // Both arrows start dark on every pass, so a highlight of 3 can come just from this press
      // and a refused press must leave 0.
      this->put(L::up_arrow_highlight, 0);
      this->put(L::down_arrow_highlight, 0);
      this->t.forget_calls();
      this->run(up ? L::press_panel_up_arrow : L::press_panel_down_arrow);
      const int chooser = up ? k.up_chooser : k.down_chooser;
      // A refused press must reach no chooser at all, so the expected list is empty and not merely
      // without the right one.
      const std::vector<u32> expected =
          chooser < 0 ? std::vector<u32>{} : std::vector<u32>{choosers[chooser].address};
      EXPECT_EQ(this->calls(), expected) << int(k.structure_type) << (up ? " up" : " down");
      if (chooser >= 0) {
        // The chooser works on the structure in ebp, so the arrow routine has to pass the panel's
        // subject there.
        EXPECT_EQ(this->t.calls().back().ebp, s);
      }
      const bool lit = chooser >= 0;
      EXPECT_EQ(this->get(up ? L::up_arrow_highlight : L::down_arrow_highlight), lit ? 3 : 0);
    }
  }
}

}  // namespace
}  // namespace kolv
