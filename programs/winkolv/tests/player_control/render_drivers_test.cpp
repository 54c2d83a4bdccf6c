// The choice of the active drawing-function table and the setting routines,
// over both releases.
#include <gtest/gtest.h>

#include "../core_services/release_harness.h"

namespace kolv {
namespace {

using namespace kolv::testing;

// Checks, for each release, that choosing a set of drawing functions copies its table of 40 dwords
// into the active table and then runs the set-up routines in order. The fixture fills the two
// source tables with different values and replaces the routines they lead to, so tests compare
// tables and the call log. Separate tests cover the limit computed from a setting byte and, for
// Windows alone, the chat font index.
template <class L>
class RenderDrivers : public ReleaseHarness<L> {
 protected:
  static constexpr u32 standard_init = 0x3000010, alternate_init = 0x3000020;
  RenderDrivers() {
    for (u32 i = 0; i < 40; ++i) {
      this->set_dword(L::render_driver_table + 4 * i, 0);
      // Each slot gets its own value, so a slot that is missed, shifted or taken from the wrong
      // table shows in the comparison.
      this->set_dword(L::standard_driver_table + 4 * i, 0x1000 + i);
      this->set_dword(L::alternate_driver_table + 4 * i, 0x2000 + i);
    }
    this->set_dword(L::standard_driver_table + 96, standard_init);
    this->set_dword(L::alternate_driver_table + 96, alternate_init);
    this->t.stub(standard_init);
    this->t.stub(alternate_init);
    for (const recomp::Routine r : {L::convert_images_for_standard_drivers, L::convert_images_for_alternate_drivers})
      this->stub(r);
    if constexpr (L::is_dos) {
      this->stub(L::init_svga_mode);
    } else {
      this->stub(L::set_screen_height_480);
    }
  }
  bool active_is(u32 source) {
    std::vector<u32> a, b;
    for (u32 i = 0; i < 40; ++i) {
      a.push_back(this->dword(L::render_driver_table + 4 * i));
      b.push_back(this->dword(source + 4 * i));
    }
    return a == b;
  }
  u32 screen_setup() const { return L::is_dos ? L::init_svga_mode.address : L::set_screen_height_480.address; }
};
TYPED_TEST_SUITE(RenderDrivers, Releases);

TYPED_TEST(RenderDrivers, TheChosenTableBecomesActiveBeforeItsSetUp) {
  using L = TypeParam;
  // Cleared first, so that the 1 expected below must come from the run.
  this->put(L::standard_drivers_active, 0);
  this->run(L::use_standard_render_drivers);
  EXPECT_TRUE(this->active_is(L::standard_driver_table));
  EXPECT_EQ(this->get(L::standard_drivers_active), 1);
  EXPECT_EQ(this->calls(), (std::vector<u32>{this->standard_init, L::convert_images_for_standard_drivers.address}));

  // Without the high-resolution flag the alternate table is refused.
  this->t.forget_calls();
  // A refusal has to leave everything as it was: table, active flag and call log.
  this->put(L::high_resolution_flag, 0);
  this->run(L::use_alternate_render_drivers);
  EXPECT_TRUE(this->active_is(L::standard_driver_table));
  EXPECT_EQ(this->get(L::standard_drivers_active), 1);
  EXPECT_TRUE(this->calls().empty());

  this->put(L::high_resolution_flag, 1);
  this->run(L::use_alternate_render_drivers);
  EXPECT_TRUE(this->active_is(L::alternate_driver_table));
  EXPECT_EQ(this->get(L::standard_drivers_active), 0);
  EXPECT_EQ(this->calls(), (std::vector<u32>{this->screen_setup(), this->alternate_init,
                                             L::convert_images_for_alternate_drivers.address}));
}

TYPED_TEST(RenderDrivers, InstallingCopiesAllFortySlotsAndRunsSlot24EachTime) {
  using L = TypeParam;
  // An empty slot must be copied like the others, without being skipped or ending the copy.
  this->set_dword(L::standard_driver_table + 4 * 7, 0);
  for (int i = 0; i < 2; ++i) {
    this->t.c.esi = L::standard_driver_table;
    this->run(L::install_render_driver_table);
    // Both pointers end 40 x 4 = 160 bytes on. The second pass installs the table that is already
    // active and must still call slot 24.
    EXPECT_EQ(this->t.c.esi, L::standard_driver_table + 160);
    EXPECT_EQ(this->t.c.edi, L::render_driver_table + 160);
  }
  EXPECT_TRUE(this->active_is(L::standard_driver_table));
  EXPECT_EQ(this->calls(), (std::vector<u32>{this->standard_init, this->standard_init}));
}

TYPED_TEST(RenderDrivers, TheLimitIs500TimesTheSettingPlusOneInSixteenBits) {
  using L = TypeParam;
  struct Case {
    u8 setting;
    u32 limit;
    bool carry;
  };
  // 131 gives 132 x 500 = 66000, which leaves 464 after 65536 is taken off, with carry set and 1
  // in DX. For 255 the addition wraps in eight bits to 0, so the limit is 0 without carry.
  for (const Case k : {Case{0, 500, false}, Case{9, 5000, false}, Case{130, 65500, false}, Case{131, 464, true},
                       Case{255, 0, false}}) {
    SCOPED_TRACE(int{k.setting});
    this->put(L::effects_detail_level, k.setting);
    // All ones, to show that the upper half of EAX is cleared too.
    this->t.c.eax = 0xFFFFFFFF;
    this->run(L::limit_from_setting_byte);
    EXPECT_EQ(this->t.c.eax, k.limit);
    EXPECT_EQ(this->get(L::effect_update_count), k.limit);
    EXPECT_EQ(this->t.c.ebx, u32{static_cast<u8>(k.setting + 1)});
    EXPECT_EQ(this->t.c.cf != 0, k.carry);
    EXPECT_EQ(this->t.c.edx & 0xFFFF, k.carry ? 1u : 0u);
  }
}

class ChatFont : public ReleaseHarness<Win> {};

TEST_F(ChatFont, TheWindowsReleaseTakesTheLanguageNumber) {
  put(Win::language_number, 3);
  t.poison_registers();
  // Copied after the poisoning and before the run, so that any register the routine changes is
  // noticed.
  const CpuState before = t.c;
  run(Win::set_chat_font_from_language);
  expect_registers_kept(before);
  EXPECT_EQ(get(Win::chat_font_index), 3);
}

}  // namespace
}  // namespace kolv
