// The start of a game and a level: the DOS event log's set-up for recording
// and playback, the session's start values and the step tables' start
// state.
#include <algorithm>
#include <string>
#include <type_traits>
#include <vector>

#include "../core_services/core_services_fixture.h"
#include "level_loading/level_data.h"

namespace kolv {
namespace {

namespace kept = recomp::testing::kept_registers;
using recomp::testing::StubCall;

// The DOS event log, with open_data_file serving one log file.
class EventLogSetUp : public ReleaseHarness<Dos> {
 public:
  using L = Dos;
  std::vector<u8> log_file;
  std::string opened;

  EventLogSetUp() {
    stub(L::open_data_file, {.body =
                                 [this](CpuState& c) {
                                   const StubCall& k = t.calls().back();
                                   for (u32 i = 0; rd(k.edx + i) != 0; ++i) opened.push_back(static_cast<char>(rd(k.edx + i)));
                                   recomp::copy_to_guest(c, k.ebx, log_file.data(), log_file.size());
                                   recomp::put(c, L::data_file_size, static_cast<u32>(log_file.size()));
                                   c.cf = 0;
                                 },
                             .kept = kept::ebx | kept::edx | kept::ebp | kept::esi | kept::edi});
    const char name[] = "LOGX00000.LOGX0";
    for (u32 i = 0; i < sizeof name; ++i) set_byte(L::event_log_file_name + i, name[i]);
    const char id[] = "GAME LOG IDENTIFIER 1!";
    for (u32 i = 0; i < 22; ++i) set_byte(L::event_log_id_text + i, id[i]);
    put(L::play_time_seconds, 1234u);
    put(L::random_trace_index, 77u);
    put(L::random_seed, 0xBEEF);
    put(L::current_level, 17);
    put(L::event_log_recording_word, 5u);
    put(L::task_routing_word, 0x5555);
  }
  u8 rd(u32 a) { return byte(a); }
};

TEST_F(EventLogSetUp, OffOnlyRewinds) {
  put(L::event_log_state, 0);
  set_byte(L::event_log_header_text, 0x66);
  t.c.ebp = 0x12345678;
  run(L::reset_event_log);
  EXPECT_EQ(get(L::event_log_pointer), L::event_log_header);
  EXPECT_EQ(t.c.esi, L::event_log_header);
  EXPECT_EQ(get(L::event_log_recording_word), 0xFFFFFFFFu);
  EXPECT_EQ(get(L::level_start_clock), 1234u);
  EXPECT_EQ(get(L::random_trace_index), 0u);
  EXPECT_EQ(byte(L::event_log_header_text), 0x66);
  EXPECT_EQ(get(L::task_routing_word), 0x5555);
  EXPECT_EQ(t.c.ebp, 0x12345678u);
  EXPECT_TRUE(calls().empty());
}

TEST_F(EventLogSetUp, RecordingWritesAFreshHeader) {
  put(L::event_log_state, 1);
  run(L::reset_event_log);
  EXPECT_EQ(get(L::event_log_pointer), L::event_log_entries);
  EXPECT_EQ(get(L::event_log_recording_word), 2084u);
  for (u32 i = 0; i < 22; ++i) EXPECT_EQ(byte(L::event_log_header_text + i), byte(L::event_log_id_text + i));
  EXPECT_EQ(get(L::event_log_header_level), 17);
  EXPECT_EQ(get(L::event_log_header_seed), 0xBEEF);
  EXPECT_EQ(recomp::ax(t.c), 0xBEEF);
  EXPECT_EQ(t.c.edi, L::event_log_header_text + 22);
  EXPECT_EQ(t.c.ecx, 0u);
  EXPECT_EQ(get(L::task_routing_word), 0x5555);
}

// Playback: the log number's digit goes into the name twice, the file is
// read over the log's area and its header's seed becomes the generator's,
// whatever its identification text says.
TEST_F(EventLogSetUp, PlaybackLoadsTheLogAndItsSeed) {
  put(L::event_log_state, 2);
  log_file.assign(0x72 + 26 * 3, 0);
  for (u32 i = 0; i < 22; ++i) log_file[0x58 + i] = 'x';  // not the game's text
  log_file[0x6F] = 9;                                       // the level
  log_file[0x70] = 0x34;
  log_file[0x71] = 0x12;  // the seed
  log_file[0x72] = 0xAB;  // the first entry
  t.c.eax = 0xFFFFFF27;
  t.c.ebp = 0x0BADF00D;
  run(L::reset_event_log);
  EXPECT_EQ(opened, "LOGX70000.LOGX7");
  EXPECT_EQ(byte(L::event_log_file_name + 4), '7');
  EXPECT_EQ(byte(L::event_log_file_name + 14), '7');
  const StubCall open = calls_of(L::open_data_file).at(0);
  EXPECT_EQ(open.ecx, 51318u);
  EXPECT_EQ(open.ebx, L::event_log_header);
  EXPECT_EQ(open.ebp, 3u);
  EXPECT_EQ(t.c.ebp, 0x0BADF00Du);
  EXPECT_EQ(get(L::random_seed), 0x1234);
  EXPECT_EQ(byte(L::event_log_entries), 0xAB);
  EXPECT_EQ(get(L::event_log_pointer), L::event_log_entries);
  EXPECT_EQ(byte(L::task_routing_word.address), 0);
  EXPECT_EQ(t.c.ebx, L::event_log_header);
  EXPECT_EQ(t.c.edx, L::event_log_file_name);
  EXPECT_EQ(t.c.cf, 0);
  EXPECT_EQ(get(L::event_log_recording_word), 0xFFFFFFFFu);
}

// A log file longer than the log's area (51313 bytes, five fewer than the
// read's expected size) is cut there: what lies behind the area is put back.
TEST_F(EventLogSetUp, AnOverlongLogFileIsCutAtTheAreasEnd) {
  put(L::event_log_state, 2);
  log_file.assign(51318 + 300, 0xC3);
  const u32 behind = L::event_log_header + 51313;
  for (u32 i = 0; i < 300; ++i) set_byte(behind + i, i & 0xFF);
  run(L::reset_event_log);
  EXPECT_EQ(byte(behind - 1), 0xC3);
  for (u32 i = 0; i < 300; ++i) ASSERT_EQ(byte(behind + i), i & 0xFF) << i;
}

// One that runs past the kept mebibyte as well: the kept bytes are put back,
// the rest stays as the file wrote it, and playback goes on.
TEST_F(EventLogSetUp, AFarLongerLogFileIsCutAsFarAsTheKeptBytesReach) {
  put(L::event_log_state, 2);
  constexpr u32 window = 1u << 20;
  log_file.assign(51313 + (2u << 20), 0xC3);
  const u32 behind = L::event_log_header + 51313;
  set_byte(behind, 0x11);
  set_byte(behind + window - 1, 0x22);
  set_byte(behind + window, 0x33);
  run(L::reset_event_log);
  EXPECT_EQ(byte(behind), 0x11);
  EXPECT_EQ(byte(behind + window - 1), 0x22);
  EXPECT_EQ(byte(behind + window), 0xC3);
  EXPECT_EQ(get(L::random_seed), 0xC3C3);  // the seed of the loaded header
}

// The session's start values, over both releases.
template <class L>
class SessionStart : public ReleaseHarness<L> {
 public:
  void TestBody() override {}
};

// The values that every copy stores, each read back at its own width.
template <class L, class T>
void expect_value(SessionStart<L>& f, recomp::Global<T> g, u32 value, const char* what) {
  EXPECT_EQ(static_cast<u32>(static_cast<std::make_unsigned_t<T>>(recomp::get(f.t.c, g))), value) << what;
}

TYPED_TEST_SUITE(SessionStart, Releases);

TYPED_TEST(SessionStart, EveryValueIsReset) {
  using L = TypeParam;
  constexpr bool dos = L::is_dos;
  auto& f = *this;
  // Every byte the routine may touch, and the log header, start at 0xAA.
  recomp::fill_guest(f.t.c, L::event_log_header, 0xAA, 0x72 + 2048 + 4);
  for (u32 a : {L::pointer_image.address, L::ambient_sprite_a, L::ambient_sprite_b, L::ambient_spawn_pause.address,
                L::scroll_target_x.address, L::map_input_lock.address, L::current_message_index.address,
                L::message_display_timer.address, L::rating_accumulator.address, L::gate_frame.address,
                L::event_log_recording_word.address})
    recomp::fill_guest(f.t.c, a, 0xAA, 12);
  if constexpr (dos) f.stub(L::view_move_hook);
  f.t.c.esi = 0x51515151;
  f.run(L::reset_session_state);

  expect_value(f, L::pointer_image, 0, "pointer image");
  expect_value(f, L::event_log_state, 0, "log state");
  for (u32 i = 0; i < 2048; ++i) ASSERT_EQ(f.byte(L::event_log_entries + i), 0) << i;
  EXPECT_EQ(f.byte(L::event_log_entries + 2048), 0xAA);
  EXPECT_EQ(f.byte(L::event_log_entries - 1), 0xAA) << "the header is not touched";
  for (u32 d : {0u, 4u}) {
    EXPECT_EQ(f.dword(L::ambient_sprite_a + d), 0u);
    EXPECT_EQ(f.dword(L::ambient_sprite_b + d), 0u);
  }
  EXPECT_EQ(f.byte(L::ambient_sprite_a + 8), 0xAA);
  expect_value(f, L::event_log_recording_word, 0xFFFFFFFF, "recording word");
  expect_value(f, L::ambient_spawn_pause, 0, "spawn pause");
  expect_value(f, L::display_live_flag, 0, "display live");
  expect_value(f, L::scroll_target_x, 0xFFFF, "scroll target");
  if constexpr (dos) {
    expect_value(f, L::pointer_extra_image, 0, "extra image");
    expect_value(f, L::small_global_d, 26, "prompt word");
    expect_value(f, L::small_global_e, 0xFFFF, "prompt word e");
    expect_value(f, L::small_global_f, 0xFFFF, "prompt word f");
  } else {
    expect_value(f, L::pointer_extra_image_win, 0, "extra image");
    expect_value(f, L::small_global_d_win, 26, "prompt word");
    expect_value(f, L::small_global_e_win, 0xFFFF, "prompt word e");
    expect_value(f, L::small_global_f_win, 0xFFFF, "prompt word f");
    expect_value(f, L::drag_active, 0, "drag");
    expect_value(f, L::polled_pointer_position, 0, "polled pointer");
    expect_value(f, L::elimination_end_flag, 0, "elimination end");
  }
  expect_value(f, L::map_input_lock, 0, "input lock");
  expect_value(f, L::current_message_index, 0, "message index");
  expect_value(f, L::message_display_timer, 0, "message timer");
  for (auto g : {L::gate_frame, L::gate_step, L::gate_word_c, L::gate_word_d}) expect_value(f, g, 0, "gate");
  EXPECT_EQ(recomp::get(f.t.c, L::rating_accumulator), 50);
  EXPECT_EQ(f.byte(L::rating_accumulator.address + 4), 0xAA);

  EXPECT_EQ(f.t.c.esi, 0x51515151u);
  EXPECT_EQ(f.t.c.eax, 0u);
  EXPECT_EQ(f.t.c.ecx, 0u);
  EXPECT_EQ(f.t.c.edi, L::event_log_entries + 2048);
  EXPECT_EQ(f.t.c.zf, 1);
  EXPECT_EQ(f.t.c.cf, 0);
  // The DOS copy calls its empty hook between the two halves of the list.
  EXPECT_EQ(f.calls().size(), dos ? 1u : 0u);
}

TYPED_TEST(SessionStart, TwiceIsOnce) {
  using L = TypeParam;
  if constexpr (L::is_dos) this->stub(L::view_move_hook);
  recomp::put(this->t.c, L::event_log_state, 2);
  this->run(L::reset_session_state);
  std::vector<u8> first(0x10000);
  recomp::copy_from_guest(this->t.c, L::event_log_entries, first.data(), first.size());
  this->run(L::reset_session_state);
  std::vector<u8> second(0x10000);
  recomp::copy_from_guest(this->t.c, L::event_log_entries, second.data(), second.size());
  EXPECT_EQ(first, second);
  EXPECT_EQ(recomp::get(this->t.c, L::event_log_state), 0);
}

// The step tables, over both releases, with the mark routines of the
// game's code.
template <class L>
class StepTables : public ReleaseHarness<L> {
 public:
  void TestBody() override {}
  StepTables() {
    recomp::put(this->t.c, L::current_level, 4);
    // Templates of distinct bytes, working records of 0x5A.
    for (u32 base : {L::step_group_1, L::step_group_2, L::step_group_3, L::step_group_4, L::step_group_5}) {
      for (u32 i = 0; i < 67; ++i) this->set_byte(base + i, (base + i * 3) & 0x7F);
      recomp::fill_guest(this->t.c, base + 67, 0x5A, 4 * 67);
    }
    for (u32 base : {L::step_table_1, L::step_table_2, L::step_table_3}) {
      recomp::fill_guest(this->t.c, base, 0x5A, 15 * 68);
      for (u32 i = 0; i < 67; ++i) this->set_byte(base + i, (base + i * 5) & 0x7F);
    }
    for (u32 i = 0; i < 67; ++i) this->set_byte(L::step_table_2 + 5 * 68 + i, (i * 11) & 0x7F);
  }
  void world(u8 type) { this->set_byte(L::level_table + 4 * 240 + 110, type); }
};

TYPED_TEST_SUITE(StepTables, Releases);

// The marks of the three tables' records 1-14 (bytes 62-66 set to 255 after
// the copy from the record's template).
TYPED_TEST(StepTables, RecordsAreCopiedAndMarked) {
  using L = TypeParam;
  const std::vector<u32> marks[3][15] = {
      {{}, {62}, {63}, {64}, {65}, {}, {62}, {}, {64}, {}, {}, {66}, {63, 66}, {66}, {65, 66}},
      {{}, {62, 66}, {63, 66}, {64, 66}, {65, 66}, {}, {62, 66}, {66}, {64, 66}, {66}, {}, {66}, {63, 66}, {66}, {65, 66}},
      {{}, {62}, {63}, {64}, {65}, {}, {62}, {}, {64}, {}, {66}, {66}, {63, 66}, {66}, {65, 66}},
  };
  const u32 bases[] = {L::step_table_1, L::step_table_2, L::step_table_3};
  // A side's mark left from the last level is undone by the copy.
  this->set_byte(L::step_table_3 + 6 * 68 + 63, 255);
  this->run(L::reset_sequence_steps);
  for (u32 t = 0; t < 3; ++t) {
    for (u32 r = 1; r < 15; ++r) {
      if (t == 1 && r == 5) continue;  // the second template of table 2
      const u32 tpl = bases[t] + (t == 1 && r > 5 && r < 10 ? 5 * 68 : 0);
      const u32 rec = bases[t] + 68 * r;
      for (u32 i = 0; i < 67; ++i) {
        const bool mark = std::find(marks[t][r].begin(), marks[t][r].end(), i) != marks[t][r].end();
        ASSERT_EQ(this->byte(rec + i), mark ? 255 : this->byte(tpl + i)) << "table " << t + 1 << " record " << r << " byte " << i;
      }
      EXPECT_EQ(this->byte(rec + 67), 0x5A) << "byte 67 is never written";
    }
  }
  EXPECT_EQ(this->byte(L::step_table_2 + 5 * 68 + 1), 11) << "the second template stays";
  for (u32 base : {L::step_group_1, L::step_group_2, L::step_group_3, L::step_group_4, L::step_group_5})
    for (u32 k = 1; k <= 4; ++k)
      for (u32 i = 0; i < 67; ++i) ASSERT_EQ(this->byte(base + 67 * k + i), this->byte(base + i));
  EXPECT_EQ(this->byte(L::step_group_5 + 5 * 67), 0) << "nothing past the last working record";
  // The last copy and mark: table 3's record 4.
  EXPECT_EQ(this->t.c.esi, L::step_table_3 + 67);
  EXPECT_EQ(this->t.c.edi, L::step_table_3 + 4 * 68);
}

// The template bytes that depend on the world type, taken over by the
// working records through the copies.
TYPED_TEST(StepTables, WorldTypeThreeSwitchesTheTemplateBytes) {
  using L = TypeParam;
  struct Case {
    u8 world;
    u8 flag, b, c, d, e, f;
  };
  const Case cases[] = {{3, 255, 12, 0, 0, 0, 0}, {0, 0, 8, 7, 4, 11, 16}, {4, 0, 8, 7, 4, 11, 16}};
  for (const Case& k : cases) {
    this->world(k.world);
    this->t.c.edx = 0xEDEDEDED;
    this->run(L::prepare_sequence_steps);
    for (u32 off : {9u, 38u, 39u, 42u}) {
      EXPECT_EQ(this->byte(L::step_group_3 + off), k.flag) << off;
      EXPECT_EQ(this->byte(L::step_group_3 + 67 * 4 + off), k.flag) << "working record " << off;
    }
    EXPECT_EQ(this->byte(L::step_group_3 + 40), 255);
    for (u32 tpl : {L::step_table_2, L::step_table_2 + 5 * 68})
      for (u32 off : {9u, 40u}) EXPECT_EQ(this->byte(tpl + off), k.flag);
    EXPECT_EQ(this->byte(L::step_table_2 + 7 * 68 + 9), k.flag) << "taken over from the second template";
    EXPECT_EQ(recomp::get(this->t.c, L::step_template_byte_a), 0xF6);
    EXPECT_EQ(recomp::get(this->t.c, L::step_template_byte_b), k.b);
    EXPECT_EQ(recomp::get(this->t.c, L::step_template_byte_c), k.c);
    EXPECT_EQ(recomp::get(this->t.c, L::step_template_byte_d), k.d);
    EXPECT_EQ(recomp::get(this->t.c, L::step_template_byte_e), k.e);
    EXPECT_EQ(recomp::get(this->t.c, L::step_template_byte_f), k.f);
    if constexpr (!L::is_dos) {
      EXPECT_EQ(this->t.c.edx, 0xEDEDEDEDu);
    }
  }
}

}  // namespace
}  // namespace kolv
