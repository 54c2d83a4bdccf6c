/*
 * Runs guest routines of the DOS and Windows releases in a harness and checks the registers, the
 * guest memory and the calls they leave behind. The routines play cut-scene movies, shift the
 * camera, leave with a message, release an object from its structure and do a few small jobs. A
 * fixture installs the release's whole function table first, then a test replaces chosen callees
 * by logged stubs, so the routine under test stays real while its callees are recorded. Typed
 * tests run once per release, L supplying the addresses and is_dos choosing where the two differ.
 * The log gathers calls until it is cleared, which is why loops that read the first call clear it
 * for each case.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "call_log.h"
#include "data_files/session_support.h"
#include "fake_files.h"
#include "release_table.h"
#include "guest_harness.h"

namespace kolv {
namespace {

using recomp::rd32;
using recomp::rd8;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;
using recomp::testing::GuestHarness;
using testing::CallLog;
using testing::guest_text;
using testing::LoggedCall;
using testing::put_text;
namespace kept = recomp::testing::kept_registers;

// Scratch guest memory in which the tests lay out tables, records and texts at fixed offsets. The
// pieces used by one test must not overlap.
constexpr u32 data_at = 0x00680000;

// The base fixture for both releases. The table goes in here, before a derived constructor or a
// test body registers stubs; installed later, it would replace those stubs with the real routines.
template <class L>
class SessionSupport : public ::testing::Test {
 protected:
  SessionSupport() : log(t) {
    testing::install_release(t, L::is_dos);
  }
  // A failed ASSERT here leaves only this helper: the test records the failure and still goes on
  // to its next line.
  void run(recomp::Routine r) { ASSERT_TRUE(t.run(r.address)); }
  // Must stay declared before the log, which is constructed from it.
  GuestHarness t;
  CallLog log;
};

using Releases = ::testing::Types<Dos, Win>;
TYPED_TEST_SUITE(SessionSupport, Releases);

// Cut-scene movies ----------------------------------------------------------

template <class L>
class Movies : public SessionSupport<L> {
 protected:
  // Stubs the callees of the movie routine and builds a small movie table, so that play() can
  // reach a record through three indices.
  Movies() {
    std::vector<recomp::Routine> stubs = {L::set_black_palette, L::apply_volume_settings};
    if constexpr (L::is_dos)
      for (recomp::Routine r : {Dos::release_time_slice, Dos::scaled_screen_entry, Dos::shut_down_sound_dos,
                                Dos::init_sound_manager_dos, Dos::start_up_sound_dos, Dos::play_movie_dos,
                                Dos::stop_all_sound_effects_dos})
        stubs.push_back(r);
    else
      for (recomp::Routine r : {Win::play_movie_win, Win::stop_all_sound_effects_win}) stubs.push_back(r);
    // No register is declared as kept by these stubs, so the movie routine may not count on one
    // surviving the calls.
    for (recomp::Routine r : stubs) this->log.stub(r.address, 0, {.body = nullptr, .kept = kept::none});
    if constexpr (!L::is_dos) {
      // The second argument is the number of stack arguments to log: four for return_zero_stub,
      // whose logged arguments the sound test reads back.
      this->log.stub(Win::empty_hook.address, 2, {.body = nullptr, .kept = kept::none});
      this->log.stub(Win::return_zero_stub.address, 4, {.body = nullptr, .kept = kept::none});
    }
    put(this->t.c, L::movies_enabled, 1);
    put(this->t.c, L::game_language, 2);
    // One letter per language, counted from 1: language 2 picks G, the prefix the paths below
    // begin their file name with.
    put_text(this->t.c, L::language_letters, "EGFIS");
    // Written byte by byte so that exactly four bytes are set and nothing behind them is touched.
    for (u32 i = 0; i < 4; ++i) wr8(this->t.c, L::movie_extension + i, ".JV!"[i]);
    if constexpr (L::is_dos) put_text(this->t.c, Dos::movie_folder_name, "MOVIES");
    // movie_table[1] -> level 2 [2] -> level 3 with records at 0 and 1.
    wr32(this->t.c, L::movie_table + 4, data_at);
    // Entries are four bytes wide, so offset 8 is index 2, the value play() passes in ECX.
    wr32(this->t.c, data_at + 8, data_at + 0x40);
    // 0xFFFFFFFF marks a missing entry. Indices 0 and 1 are filled in next, which leaves 2 and 3
    // missing for the lookup tests.
    for (u32 k = 0; k < 4; ++k) wr32(this->t.c, data_at + 0x40 + 4 * k, 0xFFFFFFFFu);
    wr32(this->t.c, data_at + 0x40 + 0, record(0, "INTRO"));
    wr32(this->t.c, data_at + 0x40 + 4, record(1, "EIGHTCHR"));
  }
  // The stem follows the adjustment bytes, so its offset is also their number: two on DOS, four on
  // Windows.
  static constexpr u32 name_offset = L::is_dos ? 2 : 4;
  // A record with the volume adjustments 10, 20, 30, 40 (as many as the
  // release has) and a stem.
  u32 record(u32 k, const std::string& stem) {
    // Records lie 0x20 bytes apart, enough for four adjustment bytes and an eight-character stem.
    const u32 at = data_at + 0x100 + 0x20 * k;
    for (u32 i = 0; i < name_offset; ++i) wr8(this->t.c, at + i, static_cast<u8>(10 * (i + 1)));
    put_text(this->t.c, at + name_offset, stem);
    return at;
  }
  // EBX, ECX and EAX are the first, second and third index. With 1 and 2 fixed, the lookup ends at
  // the entry data_at + 0x40 + 4 * third_index.
  void play(u32 third_index) {
    this->t.c.ebx = 1, this->t.c.ecx = 2, this->t.c.eax = third_index;
    this->run(L::play_cut_scene_movie);
  }
  // Gives the first movie call since the log was last cleared; at() throws if no movie was played.
  LoggedCall movie_call() {
    return this->log.calls_to(L::is_dos ? Dos::play_movie_dos.address : Win::play_movie_win.address).at(0);
  }
  std::string path() { return guest_text(this->t.c, L::movie_path); }
};

TYPED_TEST_SUITE(Movies, Releases);

// Poisoned registers make an unwanted change of EAX or EDX visible, and the empty log shows that
// the switch is tested before any stubbed callee is reached.
TYPED_TEST(Movies, MoviesSwitchedOffChangeNothing) {
  using L = TypeParam;
  put(this->t.c, L::movies_enabled, 0);
  this->t.poison_registers();
  const recomp::CpuState before = this->t.c;
  this->run(L::play_cut_scene_movie);
  EXPECT_TRUE(this->log.calls().empty());
  EXPECT_EQ(this->t.c.eax, before.eax);
  EXPECT_EQ(this->t.c.edx, before.edx);
  EXPECT_EQ(get(this->t.c, L::presentation_base), 0u);
}

// Checks the whole sequence around a movie: sound is started at 22050 before it and at 11025 after
// it, and the volume settings are applied last.
TYPED_TEST(Movies, AMovieRestartsTheSoundAroundIt) {
  using L = TypeParam;
  put(this->t.c, L::sound_effects_volume_setting, 100);
  put(this->t.c, L::movie_playback_option, 0x77);
  this->t.c.ebx = 1, this->t.c.ecx = 2, this->t.c.eax = 0;
  this->t.c.esi = 0x1234;
  const recomp::CpuState before = this->t.c;
  this->run(L::play_cut_scene_movie);
  EXPECT_EQ(get(this->t.c, L::presentation_base), 0u);
  const LoggedCall movie = this->movie_call();
  EXPECT_EQ(movie.eax, L::movie_path);
  EXPECT_EQ(movie.ebx, 18000u);
  // 100 + 10 = 110 stays below 128, so the sum is passed on as it is.
  EXPECT_EQ(movie.ecx, 100u + 10) << "language 2 takes the first adjustment byte";
  EXPECT_EQ(movie.edx, 0x77u);
  EXPECT_EQ(this->path(), (L::is_dos ? std::string("MOVIES\\") : std::string()) + "G_INTRO.JV!");
  std::vector<u32> expected;
  if constexpr (L::is_dos) {
    expected = {Dos::release_time_slice.address, Dos::scaled_screen_entry.address, Dos::shut_down_sound_dos.address,
                Dos::init_sound_manager_dos.address, Dos::start_up_sound_dos.address, Dos::play_movie_dos.address,
                Dos::set_black_palette.address, Dos::stop_all_sound_effects_dos.address,
                Dos::shut_down_sound_dos.address, Dos::init_sound_manager_dos.address,
                Dos::start_up_sound_dos.address, Dos::apply_volume_settings.address};
    const std::vector<LoggedCall> starts = this->log.calls_to(Dos::start_up_sound_dos.address);
    EXPECT_EQ(starts[0].eax, 22050u);
    EXPECT_EQ(starts[1].eax, 11025u);
    for (const LoggedCall& start : starts) {
      EXPECT_EQ(start.ebx, 0x105e84cu) << "the DOS timer tick routine";
      EXPECT_EQ(start.edx, 70u);
    }
  } else {
    // On Windows, empty_hook and return_zero_stub are called around the movie, and
    // return_zero_stub receives the values that the DOS sound start gets in registers.
    expected = {Win::empty_hook.address, Win::empty_hook.address, Win::empty_hook.address,
                Win::return_zero_stub.address, Win::play_movie_win.address, Win::set_black_palette.address,
                Win::stop_all_sound_effects_win.address, Win::empty_hook.address, Win::empty_hook.address,
                Win::return_zero_stub.address, Win::apply_volume_settings.address};
    const std::vector<LoggedCall> starts = this->log.calls_to(Win::return_zero_stub.address);
    // The fourth argument is compared with itself, which leaves its value open while the other
    // three are fixed.
    EXPECT_EQ(starts[0].arguments, (std::vector<u32>{22050, 70, Win::game_timer_tick.address, starts[0].arguments[3]}));
    EXPECT_EQ(starts[1].arguments[0], 11025u);
    EXPECT_EQ(this->t.c.eax, before.eax);
    EXPECT_EQ(this->t.c.ebx, before.ebx);
  }
  EXPECT_EQ(this->log.addresses(), expected);
}

TYPED_TEST(Movies, MissingEntriesAreTriedThreeTimes) {
  using L = TypeParam;
  // Index 3 is missing: 0 comes next.
  this->play(3);
  // Only the tail of the path is compared, because the DOS path has the folder in front of it.
  EXPECT_EQ(this->path().substr(this->path().size() - 11), "G_INTRO.JV!");
  // The counter starts at 3 and loses one for each miss: one miss at index 3 leaves 2, misses at 2
  // and 3 leave 1. After index 3 the search wraps to 0.
  EXPECT_EQ(get(this->t.c, L::movie_lookup_tries), 2);
  // Index 2 and 3 missing, then 0.
  this->play(2);
  EXPECT_EQ(get(this->t.c, L::movie_lookup_tries), 1);
  // An eight-byte stem has no terminator; the extension follows.
  this->play(1);
  EXPECT_EQ(this->path().substr(this->path().size() - 14), "G_EIGHTCHR.JV!");
}

// When the tries run out, the missing mark itself is used as the record address, and offsets from
// it wrap around the 32-bit address space.
TYPED_TEST(Movies, ThreeMissesGoOnWithTheRecordMinusOne) {
  using L = TypeParam;
  for (u32 k = 0; k < 4; ++k) wr32(this->t.c, data_at + 0x40 + 4 * k, 0xFFFFFFFFu);
  // The first adjustment byte sits at the record address itself, here 0xFFFFFFFF.
  wr8(this->t.c, 0xFFFFFFFFu, 5);
  // The stem's address wraps: 0xFFFFFFFF + 2 = 1 on DOS, 0xFFFFFFFF + 4 = 3 on Windows.
  put_text(this->t.c, L::is_dos ? 1 : 3, "WRAP");
  this->play(0);
  EXPECT_EQ(get(this->t.c, L::movie_lookup_tries), 0);
  EXPECT_EQ(get(this->t.c, L::movie_volume_adjust), 5);
  EXPECT_EQ(this->path().substr(this->path().size() - 10), "G_WRAP.JV!");
}

// The sum is judged as a byte. 100 + 27 = 127 passes unchanged; 100 + 28 = 128 has bit 7 set and
// becomes 1; 10 - 20 = -10 is 0xF6, also with bit 7 set, and becomes 1 too.
TYPED_TEST(Movies, TheMovieVolumeIsOneWhenTheSumHasBitSeven) {
  using L = TypeParam;
  struct Case {
    u8 setting, adjust, volume;
  };
  for (const Case& k : {Case{100, 27, 127}, Case{100, 28, 1}, Case{10, static_cast<u8>(-20), 1}}) {
    this->log.clear();
    wr8(this->t.c, data_at + 0x100, k.adjust);  // language 2's byte of record 0
    put(this->t.c, L::sound_effects_volume_setting, k.setting);
    this->play(0);
    EXPECT_EQ(this->movie_call().ecx, k.volume) << int{k.adjust};
  }
}

// Calls the name routine directly, with all three indices 0. Languages 1 and 3 read the first
// adjustment byte, 4 and 5 the second, 6 the third and 7 the fourth, which is why the record holds
// four distinct values.
TEST(MoviesWin, LanguagesSixAndSevenHaveTheirOwnAdjustments) {
  GuestHarness t;
  testing::install_release(t, false);
  const u32 record = data_at;
  for (u32 i = 0; i < 4; ++i) wr8(t.c, record + i, static_cast<u8>(10 * (i + 1)));
  put_text(t.c, record + 4, "X");
  wr32(t.c, Win::movie_table, data_at + 0x40);
  wr32(t.c, data_at + 0x40, data_at + 0x80);
  wr32(t.c, data_at + 0x80, record);
  put_text(t.c, Win::language_letters, "1234567");
  struct Case {
    u8 language, adjust;
  };
  for (const Case& k : {Case{1, 10}, Case{3, 10}, Case{4, 20}, Case{5, 20}, Case{6, 30}, Case{7, 40}}) {
    put(t.c, Win::game_language, k.language);
    // The routine appends at this pointer, so it is set back to the start of the path for each
    // case.
    put(t.c, Win::movie_path_end, Win::movie_path);
    t.c.eax = t.c.ebx = t.c.ecx = 0;
    ASSERT_TRUE(t.run(Win::append_movie_name.address));
    EXPECT_EQ(get(t.c, Win::movie_volume_adjust), k.adjust) << int{k.language};
  }
}

// The camera shift -----------------------------------------------------------

TYPED_TEST(SessionSupport, TheCameraKeepsTheViewsCentreAcrossModes) {
  using L = TypeParam;
  // Stands in for the real clamp with just the limits the cases need: negative coordinates become
  // 0 and x stops at 1776.
  this->log.stub(L::clamp_camera_position.address, 0, {.body = [](CpuState& c) {
                                                          if (static_cast<recomp::i16>(recomp::ax(c)) < 0) recomp::set_ax(c, 0);
                                                          if (static_cast<recomp::i16>(recomp::bx(c)) < 0) recomp::set_bx(c, 0);
                                                          if (recomp::ax(c) > 1776) recomp::set_ax(c, 1776);
                                                        }});
  struct Case {
    u8 mode, saved;
    u16 x, y;
    u32 clamp_ax, clamp_bx;
    u16 new_x, new_y;
  };
  // The shift is 160 in x and 100 in y, subtracted when the mode is 1 and the save's is 0, added
  // the other way round. 500 - 160 = 340 and 400 - 100 = 300; 100 - 160 = -60 is 0xFFC4; 1700 +
  // 160 = 1860, which the clamp cuts to 1776.
  const Case cases[] = {
      {1, 0, 500, 400, 340, 300, 340, 300},
      {1, 0, 100, 50, 0xFFC4, 0xFFCE, 0, 0},  // near the edge: the subtraction wraps
      {0, 1, 1700, 30, 1860, 130, 1776, 130},
  };
  for (const Case& k : cases) {
    this->log.clear();
    put(this->t.c, L::high_resolution_flag, k.mode);
    put(this->t.c, L::display_mode_in_save, k.saved);
    put(this->t.c, L::camera_x, k.x);
    put(this->t.c, L::camera_y, k.y);
    // A pattern in the upper half of EAX shows that the arithmetic does not carry out of AX.
    this->t.c.eax = 0xAAAA0000u;
    this->run(L::adjust_camera_for_display_mode);
    const LoggedCall clamp = this->log.calls().at(0);
    EXPECT_EQ(clamp.eax & 0xFFFF, k.clamp_ax);
    EXPECT_EQ(clamp.ebx & 0xFFFF, k.clamp_bx);
    EXPECT_EQ(clamp.eax >> 16, 0xAAAAu) << "16-bit arithmetic";
    EXPECT_EQ(get(this->t.c, L::camera_x), k.new_x);
    EXPECT_EQ(get(this->t.c, L::camera_y), k.new_y);
  }
  // Equal modes: nothing moves, only AL.
  this->log.clear();
  // The last case left high_resolution_flag at 0, so this makes the two modes equal.
  put(this->t.c, L::display_mode_in_save, 0);
  this->t.poison_registers();
  const recomp::CpuState before = this->t.c;
  this->run(L::adjust_camera_for_display_mode);
  EXPECT_TRUE(this->log.calls().empty());
  EXPECT_EQ(this->t.c.eax, before.eax & 0xFFFFFF00u);
  EXPECT_EQ(this->t.c.ebx, before.ebx);
}

// Leaving with a message -------------------------------------------------------

TYPED_TEST(SessionSupport, ExitWithMessageContinuesOnTheSessionsStack) {
  using L = TypeParam;
  // A stack apart from the one the test starts on, so the final ESP tells which of them the
  // routine ended up using.
  constexpr u32 top = 0x6FF00000;
  put(this->t.c, L::session_stack_top, top);
  put(this->t.c, L::exit_message, data_at);
  // The dollar sign ends the text, as function 09h of DOS interrupt 21h expects.
  put_text(this->t.c, data_at, "Out of memory$");
  // The session's top-level frame returns to the test's sentinel.
  wr32(this->t.c, top, recomp::testing::sentinel_return_address);
  this->log.stub(L::restore_video_mode.address);
  this->log.stub(L::session_exit_entry.address);
  if constexpr (L::is_dos) {
    this->log.stub(Dos::flush_keyboard_dos.address);
    // Registered with the harness and not with the log, so the DOS order below is read from the
    // harness's own list of calls.
    this->t.interrupt(0x21);
  } else {
    this->log.stub(Win::show_dollar_terminated_message.address);
    this->log.stub(Win::forward_to_shared_routine.address);
  }
  // Deep inside nested routines.
  this->t.c.esp -= 0x400;
  ASSERT_TRUE(this->t.run(L::exit_with_message.address));
  // The final return pops the sentinel from the new stack, leaving ESP four bytes above its top.
  EXPECT_EQ(this->t.c.esp, top + 4);
  const LoggedCall exit = this->log.calls().back();
  EXPECT_EQ(exit.address, L::session_exit_entry.address);
  // The exit entry is called with ESP at the top, so its return address lies four bytes below,
  // however deep the nesting was before.
  EXPECT_EQ(this->t.calls().back().esp, top - 4);
  if constexpr (L::is_dos) {
    const std::vector<u32> order = this->t.called_addresses();
    EXPECT_EQ(order, (std::vector<u32>{Dos::restore_video_mode.address, 0x21, Dos::flush_keyboard_dos.address,
                                       Dos::session_exit_entry.address}));
    EXPECT_EQ(this->t.calls()[1].eax >> 8 & 0xFF, 0x09u);
    EXPECT_EQ(this->t.calls()[1].edx, data_at);
  } else {
    EXPECT_EQ(this->log.addresses(), (std::vector<u32>{Win::restore_video_mode.address,
                                                       Win::show_dollar_terminated_message.address,
                                                       Win::forward_to_shared_routine.address,
                                                       Win::session_exit_entry.address}));
    EXPECT_EQ(this->log.calls()[1].edx, data_at);
  }
}

// Releasing an object from its structure ---------------------------------------

TYPED_TEST(SessionSupport, ReleasingAnObjectFromItsStructure) {
  using L = TypeParam;
  // Logged stubs for the follow-up work of a release; the stubs added next return fixed answers
  // that the checks can recognise.
  for (recomp::Routine r : {L::release_object_paths, L::reset_object_state, L::halt_object_in_place, L::submit_order})
    this->log.stub(r.address, 0, {.body = nullptr, .kept = kept::none});
  this->log.stub(L::get_ai_unit_record.address, 0,
                 {.body =
                      [](CpuState& c) {
                        // Carry clear means that a unit record was found, with its address in EAX.
                        c.eax = data_at + 0x800;
                        c.cf = 0;
                      },
                  .kept = kept::all & ~kept::eax});
  this->log.stub(L::point_beside_object.address, 0, {.body = [](CpuState& c) {
                                                       // A point unlike the object's own 300, 400, so the
                                                       // order's coordinates reveal which of the two was
                                                       // used.
                                                       recomp::set_ax(c, 111);
                                                       recomp::set_bx(c, 222);
                                                     }});
  const u32 object = L::object_table + 184 * 7;
  const u32 structure = data_at + 0x400;
  // The inputs that decide a release and its outcome. The number before each field name's end is a
  // byte offset: 135 and 111 in the object, 15, 6 and 28 in the structure.
  struct Case {
    u8 flags135, byte15, byte6;
    u16 word28;
    u8 flags111;
    int release;  // 0 none, 1 beside, 2 below
  };
  // With 0x40 in byte 135, the structure's byte 15 decides: 0x02 alone holds the object, while
  // 0x0A or 0 lets it go beside. Without it, byte 6 must have 0x08; then a zero word 28 puts the
  // object below and a 1 puts it beside.
  const Case cases[] = {
      {0x40, 0x02, 0, 0, 0, 0}, {0x40, 0x0A, 0, 0, 0, 1}, {0x40, 0x00, 0, 0, 0x10, 1},
      {0x00, 0, 0x08, 0, 0, 2},  {0x00, 0, 0x00, 0, 0, 0}, {0x00, 0, 0x08, 1, 0, 1},
  };
  for (const Case& k : cases) {
    this->log.clear();
    // A release overwrites this pointer and byte 131, so both are written afresh for each case.
    wr32(this->t.c, object + 40, structure);
    wr8(this->t.c, object + 135, k.flags135);
    wr8(this->t.c, object + 111, k.flags111);
    wr8(this->t.c, object + 93, 6);
    wr16(this->t.c, object + 44, 300);
    wr16(this->t.c, object + 46, 400);
    wr8(this->t.c, object + 131, 9);
    wr8(this->t.c, structure + 15, k.byte15);
    wr8(this->t.c, structure + 6, k.byte6);
    wr16(this->t.c, structure + 28, k.word28);
    wr8(this->t.c, data_at + 0x800 + 17, 0);
    put(this->t.c, L::code_order_flag, 0);
    this->t.c.ebp = object;
    this->t.c.edi = 0x1357;
    this->run(L::release_object_from_structure);
    EXPECT_EQ(this->t.c.edi, 0x1357u);
    // A refused release reports carry clear, calls none of the stubs and leaves the pointer to the
    // structure in place.
    if (k.release == 0) {
      EXPECT_EQ(this->t.c.cf, 0);
      EXPECT_TRUE(this->log.calls().empty());
      EXPECT_EQ(rd32(this->t.c, object + 40), structure);
      continue;
    }
    EXPECT_EQ(this->t.c.cf, 1);
    EXPECT_EQ(get(this->t.c, L::order_args_x), k.release == 1 ? 111 : 300);
    // Below means the object's own x and its y plus 40: 400 + 40 = 440.
    EXPECT_EQ(get(this->t.c, L::order_args_y), k.release == 1 ? 222 : 440);
    EXPECT_EQ(get(this->t.c, L::order_args_z), 0);
    EXPECT_EQ(get(this->t.c, L::order_object), object);
    EXPECT_EQ(get(this->t.c, L::code_order_flag), 1);
    EXPECT_EQ(rd32(this->t.c, object + 40), 8324u);
    EXPECT_EQ(rd8(this->t.c, object + 131), 0);
    // Byte 93 of the object selects the group, in records of 72 bytes: group 6 starts at offset
    // 432.
    EXPECT_EQ(this->log.calls_to(L::halt_object_in_place.address).at(0).eax, L::group_table + 6 * 72);
    // The unit record is fetched and marked only in the case with byte 111 set; in the others it
    // stays untouched.
    EXPECT_EQ(rd8(this->t.c, data_at + 0x800 + 17), k.flags111 ? 0xFF : 0);
    EXPECT_EQ(this->log.calls_to(L::get_ai_unit_record.address).size(), k.flags111 ? 1u : 0u);
  }
  // Without a unit record (carry set, EAX = -1) nothing is marked through it.
  this->log.stub(L::get_ai_unit_record.address, 0, {.body =
                                                         [](CpuState& c) {
                                                           c.eax = 0xFFFFFFFF;
                                                           c.cf = 1;
                                                         },
                                                     .kept = kept::all & ~kept::eax});
  wr8(this->t.c, object + 135, 0x40);
  wr8(this->t.c, object + 111, 0x10);
  wr8(this->t.c, structure + 15, 0);
  // Marking through EAX = -1 would write to 0xFFFFFFFF + 17, which wraps to 16. The pattern placed
  // there must therefore survive.
  wr8(this->t.c, 16, 0x5A);
  this->t.c.ebp = object;
  this->run(L::release_object_from_structure);
  EXPECT_EQ(this->t.c.cf, 1);
  EXPECT_EQ(rd8(this->t.c, 16), 0x5A);
}

// Small routines of the event module's neighbourhood ---------------------------

TYPED_TEST(SessionSupport, TheTextLineEntryOnlyPreparesDirectDrawing) {
  using L = TypeParam;
  constexpr u32 slot_32 = L::is_dos ? 0x1070000u : 0x470000u;
  // Driver table entries are four bytes wide, so slot 32 is at offset 128.
  wr32(this->t.c, L::render_driver_table + 32 * 4, slot_32);
  this->log.stub(slot_32, 0, {.body = nullptr, .kept = kept::none});
  // An ordinary, an empty and a 0xFF text must all give the same result: the working point is set,
  // ESI does not advance and the driver slot is called once.
  for (const std::string line : {"A", "", "\xff"}) {
    put_text(this->t.c, data_at, line);
    this->t.poison_registers();
    this->t.c.eax = 8, this->t.c.ebx = 190, this->t.c.ecx = 0xFF00, this->t.c.esi = data_at;
    const recomp::CpuState before = this->t.c;
    this->run(L::draw_text_line_at);
    EXPECT_EQ(get(this->t.c, L::working_point_x), 8);
    EXPECT_EQ(get(this->t.c, L::working_point_y), 190);
    EXPECT_EQ(this->t.c.esi, before.esi);
    EXPECT_EQ(this->t.c.edi, before.edi);
    EXPECT_EQ(this->t.c.eax, before.eax);
    EXPECT_EQ(this->t.c.edx, before.edx);
  }
  // The log is not cleared in the loop, so this is one driver call for each of the three texts.
  EXPECT_EQ(this->log.calls().size(), 3u);
}

TYPED_TEST(SessionSupport, ThePlayerTypeHandlerPassesItsChangesOn) {
  using L = TypeParam;
  constexpr u32 handler = L::is_dos ? 0x1070100u : 0x470100u;
  wr32(this->t.c, L::player_routine_table + 4 * 2, handler);
  // The handler alters EDX, ESI and EBP on purpose: the routine must hand these on to its caller
  // while it restores EAX, EBX, ECX and EDI.
  this->log.stub(handler, 0, {.body = [](CpuState& c) { c.edx = 0xD, c.esi = 0x5, c.ebp = 0xB; }, .kept = kept::none});
  put(this->t.c, L::local_player_type, 2);
  this->t.poison_registers();
  const recomp::CpuState before = this->t.c;
  this->run(L::call_player_type_handler);
  const LoggedCall call = this->log.calls().at(0);
  // The player type reaches the handler twice, in EBX and in AL.
  EXPECT_EQ(call.ebx, 2u);
  EXPECT_EQ(call.eax & 0xFF, 2u);
  EXPECT_EQ(this->t.c.eax, before.eax);
  EXPECT_EQ(this->t.c.ebx, before.ebx);
  EXPECT_EQ(this->t.c.ecx, before.ecx);
  EXPECT_EQ(this->t.c.edi, before.edi);
  EXPECT_EQ(this->t.c.edx, 0xDu);
  EXPECT_EQ(this->t.c.esi, 0x5u);
  EXPECT_EQ(this->t.c.ebp, 0xBu);
}

TYPED_TEST(SessionSupport, TheSessionRecordBlockIsCleared) {
  using L = TypeParam;
  constexpr u32 block = 0x00900000;
  const u32 size = L::is_dos ? 13056 : 54825;
  // Fills 32 bytes more than the routine should clear, so that a clear running too far shows up in
  // the byte just past the end.
  recomp::fill_guest(this->t.c, block, 0x5A, size + 32);
  put(this->t.c, L::session_record_block, block);
  this->run(L::clear_session_record_block);
  EXPECT_EQ(rd8(this->t.c, block), 0);
  EXPECT_EQ(rd8(this->t.c, block + size - 1), 0);
  EXPECT_EQ(rd8(this->t.c, block + size), 0x5A) << "the DOS block's last 16 bytes of 0x3310 stay";
  // The registers left by the clearing are checked too: EDI just past the last cleared byte, ECX
  // counted down to 0 and the zero flag set.
  EXPECT_EQ(this->t.c.edi, block + size);
  EXPECT_EQ(this->t.c.ecx, 0u);
  EXPECT_EQ(this->t.c.zf, 1);
}

}  // namespace
}  // namespace kolv
