// Dotted polylines and clipped circles over both releases: where the dots
// fall along a path, how the countdown carries between segments and the
// phase between frames, the step routine each direction chooses, and the
// circle's points clipped to the clip rectangle.
#include <utility>

#include "display_driver/driver.h"
#include "driver_fixture.h"

namespace kolv::testing {
namespace {

using Points = std::vector<std::pair<i32, i32>>;

// Fixture for the line tests. The plotting slot is a recording stub, so dots are read back from
// its calls instead of from a screen.
template <class L>
class DottedLineTest : public DriverTest<L> {
 protected:
  static constexpr u32 points_address = 0x00600000;

  DottedLineTest() {
    this->stub_all_slots();
    this->put(L::view_width, 272);
    this->put(L::view_height, 184);
    // The words after the four fields are cleared so that a 32-bit read of a size or camera
    // position gives the same number as a 16-bit one.
    this->set_word(L::view_width.address + 2, 0);
    this->set_word(L::view_height.address + 2, 0);
    this->put(L::camera_x, 100);
    this->put(L::camera_y, 200);
    this->set_word(L::camera_x.address + 2, 0);
    this->set_word(L::camera_y.address + 2, 0);
    this->put(L::high_resolution_flag, 0);
  }

  // The path of map points (x = -1 ends it) in colour `colour`.
  void polyline(const Points& path, u8 colour = 90) {
    // Writes the points as pairs of dwords, 8 bytes apiece. No end mark is added, so the path
    // passed in must contain its own point with x = -1.
    u32 a = points_address;
    for (const auto& [x, y] : path) {
      this->set_dword(a, static_cast<u32>(x));
      this->set_dword(a + 4, static_cast<u32>(y));
      a += 8;
    }
    // The upper bytes of EAX are filled with junk to show that the colour is taken from AL alone.
    this->t.c.eax = 0x12345600u | colour;
    this->t.c.esi = points_address;
    this->run(L::draw_dotted_polyline);
  }
  // The end points go in EAX, EBX and ECX, EDX, and the colour in EBP. The default colour also has
  // junk above its low byte.
  void line(i32 x0, i32 y0, i32 x1, i32 y1, u32 colour = 0xABCD0015u) {
    this->t.c.eax = static_cast<u32>(x0), this->t.c.ebx = static_cast<u32>(y0);
    this->t.c.ecx = static_cast<u32>(x1), this->t.c.edx = static_cast<u32>(y1);
    this->t.c.ebp = colour;
    this->run(L::draw_dotted_line);
  }
  // The dots drawn since the last call, in map pixels.
  Points dots() {
    // The slot receives view positions, so the camera at 100, 200 is added back. The log is then
    // cleared, which keeps the dots of one line out of the next result.
    Points out;
    for (const StubCall& call : this->slot_calls(slot::plot_dot))
      out.emplace_back(static_cast<i32>(call.eax) + 100, static_cast<i32>(call.ebx) + 200);
    this->t.forget_calls();
    return out;
  }
};

TYPED_TEST_SUITE(DottedLineTest, Releases);

// A countdown of 0 puts a dot on the starting point, then one follows after every 4 steps along
// the longer axis. The vertical case has 9 steps, so its dots fall on steps 0, 4 and 8 and the end
// point gets none. The stored position still ends on the line's last point.
TYPED_TEST(DottedLineTest, DotsFallEveryFourthStepOfTheMajorAxis) {
  using L = TypeParam;
  struct Case {
    i32 x0, y0, x1, y1;
    Points dots;
  };
  const Case cases[] = {
      {100, 200, 108, 202, {{100, 200}, {104, 201}, {108, 202}}},  // x-major, rightward
      {108, 202, 100, 200, {{108, 202}, {104, 201}, {100, 200}}},  // leftward, upward
      {100, 200, 102, 208, {{100, 200}, {101, 204}, {102, 208}}},  // y-major
      {110, 210, 110, 201, {{110, 210}, {110, 206}, {110, 202}}},  // vertical, upward
      {100, 200, 104, 204, {{100, 200}, {104, 204}}},              // a diagonal
  };
  for (const Case& k : cases) {
    this->put(L::dot_countdown, 0);
    this->line(k.x0, k.y0, k.x1, k.y1);
    EXPECT_EQ(this->dots(), k.dots) << k.x0 << "," << k.y0 << " - " << k.x1 << "," << k.y1;
    EXPECT_EQ(this->get(L::dotted_line_x), static_cast<u32>(k.x1));
    EXPECT_EQ(this->get(L::dotted_line_y), static_cast<u32>(k.y1));
  }
}

// The longer axis and the sign of the x difference select one of four routines; the y direction is
// carried separately as a step of 1 or -1 (0xFFFFFFFF).
TYPED_TEST(DottedLineTest, EachDirectionChoosesItsStepRoutine) {
  using L = TypeParam;
  struct Case {
    i32 x1, y1;
    recomp::Routine step;
    u32 y_step, major, minor;
  };
  const Case cases[] = {
      {110, 203, L::step_line_x_major_rightward, 1, 10, 3},
      {103, 190, L::step_line_y_major_rightward, 0xFFFFFFFFu, 10, 3},
      {95, 195, L::step_line_x_major_leftward, 0xFFFFFFFFu, 5, 5},  // |dx| = |dy| is x-major
      {100, 210, L::step_line_y_major_leftward, 1, 10, 0},          // vertical: leftward, no minor delta
  };
  for (const Case& k : cases) {
    // 77 is a marker: the minor delta of the other kind must still hold it after the line.
    this->put(L::dotted_line_minor_delta_x_major, 77);
    this->put(L::dotted_line_minor_delta_y_major, 77);
    this->put(L::dot_countdown, 1);
    this->line(100, 200, k.x1, k.y1);
    EXPECT_EQ(this->get(L::dotted_line_step_routine), k.step.address) << k.x1 << "," << k.y1;
    EXPECT_EQ(this->get(L::dotted_line_y_step), k.y_step);
    EXPECT_EQ(this->get(L::dotted_line_major_delta), k.major);
    const bool x_major = k.step.address == L::step_line_x_major_rightward.address ||
                         k.step.address == L::step_line_x_major_leftward.address;
    EXPECT_EQ(this->get(x_major ? L::dotted_line_minor_delta_x_major : L::dotted_line_minor_delta_y_major), k.minor);
    EXPECT_EQ(this->get(x_major ? L::dotted_line_minor_delta_y_major : L::dotted_line_minor_delta_x_major), 77u)
        << "only the minor delta of the line's kind is written";
    EXPECT_EQ(this->get(L::dotted_line_steps_left), 0u);
  }
}

// The countdown is the number of steps to the next dot. From 2, a line of 10 steps has dots at 2,
// 6 and 10, and the dot on the last step reloads it to 4. From 4, three steps draw nothing and
// leave 1 for the next segment.
TYPED_TEST(DottedLineTest, TheCountdownCarriesFromSegmentToSegment) {
  using L = TypeParam;
  struct Case {
    u8 countdown_in;
    i32 length;
    Points dots;
    u8 countdown_out;
  };
  const Case cases[] = {
      {2, 10, {{102, 200}, {106, 200}, {110, 200}}, 4},
      {4, 3, {}, 1},
      {0, 0, {}, 0},  // equal points: no step, no dot
      {3, 0, {}, 3},
      {1, 1, {{101, 200}}, 4},
  };
  for (const Case& k : cases) {
    this->put(L::dot_countdown, k.countdown_in);
    this->line(100, 200, 100 + k.length, 200);
    EXPECT_EQ(this->dots(), k.dots) << int{k.countdown_in} << " " << k.length;
    EXPECT_EQ(this->get(L::dot_countdown), k.countdown_out) << int{k.countdown_in} << " " << k.length;
  }
  EXPECT_EQ(this->slot_calls(slot::begin_direct_drawing).size(), 0u) << "a line alone does not prepare the surface";
}

TYPED_TEST(DottedLineTest, DotsOutsideTheViewAreSkippedButCounted) {
  using L = TypeParam;
  // View x 0..271: the dot at x = 271 (map 371) is not drawn, nor those left
  // of the camera.
  this->put(L::dot_countdown, 0);
  // Dots fall on x = 359, 363, 367 and 371, which are view columns 259, 263, 267 and 271; the last
  // is dropped.
  this->line(359, 250, 375, 250);
  EXPECT_EQ(this->dots(), (Points{{359, 250}, {363, 250}, {367, 250}}));
  this->put(L::dot_countdown, 0);
  // The dots at 92 and 96 lie left of the camera at 100. They are not drawn but still use up their
  // steps, so the visible ones stay at 100 and 104.
  this->line(92, 250, 104, 250);
  EXPECT_EQ(this->dots(), (Points{{100, 250}, {104, 250}}));
  this->put(L::dot_countdown, 0);
  this->line(150, 380, 150, 388);  // view y 183 is the last row: none drawn
  EXPECT_EQ(this->dots(), (Points{{150, 380}}));
  // The colour is EBP's low byte in DL; EAX, EBX hold the view position.
  this->put(L::dot_countdown, 0);
  this->line(110, 220, 111, 220, 0x00FF12C7u);
  const auto calls = this->slot_calls(slot::plot_dot);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].edx & 0xFF, 0xC7u);
  EXPECT_EQ(calls[0].eax, 10u);
  EXPECT_EQ(calls[0].ebx, 20u);
}

// The phase is the countdown at the start of the path and goes down by one per call, wrapping from
// 0 to 3, so the dots move along the path from frame to frame.
TYPED_TEST(DottedLineTest, ThePolylineIsOnePathAndItsPhaseMarches) {
  using L = TypeParam;
  const Points path = {{100, 200}, {106, 200}, {106, 203}, {-1, 0}};
  struct Case {
    u8 phase;
    Points dots;
    u8 next_phase;
  };
  // The path is 6 + 3 = 9 steps long. Phase 3 puts dots at steps 3 and 7, and step 7 is one pixel
  // down the second segment, at 106, 201. Phase 1 reaches step 9, the very end.
  const Case cases[] = {
      {0, {{100, 200}, {104, 200}, {106, 202}}, 3},
      {3, {{103, 200}, {106, 201}}, 2},
      {1, {{101, 200}, {105, 200}, {106, 203}}, 0},
  };
  for (const Case& k : cases) {
    this->put(L::dot_phase, k.phase);
    this->polyline(path, 0x5D);
    EXPECT_EQ(this->dots(), k.dots) << int{k.phase};
    EXPECT_EQ(this->get(L::dot_phase), k.next_phase);
    EXPECT_EQ(this->get(L::polyline_colour), 0x5D);
    EXPECT_EQ(this->get(L::dotted_line_colour), 0x5Du) << "the colour zero-extended";
  }
}

// A path that ends at once or has a single point draws nothing, yet the phase still goes from 0 to
// 3. The surface is prepared only at resolution flag 0, not at 1 or 2.
TYPED_TEST(DottedLineTest, EmptyPathsStillPrepareTheSurfaceAndStepThePhase) {
  using L = TypeParam;
  struct Case {
    Points path;
    u8 resolution;
    std::size_t prepares;
  };
  const Case cases[] = {
      {{{-1, 5}, {100, 200}, {110, 200}, {-1, 0}}, 0, 1},
      {{{100, 200}, {-1, 0}}, 0, 1},
      {{{100, 200}, {-1, 0}}, 2, 0},
      {{{100, 200}, {104, 200}, {-1, 0}}, 1, 0},
  };
  for (const Case& k : cases) {
    this->put(L::high_resolution_flag, k.resolution);
    this->put(L::dot_phase, 0);
    this->t.forget_calls();
    this->polyline(k.path);
    EXPECT_EQ(this->slot_calls(slot::begin_direct_drawing).size(), k.prepares) << k.path.size();
    EXPECT_EQ(this->get(L::dot_phase), 3);
    // The condition picks out the last case, whose one segment of 4 steps has dots at both ends.
    EXPECT_EQ(this->dots().size(), k.path.size() == 3 && k.resolution == 1 ? 2u : 0u);
  }
}

// Calls a step routine directly, with state as it would be in the middle of a line. The request
// for 9 steps is cut to the 7 that remain, so x goes from 50 to 43. The routine moves the position
// but plots nothing itself.
TYPED_TEST(DottedLineTest, TheStepRoutineTakesAtMostTheStepsLeft) {
  using L = TypeParam;
  // A line of 10 x-major steps with 3 taken: 7 left, 9 asked.
  this->put(L::dotted_line_x, 50);
  this->put(L::dotted_line_y, 60);
  this->put(L::dotted_line_steps_left, 7);
  this->put(L::dotted_line_major_delta, 10);
  this->put(L::dotted_line_minor_delta_x_major, 5);
  this->put(L::dotted_line_error, 5);
  this->put(L::dotted_line_y_step, 0xFFFFFFFFu);
  this->t.c.ecx = 9;
  this->run(L::step_line_x_major_leftward);
  EXPECT_EQ(this->get(L::dotted_line_steps_left), 0u);
  EXPECT_EQ(this->get(L::dotted_line_x), 43u);
  // Error 5: 0, -5 (+10 = 5, y - 1), 0, -5 (5, y - 1), 0, -5 (5, y - 1), 0.
  EXPECT_EQ(this->get(L::dotted_line_y), 57u);
  EXPECT_EQ(this->get(L::dotted_line_error), 0u);
  EXPECT_TRUE(this->slot_calls(slot::plot_dot).empty());
}

// Fixture for the circle tests. The clip rectangle runs from clip_left, clip_top to view_width,
// view_height, which act as its right and bottom edges.
template <class L>
class ClippedCircleTest : public DriverTest<L> {
 protected:
  ClippedCircleTest() {
    this->stub_all_slots();
    this->put(L::clip_left, 0);
    this->put(L::clip_top, 0);
    this->put(L::view_width, 272);
    this->put(L::view_height, 184);
  }
  Points circle(u16 x, u16 y, u16 radius, u32 ecx = 0x11223344u) {
    this->t.forget_calls();
    // The upper halves of EAX, EBX and EBP hold junk, since the centre and radius are 16-bit
    // values. The plotted coordinates are read back as signed words.
    this->t.c.eax = 0xAAAA0000u | x, this->t.c.ebx = 0xBBBB0000u | y;
    this->t.c.ebp = 0xEEEE0000u | radius, this->t.c.ecx = ecx;
    this->run(L::draw_clipped_circle_entry);
    Points out;
    for (const StubCall& call : this->slot_calls(slot::plot_circle_point))
      out.emplace_back(static_cast<i16>(call.eax), static_cast<i16>(call.ebx));
    return out;
  }
};

TYPED_TEST_SUITE(ClippedCircleTest, Releases);

// Each step plots eight mirrored points, and points that coincide are plotted again: radius 0
// gives the centre eight times, radius 2 takes two steps and gives 16 points, and radius 10 takes
// eight steps and gives 64.
TYPED_TEST(ClippedCircleTest, SmallRadiiGiveTheMidpointSteps) {
  using L = TypeParam;
  EXPECT_EQ(this->circle(50, 60, 0), Points(8, {50, 60}));
  EXPECT_EQ(this->circle(50, 60, 1),
            (Points{{51, 60}, {49, 60}, {51, 60}, {49, 60}, {50, 61}, {50, 59}, {50, 59}, {50, 61}}));
  EXPECT_EQ(this->circle(50, 60, 2),
            (Points{{52, 60}, {48, 60}, {52, 60}, {48, 60}, {50, 62}, {50, 58}, {50, 58}, {50, 62},
                    {52, 61}, {48, 61}, {52, 59}, {48, 59}, {49, 62}, {49, 58}, {51, 58}, {51, 62}}));
  EXPECT_EQ(this->circle(50, 60, 10).size(), 8u * 8u);
  // The colour in ECX, the caller's ECX in EDX; the shift moves the centre.
  this->put(L::drawing_x_shift, 2);
  EXPECT_EQ(this->circle(50, 60, 0, 0x99887766u), Points(8, {52, 60}));
  for (const StubCall& call : this->slot_calls(slot::plot_circle_point)) {
    EXPECT_EQ(call.ecx, 0x66u);
    EXPECT_EQ(call.edx, 0x99887766u);
  }
  EXPECT_EQ(this->get(L::circle_colour), 0x66);
}

// For the centre 271, 183 with radius 1, x = 272 and y = 184 fall outside. The left and upper
// points remain, each plotted twice.
TYPED_TEST(ClippedCircleTest, PointsOutsideTheClipRectangleAreNotPlotted) {
  using L = TypeParam;
  // The right and bottom edges are exclusive.
  EXPECT_EQ(this->circle(271, 183, 1), (Points{{270, 183}, {270, 183}, {271, 182}, {271, 182}}));
  EXPECT_EQ(this->circle(0, 0, 1), (Points{{1, 0}, {1, 0}, {0, 1}, {0, 1}}));
  // A panel: clip_left/top at its corner, the view size at its right and bottom.
  this->put(L::clip_left, 200);
  this->put(L::clip_top, 100);
  this->put(L::view_width, 240);
  this->put(L::view_height, 140);
  // This circle spans x 195 to 225 and y 115 to 145, so it crosses the panel's left and bottom
  // edges and both limits are exercised.
  for (const auto& [x, y] : this->circle(210, 130, 15)) {
    EXPECT_GE(x, 200);
    EXPECT_LT(x, 240);
    EXPECT_GE(y, 100);
    EXPECT_LT(y, 140);
  }
  // The circle reaches no further than x = 195 and y = 95, so it lies wholly outside the panel.
  EXPECT_EQ(this->circle(190, 90, 5).size(), 0u);
}

// The slot's stub keeps no register, so the routine has to save and restore all seven around the
// call. The low words 5 and 6 lie inside the clip rectangle, which makes sure the slot is really
// reached.
TYPED_TEST(ClippedCircleTest, ThePointPlotKeepsEveryRegister) {
  using L = TypeParam;
  this->put(L::circle_colour, 9);
  this->stub_slot(slot::plot_circle_point, {.body = {}, .kept = kept_registers::none});
  this->t.c.eax = 0x11110005, this->t.c.ebx = 0x22220006, this->t.c.ecx = 0x33333333;
  this->t.c.edx = 0x44444444, this->t.c.esi = 0x55555555, this->t.c.edi = 0x66666666, this->t.c.ebp = 0x77777777;
  this->run(L::plot_clipped_point);
  EXPECT_EQ(this->slot_calls(slot::plot_circle_point).size(), 1u);
  EXPECT_EQ(this->t.c.eax, 0x11110005u);
  EXPECT_EQ(this->t.c.ebx, 0x22220006u);
  EXPECT_EQ(this->t.c.ecx, 0x33333333u);
  EXPECT_EQ(this->t.c.edx, 0x44444444u);
  EXPECT_EQ(this->t.c.esi, 0x55555555u);
  EXPECT_EQ(this->t.c.edi, 0x66666666u);
  EXPECT_EQ(this->t.c.ebp, 0x77777777u);
}

}  // namespace
}  // namespace kolv::testing
