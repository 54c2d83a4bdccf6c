// The DOS release's effects viewer: its set-up, the number keys, the turn
// buttons, and Esc towards the front end.
#include <deque>
#include <vector>

#include "../core_services/release_harness.h"
#include "display_driver/driver.h"
#include "session_dos/fault_exits.h"

namespace kolv::testing {
namespace {

using F = dos_session::FaultExitsLayout;
using recomp::rd16;
using recomp::rd32;
using recomp::wr32;

// Runs the effects viewer's loop with its drawing, mouse and driver routines stubbed, and checks
// the order of the calls and the words it leaves in guest memory. The tests steer it through a
// queue of scripted keys: each entry that isn't Esc gives one drawn pass, and the Esc that follows
// an empty queue ends the run. The result of a run is the address at which the front end goes on.
constexpr u32 slot_code_base = 0x10f0000;

class DosBodyFaultExitsViewerTest : public ReleaseHarness<Dos> {
 protected:
  DosBodyFaultExitsViewerTest() {
    for (const u32 k : {slot::init_driver, slot::refresh_after_setup, slot::show_screen}) {
      // Each driver slot gets an address of its own, so the call record tells the three apart.
      wr32(t.c, F::render_driver_table + 4 * k, slot_code_base + k);
      t.stub(slot_code_base + k, {.body = {}, .kept = kept_registers::none});
    }
    for (recomp::Routine r : {F::init_mouse_dos, F::set_picture_palette_dos, F::select_viewer_effect,
                              F::clear_planar_page, F::update_viewer_pointer, F::update_effects, F::draw_viewer_frame})
      stub(r, {.body = {}, .kept = kept_registers::none});
    // The key poll answers the scripted keys in turn, then Esc.
    stub(F::poll_key, {.body = [this](CpuState& c) {
                         // Esc, scan code 1 and character 0x1b. Answering it once the queue is
                         // empty is what ends the viewer's loop.
                         u16 key = 0x011b;
                         if (!keys.empty()) {
                           key = keys.front();
                           keys.pop_front();
                         }
                         c.eax = key;
                         // Carry set means a key was read, so a scripted 0 stands for a poll
                         // without a key.
                         c.cf = key != 0;
                       }});
  }
  u32 run_viewer() { return dos_session::fault_exits::effects_viewer(t.c); }
  std::deque<u16> keys;
};

TEST_F(DosBodyFaultExitsViewerTest, SetsUpTheScreenAndLeavesOnEscForTheFrontEnd) {
  // 768 bytes, with a different value in each double word, so a short or shifted copy of the
  // palette shows up.
  for (u32 i = 0; i < 192; ++i) wr32(t.c, F::working_palette + 4 * i, 0x01020300 + i);
  EXPECT_EQ(run_viewer(), F::fault_recovery_front_end_jump);
  const std::vector<u32> expected = {
      slot_code_base + slot::init_driver, F::init_mouse_dos.address, slot_code_base + slot::refresh_after_setup,
      F::set_picture_palette_dos.address, F::poll_key.address,
  };
  EXPECT_EQ(calls(), expected) << "Esc at the first poll leaves before the pass is drawn";
  const auto palette = calls_of(F::set_picture_palette_dos)[0];
  EXPECT_EQ(palette.eax & 0xFFFF, 0x500u);
  EXPECT_EQ(palette.esi, F::game_screen_palette);
  for (u32 i = 0; i < 192; ++i) ASSERT_EQ(rd32(t.c, F::game_screen_palette + 4 * i), 0x01020300 + i) << i;
  const u16 projection[] = {0, 0, 0, 200, 0, 0, 0, 150, 0, 200, 150, 0};
  for (u32 i = 0; i < 12; ++i) EXPECT_EQ(rd16(t.c, F::effect_project_in + 2 * i), projection[i]) << i;
  EXPECT_EQ(get(F::view_clip_left), 0);
  EXPECT_EQ(get(F::clip_top), 0);
  EXPECT_EQ(get(F::view_width), 319);
  EXPECT_EQ(get(F::view_height), 199);
  // The eye and angle that the front end finds.
  EXPECT_EQ(rd16(t.c, F::effect_eye), 1);
  EXPECT_EQ(rd16(t.c, F::effect_eye + 2), 471);
  EXPECT_EQ(rd16(t.c, F::effect_eye + 4), 0xFF00) << "the eye's height stays as set up";
  EXPECT_EQ(get(F::effect_view_angle), 850);
}

TEST_F(DosBodyFaultExitsViewerTest, OnlyTheKeysOneToNineStartAnEffectAndEveryPassIsDrawn) {
  // '0' and ':' are the characters just outside '1' to '9'. 0x0231 is '1' with its scan code in
  // the high byte: only the low byte counts, so it starts effect 0 as well.
  keys = {'0', '1', 0, '5', '9', ':', 0x1e61, 0x0231};
  EXPECT_EQ(run_viewer(), F::fault_recovery_front_end_jump);
  std::vector<u32> effects;
  for (const auto& call : calls_of(F::select_viewer_effect)) effects.push_back(call.eax & 0xFF);
  EXPECT_EQ(effects, (std::vector<u32>{0, 4, 8, 0}));
  // One pass for each scripted entry, including the 0 and the keys that start nothing; the closing
  // Esc draws none.
  const u32 passes = 8;
  for (recomp::Routine r : {F::clear_planar_page, F::update_viewer_pointer, F::update_effects, F::draw_viewer_frame})
    EXPECT_EQ(calls_of(r).size(), passes) << std::hex << r.address;
  const auto shows = [&] {
    std::vector<u32> out;
    for (const auto& call : t.calls())
      if (call.address == slot_code_base + slot::show_screen) out.push_back(call.eax);
    return out;
  }();
  EXPECT_EQ(shows, std::vector<u32>(passes, 3u));
  // The order of one pass.
  std::vector<u32> pass;
  const std::vector<u32> all = calls();
  // Finds the first pass that starts an effect and cuts out its seven calls: the poll just before
  // the selection, the selection and the five after it.
  for (std::size_t i = 0; i < all.size(); ++i)
    if (all[i] == F::select_viewer_effect.address) {
      pass.assign(all.begin() + static_cast<long>(i) - 1, all.begin() + static_cast<long>(i) + 6);
      break;
    }
  const std::vector<u32> expected = {
      F::poll_key.address,          F::select_viewer_effect.address, F::clear_planar_page.address,
      F::update_viewer_pointer.address, F::update_effects.address,   F::draw_viewer_frame.address,
      slot_code_base + slot::show_screen,
  };
  EXPECT_EQ(pass, expected);
}

TEST_F(DosBodyFaultExitsViewerTest, TheButtonsTurnTheViewInEvenStepsBelow1024) {
  struct Case {
    u16 angle;
    u8 buttons;
    u16 after_one_pass;
  };
  // The step is 2 and the result is masked to even values below 1024: 0 - 2 gives 0x3FE, and 0x7FF
  // + 2 = 0x801 gives 0. The mask works without a button too, as 101 becomes 100.
  const Case cases[] = {
      {100, 0, 100}, {100, 1, 98}, {100, 2, 102}, {100, 3, 98},  // the left button wins
      {0, 1, 0x3FE}, {0x3FE, 2, 0}, {101, 0, 100}, {0x7FF, 2, 0},
  };
  for (const Case& k : cases) {
    put(F::effect_view_angle, k.angle);
    put(F::mouse_buttons, k.buttons);
    // One pass, then Esc: the angle of the pass is what the pointer step sees.
    keys = {0};
    // The angle has to be caught during the pass, because leaving with Esc overwrites it with 850.
    // 0xFFFF can't come out of the mask, so it would show that the step was never reached.
    u16 seen = 0xFFFF;
    stub(F::update_viewer_pointer, {.body = [&seen](CpuState& c) { seen = recomp::get(c, F::effect_view_angle); }});
    run_viewer();
    EXPECT_EQ(seen, k.after_one_pass) << "angle " << k.angle << " buttons " << int(k.buttons);
  }
}

}  // namespace
}  // namespace kolv::testing
