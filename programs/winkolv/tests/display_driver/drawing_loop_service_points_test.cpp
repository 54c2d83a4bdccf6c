// The service points that the display driver's loops pass: one per further
// octant step of a circle, one per row of a planar fill or page copy, one
// per read of the retrace waits, one per tick of the frame wait, one per
// further row of each part of a planar rectangle and per further pixel of a
// planar line.
#include <tuple>

#include "../core_services/service_point_counts.h"
#include "driver_fixture.h"

namespace kolv::testing {
namespace {

template <class L>
class DrawingLoopServicePoints : public DriverTest<L> {
 protected:
  DrawingLoopServicePoints() { this->stub_all_slots(); }
};
TYPED_TEST_SUITE(DrawingLoopServicePoints, Releases);

// A circle walks one octant; the walk passes the service point before each
// step after the first.
TYPED_TEST(DrawingLoopServicePoints, ACircleStepsOnePointPerFurtherOctantStep) {
  using L = TypeParam;
  this->put(L::view_width, 272);
  this->put(L::view_height, 184);
  this->put(L::camera_x, 1000);
  this->put(L::camera_y, 2000);
  // radius, octant steps
  const std::pair<u16, std::size_t> cases[] = {{0, 1}, {1, 1}, {2, 2}, {10, 8}, {0x8005, 1}};
  for (const recomp::Routine r : {L::draw_circle, L::draw_dotted_circle}) {
    for (const u8 phase : {0, 5}) {
      this->put(L::circle_dot_phase, phase);
      for (const auto& [radius, steps] : cases) {
        this->t.c.eax = 1100, this->t.c.ebx = 2050, this->t.c.ebp = radius, this->t.c.ecx = 0x2A;
        this->t.count_service_points();
        this->run(r);
        EXPECT_EQ(this->t.service_points(), steps - 1) << std::hex << r.address << " radius " << radius;
        this->t.stop_counting_service_points();
        this->t.forget_service_points();
      }
    }
  }
}

// Three loops that wait on the machine: the two retrace loops read the
// input status once per pass.
TYPED_TEST(DrawingLoopServicePoints, TheRetraceWaitPassesAPointForEachFurtherRead) {
  using L = TypeParam;
  // The answers of the input status port; the reads of the first loop (until
  // a retrace) and of the second (until it ends).
  const std::tuple<std::vector<u32>, std::size_t, std::size_t> cases[] = {
      {{8, 0}, 1, 1},
      {{8, 8, 0}, 1, 2},
      {{0, 8, 0}, 2, 1},
      {{0, 1, 0, 0, 0, 8, 9, 8, 8, 0}, 6, 4},
  };
  for (const auto& [script, first, second] : cases) {
    this->t.forget_ports();
    this->t.script_port(vga::input_status, script);
    this->t.count_service_points();
    this->run(L::wait_for_retrace_end);
    this->t.stop_counting_service_points();
    EXPECT_EQ(this->port_accesses(vga::input_status).size(), script.size());
    EXPECT_GE(this->t.service_points(), (first - 1) + (second - 1)) << script.size();
    EXPECT_LE(this->t.service_points(), first + second) << script.size();
    this->t.forget_service_points();
  }
}

// The frame wait turns until the timer tick, which runs at its service
// point, has counted more ticks than AL (0 counting as 1).
TYPED_TEST(DrawingLoopServicePoints, TheFrameWaitTurnsOncePerTickItWaitsFor) {
  using L = TypeParam;
  if constexpr (L::is_dos) {
    this->stub(L::swap_svga_pages);
  } else {
    this->stub(L::present_frame, {.body = {}, .kept = kept_registers::callee_saved});
  }
  std::vector<recomp::Routine> routines = {L::flip_svga_pages_and_wait};
  if constexpr (!L::is_dos) routines.push_back(L::flip_svga_pages_and_wait_2);
  // AL, the counter at the call, the ticks the wait lets pass.
  const std::tuple<u8, u8, std::size_t> cases[] = {{0, 0, 2}, {1, 0, 2}, {1, 1, 1}, {3, 0, 4}, {12, 2, 11}};
  for (const recomp::Routine r : routines) {
    for (const auto& [al, counter, ticks] : cases) {
      this->put(L::frame_tick_counter, counter);
      this->t.c.eax = al;
      this->t.count_service_points([](CpuState& c) {
        recomp::put(c, L::frame_tick_counter, recomp::get(c, L::frame_tick_counter) + 1);
      });
      this->run(r);
      EXPECT_EQ(this->t.service_points(), ticks) << std::hex << r.address << " " << int{al} << " " << int{counter};
      EXPECT_EQ(this->get(L::last_frame_ticks), counter + ticks);
      this->t.stop_counting_service_points();
      this->t.forget_service_points();
    }
    // Already past the minimum: the test comes before any wait in the
    // Windows copies, the DOS loop's first pass may be counted.
    this->put(L::frame_tick_counter, 5);
    this->t.c.eax = 1;
    this->t.count_service_points();
    this->run(r);
    EXPECT_LE(this->t.service_points(), L::is_dos ? 1u : 0u);
    this->t.stop_counting_service_points();
    this->t.forget_service_points();
  }
}

// The DOS planar fill stores its rows one by one, a service point with each
// row's jump back.
std::size_t planar_fill_points(u32 top, u32 bottom) {
  PlanarPageMachine p(0);
  p.t.c.eax = 36, p.t.c.ebx = top, p.t.c.ecx = 60, p.t.c.edx = bottom, p.t.c.ebp = 20;
  p.t.count_service_points();
  p.run(Dos::fill_rectangle_planar);
  p.t.stop_counting_service_points();
  return p.t.service_points();
}

TEST(DrawingLoopServicePointsDos, ThePlanarFillPassesAPointPerRow) {
  // top, bottom, rows
  const std::tuple<u32, u32, std::size_t> cases[] = {{10, 11, 1}, {10, 12, 2}, {0, 8, 8}, {68, 124, 56}};
  for (const auto& [top, bottom, rows] : cases) {
    const std::size_t points = planar_fill_points(top, bottom);
    EXPECT_GE(points, rows - 1) << top << " " << bottom;
    EXPECT_LE(points, rows) << top << " " << bottom;
  }
}

// An empty height would count DL down from 0 through 256 rows, past the
// rectangle; the fill draws nothing then, and turns no row loop.
TEST(DrawingLoopServicePointsDos, AnEmptyHeightTurnsNoRowLoop) {
  EXPECT_EQ(planar_fill_points(20, 20), 0u);
}

// The planar page copies of the DOS release: 200 rows to an 80-byte page,
// and the view column of 184 rows kept and put back.
TEST(DrawingLoopServicePointsDos, ThePageAndColumnCopiesPassAPointPerRow) {
  DriverMachine<Dos> d;
  d.stub_slot(slot::begin_direct_drawing);
  d.unchain_vga();
  d.put(Dos::shown_page_segment, 0xA001);
  d.put(Dos::draw_page_segment, 0xA402);
  d.put(Dos::short_view_flag, 1);
  const auto points = [&d](recomp::Routine r) {
    d.t.forget_service_points();
    d.t.count_service_points();
    d.run(r);
    d.t.stop_counting_service_points();
    return d.t.service_points();
  };
  d.t.c.esi = 0xA0010, d.t.c.edi = 0xA8000;
  const std::size_t page = points(Dos::copy_page_to_80_byte_rows);
  EXPECT_GE(page, 199u);
  EXPECT_LE(page, 200u);
  d.t.c.eax = 102;
  const std::size_t saved = points(Dos::save_view_column);
  EXPECT_GE(saved, 183u);
  EXPECT_LE(saved, 184u);
  const std::size_t restored = points(Dos::restore_view_column);
  EXPECT_GE(restored, 183u);
  EXPECT_LE(restored, 184u);
  // With pixel scrolling neither copy runs.
  d.put(Dos::pixel_scroll_enabled, 1);
  d.t.c.eax = 102;
  EXPECT_EQ(points(Dos::save_view_column), 0u);
  EXPECT_EQ(points(Dos::restore_view_column), 0u);
}


// The blinking block's copies of 13 rows of 20 bytes between the page and
// its buffers: a point per further byte of a row and per further row.
TEST(DrawingLoopServicePointsDos, TheBlinkBlockCopiesPassPointsPerRowAndByte) {
  PlanarPageMachine p(0);
  p.put(Dos::shown_page_segment, 0xA001);
  p.put(Dos::background_colour_flag, 0);
  const auto points = [&p](recomp::Routine r) {
    p.t.forget_service_points();
    p.t.count_service_points();
    p.run(r);
    p.t.stop_counting_service_points();
    return p.t.service_points();
  };
  // Per row [18, 19] for the bytes after the first, and [12, 13] for the rows.
  constexpr std::size_t low = 13 * 18 + 12, high = 13 * 19 + 13;
  for (const auto& [save, restore] : {std::pair{Dos::save_block_to_buffer_a, Dos::restore_block_from_buffer_a},
                                      {Dos::save_block_to_buffer_b, Dos::restore_block_from_buffer_b}}) {
    p.t.c.eax = 120, p.t.c.ebx = 132;
    const std::size_t saved = points(save);
    EXPECT_GE(saved, low) << std::hex << save.address;
    EXPECT_LE(saved, high) << std::hex << save.address;
    const std::size_t restored = points(restore);
    EXPECT_GE(restored, low) << std::hex << restore.address;
    EXPECT_LE(restored, high) << std::hex << restore.address;
  }
}

// The planar pointer background: up to 16 rows set aside from the shown
// page, and put back when the pointer has moved.
TEST(DrawingLoopServicePointsDos, ThePointerBackgroundPassesAPointPerRow) {
  PlanarPageMachine p(0);
  p.put(Dos::shown_page_segment, 0xA001);
  p.put(Dos::pointer_suspended, 0);
  p.put(Dos::pointer_shown, 1);
  const auto points = [&p](u16 x, u16 y) {
    p.t.c.eax = x, p.t.c.ebx = y;
    p.t.forget_service_points();
    p.t.count_service_points();
    p.run(Dos::update_pointer_background_planar);
    p.t.stop_counting_service_points();
    return p.t.service_points();
  };
  // Where the background was held (rows, 0 = none), the new point; the rows
  // put back and the rows set aside.
  struct Case {
    u8 held;
    u16 x, y;
    std::size_t back, aside;
  };
  const Case cases[] = {{0, 50, 60, 0, 16}, {0, 50, 190, 0, 10}, {0, 50, 199, 0, 1},
                        {16, 80, 60, 16, 16}, {10, 80, 60, 10, 16}, {16, 80, 195, 16, 5}};
  for (const Case& k : cases) {
    p.put(Dos::pointer_background_saved, k.held != 0 ? 1 : 0);
    p.put(Dos::pointer_background_rows, k.held);
    p.put(Dos::pointer_background_address, 0xA0010 + 82 * 30);
    p.put(Dos::pointer_background_x, 1);
    p.put(Dos::pointer_background_y, 1);
    const std::size_t n = points(k.x, k.y);
    const std::size_t loops = (k.back != 0) + (k.aside != 0);
    EXPECT_GE(n, k.back + k.aside - loops) << k.x << " " << k.y;
    EXPECT_LE(n, k.back + k.aside) << k.x << " " << k.y;
    EXPECT_EQ(p.get(Dos::pointer_background_rows), k.aside);
  }
}

// The planar rectangles and line: a fill's left column, its rows of whole
// groups and its right column each pass a point per further row; the line a
// point per further pixel. A rectangle that stores nothing turns no loop.
TEST(DrawingLoopServicePointsDos, ThePlanarRectanglesAndLinePassAPointPerRowOrPixel) {
  PlanarPageMachine p(0);
  constexpr u32 table = 0x100000;
  struct Case {
    recomp::Routine routine;
    u32 ax, bx, cx, dx;
    std::size_t turns, loops;
  };
  const auto exact = Dos::fill_exact_rectangle_planar, rows = Dos::fill_row_coloured_rectangle_planar,
             line = Dos::draw_line_planar;
  const Case cases[] = {
      {exact, 1, 2, 23, 9, 21, 3},   // three parts of 7 rows
      {exact, 4, 0, 12, 5, 5, 1},    // whole groups only
      {exact, 5, 0, 6, 4, 4, 1},     // the left group only
      {exact, 4, 5, 12, 5, 0, 0},    // no rows
      {exact, 4, 0, 8, 256, 0, 0},   // too many rows
      {rows, 2, 4, 11, 7, 9, 3},
      {rows, 1, 0, 3, 6, 6, 1},
      {line, 0, 0, 3, 0, 4, 1},
      {line, 0, 0, 0, 5, 6, 1},
      {line, 2, 9, 9, 6, 8, 1},
      {line, 10, 10, 10, 10, 0, 0},  // one point, drawn by a slot
  };
  for (const Case& k : cases) {
    p.t.c.eax = k.ax, p.t.c.ebx = k.bx, p.t.c.ecx = k.cx, p.t.c.edx = k.dx;
    p.t.c.ebp = k.routine.address == rows.address ? table : 0x2C;
    p.t.forget_service_points();
    const std::size_t n = count_service_points_of(p, k.routine);
    EXPECT_TRUE(passes_each_turn(n, k.turns, k.loops))
        << std::hex << k.routine.address << std::dec << " " << k.ax << "," << k.bx << " - " << k.cx << "," << k.dx;
  }
}

}  // namespace
}  // namespace kolv::testing
