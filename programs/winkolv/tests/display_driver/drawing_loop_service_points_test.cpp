// The service points that the display driver's loops pass: one per further
// octant step of a circle, one per further row of a planar fill, one per
// read of the retrace waits, one per tick of the frame wait.
#include <tuple>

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

// The DOS planar fill stores its rows one by one: a service point before
// each row after the first. DL counts the rows, so an empty height gives 256.
TEST(DrawingLoopServicePointsDos, ThePlanarFillPassesAPointPerFurtherRow) {
  PlanarPageMachine p(0);
  // top, bottom, rows
  const std::tuple<u32, u32, std::size_t> cases[] = {{10, 11, 1}, {10, 12, 2}, {0, 8, 8}, {68, 124, 56}, {20, 20, 256}};
  for (const auto& [top, bottom, rows] : cases) {
    p.t.c.eax = 36, p.t.c.ebx = top, p.t.c.ecx = 60, p.t.c.edx = bottom, p.t.c.ebp = 20;
    p.t.count_service_points();
    p.run(Dos::fill_rectangle_planar);
    p.t.stop_counting_service_points();
    EXPECT_EQ(p.t.service_points(), rows - 1) << top << " " << bottom;
    p.t.forget_service_points();
  }
}

}  // namespace
}  // namespace kolv::testing
