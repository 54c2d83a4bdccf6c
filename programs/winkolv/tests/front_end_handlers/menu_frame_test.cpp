// The frame of the front-end screens: header panel, title and the two bottom
// buttons, each drawn pressed while its countdown runs and counted down by
// the drawing; the countdown protocol as a screen's loop sees it; and the
// DOS release's second drawing of the two buttons.
#include <vector>

#include "../core_services/core_services_fixture.h"

namespace kolv::testing {
namespace {

namespace kept = recomp::testing::kept_registers;

struct Drawn {
  u32 picture, x, y;
  bool operator==(const Drawn&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Drawn& d) {
  return out << "picture " << d.picture << " at (" << d.x << ", " << d.y << ")";
}

template <class L>
class MenuFrame : public ReleaseHarness<L> {
 public:
  void TestBody() override {}
  static constexpr u32 draw_image_stub = 0x00680000;
  static constexpr u32 header = L::is_dos ? 6319 : 6405;
  static constexpr u32 left_released = L::is_dos ? 6322 : 6408;
  static constexpr u32 right_released = L::is_dos ? 6320 : 6406;
  static constexpr u32 title = L::is_dos ? 6349 : 6435;

  MenuFrame() {
    this->set_dword(L::render_driver_table, draw_image_stub);
    // The driver keeps nothing.
    this->t.stub(draw_image_stub, keeping(kept::none));
  }

  void set_origin(u32 x, u32 y) {
    this->put(L::menu_origin_x, x);
    this->put(L::menu_origin_y, y);
  }
  void set_countdowns(u8 left, u8 right) {
    this->put(L::left_button_countdown, left);
    this->put(L::right_button_countdown, right);
  }

  // Draws the frame at (72, 41) as every screen does, with poisoned
  // registers that must come back unchanged.
  void draw_frame(u32 title_picture = title) {
    this->t.poison_registers();
    this->t.c.eax = 72;
    this->t.c.ebx = 41;
    this->t.c.ecx = title_picture;
    const CpuState before = this->t.c;
    this->run(L::draw_menu_highlight);
    this->expect_registers_kept(before);
  }

  std::vector<Drawn> drawn() const {
    std::vector<Drawn> out;
    for (const recomp::testing::StubCall& call : this->t.calls())
      if (call.address == draw_image_stub) out.push_back({call.ecx, call.eax, call.ebx});
    return out;
  }
};
template <class L>
class MenuFrameTest : public ::testing::Test {};
TYPED_TEST_SUITE(MenuFrameTest, Releases);

TYPED_TEST(MenuFrameTest, DrawsPanelTitleAndButtonsMovedByTheOrigin) {
  using L = TypeParam;
  using F = MenuFrame<L>;
  struct Case {
    u32 origin_x, origin_y;
  };
  for (const Case k : {Case{0, 0}, Case{160, 100}}) {
    SCOPED_TRACE(::testing::Message() << "origin " << k.origin_x << ", " << k.origin_y);
    F h;
    h.set_origin(k.origin_x, k.origin_y);
    h.set_countdowns(0, 0);
    h.draw_frame();
    const u32 dx = k.origin_x, dy = k.origin_y;
    const std::vector<Drawn> expected = {
        {F::header, 72 + dx, 41 + dy},
        {F::title, 100 + dx, 46 + dy},
        {F::left_released, 80 + dx, 142 + dy},
        {F::right_released, 138 + dx, 142 + dy},
    };
    EXPECT_EQ(h.drawn(), expected);
    EXPECT_EQ(h.get(L::menu_frame_x), 72);
    EXPECT_EQ(h.get(L::menu_frame_y), 41);
    EXPECT_EQ(h.get(L::left_button_countdown), 0);
    EXPECT_EQ(h.get(L::right_button_countdown), 0);
    // Every picture is drawn through the display driver with the frame's
    // own registers saved below its return address.
    for (const recomp::testing::StubCall& call : h.t.calls()) {
      EXPECT_GE(call.return_address, L::draw_menu_highlight.address);
      EXPECT_LT(call.return_address, L::draw_menu_highlight.address + 0x100);
    }
  }
}

TYPED_TEST(MenuFrameTest, ARunningCountdownShowsThePressedPictureAndGoesDownByOne) {
  using L = TypeParam;
  using F = MenuFrame<L>;
  struct Case {
    u8 left, right;
    u32 left_picture, right_picture;
    u8 left_after, right_after;
  };
  const u32 l = F::left_released, r = F::right_released;
  const Case cases[] = {
      {5, 0, l + 1, r, 4, 0},
      {0, 5, l, r + 1, 0, 4},
      // Pressed once more at 1, then idle.
      {1, 1, l + 1, r + 1, 0, 0},
      {2, 3, l + 1, r + 1, 1, 2},
      // Any non-zero value counts, also the values a press never sets.
      {0x80, 0xFF, l + 1, r + 1, 0x7F, 0xFE},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << "countdowns " << int(k.left) << ", " << int(k.right));
    F h;
    h.set_origin(160, 100);
    h.set_countdowns(k.left, k.right);
    h.draw_frame();
    const std::vector<Drawn> d = h.drawn();
    ASSERT_EQ(d.size(), 4u);
    EXPECT_EQ(d[2], (Drawn{k.left_picture, 240, 242}));
    EXPECT_EQ(d[3], (Drawn{k.right_picture, 298, 242}));
    EXPECT_EQ(h.get(L::left_button_countdown), k.left_after);
    EXPECT_EQ(h.get(L::right_button_countdown), k.right_after);
  }
}

TYPED_TEST(MenuFrameTest, AHiddenButtonIsNeitherDrawnNorCountedDown) {
  using L = TypeParam;
  using F = MenuFrame<L>;
  struct Case {
    u8 hide_left, hide_right;
    std::vector<u32> buttons;  // the pictures drawn after panel and title
    u8 left_after, right_after;
  };
  const u32 l = F::left_released, r = F::right_released;
  const Case cases[] = {
      {1, 1, {}, 5, 3},
      {1, 0, {r + 1}, 5, 2},
      {0, 1, {l + 1}, 4, 3},
      {0x80, 0, {r + 1}, 5, 2},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << "hidden " << int(k.hide_left) << ", " << int(k.hide_right));
    F h;
    h.set_origin(0, 0);
    h.set_countdowns(5, 3);
    h.put(L::hide_left_button, k.hide_left);
    h.put(L::hide_right_button, k.hide_right);
    h.draw_frame();
    const std::vector<Drawn> d = h.drawn();
    ASSERT_EQ(d.size(), 2 + k.buttons.size());
    EXPECT_EQ(d[0].picture, F::header);
    EXPECT_EQ(d[1].picture, F::title);
    for (std::size_t i = 0; i < k.buttons.size(); ++i) EXPECT_EQ(d[2 + i].picture, k.buttons[i]);
    EXPECT_EQ(h.get(L::left_button_countdown), k.left_after);
    EXPECT_EQ(h.get(L::right_button_countdown), k.right_after);
  }
}

TYPED_TEST(MenuFrameTest, TheTitleFollowsTheFramesLowWordsAndTheCallersUpperHalves) {
  using L = TypeParam;
  using F = MenuFrame<L>;
  F h;
  h.set_origin(160, 100);
  h.set_countdowns(0, 0);
  h.t.poison_registers();
  h.t.c.eax = 0x00020048;  // frame x 72
  h.t.c.ebx = 0x00010029;  // frame y 41
  h.t.c.ecx = 0x1234;
  const CpuState before = h.t.c;
  h.run(L::draw_menu_highlight);
  h.expect_registers_kept(before);
  const std::vector<Drawn> d = h.drawn();
  ASSERT_EQ(d.size(), 4u);
  EXPECT_EQ(d[0], (Drawn{F::header, 0x00020048 + 160, 0x00010029 + 100}));
  EXPECT_EQ(d[1], (Drawn{0x1234, 0x00020048 + 28 + 160, 0x00010029 + 5 + 100}));
  EXPECT_EQ(h.get(L::menu_frame_x), 0x48);
  EXPECT_EQ(h.get(L::menu_frame_y), 0x29);
}

// A screen's loop: draw the frame, poll the hot spots (the handler runs in
// the first frame only), then act on a countdown that is non-zero with bits
// 1-3 clear.
TYPED_TEST(MenuFrameTest, APressActsAfterItsPressedFrames) {
  using L = TypeParam;
  using F = MenuFrame<L>;
  struct Case {
    recomp::Routine handler;
    bool left;                 // the button the handler presses
    u32 action_frame;          // the frame in which the loop acts
    u32 pressed_before_action; // frames drawn pressed up to the action
  };
  const Case cases[] = {
      {L::press_cancel_button, true, 4, 4},
      {L::press_accept_button, false, 4, 4},
      {L::cancel_with_sound, true, 1, 1},
      {L::accept_with_sound, false, 1, 1},
      {L::cancel_at_once, true, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << k.handler.address);
    F h;
    h.stub(L::play_accept_sound);
    h.stub(L::play_cancel_sound);
    h.set_origin(0, 0);
    h.set_countdowns(0, 0);
    const recomp::Global<u8> countdown = k.left ? L::left_button_countdown : L::right_button_countdown;
    const u32 released = k.left ? F::left_released : F::right_released;
    u32 pressed = 0;
    int acted = -1;
    for (u32 frame = 0; frame < 8 && acted < 0; ++frame) {
      const std::size_t drawn_before = h.drawn().size();
      h.draw_frame();
      const std::vector<Drawn> d = h.drawn();
      ASSERT_EQ(d.size(), drawn_before + 4);
      if (d[drawn_before + (k.left ? 2 : 3)].picture == released + 1) ++pressed;
      if (frame == 0) h.run(k.handler);
      const u8 v = h.get(countdown);
      if (v != 0 && (v & 0x0E) == 0) acted = static_cast<int>(frame);
    }
    EXPECT_EQ(acted, static_cast<int>(k.action_frame));
    EXPECT_EQ(pressed, k.pressed_before_action);
    // One more drawing of the button, and it is idle.
    h.draw_frame();
    EXPECT_EQ(h.get(countdown), 0);
    EXPECT_EQ(h.drawn().back().picture, F::right_released + (k.left ? 0 : 1));
  }
}

TEST(MenuFrameDos, TheSecondButtonDrawingIgnoresTheLeftHideByte) {
  using L = Dos;
  struct Case {
    u8 hide_left, hide_right;
    u8 left, right;
    std::vector<Drawn> expected;
    u8 left_after, right_after;
  };
  const Case cases[] = {
      {0, 0, 0, 0, {{6322, 80 + 160, 112 + 100}, {6320, 144 + 160, 112 + 100}}, 0, 0},
      {1, 0, 5, 1, {{6323, 80 + 160, 112 + 100}, {6321, 144 + 160, 112 + 100}}, 4, 0},
      {1, 1, 2, 4, {{6323, 80 + 160, 112 + 100}}, 1, 4},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << "hidden " << int(k.hide_left) << ", " << int(k.hide_right));
    MenuFrame<Dos> h;
    h.put(L::menu_origin_x, 160);
    h.put(L::menu_origin_y, 100);
    h.put(L::hide_left_button, k.hide_left);
    h.put(L::hide_right_button, k.hide_right);
    h.put(L::left_button_countdown, k.left);
    h.put(L::right_button_countdown, k.right);
    h.t.poison_registers();
    const CpuState before = h.t.c;
    h.run(L::draw_dialog_buttons_alt);
    std::vector<Drawn> d;
    for (const recomp::testing::StubCall& call : h.t.calls()) d.push_back({call.ecx, call.eax, call.ebx});
    EXPECT_EQ(d, k.expected);
    EXPECT_EQ(h.get(L::left_button_countdown), k.left_after);
    EXPECT_EQ(h.get(L::right_button_countdown), k.right_after);
    // EAX, EBX and ECX are left with the last button's place on the panel
    // and its picture.
    EXPECT_EQ(h.t.c.ecx, k.expected.back().picture);
    EXPECT_EQ(h.t.c.eax, k.expected.back().x - 160);
    EXPECT_EQ(h.t.c.ebx, k.expected.back().y - 100);
    h.expect_registers_kept(before, kept::eax | kept::ebx | kept::ecx);
  }
}

}  // namespace
}  // namespace kolv::testing
