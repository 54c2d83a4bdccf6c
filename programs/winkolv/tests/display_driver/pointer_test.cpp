// The mouse pointer: the image chosen for each shape and position in both
// releases, the DOS planar and SVGA drawing with the pixels kept under the
// pointer, the Windows hand-over to the display layer, and the frame's show
// and wait over timer ticks counted at the service points.
#include <tuple>

#include "cpu/cpu_state.h"
#include "driver_fixture.h"
#include "host/timers/timers.h"

namespace kolv::testing {
namespace {

// Stand-alone addresses 0x10 apart, so a call log entry tells which table entry was taken: entry 2
// is 0x0DE00020. The tick routine's address lies beyond all four.
constexpr u32 player_routine_address(u32 k) { return 0x0DE00000u + 0x10u * k; }
constexpr u32 tick_routine = 0x0DE10000u;

// A machine for either release, chosen by L, with the routines around the pointer code replaced by
// stubs. The tests can then read the order of calls, the registers at each call and the globals
// left behind, with no real drawing in the way.
template <class L>
class PointerMachine : public DriverMachine<L> {
 public:
  PointerMachine() {
    // Each of the four table entries leads to its own stub. The stubs promise to keep no
    // registers, so a test that finds registers unchanged has shown that the pointer code saved
    // them itself.
    for (u32 k = 0; k < 4; ++k) {
      this->set_dword(L::player_routine_table + 4 * k, player_routine_address(k));
      this->t.stub(player_routine_address(k), {.body = {}, .kept = kept_registers::none});
    }
    this->stub(L::save_remap_entries_16_31);
    this->stub(L::restore_remap_entries_16_31);
    this->stub_all_slots();
    // DOS draws the image itself and has VGA state to set aside, while Windows hands the image to
    // one routine. That routine keeps the callee-saved registers alone, so EAX, ECX and EDX are
    // the pointer code's to preserve.
    if constexpr (L::is_dos) {
      this->stub(L::draw_image_planar);
      this->stub(L::save_vga_write_state);
      this->stub(L::restore_vga_write_state);
    } else {
      this->stub(L::set_pointer_image, {.body = {}, .kept = kept_registers::callee_saved});
    }
    // Shown is the starting state because the drawing paths test it; tests of a hidden pointer
    // clear it themselves.
    this->put(L::pointer_shown, 1);
  }
  // The timer deadline and the service flag are not members of the machine, so they have to be
  // reset by hand. An empty list leaves no deadline, and the flag goes back to 0 before the next
  // test.
  ~PointerMachine() {
    // No deadline of a test outlives it.
    recomp::TimerList none;
    recomp::update_timer_deadline(none, false);
    recomp::service_due.store(0);
  }

  // The shape goes into pointer_image; the image number worked out from it appears later in
  // pointer_image_choice.
  void place(u16 x, u16 y, u16 shape) {
    this->put(L::pointer_x, x);
    this->put(L::pointer_y, y);
    this->put(L::pointer_image, shape);
  }
  // The image numbers handed on by `count` calls of the frame's pointer
  // drawing.
  std::vector<u32> shown_images(u32 count) {
    // The call log is cleared before each run, so after the last one it describes a single frame.
    // The mask is needed because some shapes leave old bits in the upper half of the choice.
    std::vector<u32> images;
    for (u32 i = 0; i < count; ++i) {
      this->t.forget_calls();
      this->run(L::draw_pointer_on_shown_page);
      images.push_back(this->get(L::pointer_image_choice) & 0xFFFF);
    }
    return images;
  }
  // The game's timer tick at every service point from now on: one tick of
  // `frame_tick_counter` per service point.
  void tick_at_service_points() {
    // The callback counts one tick and arms the next, since each entry fires once. It removes 20
    // bytes of arguments on return, the room of five 32-bit values, to leave the stack balanced.
    this->t.stub(tick_routine, {.body = [this](CpuState& c) {
                                  recomp::put(c, L::frame_tick_counter, recomp::get(c, L::frame_tick_counter) + 1);
                                  arm_tick();
                                },
                                .popped_bytes = 20});
    // The first entry must be in the list before the deadline is worked out from that list.
    arm_tick();
    recomp::update_timer_deadline(this->t.machine.timers, false);
  }
  // Adds a one-shot entry due 200 microseconds from now. Being one-shot, it gives a further tick
  // only if the callback arms another.
  void arm_tick() {
    recomp::TimerEntry e;
    e.period = std::chrono::microseconds(200);
    e.next_deadline = recomp::MonotonicClock::now() + e.period;
    e.callback = tick_routine;
    e.periodic = false;
    this->t.machine.timers.entries.push_back(e);
  }
};

// Each typed test runs once per release, with L naming that release's addresses and routines.
template <class L>
class PointerTest : public ::testing::Test, public PointerMachine<L> {};

TYPED_TEST_SUITE(PointerTest, Releases);

TYPED_TEST(PointerTest, EachShapeGivesItsImageAndAnimatedShapesTheirFrame) {
  using L = TypeParam;
  // shape, animation counter, second set, image number; whether the upper
  // half of ECX is kept.
  struct Case {
    u16 shape;
    u8 counter;
    bool second_set;
    u32 dos, windows;
    bool upper_kept;
  };
  // Animated shapes add half the counter to a base: shape 4 on DOS with counter 7 gives 2779 + 3 =
  // 2782, and shape 45 on Windows with counter 5 gives 2762 + 2 = 2764. Shape 2084 gives image 0,
  // and shapes without a row of their own, such as 3000, pass through as their own number.
  const Case cases[] = {
      {0, 5, false, 2775, 2786, true},      {0, 5, true, 2775, 5922, true},
      {4, 0, false, 2779, 2790, false},     {4, 7, false, 2782, 2793, false},
      {45, 5, false, 2753, 2764, false},    {45, 5, true, 2753, 5932, false},
      {44, 2, true, 2768, 44, true},        {6, 3, false, 2830, 2841, false},
      {2084, 6, false, 0, 0, true},         {2084, 6, true, 0, 0, true},
      {3000, 1, false, 3000, 3000, true},   {5, 1, false, 5, 5, true},
  };
  for (const Case& k : cases) {
    this->place(30, 40, k.shape);
    this->put(L::pointer_animation_counter, k.counter);
    // The second set takes effect with both the flag and the option set, so the option stays on
    // and the flag alone varies. DOS has no such set, and its cases are skipped.
    if constexpr (!L::is_dos) {
      this->put(L::second_pointer_set_flag, k.second_set);
      this->put(L::second_pointer_set_option, 1);
    } else if (k.second_set) {
      continue;
    }
    // The marker shows how the number was loaded: an animated shape fills all of ECX and clears
    // the upper half, the others replace CX alone.
    this->t.c.ecx = 0xABCD0000u;
    this->run(L::prepare_pointer_image);
    const u32 image = L::is_dos ? k.dos : k.windows;
    EXPECT_EQ(this->t.c.ecx & 0xFFFF, image) << k.shape;
    EXPECT_EQ(this->t.c.ecx >> 16, k.upper_kept ? 0xABCDu : 0u) << k.shape;
    // The whole of ECX is stored, old upper half included, so readers of the choice have to mask
    // it to 16 bits.
    EXPECT_EQ(this->get(L::pointer_image_choice), this->t.c.ecx);
  }
  // Windows shapes the second set lacks fall to the last rows.
  if constexpr (!L::is_dos) {
    // The number is 2803 with either set, so the number alone proves little. In the normal set the
    // shape is an animated row, and the cleared upper half of ECX is what gives that away.
    this->put(L::second_pointer_set_flag, 1);
    this->place(0, 0, 2803);
    this->run(L::prepare_pointer_image);
    EXPECT_EQ(this->t.c.ecx & 0xFFFF, 2803u);
    this->put(L::second_pointer_set_option, 0);
    this->run(L::prepare_pointer_image);
    EXPECT_EQ(this->t.c.ecx & 0xFFFF, 2803u) << "the normal set's animated row";
    EXPECT_EQ(this->t.c.ecx >> 16, 0u);
  }
}

TYPED_TEST(PointerTest, ThePositionTakesTheOffsetsAndStopsAtZero) {
  using L = TypeParam;
  // x, y, offsets, in view; the corner.
  struct Case {
    u16 x, y;
    i16 dx, dy;
    bool in_view;
    u16 ax, bx;
  };
  // 5 - 8 and 2 - 3 are below zero and stop at 0. With the pointer in view the map position
  // replaces the pointer's own, so x is 100 + 8 = 108 and the 40 plays no part.
  const Case cases[] = {
      {5, 50, -8, 0, false, 0, 50},  {40, 50, 8, -3, false, 48, 47},  {20, 2, 0, -3, false, 20, 0},
      {40, 50, 8, 0, true, 108, 90},
  };
  this->put(L::pointer_map_position_x, 100);
  this->put(L::pointer_map_position_y, 90);
  for (const Case& k : cases) {
    this->place(k.x, k.y, 0);
    this->put(L::pointer_offset_x, k.dx);
    this->put(L::pointer_offset_y, k.dy);
    this->put(L::pointer_in_view, k.in_view);
    // Different markers in the upper halves tell a result written to the low word from a full
    // register set to 0, which is what happens when a coordinate would be negative.
    this->t.c.eax = 0x12340000u, this->t.c.ebx = 0x56780000u;
    this->run(L::prepare_pointer_image);
    EXPECT_EQ(recomp::ax(this->t.c), k.ax) << k.x;
    EXPECT_EQ(recomp::bx(this->t.c), k.bx) << k.y;
    EXPECT_EQ(this->t.c.eax >> 16, k.x + k.dx < 0 ? 0u : 0x1234u) << "EAX is 0 when x would be negative";
    EXPECT_EQ(this->t.c.ebx >> 16, k.y + k.dy < 0 ? 0u : 0x5678u);
  }
}

TYPED_TEST(PointerTest, TheLocalPlayersRoutineRunsWithTheColoursSetAsideAndEveryRegisterKept) {
  using L = TypeParam;
  // Type 0x16 selects entry 2 of the table, and the routine receives that index in EBX and the
  // pointer's x in AX.
  this->put(L::local_player_type, 0x16);
  this->place(30, 40, 0);
  this->t.c.esi = 0x5151, this->t.c.edi = 0x6161, this->t.c.ebp = 0x7171, this->t.c.edx = 0x8181;
  this->run(L::prepare_pointer_image);
  // The colours must be set aside before the player's routine runs. Nothing here puts them back:
  // that is left to the callers of the preparation, which do it as their last call.
  EXPECT_EQ(this->calls(), (std::vector<u32>{L::save_remap_entries_16_31.address, player_routine_address(2)}));
  EXPECT_EQ(this->calls_of(player_routine_address(2))[0].ebx, 2u);
  EXPECT_EQ(this->calls_of(player_routine_address(2))[0].eax & 0xFFFF, 30u);
  EXPECT_EQ(this->t.c.esi, 0x5151u);
  EXPECT_EQ(this->t.c.edi, 0x6161u);
  EXPECT_EQ(this->t.c.ebp, 0x7171u);
  EXPECT_EQ(this->t.c.edx, 0x8181u);
}

TYPED_TEST(PointerTest, ASuspendedPointerIsLeftAlone) {
  using L = TypeParam;
  // The pointer stays marked as shown, so suspension by itself must stop every entry tried here
  // before it makes a call, touches a port or steps the animation.
  this->put(L::pointer_suspended, 1);
  this->put(L::pointer_animation_counter, 3);
  this->run(L::draw_pointer_keeping_vga_state);
  this->run(L::draw_pointer_on_shown_page);
  if constexpr (L::is_dos) {
    this->t.c.eax = 10, this->t.c.ebx = 10;
    this->run(L::update_pointer_background_planar);
    this->run(L::draw_pointer_svga);
    this->run(L::update_pointer_background_svga);
  }
  EXPECT_TRUE(this->calls().empty());
  EXPECT_TRUE(this->t.ports().empty());
  EXPECT_EQ(this->get(L::pointer_animation_counter), 3);
}

TYPED_TEST(PointerTest, AnimatedShapesStepEveryTwoShownFrames) {
  using L = TypeParam;
  if constexpr (!L::is_dos) this->put(L::pointer_overlay_enabled, 1);
  this->place(10, 10, 4);
  // The counter steps before the image is chosen and wraps after 7, so the first frame shown has
  // counter 0. Eight counter values at two per image make four images, and the ninth frame is back
  // at the base.
  this->put(L::pointer_animation_counter, 7);
  const u32 base = L::is_dos ? 2779 : 2790;
  EXPECT_EQ(this->shown_images(9),
            (std::vector<u32>{base, base, base + 1, base + 1, base + 2, base + 2, base + 3, base + 3, base}));
  // A hidden pointer neither steps nor draws.
  this->put(L::pointer_shown, 0);
  this->t.forget_calls();
  this->run(L::draw_pointer_on_shown_page);
  EXPECT_TRUE(this->calls().empty());
  // Nine steps from 7 end at 0, and the hidden frame must leave it there.
  EXPECT_EQ(this->get(L::pointer_animation_counter), 0);
}

TYPED_TEST(PointerTest, TheShownFramesPointerKeepsRegistersAndPutsTheColoursBack) {
  using L = TypeParam;
  this->place(33, 44, 2084);
  this->put(L::view_width, 200);
  this->put(L::view_height, 150);
  // The stubs promise to keep no registers, so poisoned values surviving in all seven compared
  // registers must have been saved and restored around the calls.
  this->t.poison_registers();
  const CpuState before = this->t.c;
  this->run(L::draw_pointer_on_shown_page);
  for (const auto r : {&CpuState::eax, &CpuState::ebx, &CpuState::ecx, &CpuState::edx, &CpuState::esi,
                       &CpuState::edi, &CpuState::ebp})
    EXPECT_EQ(this->t.c.*r, before.*r);
  EXPECT_EQ(this->get(L::view_width), 200);
  EXPECT_EQ(this->get(L::view_height), 150);
  // The colours have to go back after the drawing that relies on them, so this call must come
  // last.
  EXPECT_EQ(this->calls().back(), L::restore_remap_entries_16_31.address);
}

// DOS: the pointer of the shown page goes through slots 20 and 0 onto that
// page, at 320 x 200 or, in the alternate drivers' high resolution, the
// whole screen.
TEST(DosPointer, TheShownFramesPointerDrawsOntoTheShownPage) {
  using D = Dos;
  struct Case {
    u8 standard, size_flag, high;
    u32 width, height;
  };
  // The large size needs three things at once: no standard drivers, the size flag and high
  // resolution. Each of the first three rows breaks one of them and gets 320 x 200; the last meets
  // all and takes its height from screen_height.
  for (const Case k : {Case{1, 1, 1, 320, 200}, Case{0, 0, 1, 320, 200}, Case{0, 1, 0, 320, 200},
                       Case{0, 1, 1, 640, 400}}) {
    PointerMachine<D> p;
    // Segment 0xA001 is linear address 0xA0010, sixteen times the segment. Shown and draw pages
    // differ in each global, so drawing onto the wrong one would show up in the recorded values.
    p.put(D::shown_page_segment, 0xA001);
    p.put(D::draw_page_segment, 0xA402);
    p.put(D::draw_page_address, 0xA4020);
    p.put(D::svga_shown_base, 0x700000);
    p.put(D::svga_draw_base, 0x800000);
    p.put(D::standard_drivers_installed, k.standard);
    p.put(D::pointer_screen_size_flag, k.size_flag);
    p.put(D::high_resolution_flag, k.high);
    p.put(D::screen_height, 400);
    p.place(50, 60, 5);
    // One entry per slot call, with the globals as they stand at that moment; by the time the
    // routine returns they have been put back.
    std::vector<std::tuple<u32, u32, u32, u32, u32>> seen;
    for (const u32 k_slot : {slot::pointer_background, slot::draw_image})
      p.stub_slot(k_slot, {.body = [&](CpuState& c) {
                             seen.emplace_back(recomp::get(c, D::draw_page_segment), recomp::get(c, D::draw_page_address),
                                               recomp::get(c, D::svga_draw_base), recomp::get(c, D::view_width),
                                               recomp::get(c, D::view_height));
                           }});
    p.run(D::draw_pointer_on_shown_page);
    // Both calls must see the same page and size, because pixels kept from one page cannot serve a
    // pointer drawn on another.
    const auto expected = std::make_tuple(0xA001u, 0xA0010u, 0x700000u, k.width, k.height);
    EXPECT_EQ(seen, (std::vector<std::tuple<u32, u32, u32, u32, u32>>{expected, expected}));
    const auto draw = p.slot_calls(slot::draw_image);
    ASSERT_EQ(draw.size(), 1u);
    EXPECT_EQ(draw[0].eax & 0xFFFF, 50u);
    EXPECT_EQ(draw[0].ebx & 0xFFFF, 60u);
    EXPECT_EQ(draw[0].ecx & 0xFFFF, 5u);
    // The draw page belongs to whatever was being drawn before, so all three of its globals must
    // be back once the pointer is done.
    EXPECT_EQ(p.get(D::draw_page_segment), 0xA402);
    EXPECT_EQ(p.get(D::draw_page_address), 0xA4020u);
    EXPECT_EQ(p.get(D::svga_draw_base), 0x800000u);
  }
}

TEST(DosPointer, TheInterruptTimePointerKeepsEveryDrawingGlobal) {
  using D = Dos;
  PointerMachine<D> p;
  p.put(D::shown_page_segment, 0xA001);
  p.put(D::draw_page_segment, 0xA402);
  p.put(D::draw_page_address, 0xA4020);
  // Each global gets a different nonzero value. The drawing stub zeroes these seven, so a value
  // that was not saved, or was restored into a neighbour, fails its own check.
  p.put(D::transfer_reload_count, 0x1111);
  p.put(D::image_draw_dword_1, 0x22222222);
  p.put(D::image_draw_dword_2, 0x33333333);
  p.put(D::drawing_setup_word, 0x4444);
  p.put(D::image_draw_word_1, 0x5555);
  p.put(D::image_draw_word_2, 0x6666);
  p.put(D::image_draw_word_3, 0x7777);
  p.put(D::view_width, 272);
  p.put(D::view_height, 184);
  p.set_dword(D::clip_left.address, 12);
  p.set_dword(D::clip_top.address, 13);
  p.place(70, 80, 3);
  // What the drawing changes while it runs.
  std::vector<u32> during;
  // Records what the drawing sees, then spoils the globals as a drawing routine might, so that
  // their later values prove a restore and not mere lack of change.
  p.stub(D::draw_image_planar, {.body = [&](CpuState& c) {
                                  during = {recomp::get(c, D::draw_page_segment), recomp::get(c, D::draw_page_address),
                                            recomp::get(c, D::view_width), recomp::get(c, D::view_height),
                                            recomp::rd32(c, D::clip_left.address), recomp::rd32(c, D::clip_top.address)};
                                  recomp::put(c, D::transfer_reload_count, 0);
                                  recomp::put(c, D::image_draw_dword_1, 0);
                                  recomp::put(c, D::image_draw_dword_2, 0);
                                  recomp::put(c, D::drawing_setup_word, 0);
                                  recomp::put(c, D::image_draw_word_1, 0);
                                  recomp::put(c, D::image_draw_word_2, 0);
                                  recomp::put(c, D::image_draw_word_3, 0);
                                },
                                .kept = kept_registers::none});
  p.t.poison_registers();
  const CpuState before = p.t.c;
  p.run(D::draw_pointer_keeping_vga_state);
  // During the drawing the page is the shown one, the view is the full 320 x 200 and the clipping
  // corner is 0, 0. An interrupted drawing's smaller view would otherwise cut the pointer off.
  EXPECT_EQ(during, (std::vector<u32>{0xA001, 0xA0010, 320, 200, 0, 0}));
  EXPECT_EQ(p.calls_of(D::draw_image_planar)[0].ecx & 0xFFFF, 2743u);
  // The order matters: the VGA write state is saved before the first access to the screen, the
  // background is taken before the image covers it, and the two restores undo the saves in reverse
  // order.
  EXPECT_EQ(p.calls(), (std::vector<u32>{D::save_remap_entries_16_31.address, player_routine_address(0),
                                         D::save_vga_write_state.address, slot_stub_address(slot::pointer_background),
                                         D::draw_image_planar.address, D::restore_vga_write_state.address,
                                         D::restore_remap_entries_16_31.address}));
  EXPECT_EQ(p.slot_calls(slot::pointer_background)[0].eax & 0xFFFF, 70u);
  EXPECT_EQ(p.get(D::transfer_reload_count), 0x1111);
  EXPECT_EQ(p.get(D::image_draw_dword_1), 0x22222222u);
  EXPECT_EQ(p.get(D::image_draw_dword_2), 0x33333333u);
  EXPECT_EQ(p.get(D::drawing_setup_word), 0x4444);
  EXPECT_EQ(p.get(D::image_draw_word_1), 0x5555);
  EXPECT_EQ(p.get(D::image_draw_word_2), 0x6666);
  EXPECT_EQ(p.get(D::image_draw_word_3), 0x7777);
  EXPECT_EQ(p.get(D::draw_page_segment), 0xA402);
  EXPECT_EQ(p.get(D::draw_page_address), 0xA4020u);
  EXPECT_EQ(p.get(D::view_width), 272);
  EXPECT_EQ(p.get(D::view_height), 184);
  EXPECT_EQ(p.dword(D::clip_left.address), 12u);
  EXPECT_EQ(p.dword(D::clip_top.address), 13u);
  for (const auto r : {&CpuState::eax, &CpuState::ebx, &CpuState::ecx, &CpuState::edx, &CpuState::esi,
                       &CpuState::edi, &CpuState::ebp})
    EXPECT_EQ(p.t.c.*r, before.*r);
  // A hidden pointer only has its background updated.
  p.put(D::pointer_shown, 0);
  // With the log emptied, what follows belongs to the hidden run alone. The background step must
  // still run there, because it is what takes an already drawn pointer off the screen.
  p.t.forget_calls();
  p.run(D::draw_pointer_keeping_vga_state);
  EXPECT_TRUE(p.calls_of(D::draw_image_planar).empty());
  EXPECT_EQ(p.slot_calls(slot::pointer_background).size(), 1u);
}

// The planar background over the machine's VGA: 5 bytes (20 pixels) from
// the pointer's 4-pixel column, 16 rows cut at row 200, taken from the
// shown page and put back where it was taken.
class PlanarBackgroundTest : public ::testing::Test, public PointerMachine<Dos> {
 protected:
  static constexpr u32 shown = 0xA0010;
  // The routine finds its rows through the offset table, so the table has to be filled. In one
  // plane the pattern i * 7 + p repeats only after 256 bytes, so a copy from a nearby wrong byte
  // or plane does not match.
  PlanarBackgroundTest() {
    unchain_vga();
    put(Dos::shown_page_segment, 0xA001);
    for (u32 y = 0; y < 200; ++y) set_dword(Dos::planar_row_offsets + 4 * y, y * planar_row_bytes);
    for (u32 i = 0; i < planar_page_bytes; ++i)
      for (u32 p = 0; p < 4; ++p) set_plane_byte(shown + i, p, static_cast<u8>(i * 7 + p));
  }
  // Rows are packed five bytes apart where they are kept, with no gap for the rest of the screen
  // row. Like the screen, each address holds four planes.
  u8 held(u32 row, u32 b, u32 p) { return plane_byte(planar::pointer_background_address + 5 * row + b, p); }
  u8 shown_byte(u32 x, u32 y, u32 p) { return plane_byte(shown + y * planar_row_bytes + x / 4, p); }
  // Takes signed coordinates, so that a position left of the screen can be passed. The marked
  // upper halves and the ECX value let a test see what the routine keeps.
  void update(i16 x, i16 y) {
    t.c.eax = 0xAAAA0000u | static_cast<u16>(x);
    t.c.ebx = 0xBBBB0000u | static_cast<u16>(y);
    t.c.ecx = 0xCCCC1234u;
    run(Dos::update_pointer_background_planar);
  }
};

TEST_F(PlanarBackgroundTest, TheRowsHeldStopAtTheScreensLastRow) {
  // y, rows held (0: nothing set aside).
  for (const auto& [y, rows] : {std::pair{0, 16}, {184, 16}, {190, 10}, {199, 1}, {200, 0}, {230, 0}}) {
    // Clearing the saved flag makes each position a fresh capture, with nothing to put back first.
    // The 0x55 is no valid row count, so a count that was not written would be noticed.
    put(Dos::pointer_background_saved, 0);
    put(Dos::pointer_background_rows, 0x55);
    update(21, static_cast<i16>(y));
    EXPECT_EQ(get(Dos::pointer_background_saved), rows ? 1 : 0) << y;
    if (!rows) continue;
    EXPECT_EQ(get(Dos::pointer_background_rows), rows) << y;
    // x 21 lies in byte 21 / 4 = 5, so the block starts at pixel 20. At y 190 ten rows remain
    // above row 200, and at 199 just one.
    EXPECT_EQ(get(Dos::pointer_background_address), shown + y * planar_row_bytes + 5) << y;
    for (u32 r = 0; r < static_cast<u32>(rows); ++r)
      for (u32 b = 0; b < 5; ++b)
        for (u32 p = 0; p < 4; ++p) ASSERT_EQ(held(r, b, p), shown_byte(20 + 4 * b, y + r, p)) << y << " " << r;
  }
  EXPECT_EQ(t.c.eax, 0xAAAA0000u | 21);
  EXPECT_EQ(t.c.ecx, 0xCCCC1234u);
  // The two low bits of graphics register 5 are the write mode. Mode 1 copies the latches, so one
  // byte move carries all four planes, provided the map mask lets all four through.
  EXPECT_EQ(vga_state().graphics.get(5, 0) & 3, 1);
  EXPECT_EQ(vga_state().sequencer.get(2, 0), 0x0F);
}

TEST_F(PlanarBackgroundTest, AMovePutsTheOldPixelsBackAndKeepsTheNewOnes) {
  // x -6 is held as 0, while the caller's EAX keeps its negative value.
  update(-6, 30);
  EXPECT_EQ(get(Dos::pointer_background_x), 0);
  EXPECT_EQ(get(Dos::pointer_background_y), 30);
  EXPECT_EQ(t.c.eax, 0xAAAA0000u | 0xFFFA) << "EAX is kept whole";
  // The pointer drawn over the pixels held.
  for (u32 r = 0; r < 16; ++r)
    for (u32 b = 0; b < 5; ++b)
      for (u32 p = 0; p < 4; ++p) set_plane_byte(shown + (30 + r) * planar_row_bytes + b, p, 0xEE);
  // Read before the pointer gets there, to compare with what is kept at the end.
  const u8 under_new_place = shown_byte(100, 100, 2);
  // Unchanged: nothing happens, even with the pointer hidden.
  put(Dos::pointer_shown, 0);
  // 0 is the position already held, since -6 was stored as 0. The routine compares against that
  // and returns early, so 0xEE stays on the screen.
  update(0, 30);
  EXPECT_EQ(shown_byte(0, 30, 0), 0xEE);
  EXPECT_EQ(get(Dos::pointer_background_saved), 1);
  // Moved: put back; hidden, nothing new held.
  update(100, 100);
  // The first and last bytes of the block are checked: plane 0 at pixel 0 of row 30, and plane 3
  // at pixel 16 of row 45, fifteen rows down. Both must be back to the pattern.
  EXPECT_EQ(shown_byte(0, 30, 0), static_cast<u8>((30 * planar_row_bytes) * 7));
  EXPECT_EQ(shown_byte(16, 45, 3), static_cast<u8>((45 * planar_row_bytes + 4) * 7 + 3));
  EXPECT_EQ(get(Dos::pointer_background_saved), 0);
  put(Dos::pointer_shown, 1);
  // The position has not changed since the last call, but nothing is held, so the pointer now
  // shown must have its background taken.
  update(100, 100);
  EXPECT_EQ(get(Dos::pointer_background_saved), 1);
  EXPECT_EQ(held(0, 0, 2), under_new_place);
}

TEST(DosPointer, TheSvgaPointerKeepsTheBlittersAndSelectsItsBankAgain) {
  using D = Dos;
  PointerMachine<D> p;
  p.stub(D::set_svga_bank);
  // Five different values for the blitter's five dwords. The drawing stub zeroes them, standing
  // for an image drawn in the middle of another blit.
  for (u32 k = 0; k < 5; ++k) p.set_dword(D::banked_blitter_state + 4 * k, 0x100 + k);
  p.put(D::svga_current_bank, 3);
  p.put(D::svga_draw_base, 0x800000);
  p.put(D::svga_shown_base, 0x700000);
  p.put(D::screen_height, 480);
  p.put(D::view_width, 320);
  p.put(D::view_height, 200);
  p.set_dword(D::clip_left.address, 5);
  p.place(8, 9, 5);
  std::vector<u32> during;
  // While the pointer is drawn, the bank number reads 0xFFFF and not 3. The stub then leaves 7
  // behind, so the old bank has to be selected again and not merely remembered.
  p.stub_slot(slot::draw_image_alt, {.body = [&](CpuState& c) {
                                       during = {recomp::get(c, D::svga_draw_base), recomp::get(c, D::view_width),
                                                 recomp::get(c, D::view_height), recomp::rd32(c, D::clip_left.address),
                                                 recomp::get(c, D::svga_current_bank)};
                                       for (u32 k = 0; k < 5; ++k) recomp::wr32(c, D::banked_blitter_state + 4 * k, 0);
                                       recomp::put(c, D::svga_current_bank, 7);
                                     }});
  p.t.poison_registers();
  const CpuState before = p.t.c;
  p.run(D::draw_pointer_svga);
  EXPECT_EQ(during, (std::vector<u32>{0x700000, 640, 480, 0, 0xFFFF}));
  // The bank is selected through the routine, once, with the number saved at the start. The blit
  // that was interrupted then goes on in the bank it expects.
  ASSERT_EQ(p.calls_of(D::set_svga_bank).size(), 1u);
  EXPECT_EQ(p.calls_of(D::set_svga_bank)[0].eax, 3u);
  for (u32 k = 0; k < 5; ++k) EXPECT_EQ(p.dword(D::banked_blitter_state + 4 * k), 0x100 + k);
  EXPECT_EQ(p.get(D::svga_draw_base), 0x800000u);
  EXPECT_EQ(p.get(D::view_width), 320);
  EXPECT_EQ(p.dword(D::clip_left.address), 5u);
  EXPECT_EQ(p.t.c.eax, before.eax);
  EXPECT_EQ(p.t.c.esi, before.esi);
  // The VESA driver's screen gets no pointer from here.
  p.put(D::svga_driver_index, 27);
  // With the log emptied, driver index 27 must lead to no call at all, not even the preparation of
  // the image.
  p.t.forget_calls();
  p.run(D::draw_pointer_svga);
  EXPECT_TRUE(p.calls().empty());
}

TEST(DosPointer, TheSvgaBackgroundIsImage7462CapturedAndDrawnBack) {
  using D = Dos;
  PointerMachine<D> p;
  constexpr u32 image = 0x300000;
  // The kept pixels live in an ordinary image slot, number 7462, which is beyond the table count
  // of 7000. The count must therefore be raised while that image is drawn.
  p.set_dword(D::image_pointer_table + 4 * 7462, image);
  p.put(D::image_table_count, 7000);
  p.put(D::screen_height, 400);
  p.put(D::svga_draw_base, 0x800000);
  p.put(D::view_width, 320);
  for (u32 k = 0; k < 5; ++k) p.set_dword(D::capture_block_state + 4 * k, 0x900 + k);
  p.stub(D::capture_screen_block_16, {.body = [&](CpuState& c) {
    for (u32 k = 0; k < 5; ++k) recomp::wr32(c, D::capture_block_state + 4 * k, 0);
  }});
  std::vector<u32> during;
  p.stub_slot(slot::draw_image, {.body = [&](CpuState& c) {
                                   during = {recomp::get(c, D::svga_draw_base), recomp::get(c, D::image_table_count),
                                             recomp::ax(c), recomp::bx(c), recomp::cx(c)};
                                 }});
  // The low word is -2, which is captured as x 0, yet the caller gets EAX back as it was. EDX is
  // not kept and ends as the screen height.
  p.t.c.eax = 0x11110000u | 0xFFFE, p.t.c.ebx = 77, p.t.c.ecx = 0x4444;
  p.run(D::update_pointer_background_svga);
  ASSERT_EQ(p.calls_of(D::capture_screen_block_16).size(), 1u);
  // The capture writes 18 bytes into the image, not at its start.
  EXPECT_EQ(p.calls_of(D::capture_screen_block_16)[0].esi, image + 18);
  EXPECT_EQ(p.calls_of(D::capture_screen_block_16)[0].eax, 0u) << "a negative x is 0";
  // The page is remembered with the pixels, because the draw page may have changed by the time
  // they are put back.
  EXPECT_EQ(p.get(D::pointer_background_target), 0x800000u);
  EXPECT_EQ(p.t.c.edx, 400u);
  EXPECT_EQ(p.t.c.eax, 0x1111FFFEu);
  EXPECT_EQ(p.t.c.ecx, 0x4444u);
  for (u32 k = 0; k < 5; ++k) EXPECT_EQ(p.dword(D::capture_block_state + 4 * k), 0x900 + k);
  EXPECT_EQ(p.get(D::view_width), 320);
  // Moved, on another drawing page: drawn back onto the page it came from.
  p.put(D::svga_draw_base, 0x700000);
  // Hidden before the move, so the old pixels are drawn back and no new ones are captured.
  p.put(D::pointer_shown, 0);
  p.t.c.eax = 5, p.t.c.ebx = 6;
  p.run(D::update_pointer_background_svga);
  // Drawn at 0, 77, where the pixels came from, on the remembered page 0x800000 and with the count
  // raised to 7466. Afterwards the count and the draw page are as the caller left them.
  EXPECT_EQ(during, (std::vector<u32>{0x800000, 7466, 0, 77, 7462}));
  EXPECT_EQ(p.get(D::image_table_count), 7000);
  EXPECT_EQ(p.get(D::svga_draw_base), 0x700000u);
  EXPECT_EQ(p.get(D::pointer_background_saved), 0);
  // The log was not emptied, so one capture in all means the second call made none.
  EXPECT_EQ(p.calls_of(D::capture_screen_block_16).size(), 1u);
}

TEST(DosPointer, AnSvgaFlipHandsThePointerOverWithInterruptsOff) {
  using D = Dos;
  PointerMachine<D> p;
  // The pointer must read as hidden while the pages are swapped, so that a pointer drawn from an
  // interrupt stays off pages that are changing places.
  p.stub(D::swap_svga_pages, {.body = [&](CpuState& c) { EXPECT_EQ(recomp::get(c, D::pointer_shown), 0); },
                              .kept = kept_registers::none});
  std::vector<std::pair<u32, u8>> slots;
  for (const u32 k : {slot::pointer_background, slot::pointer_hand_off})
    p.stub_slot(k, {.body = [&, k](CpuState& c) {
                      // Both slots must run with interrupts off and the pointer marked shown
                      // again. A tick in between could otherwise draw it when half handed over.
                      slots.emplace_back(k, c.interrupts_disabled);
                      EXPECT_EQ(recomp::get(c, D::pointer_shown), 1);
                    }});
  p.put(D::pointer_background_saved, 1);
  // Five ticks are already more than the one asked for in AL, so the wait ends at once and no
  // timer is needed.
  p.put(D::frame_tick_counter, 5);
  p.t.poison_registers();
  p.t.c.eax = 0x11110001u;
  const CpuState before = p.t.c;
  p.run(D::flip_svga_pages_and_wait);
  EXPECT_EQ(slots, (std::vector<std::pair<u32, u8>>{{slot::pointer_background, 1}, {slot::pointer_hand_off, 1}}));
  EXPECT_EQ(p.slot_calls(slot::pointer_background)[0].eax, 0u);
  // 0xFFFFFD44 is -700, far above the screen. Moving the background there puts the old pixels back
  // and leaves no rows to keep.
  EXPECT_EQ(p.slot_calls(slot::pointer_background)[0].ebx, 0xFFFFFD44u);
  // The stubbed slot does not touch the flag, so it is the flip itself that clears it.
  EXPECT_EQ(p.get(D::pointer_background_saved), 0);
  EXPECT_EQ(p.t.c.interrupts_disabled, 0);
  // The ticks counted are reported as the frame's length, and the counter starts again from 0 for
  // the next frame.
  EXPECT_EQ(p.get(D::last_frame_ticks), 5);
  EXPECT_EQ(p.get(D::frame_tick_counter), 0);
  EXPECT_EQ(p.t.c.eax, before.eax);
  EXPECT_EQ(p.t.c.ebx, before.ebx);
}

TYPED_TEST(PointerTest, TheFrameWaitsForMoreThanItsTicks) {
  using L = TypeParam;
  if constexpr (L::is_dos) {
    this->stub(L::swap_svga_pages);
  } else {
    this->stub(L::present_frame, {.body = {}, .kept = kept_registers::callee_saved});
  }
  this->tick_at_service_points();
  // Marks service as due from the start, so the first service point reached looks at the timers.
  recomp::service_due.store(1);
  // AL, the counter at the call; the ticks counted.
  for (const auto& [al, counter, ticks] : {std::tuple{0, 0, 2}, {1, 0, 2}, {3, 1, 4}, {1, 5, 5}}) {
    this->put(L::frame_tick_counter, counter);
    this->t.c.eax = 0x22222200u | al;
    this->run(L::flip_svga_pages_and_wait);
    EXPECT_EQ(this->get(L::last_frame_ticks), ticks) << al << " " << counter;
    EXPECT_EQ(this->get(L::frame_tick_counter), 0);
    // Windows returns the tick count in AL, DOS gives AL back unchanged, and the upper 24 bits
    // survive in both.
    EXPECT_EQ(this->t.c.eax, 0x22222200u | (L::is_dos ? al : ticks));
    if constexpr (L::is_dos) {
      EXPECT_EQ(this->get(L::scaler_frame_flag), 0);
    }
  }
}

// Windows: the display layer gets the image, and with the overlay the
// position and the player's type.
TEST(WindowsPointer, ThePresentsPointerHandsItsImageOverWhenShown) {
  using W = Win;
  PointerMachine<W> p;
  p.place(12, 13, 3000);
  p.t.poison_registers();
  const CpuState before = p.t.c;
  p.run(W::draw_pointer_keeping_vga_state);
  ASSERT_EQ(p.calls_of(W::set_pointer_image).size(), 1u);
  EXPECT_EQ(p.calls_of(W::set_pointer_image)[0].arguments[0], 3000u);
  EXPECT_EQ(p.calls().back(), W::restore_remap_entries_16_31.address);
  // These three registers are the ones the display layer's routine need not keep, so their
  // survival shows that the pointer code saves them.
  EXPECT_EQ(p.t.c.eax, before.eax);
  EXPECT_EQ(p.t.c.ecx, before.ecx);
  EXPECT_EQ(p.t.c.edx, before.edx);
  // Hidden: still prepared, not handed over; the second entry skips the
  // suspension test.
  p.put(W::pointer_shown, 0);
  p.put(W::pointer_suspended, 1);
  p.place(12, 13, 2084);
  // Clears the log of the shown run. In the hidden one the player's routine and the image choice
  // still happen, the latter giving 0 for shape 2084.
  p.t.forget_calls();
  p.run(W::draw_pointer_keeping_vga_state_after_test);
  EXPECT_TRUE(p.calls_of(W::set_pointer_image).empty());
  EXPECT_EQ(p.calls_of(player_routine_address(0)).size(), 1u);
  EXPECT_EQ(p.get(W::pointer_image_choice) & 0xFFFF, 0u);
}

TEST(WindowsPointer, TheOverlayTakesPositionAndPlayerTypeAtFullScreenSize) {
  using W = Win;
  PointerMachine<W> p;
  p.put(W::local_player_type, 6);
  p.put(W::view_width, 272);
  p.put(W::view_height, 184);
  p.place(300, 400, 45);
  std::vector<u32> during;
  // The view size is read inside the call because it is put back before the routine returns.
  p.stub(W::set_pointer_image, {.body = [&](CpuState& c) {
                                  during = {recomp::get(c, W::view_width), recomp::get(c, W::view_height)};
                                },
                                .kept = kept_registers::callee_saved});
  p.run(W::draw_pointer_on_shown_page);
  EXPECT_TRUE(p.calls_of(W::set_pointer_image).empty()) << "no overlay, no hand-over";
  // Even without the overlay the animation steps and the image is chosen: counter 1 gives 2762 +
  // 0. The next run has counter 2 and hands over 2762 + 1 = 2763.
  EXPECT_EQ(p.get(W::pointer_animation_counter), 1);
  EXPECT_EQ(p.get(W::pointer_image_choice), 2762u);
  p.put(W::pointer_overlay_enabled, 1);
  p.run(W::draw_pointer_on_shown_page);
  // The view of 272 x 184 is widened to the full screen for the hand-over, and must be back
  // afterwards for the drawing that set it.
  EXPECT_EQ(during, (std::vector<u32>{640, 480}));
  EXPECT_EQ(p.calls_of(W::set_pointer_image)[0].arguments[0], 2763u);
  EXPECT_EQ(p.get(W::pointer_overlay_x), 300u);
  EXPECT_EQ(p.get(W::pointer_overlay_y), 400u);
  EXPECT_EQ(p.get(W::pointer_overlay_player_type), 6u);
  // Set along with the position and player type, so that whoever reads them can tell there is
  // something new.
  EXPECT_EQ(p.get(W::pointer_overlay_changed), 1u);
  EXPECT_EQ(p.get(W::view_width), 272);
  EXPECT_EQ(p.get(W::view_height), 184);
}

}  // namespace
}  // namespace kolv::testing
