// The information panel's fixed pictures, over both releases.
#include <gtest/gtest.h>

#include <vector>

#include "object_types/panel_images.h"
#include "object_types_fixture.h"

namespace kolv {
namespace {

// The tests compare the complete list of images drawn, in order, so an extra, missing or reordered
// image fails as surely as a wrong position.
template <class L>
class PanelImages : public ObjectTypesHarness<L> {
 protected:
  using Drawn = typename ObjectTypesHarness<L>::Drawn;
  static constexpr u32 x = 100, y = 50;

  void SetUp() override { this->stub_draw_image(); }
  // Runs a drawing routine for the panel at (x, y) and checks that the
  // corner and the subject come back.
  std::vector<Drawn> draw(recomp::Routine r, u32 subject) {
    this->drawn.clear();
    this->t.forget_calls();
    // Registers are poisoned before the three inputs are loaded; the other way round the inputs
    // would be lost.
    this->t.poison_registers();
    this->t.c.eax = x;
    this->t.c.ebx = y;
    this->t.c.ebp = subject;
    this->run(r);
    EXPECT_EQ(this->t.c.eax, x);
    EXPECT_EQ(this->t.c.ebx, y);
    EXPECT_EQ(this->t.c.ebp, subject);
    return this->drawn;
  }
  // Image `n` of the DOS release, at (x + dx, y + dy).
  static Drawn at(u16 n, u16 dx, u16 dy) { return {panel_image<L>(n), static_cast<u16>(x + dx), static_cast<u16>(y + dy)}; }
};
TYPED_TEST_SUITE(PanelImages, Releases);

TYPED_TEST(PanelImages, FrameAndTitleByStructureType) {
  using L = TypeParam;
  using V = std::vector<typename TestFixture::Drawn>;
  const u32 s = this->place_structure(0, 2, 0);
  EXPECT_EQ(this->draw(L::draw_panel_frame, s), (V{this->at(4694, 0, 0), this->at(1889, 6, 22)}));
  // Types 4 and 2 have titles of their own. Type 9 gets the same title as type 1, which shows that
  // 4697 also serves a type without its own.
  for (const auto& [structure_type, image] : {std::pair<u8, u16>{4, 4695}, {2, 4696}, {1, 4697}, {9, 4697}}) {
    this->set_byte(s + StructureRecord::type_index, structure_type);
    EXPECT_EQ(this->draw(L::draw_panel_title, s), (V{this->at(image, 8, 6)})) << int(structure_type);
  }
}

TYPED_TEST(PanelImages, ProductionIconBlinksOverItself) {
  using L = TypeParam;
  using V = std::vector<typename TestFixture::Drawn>;
  struct Case {
    u8 producing;
    bool waits;
    u16 icon, blink;
  };
  // A waiting unit wins over an idle structure.
  const Case cases[] = {{255, true, 4701, 4714}, {7, true, 4701, 4714}, {255, false, 4699, 4712}, {7, false, 4700, 4713}};
  for (const Case& k : cases) {
    const u32 s = this->place_structure(0, 2, 0, k.producing, k.waits ? std::initializer_list<u8>{11} : std::initializer_list<u8>{});
    // The blink image is added in phases 2 and 3, on top of the plain icon at the same place.
    for (u16 phase = 0; phase < 4; ++phase) {
      this->put(L::frame_phase_word, phase);
      // The flag is preset to the opposite of the expected value, so the check below passes only
      // if drawing the icon writes it.
      this->put(L::panel_waiting_flag, k.waits ? 0 : 1);
      V expected{this->at(k.icon, 64, 19)};
      if (phase >= 2) expected.push_back(this->at(k.blink, 64, 19));
      EXPECT_EQ(this->draw(L::draw_panel_production_icon, s), expected) << int(k.producing) << " phase " << phase;
      EXPECT_EQ(this->get(L::panel_waiting_flag), k.waits ? 1 : 0);
    }
  }
}

TYPED_TEST(PanelImages, ValuePipsBySteps) {
  using L = TypeParam;
  struct Case {
    u32 value;
    size_t pips;
  };
  // Entries 0 to 3 need 4000, 3000, 2000 and 1000, and the last needs 5000. A value of 2000
  // therefore draws entries 2 and 3, the two pips at height 5.
  const std::vector<typename TestFixture::Drawn> all{this->at(4721, 79, 10), this->at(4721, 71, 10), this->at(4721, 79, 5),
                                                     this->at(4721, 71, 5), this->at(4721, 75, 7)};
  const u32 s = this->place_structure(0, 2, 0);
  // The values sit on and just below the steps. 0x80000000 is negative as a signed number and
  // draws nothing; an unsigned comparison would draw all five.
  for (const Case k : {Case{999, 0}, Case{1000, 1}, Case{2000, 2}, Case{3999, 3}, Case{4999, 4}, Case{5000, 5},
                       Case{0x80000000u, 0}}) {
    this->set_dword(s + StructureRecord::value, k.value);
    const auto drawn = this->draw(L::draw_panel_value_pips, s);
    // The pips are drawn from 4000 down to 1000, then the fifth.
    std::vector<typename TestFixture::Drawn> expected;
    for (size_t i = 0; i < 4; ++i)
      if (static_cast<i32>(k.value) >= static_cast<i32>(4000 - 1000 * i)) expected.push_back(all[i]);
    if (static_cast<i32>(k.value) >= 5000) expected.push_back(all[4]);
    EXPECT_EQ(drawn, expected) << k.value;
    // The count written in the case checks the result independently of the thresholds computed
    // above.
    EXPECT_EQ(drawn.size(), k.pips) << k.value;
  }
}

TYPED_TEST(PanelImages, ButtonsShowTheirPressedImages) {
  using L = TypeParam;
  using V = std::vector<typename TestFixture::Drawn>;
  struct Case {
    u8 producing;
    bool waits;
    u8 second, main, up, down;
    V expected;
  };
  // Any non-zero highlight selects the pressed image, whatever its value. A waiting unit changes
  // the main button's pair from 4704 and 4705 to 4718 and 4719. The arrows appear only when
  // nothing is produced: the third row lights both and still draws neither.
  const Case cases[] = {
      {255, true, 0, 0, 0, 0, {this->at(4702, 67, 47), this->at(4718, 67, 62), this->at(4706, 50, 21), this->at(4708, 50, 64)}},
      {255, false, 3, 1, 2, 1, {this->at(4703, 67, 47), this->at(4705, 67, 62), this->at(4707, 50, 21), this->at(4709, 50, 64)}},
      {7, true, 0, 2, 3, 3, {this->at(4702, 67, 47), this->at(4719, 67, 62)}},
      {7, false, 0, 0, 0, 0, {this->at(4702, 67, 47), this->at(4704, 67, 62)}},
  };
  for (const Case& k : cases) {
    const u32 s = this->place_structure(0, 2, 0, k.producing, k.waits ? std::initializer_list<u8>{11} : std::initializer_list<u8>{});
    this->put(L::second_button_highlight, k.second);
    this->put(L::main_button_highlight, k.main);
    this->put(L::up_arrow_highlight, k.up);
    this->put(L::down_arrow_highlight, k.down);
    EXPECT_EQ(this->draw(L::draw_panel_buttons, s), k.expected) << int(k.producing) << " " << k.waits;
  }
}

TYPED_TEST(PanelImages, WarningMarksAtTheStoredPositionUnlessAUnitWaits) {
  using L = TypeParam;
  using V = std::vector<typename TestFixture::Drawn>;
  // Both routines take the corner from these variables instead of from registers. The mark lands
  // 20 right and 34 down, at (220, 154); the icon lands 64 right and 19 down, at (264, 139).
  this->put(L::panel_screen_x, 200);
  this->put(L::panel_screen_y, 120);
  for (const bool waits : {false, true}) {
    for (u16 phase = 0; phase < 4; ++phase) {
      this->put(L::panel_waiting_flag, waits ? 1 : 0);
      this->put(L::frame_phase_word, phase);
      this->drawn.clear();
      this->t.poison_registers();
      const CpuState before = this->t.c;
      this->run(L::draw_panel_blocked_mark);
      // Image 8 is expected as it stands in both releases, without the conversion through
      // panel_image that the other pictures need.
      EXPECT_EQ(this->drawn, (waits ? V{} : V{{8, 220, 154}}));
      EXPECT_EQ(this->t.c.eax, before.eax);
      EXPECT_EQ(this->t.c.ecx, before.ecx);
      EXPECT_EQ(this->t.c.esi, before.esi);
      EXPECT_EQ(this->t.c.ebp, before.ebp);

      this->drawn.clear();
      this->run(L::draw_panel_limit_icon);
      V expected;
      if (!waits) {
        expected.push_back({panel_image<L>(4716), 264, 139});
        if (phase >= 2) expected.push_back({panel_image<L>(4715), 264, 139});
        // After drawing, EAX and EBX hold the stored corner. This is checked only when something
        // is drawn.
        EXPECT_EQ(this->t.c.eax, 200u);
        EXPECT_EQ(this->t.c.ebx, 120u);
      }
      EXPECT_EQ(this->drawn, expected) << waits << " phase " << phase;
    }
  }
}

}  // namespace
}  // namespace kolv
