// The animated map cells over both releases: the band of rows around the
// view, the hold counter, the frame steps and pauses, the block writes and
// the sounds of the first frame of a cycle.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "../core_services/release_harness.h"
#include "player_control/animated_cells.h"

namespace kolv {
namespace {

using namespace kolv::testing;
namespace cell_field = animated_cell;

constexpr u32 animation_address = 0x30000000u;
constexpr u32 layer_2 = 0x4000;

template <class L>
class AnimatedCells : public ReleaseHarness<L> {
 public:
  static constexpr recomp::Routine play_sound = L::is_dos ? L::play_sound_effect_dos : L::play_sound_effect_win;

  AnimatedCells() {
    this->stub(L::is_on_screen, {.body = [this](CpuState& c) { c.cf = !on_screen; }});
    this->stub(play_sound, {.body = [this](CpuState& c) { c.eax = 0x77777700u | channel; },
                            .kept = kept_registers::all & ~kept_registers::eax});
    this->stub(L::set_channel_sound_level);
    this->put(L::effect_sounds_enabled, 1);
    this->put(L::current_level_number, 2);
    set_world(0);
  }

  void set_world(u8 world) { this->set_byte(L::level_records + 2 * 240 + 110, world); }
  static u32 record(u32 i) { return L::cell_animation_records + i * cell_field::record_size; }

  // An animation: its pause byte and frame words (the rest 0xFFFF).
  void animation(u8 pause, std::vector<u16> frames, u32 address = animation_address) {
    this->set_byte(address + 1, pause);
    for (u32 i = 0; i < 16; ++i) this->set_word(address + 2 + 2 * i, i < frames.size() ? frames[i] : 0xFFFF);
  }
  // A record at `cell` of the animation, running with step time `time`.
  void cell_record(u32 i, u16 cell, u8 time, u8 width = 16, u8 height = 16) {
    this->set_dword(record(i) + cell_field::animation, animation_address);
    this->set_byte(record(i) + cell_field::step_timer, time);
    this->set_byte(record(i) + cell_field::step_time, time);
    this->set_byte(record(i) + cell_field::pause_counter, 0);
    this->set_byte(record(i) + cell_field::frame_index, 0);
    this->set_byte(record(i) + cell_field::hold_counter, 0);
    this->set_word(record(i) + cell_field::cell, cell);
    this->set_byte(record(i) + cell_field::block_width, width);
    this->set_byte(record(i) + cell_field::block_height, height);
  }
  void step(u32 i) {
    this->t.c.ebp = record(i);
    this->run(L::step_animated_cell);
  }
  u8 tile(u32 cell) { return this->byte(L::tile_map + cell); }
  u8 terrain(u32 cell) { return this->byte(L::tile_map + layer_2 + cell); }
  u32 sound_of(const StubCall& call) const { return L::is_dos ? call.eax : call.arguments[0]; }
  std::vector<u32> sounds() const {
    std::vector<u32> out;
    for (const StubCall& call : this->calls_of(play_sound)) out.push_back(sound_of(call));
    return out;
  }
  // A view whose band runs from cell `top` (camera y - 32) on.
  void view(u16 camera_y, u16 height, u16 map_height) {
    this->put(L::camera_y, camera_y);
    this->put(L::view_height, height);
    this->put(L::map_pixel_height, map_height);
  }

  bool on_screen = true;
  u8 channel = 5;
};
TYPED_TEST_SUITE(AnimatedCells, Releases);

TYPED_TEST(AnimatedCells, OnlyRecordsInTheRowsAroundTheViewCountDown) {
  using L = TypeParam;
  struct Case {
    u16 camera_y, view_height, map_height;
    u16 cell;
    bool stepped;
  };
  const Case cases[] = {
      // Band: camera 320 - 32 = 288 -> cell 2304; 320 + 200 + 32 = 552 -> 544 -> cell 4352.
      {320, 200, 2048, 2304, true},
      {320, 200, 2048, 2303, false},
      {320, 200, 2048, 4352, true},
      {320, 200, 2048, 4353, false},  // the bottom row's other cells lie outside
      {320, 200, 2048, 37 * 128, false},  // three rows below the view's last
      // A camera near the top starts at row 0.
      {16, 100, 2048, 0, true},
      // The map's height caps the band: 400 -> cell 3200.
      {320, 200, 400, 3200, true},
      {320, 200, 400, 3201, false},
      // A cell index with bit 15 set is below every top.
      {0, 200, 2048, 0x8000, false},
  };
  for (const Case& k : cases) {
    this->view(k.camera_y, k.view_height, k.map_height);
    this->put(L::animated_cell_count, 1);
    this->cell_record(0, k.cell, 4);
    this->set_byte(TestFixture::record(0) + cell_field::hold_counter, 5);
    this->run(L::update_animated_cells);
    EXPECT_EQ(this->byte(TestFixture::record(0) + cell_field::hold_counter), k.stepped ? 4 : 5) << k.cell;
  }
}

TYPED_TEST(AnimatedCells, TheWalkEndsAtTheCountTheEmptyRecordOrTheTable) {
  using L = TypeParam;
  this->view(0, 2048, 2048);
  this->put(L::animated_cell_pass_byte, 9);
  for (u32 i = 0; i < 4; ++i) {
    this->cell_record(i, static_cast<u16>(i), 0);
    this->set_byte(TestFixture::record(i) + cell_field::hold_counter, 1);
  }
  this->put(L::animated_cell_count, 2);
  this->run(L::update_animated_cells);
  EXPECT_EQ(this->get(L::animated_cell_pass_byte), 0);
  EXPECT_EQ(this->byte(TestFixture::record(1) + cell_field::hold_counter), 0);
  EXPECT_EQ(this->byte(TestFixture::record(2) + cell_field::hold_counter), 1);
  this->set_dword(TestFixture::record(1) + cell_field::animation, 0);
  this->set_byte(TestFixture::record(0) + cell_field::hold_counter, 1);
  this->put(L::animated_cell_count, 4);
  this->run(L::update_animated_cells);
  EXPECT_EQ(this->byte(TestFixture::record(0) + cell_field::hold_counter), 0);
  EXPECT_EQ(this->byte(TestFixture::record(2) + cell_field::hold_counter), 1);

  // A count past the table stops at its end: 1000 records, 999 in the
  // Windows release.
  const u32 capacity = L::is_dos ? 1000 : 999;
  for (u32 i = 0; i <= 1000; ++i) {
    this->cell_record(i, static_cast<u16>(i), 0);
    this->set_byte(TestFixture::record(i) + cell_field::hold_counter, 1);
  }
  this->put(L::animated_cell_count, 0xFFFFFFFFu);
  this->run(L::update_animated_cells);
  EXPECT_EQ(this->byte(TestFixture::record(capacity - 1) + cell_field::hold_counter), 0);
  EXPECT_EQ(this->byte(TestFixture::record(capacity) + cell_field::hold_counter), 1);
}

TYPED_TEST(AnimatedCells, AHoldOfThreeStepsOnTheFourthPassWithTheWalksRegistersKept) {
  using L = TypeParam;
  this->stub(L::step_animated_cell,
             {.body = {}, .kept = kept_registers::all & ~(kept_registers::eax | kept_registers::ebx)});
  this->view(320, 200, 2048);
  this->put(L::animated_cell_count, 1);
  this->cell_record(0, 2400, 0);
  this->set_byte(TestFixture::record(0) + cell_field::hold_counter, 3);
  for (int pass = 1; pass <= 3; ++pass) {
    this->run(L::update_animated_cells);
    EXPECT_TRUE(this->calls_of(L::step_animated_cell).empty()) << pass;
  }
  EXPECT_EQ(this->byte(TestFixture::record(0) + cell_field::hold_counter), 0);
  this->run(L::update_animated_cells);
  const auto steps = this->calls_of(L::step_animated_cell);
  ASSERT_EQ(steps.size(), 1u);
  EXPECT_EQ(steps[0].ebp, TestFixture::record(0));
  // EAX and EBX (the band's top and bottom cells) pushed around the call.
  EXPECT_EQ(steps[0].arguments[0], 4352u);
  EXPECT_EQ(steps[0].arguments[1], 2304u);
  EXPECT_EQ(this->t.c.eax, 2304u);
  EXPECT_EQ(this->t.c.ebx, 4352u);
}

TYPED_TEST(AnimatedCells, ABlockAtTheMapsEdgeStepsAndWritesOnlyItsCellsInsideTheMap) {
  using L = TypeParam;
  this->view(2000, 200, 4096);  // a band down to cell 17856
  this->on_screen = false;
  this->animation(3, {0x0A, 0x40});
  struct Case {
    u16 cell;
    u8 width, height;
    std::vector<u32> written;  // cells of the map that get the frame
  };
  const Case cases[] = {
      {16383, 16, 16, {16383}},
      {16383, 32, 16, {16383}},
      {16300, 16, 32, {16300}},
      {16255, 32, 32, {16255, 16256, 16383}},
      {16384, 16, 16, {}},
  };
  for (const Case& k : cases) {
    for (u32 i = 16000; i < 0x4000; ++i) {
      this->set_byte(L::tile_map + i, 0);
      this->set_byte(L::tile_map + layer_2 + i, 0);
    }
    for (u32 i = 0; i < 130; ++i) this->set_byte(L::tile_map + 2 * layer_2 + i, 0x5A);
    this->put(L::animated_cell_count, 1);
    this->cell_record(0, k.cell, 0, k.width, k.height);
    // The hold counts down on the first pass, the frame steps on the second.
    this->set_byte(TestFixture::record(0) + cell_field::hold_counter, 1);
    this->run(L::update_animated_cells);
    EXPECT_EQ(this->byte(TestFixture::record(0) + cell_field::hold_counter), 0) << k.cell;
    this->run(L::update_animated_cells);
    EXPECT_EQ(this->byte(TestFixture::record(0) + cell_field::frame_index), 1) << k.cell;
    const u8 block_tiles[] = {0x40, 0x41, 0x54, 0x55};
    const u32 block_cells[] = {k.cell, k.cell + 1u, k.cell + 128u, k.cell + 129u};
    for (u32 b = 0; b < 4; ++b) {
      if (block_cells[b] >= 0x4000) continue;
      const bool written = std::find(k.written.begin(), k.written.end(), block_cells[b]) != k.written.end();
      EXPECT_EQ(this->tile(block_cells[b]), written ? block_tiles[b] : 0) << k.cell << " " << block_cells[b];
    }
    // Nothing lands past the map's second layer.
    for (u32 i = 0; i < 130; ++i) EXPECT_EQ(this->byte(L::tile_map + 2 * layer_2 + i), 0x5A) << k.cell << " " << i;
  }
}

TYPED_TEST(AnimatedCells, AStepTimeOfTwoChangesTheFrameOnEveryThirdCall) {
  using L = TypeParam;
  this->animation(3, {0x0A, 0x800B, 0x0C});
  this->cell_record(0, 300, 2);
  this->set_byte(L::tile_map + 300, 0x0A);
  this->set_byte(L::tile_map + layer_2 + 300, 0x85);  // flag set, terrain code 5
  this->step(0);
  this->step(0);
  EXPECT_EQ(this->tile(300), 0x0A);
  EXPECT_EQ(this->byte(TestFixture::record(0) + cell_field::step_timer), 0);
  this->step(0);
  EXPECT_EQ(this->tile(300), 0x0B);
  EXPECT_EQ(this->terrain(300), 0x85);  // flag cleared, then ORed back by the frame's high byte
  EXPECT_EQ(this->byte(TestFixture::record(0) + cell_field::frame_index), 1);
  EXPECT_EQ(this->byte(TestFixture::record(0) + cell_field::step_timer), 2);
  for (int i = 0; i < 3; ++i) this->step(0);
  EXPECT_EQ(this->tile(300), 0x0C);
  EXPECT_EQ(this->terrain(300), 0x05);
  // After the last frame the cycle pauses; the last frame stays.
  for (int i = 0; i < 3; ++i) this->step(0);
  EXPECT_EQ(this->tile(300), 0x0C);
  EXPECT_EQ(this->byte(TestFixture::record(0) + cell_field::pause_counter), 3);
  EXPECT_EQ(this->byte(TestFixture::record(0) + cell_field::frame_index), 0);
}

TYPED_TEST(AnimatedCells, ThePauseCountsOnlyWhileTheFrameToggleIsZero) {
  using L = TypeParam;
  this->animation(2, {0x21, 0x22});
  this->cell_record(0, 500, 1);
  this->set_byte(TestFixture::record(0) + cell_field::pause_counter, 2);
  this->set_byte(TestFixture::record(0) + cell_field::step_timer, 0);
  const u8 toggles[] = {0xFF, 0, 0xFF, 0};
  for (const u8 toggle : toggles) {
    this->put(L::frame_toggle, toggle);
    this->step(0);
  }
  EXPECT_EQ(this->byte(TestFixture::record(0) + cell_field::pause_counter), 0);
  // The pause's end shows frame 0 and reloads the step timer.
  EXPECT_EQ(this->tile(500), 0x21);
  EXPECT_EQ(this->byte(TestFixture::record(0) + cell_field::step_timer), 1);
  EXPECT_EQ(this->byte(TestFixture::record(0) + cell_field::frame_index), 0);
}

TYPED_TEST(AnimatedCells, TheEndOfACycleTakesItsPauseOrARandomOneOrRestartsAtOnce) {
  using L = TypeParam;
  // A random pause: the low byte of the second stream's draw.
  std::deque<u16> draws;
  u32 draw_count = 0;
  bool stubbed = false;
  this->script_stream(L::random_second_stream, {0x1234}, draws, draw_count, stubbed);
  this->animation(255, {0x40});
  this->cell_record(0, 600, 0);
  this->step(0);
  EXPECT_EQ(draw_count, 1u);
  EXPECT_EQ(this->byte(TestFixture::record(0) + cell_field::pause_counter), 0x34);
  EXPECT_EQ(this->byte(TestFixture::record(0) + cell_field::frame_index), 0);

  // A pause of 0 shows frame 0 again at once.
  this->animation(0, {0x41, 0x42});
  this->cell_record(1, 601, 0);
  this->step(1);
  EXPECT_EQ(this->tile(601), 0x42);
  this->step(1);
  EXPECT_EQ(this->tile(601), 0x41);
  EXPECT_EQ(this->byte(TestFixture::record(1) + cell_field::frame_index), 0);
  EXPECT_EQ(this->byte(TestFixture::record(1) + cell_field::pause_counter), 0);

  // Without frames and without a pause nothing is ever written.
  this->animation(0, {});
  this->cell_record(2, 602, 0);
  this->set_byte(L::tile_map + 602, 0x99);
  for (int i = 0; i < 5; ++i) this->step(2);
  EXPECT_EQ(this->tile(602), 0x99);
  EXPECT_EQ(this->terrain(602), 0);

  // Sixteen frames without an end word: the cycle ends after frame 15.
  std::vector<u16> sixteen;
  for (u16 i = 0; i < 16; ++i) sixteen.push_back(0x50 + i);
  this->animation(7, sixteen);
  this->cell_record(3, 603, 0);
  for (int i = 0; i < 15; ++i) this->step(3);
  EXPECT_EQ(this->tile(603), 0x5F);
  EXPECT_EQ(this->byte(TestFixture::record(3) + cell_field::frame_index), 15);
  this->step(3);
  EXPECT_EQ(this->tile(603), 0x5F);
  EXPECT_EQ(this->byte(TestFixture::record(3) + cell_field::pause_counter), 7);
  EXPECT_EQ(this->byte(TestFixture::record(3) + cell_field::frame_index), 0);
}

TYPED_TEST(AnimatedCells, BlocksTakeTheirTilesFromTheSheetsNextColumnAndRow) {
  using L = TypeParam;
  struct Case {
    u8 width, height;
    std::vector<std::pair<u32, u8>> tiles;  // cell offset, tile
  };
  const Case cases[] = {
      {32, 32, {{0, 250}, {1, 251}, {128, 14}, {129, 15}}},
      {32, 16, {{0, 250}, {1, 251}, {128, 0}, {129, 0}}},
      {16, 32, {{0, 250}, {1, 0}, {128, 14}, {129, 0}}},
      {24, 0, {{0, 250}, {1, 0}, {128, 0}, {129, 0}}},
  };
  constexpr u32 k = 1000;
  for (const Case& c : cases) {
    for (const u32 offset : {0u, 1u, 128u, 129u}) {
      this->set_byte(L::tile_map + k + offset, 0);
      this->set_byte(L::tile_map + layer_2 + k + offset, 0x03);
    }
    this->animation(1, {0x80FA});
    this->cell_record(0, k, 1, c.width, c.height);
    this->set_byte(TestFixture::record(0) + cell_field::pause_counter, 1);
    this->step(0);
    for (const auto& [offset, tile] : c.tiles) {
      EXPECT_EQ(this->tile(k + offset), tile) << int{c.width} << "x" << int{c.height} << " +" << offset;
      // A written cell keeps its terrain code and takes the frame's high byte.
      EXPECT_EQ(this->terrain(k + offset), tile != 0 ? 0x83 : 0x03) << offset;
    }
  }
  // The flag bit is cleared before the high byte is ORed in.
  this->set_byte(L::tile_map + layer_2 + k, 0x83);
  this->animation(1, {0x00FA});
  this->set_byte(TestFixture::record(0) + cell_field::pause_counter, 1);
  this->step(0);
  EXPECT_EQ(this->terrain(k), 0x03);
}

TYPED_TEST(AnimatedCells, TheFirstFrameOverCodeNineOnScreenStartsTheWorldsSound) {
  using L = TypeParam;
  std::deque<u16> draws;
  u32 draw_count = 0;
  bool stubbed = false;
  this->script_stream(L::random_second_stream, {}, draws, draw_count, stubbed);
  // Cell 130: row 1, column 2, at (32, 16).
  constexpr u32 k = 130;
  struct Case {
    u8 world;
    bool on_screen;
    u8 terrain;
    bool first_frame;
    u8 sounds_on;
    std::vector<u32> sounds;
    bool level_set;
  };
  const Case cases[] = {
      {0, true, 9, true, 1, {118}, true},
      {2, true, 0x89, true, 1, {118}, true},  // the code, not the flag
      {0, true, 9, true, 0, {}, true},        // the level is set with channel 255
      {3, true, 9, true, 1, {}, false},
      {0, false, 9, true, 1, {}, false},
      {0, true, 10, true, 1, {}, false},
      {0, true, 9, false, 1, {}, false},
      {4, true, 9, true, 1, {118}, false},  // the random choice: a draw of 0
  };
  for (const Case& c : cases) {
    this->t.forget_calls();
    draws.assign({0});
    this->set_world(c.world);
    this->on_screen = c.on_screen;
    this->put(L::effect_sounds_enabled, c.sounds_on);
    this->put(L::last_effect_channel, 0x33);
    this->put(L::scratch_dword_1, 0xABCDEFu);
    this->set_byte(L::tile_map + layer_2 + k, c.terrain);
    // Frame 0 after a pause, or frame 1 of a running cycle.
    this->animation(5, {0x0001, 0x0002});
    this->cell_record(0, k, 0);
    if (c.first_frame) this->set_byte(TestFixture::record(0) + cell_field::pause_counter, 1);
    this->step(0);
    const auto on_screen_calls = this->calls_of(L::is_on_screen);
    ASSERT_EQ(on_screen_calls.size(), 1u);
    EXPECT_EQ(on_screen_calls[0].eax & 0xFFFF, 32u);
    EXPECT_EQ(on_screen_calls[0].ebx & 0xFFFF, 16u);
    // The world type goes to the scratch dword on screen; the Windows copy
    // leaves it alone for the silent world.
    const bool world_kept = c.on_screen && (L::is_dos || c.world != 3);
    EXPECT_EQ(this->get(L::scratch_dword_1), world_kept ? c.world : 0xABCDEFu) << int{c.world};
    EXPECT_EQ(this->sounds(), c.sounds) << int{c.world};
    const auto levels = this->calls_of(L::set_channel_sound_level);
    ASSERT_EQ(levels.size(), c.level_set ? 1u : 0u) << int{c.world};
    if (c.level_set) {
      const u8 expected = c.sounds_on ? this->channel : 255;
      EXPECT_EQ(levels[0].eax & 0xFF, expected);
      EXPECT_EQ(this->get(L::last_effect_channel), expected);
    }
    EXPECT_EQ(draw_count, c.world == 4 ? 1u : 0u);
    draw_count = 0;
  }
}

TYPED_TEST(AnimatedCells, TheRandomSoundIsOneOfThreeAndTakesTheAmbientChannel) {
  using L = TypeParam;
  std::deque<u16> draws;
  u32 draw_count = 0;
  bool stubbed = false;
  this->script_stream(L::random_second_stream, {0x1230, 0x0001, 0xFF02, 0x0003, 0x0004}, draws, draw_count, stubbed);
  const u32 expected[] = {118, 117, 105, 0, 118};
  for (const u32 sound : expected) {
    this->t.forget_calls();
    this->put(L::looping_sound_2_channel, 0x66);
    this->put(L::looping_sound_2_playing, 0);
    this->put(L::effect_sounds_enabled, 0);  // not tested here
    this->channel = sound == 118 && draw_count == 4 ? 255 : 3;
    this->t.poison_registers();
    const CpuState before = this->t.c;
    this->run(L::play_random_cell_sound);
    this->expect_registers_kept(before);
    if (sound == 0) {
      EXPECT_TRUE(this->sounds().empty());
      EXPECT_EQ(this->get(L::looping_sound_2_playing), 0);
      continue;
    }
    EXPECT_EQ(this->sounds(), std::vector<u32>{sound});
    if (this->channel == 255) {
      EXPECT_EQ(this->get(L::looping_sound_2_channel), 0x66);
      EXPECT_EQ(this->get(L::looping_sound_2_playing), 0);
    } else {
      EXPECT_EQ(this->get(L::looping_sound_2_channel), 3);
      EXPECT_EQ(this->get(L::looping_sound_2_playing), 1);
    }
  }
  EXPECT_EQ(draw_count, 5u);
}

}  // namespace
}  // namespace kolv
