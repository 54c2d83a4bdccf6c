// The ambient sound loops over both releases: the triggers' reset and the
// look at the view for the ambient terrain byte, and the four loops'
// starts, stops, restarts and levels.
#include <gtest/gtest.h>

#include "../core_services/release_harness.h"

namespace kolv {
namespace {

using namespace kolv::testing;

// Distance in bytes from the map's first layer to its second. Cells are numbered row * 128 +
// column, and 128 * 128 = 0x4000.
constexpr u32 layer_2 = 0x4000;

// Runs the ambient loop update with its play, stop and level routines stubbed, so that a test sees
// just what the loops ask for. A test sets trigger words, queues the channels that the coming
// starts will get, calls frame(), and then compares started(), stopped() and levels with the
// playing and channel bytes in guest memory.
template <class L>
class AmbientLoops : public ReleaseHarness<L> {
 public:
  static constexpr recomp::Routine play_sound = L::is_dos ? L::play_sound_effect_dos : L::play_sound_effect_win;
  static constexpr recomp::Routine stop_sound = L::is_dos ? L::stop_sound_effect_dos : L::stop_sound_effect_win;

  // The starting state is sounds on, level 1 and world type 0, with no channel queued. The level
  // number has to be 1 because set_world writes into that level's record.
  AmbientLoops() {
    this->stub(play_sound, {.body =
                                [this](CpuState& c) {
                                  // With nothing queued a start gets channel 7, so a test only
                                  // queues channels whose number matters to it.
                                  const u8 channel = next_channels.empty() ? 7 : next_channels.front();
                                  if (!next_channels.empty()) next_channels.pop_front();
                                  // Only the low byte is the channel. The upper bytes are a marker
                                  // that tells the whole returned dword from the bare channel:
                                  // channel 3 comes back as 0x77777703.
                                  c.eax = 0x77777700u | channel;
                                },
                            .kept = kept_registers::all & ~kept_registers::eax});
    this->stub(stop_sound, {.body = {}, .kept = kept_registers::none});
    // The level travels in a shared word and not in a register, so it is read here, at the moment
    // of the call, before a later loop can overwrite it.
    this->stub(L::set_channel_sound_level, {.body = [this](CpuState& c) {
                 levels.push_back({static_cast<u8>(c.eax), static_cast<u16>(this->get(L::sound_pan_word))});
               }});
    this->put(L::effect_sounds_enabled, 1);
    this->put(L::current_level_number, 1);
    set_world(0);
    for (u32 i = 0; i < 8; ++i) {
      // Each table has its own hundred, so a sound number names both table and index: 202 is entry
      // 2 of the first, 305 entry 5 of the second.
      this->set_dword(L::ambient_loop_c_sounds + 4 * i, 200 + i);
      this->set_dword(L::ambient_loop_d_sounds + 4 * i, 300 + i);
    }
  }

  // Level records are 240 bytes long and the world type is byte 110, so this is the byte of record
  // 1.
  void set_world(u8 world) { this->set_byte(L::level_records + 240 + 110, world); }
  // The DOS release passes the channel in the low byte of EAX, the Windows release as the first
  // stack argument.
  u32 argument(const StubCall& call) const { return L::is_dos ? call.eax & 0xFF : call.arguments[0]; }
  std::vector<u32> started() const {
    std::vector<u32> out;
    // Unlike a channel, the sound number is compared as a full dword, so stray upper bits in EAX
    // would fail a test.
    for (const StubCall& call : this->calls_of(play_sound)) out.push_back(L::is_dos ? call.eax : call.arguments[0]);
    return out;
  }
  std::vector<u32> stopped() const {
    std::vector<u32> out;
    for (const StubCall& call : this->calls_of(stop_sound)) out.push_back(argument(call));
    return out;
  }
  // Forgets the calls and levels of the frame before, so each check covers one frame. Queued
  // channels and guest memory carry over.
  void frame() {
    this->t.forget_calls();
    levels.clear();
    this->run(L::update_ambient_loops);
  }

  std::deque<u8> next_channels;
  std::vector<std::pair<u8, u16>> levels;  // channel, level word handed on
};
TYPED_TEST_SUITE(AmbientLoops, Releases);

TYPED_TEST(AmbientLoops, TheResetClearsTheTriggersAndLooksAtTheView) {
  using L = TypeParam;
  // The search writes terrain_sound_trigger itself; stubbed, it cannot hide whether the reset
  // cleared that word.
  this->stub(L::find_ambient_tile_in_view);
  for (const auto g : {L::ambient_sound_index_2, L::ambient_sound_index, L::terrain_sound_trigger,
                       L::spare_ambient_trigger, L::ambient_sound_choice})
    this->put(g, 3);
  this->run(L::reset_ambient_triggers);
  for (const auto g : {L::ambient_sound_index_2, L::ambient_sound_index, L::terrain_sound_trigger,
                       L::spare_ambient_trigger, L::ambient_sound_choice})
    EXPECT_EQ(this->get(g), 0);
  // The whole call list is compared, so the search must run exactly once and nothing else may be
  // called.
  EXPECT_EQ(this->calls(), std::vector<u32>{L::find_ambient_tile_in_view.address});
}

TYPED_TEST(AmbientLoops, OnlyWholeCellsOfTheViewAreSearchedForTheWorldsByte) {
  using L = TypeParam;
  // Camera (40, 24): the top-left cell is row 1, column 2; a view of 70 x 60
  // pixels covers 4 columns (2-5) and 3 rows (1-3).
  this->put(L::camera_x, 40);
  this->put(L::camera_y, 24);
  this->put(L::view_width, 70);
  this->put(L::view_height, 60);
  struct Case {
    u8 world;
    u32 row, column;
    u8 value;
    u8 found;
  };
  // World 0 looks for 157 and world 3 for 40. Column 6 (pixels 96 to 111) is partly in view, which
  // ends at pixel 109, but 70 / 16 gives only 4 columns. The 29 is 157 without its top bit.
  const Case cases[] = {
      {0, 1, 2, 157, 1}, {0, 3, 5, 157, 1}, {0, 2, 4, 157, 1}, {0, 3, 6, 157, 0}, {0, 4, 2, 157, 0},
      {0, 1, 1, 157, 0}, {0, 0, 2, 157, 0}, {0, 2, 3, 29, 0},  // the whole byte, flag included
      {3, 2, 3, 40, 1},  {3, 2, 3, 157, 0}, {1, 2, 3, 40, 0},
  };
  for (const Case& c : cases) {
    const u32 cell = c.row * 128 + c.column;
    this->set_world(c.world);
    this->set_byte(L::tile_map + layer_2 + cell, c.value);
    // 5 is neither answer, so both a hit and a miss have to be written.
    this->put(L::terrain_sound_trigger, 5);
    this->run(L::find_ambient_tile_in_view);
    EXPECT_EQ(this->get(L::terrain_sound_trigger), c.found) << int{c.world} << " " << c.row << "," << c.column;
    // Cleared so that the next case finds no byte but its own.
    this->set_byte(L::tile_map + layer_2 + cell, 0);
  }
  // An empty view finds nothing.
  this->set_byte(L::tile_map + layer_2 + 130, 157);
  this->set_world(0);
  this->put(L::view_height, 15);
  this->run(L::find_ambient_tile_in_view);
  EXPECT_EQ(this->get(L::terrain_sound_trigger), 0);
}

TYPED_TEST(AmbientLoops, TheTerrainLoopStartsOnceStopsWithItsTriggerAndRetriesAFailedStart) {
  using L = TypeParam;
  this->put(L::terrain_sound_trigger, 1);
  // 255 is the answer of a failed start. The playing byte then stays 0, which is why the next
  // frame tries again and gets channel 4.
  this->next_channels = {255, 4};
  this->frame();
  EXPECT_EQ(this->started(), std::vector<u32>{120});
  EXPECT_EQ(this->get(L::looping_sound_2_playing), 0);
  this->frame();
  EXPECT_EQ(this->started(), std::vector<u32>{120});
  EXPECT_EQ(this->get(L::looping_sound_2_channel), 4);
  EXPECT_EQ(this->get(L::looping_sound_2_playing), 1);
  // Once playing, this loop makes no further calls, and it never asks for a level.
  this->frame();
  EXPECT_TRUE(this->started().empty());
  EXPECT_TRUE(this->levels.empty());
  this->put(L::terrain_sound_trigger, 0);
  this->frame();
  EXPECT_EQ(this->stopped(), std::vector<u32>{4});
  EXPECT_EQ(this->get(L::looping_sound_2_playing), 0);
  if constexpr (L::is_dos) {
    // On DOS a stop also leaves a mark in the channel's state byte. The mark differs by loop: 1
    // here, 2 for the choice loop, 3 or 4 and 5 or 6 for the two indexed ones.
    EXPECT_EQ(this->byte(L::effect_channel_states + 4), 1);
  }
  // The playing byte is already 0, so a trigger that stays down does not stop the channel twice.
  this->frame();
  EXPECT_TRUE(this->stopped().empty());
  // World type 3 has its own sound; nothing starts with the sounds off.
  this->set_world(3);
  this->put(L::terrain_sound_trigger, 1);
  this->put(L::effect_sounds_enabled, 0);
  this->frame();
  EXPECT_TRUE(this->started().empty());
  // The trigger was left set while the sounds were off, so turning them on is enough to start the
  // loop.
  this->put(L::effect_sounds_enabled, 1);
  this->frame();
  EXPECT_EQ(this->started(), std::vector<u32>{118});
}

TYPED_TEST(AmbientLoops, TheChoiceLoopKeepsItsFirstSoundUntilItsTriggerFalls) {
  using L = TypeParam;
  this->put(L::ambient_sound_choice, 2);
  this->next_channels = {6};
  this->frame();
  EXPECT_EQ(this->started(), std::vector<u32>{47});
  // The playing byte holds the choice itself, not just a 1.
  EXPECT_EQ(this->get(L::looping_sound_1_playing), 2);
  EXPECT_EQ(this->get(L::looping_sound_1_channel), 6);
  // A change from one nonzero choice to another is ignored while the loop runs; the indexed loops
  // restart in that case.
  this->put(L::ambient_sound_choice, 1);
  this->frame();
  EXPECT_TRUE(this->started().empty());
  EXPECT_TRUE(this->stopped().empty());
  // Sounds off: the running loop still stops.
  this->put(L::effect_sounds_enabled, 0);
  this->put(L::ambient_sound_choice, 0);
  this->frame();
  EXPECT_EQ(this->stopped(), std::vector<u32>{6});
  if constexpr (L::is_dos) {
    EXPECT_EQ(this->byte(L::effect_channel_states + 6), 2);
  }
  EXPECT_EQ(this->get(L::looping_sound_1_playing), 0);
  this->put(L::effect_sounds_enabled, 1);
  // Only after the fall to 0 does choice 1 get its own sound, 45.
  this->put(L::ambient_sound_choice, 1);
  this->frame();
  EXPECT_EQ(this->started(), std::vector<u32>{45});
}

TYPED_TEST(AmbientLoops, TheIndexedLoopRestartsInOneFrameAndFollowsItsLevelWord) {
  using L = TypeParam;
  this->put(L::ambient_sound_index, 2);
  this->put(L::ambient_loop_c_level, 100);
  this->next_channels = {3};
  this->frame();
  EXPECT_EQ(this->started(), std::vector<u32>{202});
  EXPECT_EQ(this->get(L::looping_sound_3_playing), 2);
  EXPECT_EQ(this->levels, (std::vector<std::pair<u8, u16>>{{3, 100}}));
  // Every frame it plays, the level follows the word.
  this->put(L::ambient_loop_c_level, 140);
  this->frame();
  EXPECT_TRUE(this->started().empty());
  EXPECT_EQ(this->levels, (std::vector<std::pair<u8, u16>>{{3, 140}}));
  // Another value: the old sound stops and the new one starts at once.
  this->put(L::ambient_sound_index, 3);
  this->next_channels = {1};
  this->frame();
  EXPECT_EQ(this->stopped(), std::vector<u32>{3});
  if constexpr (L::is_dos) {
    EXPECT_EQ(this->byte(L::effect_channel_states + 3), 4);
  }
  EXPECT_EQ(this->started(), std::vector<u32>{203});
  EXPECT_EQ(this->get(L::looping_sound_3_playing), 3);
  // A single entry: the level goes to the new channel 1, and the stopped channel 3 gets none.
  EXPECT_EQ(this->levels, (std::vector<std::pair<u8, u16>>{{1, 140}}));
  // A failed restart leaves the loop stopped with no channel.
  this->put(L::ambient_sound_index, 4);
  // The old sound is stopped before the start fails, so the playing byte must fall to 0 and the
  // channel byte to 42, the mark for no channel. Index 4 stays set, and the next frame tries
  // again.
  this->next_channels = {255};
  this->frame();
  EXPECT_EQ(this->get(L::looping_sound_3_playing), 0);
  EXPECT_EQ(this->get(L::looping_sound_3_channel), 42);
  EXPECT_TRUE(this->levels.empty());
  // Channel 42 plays but never gets a level.
  this->next_channels = {42};
  this->frame();
  EXPECT_EQ(this->get(L::looping_sound_3_playing), 4);
  this->frame();
  EXPECT_TRUE(this->levels.empty());
  // The trigger falls: stopped, and the channel byte back to 42.
  this->put(L::ambient_sound_index, 0);
  this->frame();
  EXPECT_EQ(this->stopped(), std::vector<u32>{42});
  if constexpr (L::is_dos) {
    EXPECT_EQ(this->byte(L::effect_channel_states + 42), 3);
  }
  EXPECT_EQ(this->get(L::looping_sound_3_playing), 0);
  EXPECT_EQ(this->get(L::looping_sound_3_channel), 42);
}

TYPED_TEST(AmbientLoops, LevelWordsAreCappedAt255SignedOnDosUnsignedOnWindows) {
  using L = TypeParam;
  struct Case {
    u16 word, dos, windows;
  };
  // 0x8000 is -32768 as a signed word, below 255, so DOS hands it on unchanged; unsigned it is
  // 32768 and Windows caps it.
  const Case cases[] = {{0, 0, 0}, {255, 255, 255}, {256, 255, 255}, {300, 255, 255}, {32767, 255, 255},
                        {0x8000, 0x8000, 255}, {0xFFFF, 0xFFFF, 255}};
  this->put(L::ambient_sound_index, 1);
  // The loop is started before the cases, so each of their frames only sets the level.
  this->next_channels = {2};
  this->frame();
  for (const Case& c : cases) {
    this->put(L::ambient_loop_c_level, c.word);
    this->t.poison_registers();
    this->frame();
    const u16 expected = L::is_dos ? c.dos : c.windows;
    EXPECT_EQ(this->levels, (std::vector<std::pair<u8, u16>>{{2, expected}})) << c.word;
    // The capped word is also still in DX when the update returns.
    EXPECT_EQ(this->t.c.edx & 0xFFFF, expected);
  }
}

TYPED_TEST(AmbientLoops, TheSecondIndexedLoopSetsItsLevelOnlyWhenItStarts) {
  using L = TypeParam;
  this->put(L::ambient_sound_index_2, 5);
  // 400 is over the cap, so the start hands on 255.
  this->put(L::ambient_loop_d_level, 400);
  this->next_channels = {2};
  this->frame();
  EXPECT_EQ(this->started(), std::vector<u32>{305});
  EXPECT_EQ(this->get(L::looping_sound_4_playing), 5);
  EXPECT_EQ(this->get(L::looping_sound_4_channel), 2);
  EXPECT_EQ(this->levels, (std::vector<std::pair<u8, u16>>{{2, 255}}));
  // This loop reads its level word only at a start, so the new value has no effect on the running
  // sound.
  this->put(L::ambient_loop_d_level, 10);
  this->frame();
  EXPECT_TRUE(this->levels.empty());
  EXPECT_TRUE(this->started().empty());
  // Another value with the sounds off: stopped, but the playing byte keeps
  // the old value, so it is stopped again on every frame.
  this->put(L::effect_sounds_enabled, 0);
  this->put(L::ambient_sound_index_2, 1);
  this->frame();
  EXPECT_EQ(this->stopped(), std::vector<u32>{2});
  if constexpr (L::is_dos) {
    EXPECT_EQ(this->byte(L::effect_channel_states + 2), 6);
  }
  EXPECT_EQ(this->get(L::looping_sound_4_playing), 5);
  EXPECT_TRUE(this->started().empty());
  this->put(L::effect_sounds_enabled, 1);
  this->next_channels = {42};
  this->frame();
  // Channel 2 was already stopped in the frame before; the kept playing byte makes this frame stop
  // it again before it starts the new sound.
  EXPECT_EQ(this->stopped(), std::vector<u32>{2});
  EXPECT_EQ(this->started(), std::vector<u32>{301});
  EXPECT_EQ(this->get(L::looping_sound_4_playing), 1);
  EXPECT_EQ(this->get(L::looping_sound_4_channel), 42);
  EXPECT_TRUE(this->levels.empty());  // channel 42: no level
  this->put(L::ambient_sound_index_2, 0);
  this->frame();
  EXPECT_EQ(this->stopped(), std::vector<u32>{42});
  if constexpr (L::is_dos) {
    EXPECT_EQ(this->byte(L::effect_channel_states + 42), 5);
  }
  EXPECT_EQ(this->get(L::looping_sound_4_playing), 0);
}

TYPED_TEST(AmbientLoops, TheLoopsRunInOrderAndTheWindowsCopyKeepsItsRegisters) {
  using L = TypeParam;
  this->put(L::terrain_sound_trigger, 1);
  this->put(L::ambient_sound_choice, 1);
  this->put(L::ambient_sound_index, 1);
  this->put(L::ambient_sound_index_2, 1);
  // One channel for each loop in running order, so the channel in a level entry tells which loop
  // set it: only the two indexed loops do, with their level words still 0.
  this->next_channels = {0, 1, 2, 3};
  this->t.poison_registers();
  const CpuState before = this->t.c;
  this->frame();
  EXPECT_EQ(this->started(), (std::vector<u32>{120, 45, 201, 301}));
  EXPECT_EQ(this->levels, (std::vector<std::pair<u8, u16>>{{2, 0}, {3, 0}}));
  if constexpr (!L::is_dos) {
    // Every start and stop sits between a save and a restore of all
    // registers; the handle comes back through the parking dword.
    this->expect_registers_kept(before, kept_registers::eax | kept_registers::edx);
    // The parking dword keeps the whole answer of the last start, the one that got channel 3.
    EXPECT_EQ(this->get(L::ambient_sound_handle), 0x77777703u);
    // The 32 bytes are the eight saved registers of 4 bytes each. All four starts must see the
    // same depth, so each loop has to unwind its stack before the next one runs.
    for (const StubCall& call : this->calls_of(TestFixture::play_sound))
      EXPECT_EQ(call.esp, recomp::testing::initial_stack_pointer - 4 - 32 - 4 - 4);
  }
}

}  // namespace
}  // namespace kolv
