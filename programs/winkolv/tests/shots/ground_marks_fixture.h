// A release's machine for the tests of the ground marks: a free mark table,
// and for the pass over it a view and a sprite draw list.
#pragma once

#include <vector>

#include "shot_fixture.h"
#include "shots/ground_marks.h"

namespace kolv::testing {

template <class L>
class GroundMarks : public ShotHarness<L> {
 public:
  static constexpr u32 mark(u32 i) { return ground_mark_record<L>(i); }
  GroundMarks() {
    for (u32 i = 0; i < GROUND_MARK_COUNT; ++i) this->set_word(mark(i), 0xFFFF);
  }
  void add(u16 x, u16 y) {
    this->t.poison_registers();
    this->t.c.eax = 0x12340000u | x, this->t.c.ebx = 0x56780000u | y;
    const CpuState before = this->t.c;
    this->run(L::add_ground_mark);
    EXPECT_EQ(this->t.c.eax, before.eax);
    EXPECT_EQ(this->t.c.ebx, before.ebx);
  }
};

// The pass over the marks: a view of 320 x 200 at (1000, 2000), an empty
// sprite draw list with room for ten entries, animations of 3 frames from
// image 500 (first set) and 2 frames from image 700 (second set).
template <class L>
class GroundMarkPass : public GroundMarks<L> {
 public:
  static constexpr u32 list = L::sprite_draw_list_limit - 80;
  GroundMarkPass() {
    this->put(L::camera_x, 1000);
    this->put(L::camera_y, 2000);
    this->put(L::view_width, 320);
    this->put(L::view_height, 200);
    this->put(L::sprite_draw_list_end, list);
    this->put(L::sprite_part_area_end, L::sprite_part_area_limit - 8);
    this->put(L::draw_list_full_flag, 0);
    this->put(L::frame_parity, 0);
    this->put(L::ground_mark_first_image_first, 500);
    this->put(L::ground_mark_frames_first, 3);
    this->put(L::ground_mark_first_image_second, 700);
    this->put(L::ground_mark_frames_second, 0x0102);  // only the low byte counts
  }
  void place(u32 i, u16 x, u16 y, u8 age = 0, u8 flags = 0) {
    this->set_word(GroundMarks<L>::mark(i) + GroundMark::x, x);
    this->set_word(GroundMarks<L>::mark(i) + GroundMark::y, y);
    this->set_word(GroundMarks<L>::mark(i) + GroundMark::frame, age);
    this->set_byte(GroundMarks<L>::mark(i) + GroundMark::flags, flags);
  }
  // Runs the pass; the entries it added.
  std::vector<std::vector<u16>> pass() {
    const u32 start = this->get(L::sprite_draw_list_end);
    this->t.poison_registers();
    this->run(L::update_ground_marks);
    std::vector<std::vector<u16>> entries;
    for (u32 e = start; e < this->get(L::sprite_draw_list_end); e += 8)
      entries.push_back({this->word(e), this->word(e + 2), this->word(e + 4), this->word(e + 6)});
    return entries;
  }
  using Entries = std::vector<std::vector<u16>>;
};

}  // namespace kolv::testing
