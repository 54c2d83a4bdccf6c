// The small routines of the link module: the display-frame wait, the DOS
// notice box, the set-up's status texts and the point marker.
#include <gtest/gtest.h>

#include <string>

#include "../core_services/release_harness.h"
#include "link_play/link_messages.h"

namespace kolv {
namespace {

using namespace kolv::testing;

// Runs small screen routines of the link module on a simulated CPU and checks what they leave in
// memory and registers, and which routines they call in which order. The render driver's table is
// filled with 32 recording stubs 16 bytes apart, so a call through slot k shows up in the call
// list as slot_routines + 16 k. The typed fixture repeats its tests for each release, while its
// DOS child and the marker fixture built on that add routines and state of the DOS release. Tests
// that run a routine several times forget the recorded calls before each run whose calls they
// check.
constexpr u32 slot_routines = 0x03B0000;

// Render-driver slot k points at a stub of its own at slot_routines + 16 k.
template <class L>
class LinkScreenRoutines : public ReleaseHarness<L> {
 public:
  // Filling the whole table before a test body runs means that a call through an unexpected slot
  // is recorded too and fails the comparison of the call list. The stubs are declared to keep no
  // registers, so a routine has to save what it needs across a driver call.
  LinkScreenRoutines() {
    for (u32 k = 0; k < 32; ++k) {
      this->set_dword(L::render_driver_table + 4 * k, slot(k));
      this->t.stub(slot(k), {.body = {}, .kept = kept_registers::none});
    }
  }
  static constexpr u32 slot(u32 k) { return slot_routines + 16 * k; }
  // The loop runs one step past the last character to write the closing zero; without it a shorter
  // text would run on into the rest of a longer one written there before.
  void put_text(u32 at, const std::string& s) {
    for (size_t i = 0; i <= s.size(); ++i) this->set_byte(at + static_cast<u32>(i), i < s.size() ? s[i] : 0);
  }
  // The limit ends the read when a routine has left no closing zero, so such a text fails the
  // comparison instead of running on through memory.
  std::string text_at(u32 at, u32 limit = 256) {
    std::string s;
    for (u32 i = 0; i < limit && this->byte(at + i) != 0; ++i) s.push_back(static_cast<char>(this->byte(at + i)));
    return s;
  }
};
TYPED_TEST_SUITE(LinkScreenRoutines, Releases);

TYPED_TEST(LinkScreenRoutines, TheFrameWaitCountsInTenBits) {
  using L = TypeParam;
  // The count is taken modulo 1024 and tested after the step, so 0 and 1024 both wait 1024 frames.
  // 1025 leaves 1, and 0xABC0002 leaves 2 because the bits above the lowest ten are dropped.
  for (const auto& [count, frames] : {std::pair{1u, 1u}, std::pair{3u, 3u}, std::pair{1024u, 1024u},
                                      std::pair{0u, 1024u}, std::pair{1025u, 1u}, std::pair{0xABC0002u, 2u}}) {
    this->t.forget_calls();
    this->t.c.ecx = count;
    this->run(L::wait_display_frames);
    const std::vector<u32> calls = this->calls();
    ASSERT_EQ(calls.size(), 2 * frames) << count;
    for (u32 i = 0; i < frames; ++i) {
      ASSERT_EQ(calls[2 * i], TestFixture::slot(25));
      ASSERT_EQ(calls[2 * i + 1], TestFixture::slot(21));
    }
    // The whole register must be zero, also after 0xABC0002, whose high bits take no part in the
    // count.
    EXPECT_EQ(this->t.c.ecx, 0u);
  }
}

TYPED_TEST(LinkScreenRoutines, ThePlayerStatusTextIsThreePieces) {
  using L = TypeParam;
  constexpr u32 buffer = L::is_dos ? L::player_status_buffer : L::opening_status_text;
  constexpr auto number = L::is_dos ? L::link_side_number : L::local_side_number;
  constexpr u32 player_texts = 0x03C0000;
  this->put_text(L::status_first_text, "Player ");
  this->put_text(L::status_second_text, "joined: ");
  // The four texts lie 16 bytes apart and are reached through a table of pointers. The side number
  // counts from 1, so 1 picks entry 0, "P1", and 4 picks entry 3, "P4".
  for (u32 k = 0; k < 4; ++k) {
    this->put_text(player_texts + 16 * k, std::string{'P', static_cast<char>('1' + k)});
    this->set_dword(L::status_player_texts + 4 * k, player_texts + 16 * k);
  }
  for (const u8 n : {u8{1}, u8{4}}) {
    this->put(number, n);
    this->t.poison_registers();
    const CpuState before = this->t.c;
    this->run(L::compose_player_status_text);
    this->expect_registers_kept(before);
    EXPECT_EQ(this->text_at(buffer), std::string("Player joined: P") + static_cast<char>('0' + n));
  }
  // Pieces too long for the 64-byte buffer are cut to it.
  this->set_byte(buffer + 64, 0x5A);
  this->put_text(L::status_second_text, std::string(100, 'x'));
  this->run(L::compose_player_status_text);
  // "Player " takes 7 characters, 56 of the 100 x follow, and the closing zero is the 64th byte.
  // Nothing of the third piece fits.
  EXPECT_EQ(this->text_at(buffer), "Player " + std::string(56, 'x'));
  EXPECT_EQ(this->byte(buffer + 64), 0x5A);
}

TYPED_TEST(LinkScreenRoutines, StartingTheMarkerSetsItsPointAndFirstFrame) {
  using L = TypeParam;
  // Poisoning comes before the two arguments are set; the snapshot then holds both, and the
  // routine has to return ax and bx unchanged as well.
  this->t.poison_registers();
  recomp::set_ax(this->t.c, 1234);
  recomp::set_bx(this->t.c, 567);
  const CpuState before = this->t.c;
  this->run(L::start_point_marker);
  this->expect_registers_kept(before);
  EXPECT_EQ(this->get(L::point_marker_x), 1234);
  EXPECT_EQ(this->get(L::point_marker_y), 567);
  // Frame 1 is the start because a frame of 0 means that no marker is shown.
  EXPECT_EQ(this->get(L::point_marker_frame), 1);
}

class DosLinkScreens : public LinkScreenRoutines<Dos> {
 public:
  using L = Dos;
};

TEST_F(DosLinkScreens, TheNoticeBoxDrawsTwoCentredLinesInItsBox) {
  stub(L::wait_display_frames, {.body = {}, .kept = kept_registers::none});
  // A fixed answer of 120 lets the check on the draw call show that the x found by the centring
  // routine is passed on.
  stub(L::centre_text_x, {.body = [](CpuState& c) { recomp::set_ax(c, 120); }, .kept = kept_registers::none});
  stub(L::draw_small_font_string, {.body = {}, .kept = kept_registers::none});
  stub(L::copy_page_through_driver, {.body = {}, .kept = kept_registers::none});
  // Both flags start at 1, so the zeros expected at the end can come from the routine alone.
  put(L::display_live_flag, 1);
  put(L::pointer_background_saved, 1);
  t.c.ecx = 0x12345678;
  run(L::show_link_notice_box);
  EXPECT_EQ(calls(), (std::vector<u32>{L::wait_display_frames.address, slot(20), slot(11), L::centre_text_x.address,
                                       L::draw_small_font_string.address, L::centre_text_x.address,
                                       L::draw_small_font_string.address, slot(23),
                                       L::copy_page_through_driver.address}));
  const auto& c = t.calls();
  EXPECT_EQ(c[0].ecx & 0xFFFF, 3u);
  EXPECT_EQ(c[1].ecx, 0x12345678u);  // the caller's count is kept around the wait
  // The box is described by five registers: eax and ebx are compared whole, the others in their
  // low 16 bits. The two lines of text are then drawn at heights 90 and 100, below the box's 80.
  EXPECT_EQ(c[2].eax, 80u);
  EXPECT_EQ(c[2].ebx, 80u);
  EXPECT_EQ(c[2].ecx & 0xFFFF, 240u);
  EXPECT_EQ(c[2].edx & 0xFFFF, 120u);
  EXPECT_EQ(c[2].ebp & 0xFFFF, 0u);
  EXPECT_EQ(c[3].esi, L::link_notice_first_text);
  EXPECT_EQ(c[4].esi, L::link_notice_first_text);
  EXPECT_EQ(c[4].eax & 0xFFFF, 120u);
  EXPECT_EQ(c[4].ebx & 0xFFFF, 90u);
  EXPECT_EQ(c[5].esi, L::link_notice_second_text);
  EXPECT_EQ(c[6].esi, L::link_notice_second_text);
  EXPECT_EQ(c[6].ebx & 0xFFFF, 100u);
  EXPECT_EQ(c[7].eax & 0xFFFF, 1u);
  EXPECT_EQ(get(L::display_live_flag), 0);
  EXPECT_EQ(get(L::pointer_background_saved), 0);
}

TEST_F(DosLinkScreens, TheStationTextTakesElevenCharactersOfTheName) {
  constexpr u32 name = 0x03C1000, suffix = 0x03C2000;
  put_text(suffix, " answers");
  put(L::station_suffix_pointer, suffix);
  // The cases lie on both sides of the limit: 16 characters are cut to 11, exactly 11 stay whole,
  // 2 are not padded, and an empty name leaves the suffix alone.
  for (const auto& [given, shown] : {std::pair{std::string("STATION-NUMBER-9"), std::string("STATION-NUM")},
                                     std::pair{std::string("ABCDEFGHIJK"), std::string("ABCDEFGHIJK")},
                                     std::pair{std::string("AB"), std::string("AB")}, std::pair{std::string(), std::string()}}) {
    put_text(name, given);
    t.poison_registers();
    t.c.esi = name;
    const CpuState before = t.c;
    run(L::compose_station_status_text);
    // The second argument names the registers that may change; the rest must match the snapshot.
    expect_registers_kept(before, kept_registers::eax | kept_registers::ecx);
    EXPECT_EQ(text_at(L::station_status_buffer), shown + " answers");
  }
  // A suffix too long for the 33-byte buffer is cut to it.
  set_byte(L::station_status_buffer + 33, 0x5A);
  put_text(suffix, std::string(60, 's'));
  put_text(name, "AB");
  t.c.esi = name;
  run(L::compose_station_status_text);
  // Two characters of the name, 30 of the suffix and the closing zero fill the 33 bytes.
  EXPECT_EQ(text_at(L::station_status_buffer), "AB" + std::string(30, 's'));
  EXPECT_EQ(byte(L::station_status_buffer + 33), 0x5A);
}

TEST_F(DosLinkScreens, TheCentringOffsetIsMinusFourTimesTheLengthInSteps) {
  constexpr u32 text = 0x03C3000;
  // The length is rounded up to an even number before it is multiplied by -4: "abc" counts as 4
  // and gives -16, or 0xFFF0, and "abcde" counts as 6 and gives -24. The bytes 0x80 and 0xC1 end
  // the text like a zero, so "ab" before 0xC1 gives -8. The literals are split after these bytes
  // because the letters that follow would be read as more hex digits.
  for (const auto& [s, offset] : {std::pair{std::string(), u16{0}}, std::pair{std::string("\x80" "abc"), u16{0}},
                                  std::pair{std::string("abc"), u16{0xFFF0}}, std::pair{std::string("abcd"), u16{0xFFF0}},
                                  std::pair{std::string("abcde"), u16{0xFFE8}},
                                  std::pair{std::string("ab\xC1" "cdef"), u16{0xFFF8}},
                                  // The 16-bit offset of a text of 16,385 characters is that of one.
                                  std::pair{std::string(0x4001, 'a'), u16{0xFFF8}}}) {
    put_text(text, s);
    t.poison_registers();
    t.c.esi = text;
    const CpuState before = t.c;
    run(L::centring_offset_for_text);
    expect_registers_kept(before, kept_registers::eax | kept_registers::ecx | kept_registers::ebx |
                                      kept_registers::edx | kept_registers::edi);
    EXPECT_EQ(recomp::ax(t.c), offset) << s;
  }
}

class PointMarker : public DosLinkScreens {
 public:
  static constexpr u16 camera_x = 1000, camera_y = 2000, width = 272, height = 184;
  PointMarker() {
    put(L::camera_x, camera_x);
    put(L::camera_y, camera_y);
    put(L::view_width, width);
    put(L::view_height, height);
    // Entry k holds 10 + k, so the number handed to the driver tells which entry was read.
    for (u32 k = 0; k < 30; ++k) set_byte(L::point_marker_frame_table + k, 10 + k);
    put(L::anim_phase_4, 1);
  }
  // The offsets count from the camera, so dx -31 stores 969 and should reach the driver as -31 in
  // 16 bits.
  void place(int dx, int dy, u8 frame) {
    put(L::point_marker_x, static_cast<u16>(camera_x + dx));
    put(L::point_marker_y, static_cast<u16>(camera_y + dy));
    put(L::point_marker_frame, frame);
  }
};

TEST_F(PointMarker, TheMarkerIsDrawnNearTheViewAndAdvancesEverywhere) {
  struct Case {
    int dx, dy;
    bool drawn;
  };
  // Each pair holds the last offset drawn and the first one left out. Across, -31 to 303 is drawn;
  // down, -47 to 215, so the margin above the view is 16 wider than the one below it.
  for (const Case k : {Case{-31, 5, true}, Case{-32, 5, false}, Case{width + 31, 5, true}, Case{width + 32, 5, false},
                       Case{5, -47, true}, Case{5, -48, false}, Case{5, height + 31, true}, Case{5, height + 32, false}}) {
    t.forget_calls();
    place(k.dx, k.dy, 3);
    run(L::draw_point_marker);
    const auto draws = calls_of(recomp::Routine{slot(0)});
    ASSERT_EQ(draws.size(), k.drawn ? 1u : 0u) << k.dx << " " << k.dy;
    if (k.drawn) {
      EXPECT_EQ(draws[0].eax & 0xFFFF, static_cast<u16>(k.dx));
      EXPECT_EQ(draws[0].ebx & 0xFFFF, static_cast<u16>(k.dy));
      // Frame 3 reads entry 3, which is 13, and 376 is added to it.
      EXPECT_EQ(draws[0].ecx & 0xFFFF, 376u + 13);
    }
    EXPECT_EQ(get(L::point_marker_frame), 4) << k.dx << " " << k.dy;
  }
  // The frame advances only in the counter's odd phases; an off marker stays off.
  put(L::anim_phase_4, 2);
  place(5, 5, 3);
  run(L::draw_point_marker);
  EXPECT_EQ(get(L::point_marker_frame), 3);
  t.forget_calls();
  put(L::anim_phase_4, 3);
  place(5, 5, 0);
  run(L::draw_point_marker);
  EXPECT_TRUE(calls().empty());
  EXPECT_EQ(get(L::point_marker_frame), 0);
}

TEST_F(PointMarker, TheSequenceEndsAtItsTerminatorOrPastTheTable) {
  set_byte(L::point_marker_frame_table + 6, 255);
  // Frame 6 meets the terminator, 30 is the first index past the 30 entries and 200 lies far
  // beyond. Each draws nothing and turns the marker off.
  for (const u8 frame : {u8{6}, u8{30}, u8{200}}) {
    t.forget_calls();
    place(5, 5, frame);
    run(L::draw_point_marker);
    EXPECT_TRUE(calls().empty()) << int{frame};
    EXPECT_EQ(get(L::point_marker_frame), 0) << int{frame};
  }
  // Out of the view the terminator is not seen: the frame counts on.
  place(-100, 5, 6);
  run(L::draw_point_marker);
  EXPECT_EQ(get(L::point_marker_frame), 7);
}

}  // namespace
}  // namespace kolv
