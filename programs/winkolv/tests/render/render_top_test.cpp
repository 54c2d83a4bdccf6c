/*
 * Runs the side panels' frame routine with its steps replaced by recording stubs and checks which
 * ones it calls, in what order, from which call sites and with what registers. Each test sets
 * guest variables, runs a frame and compares the recorded calls with a choice of indexes into one
 * table of steps. The stubs draw nothing, so the other evidence is what the frame leaves in guest
 * memory, such as the panel geometry, the countdown and a refresh counter.
 */
#include <vector>

#include "render_fixture.h"

namespace kolv {
namespace {

// The render top with every step as a recording stub.
template <class L>
class RenderTop : public RenderHarness<L> {
 public:
  // A routine alone does not identify a step: the dispatcher stands at indexes 8 and 13 and
  // copy_panel_block at 7 and 14. The return address tells the two calls apart.
  struct Step {
    recomp::Routine routine;
    u32 return_address;
  };
  static constexpr u32 side_panel = 0x2100000;
  // The tests name steps by their position here, so an entry added in the middle shifts the index
  // lists below. Entries 5 and 13 are conditional, and a frame runs either 10 or 11.
  std::vector<Step> steps() const {
    return {{L::draw_link_status_bar, L::panels_after_link_bar},
            {L::draw_status_bar_indicators, L::panels_after_icons},
            {L::draw_panel_spans, L::panels_after_overview},
            {L::draw_panel_portrait, L::panels_after_plate},
            {L::draw_panel_subject_icon, L::panels_after_subject_picture},
            {L::draw_panel_subject_values, L::panels_after_gauge},
            {L::draw_panel_counters, L::panels_after_status_display},
            {L::copy_panel_block, L::panels_after_main_block},
            {L::select_render_mode_and_dispatch, L::panels_after_main_dispatch},
            {L::draw_structure_markers, L::panels_after_structure_marks},
            {L::present_panels_low_resolution, L::panels_after_present_low},
            {L::present_panels_high_resolution, L::panels_after_present_high},
            {L::copy_panel_block_cleared, L::panels_after_cleared_block},
            {L::select_render_mode_and_dispatch, L::panels_after_info_dispatch},
            {L::copy_panel_block, L::panels_after_restored_block}};
  }
  std::vector<u8> flag_at_dispatch;
  RenderTop() {
    for (const Step& s : steps()) this->stub(s.routine);
    // Replaces the plain stub set by the loop, so it has to come after it. The flag must be read
    // during the call, because the frame changes it for the second dispatch and puts it back
    // before returning.
    this->stub(L::select_render_mode_and_dispatch,
               {.body = [this](CpuState& c) { flag_at_dispatch.push_back(get(c, L::high_resolution_flag)); }});
    this->put(L::side_panel_canvas, side_panel);
  }
  // The (routine, return address) pairs of the calls made.
  std::vector<std::pair<u32, u32>> log() const {
    std::vector<std::pair<u32, u32>> out;
    for (const auto& k : this->t.calls()) out.emplace_back(k.address, k.return_address);
    return out;
  }
  // The steps expected, by their index in steps().
  std::vector<std::pair<u32, u32>> expected(std::initializer_list<int> indexes) const {
    const std::vector<Step> all = steps();
    std::vector<std::pair<u32, u32>> out;
    for (const int i : indexes) out.emplace_back(all[i].routine.address, all[i].return_address);
    return out;
  }
  void frame() {
    this->t.forget_calls();
    flag_at_dispatch.clear();
    // Poisoned registers and a set carry make two promises visible: the registers come back as
    // they were, and carry is clear on return even if it was set on entry.
    this->t.poison_registers();
    this->t.c.cf = 1;
    const CpuState before = this->t.c;
    this->run(L::draw_panels_frame);
    this->expect_registers_kept(before);
    EXPECT_EQ(this->t.c.cf, 0);
  }
};
TYPED_TEST_SUITE(RenderTop, Releases);

TYPED_TEST(RenderTop, OneFrameRunsTheStepsInOrderAndPresentsOnce) {
  using L = TypeParam;
  this->frame();
  EXPECT_EQ(this->log(), this->expected({0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 12, 14}));
  EXPECT_EQ(this->get(L::panel_pitch), 272u);
  EXPECT_EQ(this->get(L::span_destination_base), TestFixture::side_panel);
  EXPECT_EQ(this->get(L::panel_stride), 48u);
  EXPECT_EQ(this->get(L::panel_rows), 200u);

  this->put(L::high_resolution_flag, 1);
  this->frame();
  // A set flag swaps step 10 for step 11 and doubles the stride from 48 to 96 and the rows from
  // 200 to 400, while the pitch stays at 272.
  EXPECT_EQ(this->log(), this->expected({0, 1, 2, 3, 4, 6, 7, 8, 9, 11, 12, 14}));
  EXPECT_EQ(this->get(L::panel_pitch), 272u);
  EXPECT_EQ(this->get(L::panel_stride), 96u);
  EXPECT_EQ(this->get(L::panel_rows), 400u);
}

TYPED_TEST(RenderTop, TheSubjectsValuesGoToTheGauge) {
  using L = TypeParam;
  // The byte at offset 0 decides whether there is a subject, and the words at 2, 4 and 6 go to
  // ebx, ecx and edx. They are widened with zeros: 0x8123 has its top bit set and must not arrive
  // as 0xFFFF8123.
  recomp::wr8(this->t.c, L::panel_subject_info, 5);
  recomp::wr16(this->t.c, L::panel_subject_info + 2, 0x8123);
  recomp::wr16(this->t.c, L::panel_subject_info + 4, 0x0456);
  recomp::wr16(this->t.c, L::panel_subject_info + 6, 0xFFFF);
  this->frame();
  EXPECT_EQ(this->log(), this->expected({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 14}));
  const auto gauge = this->calls_of(L::draw_panel_subject_values).at(0);
  EXPECT_EQ(gauge.eax, 1u);
  EXPECT_EQ(gauge.ebx, 0x8123u);
  EXPECT_EQ(gauge.ecx, 0x0456u);
  EXPECT_EQ(gauge.edx, 0xFFFFu);
  EXPECT_EQ(this->byte(L::panel_refresh_counters + 3), 3);

  // The words from the first half are still in memory, so the zero byte alone skips the gauge. Its
  // refresh counter is then left alone: 1 stays 1 and does not become 3.
  recomp::wr8(this->t.c, L::panel_subject_info, 0);
  this->set_byte(L::panel_refresh_counters + 3, 1);
  this->frame();
  EXPECT_TRUE(this->calls_of(L::draw_panel_subject_values).empty());
  EXPECT_EQ(this->byte(L::panel_refresh_counters + 3), 1);
}

TYPED_TEST(RenderTop, TheInformationPanelPassDrawsWithLowResolutionGeometry) {
  using L = TypeParam;
  struct Case {
    u32 subject, mode;
    u8 high;
    bool pass;
  };
  // The pass needs both a subject and mode 2; either one alone leaves step 13 out. The flag value
  // 7 shows that any nonzero flag selects high resolution and that the frame restores the old
  // value, not a plain 1.
  const Case cases[] = {
      {0, 0, 0, false}, {0x500, 0, 1, false}, {0, 2, 1, false}, {0x500, 2, 0, true}, {0x500, 2, 7, true}};
  for (const Case& k : cases) {
    this->put(L::info_panel_subject, k.subject);
    this->put(L::panel_descriptor_mode, k.mode);
    this->put(L::high_resolution_flag, k.high);
    this->frame();
    const int present = k.high ? 11 : 10;
    EXPECT_EQ(this->log(), k.pass ? this->expected({0, 1, 2, 3, 4, 6, 7, 8, 9, present, 12, 13, 14})
                                  : this->expected({0, 1, 2, 3, 4, 6, 7, 8, 9, present, 12, 14}));
    // With a pass the second dispatch sees 0 whatever the flag was, so a flag of 7 gives {7, 0}.
    EXPECT_EQ(this->flag_at_dispatch, (k.pass ? std::vector<u8>{k.high, 0} : std::vector<u8>{k.high}));
    EXPECT_EQ(this->get(L::high_resolution_flag), k.high);
  }
}

TYPED_TEST(RenderTop, TheEventCountdownFallsByTheElapsedTicksAndStopsAtZero) {
  using L = TypeParam;
  struct Case {
    u32 last, now, countdown, after;
  };
  // The elapsed ticks are now minus last modulo 2^32, so the wrapped case gives 0x10 - 0xFFFFFFF0
  // = 32 and 50 - 32 = 18. The countdown is read as signed: 0x80000005 is negative and becomes 0
  // without a tick, while 0x7FFFFFFF, the largest positive value, survives.
  const Case cases[] = {
      {100, 100, 50, 50},        // no tick
      {100, 130, 50, 20},        // 30 ticks
      {100, 160, 50, 0},         // more ticks than the countdown
      {0xFFFFFFF0, 0x10, 50, 18},  // the tick counter wrapped
      {7, 7, 0x80000005, 0},     // negative on entry
      {7, 7, 0x7FFFFFFF, 0x7FFFFFFF},
  };
  for (const Case& k : cases) {
    this->put(L::panels_last_tick, k.last);
    this->put(L::panel_timer_ticks, k.now);
    this->put(L::event_countdown, k.countdown);
    this->frame();
    EXPECT_EQ(this->get(L::event_countdown), k.after) << k.now;
    // The present tick becomes the base for the next frame in each case, or the same ticks would
    // be subtracted twice.
    EXPECT_EQ(this->get(L::panels_last_tick), k.now);
  }
}

TYPED_TEST(RenderTop, AStepThatReturnsElsewhereEndsTheFrame) {
  using L = TypeParam;
  // The overview jumps out: its return address is dropped and the frame's
  // own caller is reached instead.
  this->stub(L::draw_panel_spans, {.body = [](CpuState& c) { c.esp += 4; }});
  this->t.forget_calls();
  EXPECT_FALSE(this->t.run(L::draw_panels_frame.address));
  // The overview is the last call on record, so none of the later steps ran.
  EXPECT_EQ(this->calls().back(), L::draw_panel_spans.address);
}

}  // namespace
}  // namespace kolv
