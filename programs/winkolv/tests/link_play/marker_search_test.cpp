// The search for a text in the players' raw rings over both releases, and
// the DOS release's wait until every other player has sent a text.
#include <gtest/gtest.h>

#include <deque>

#include "link_areas.h"

namespace kolv {
namespace {

using namespace kolv::testing;

constexpr u32 text_at = 0x61000000;

template <class L>
class RingMarkerSearch : public LinkAreas<L> {
 public:
  // Searches area 1's raw ring for `text` (terminator `end`) with `budget`.
  bool search(const std::string& text, u32 budget, u8 end = 0) {
    this->write_text(text_at, text);
    if (end != 0) this->set_byte(text_at + text.size(), end);
    this->t.poison_registers();
    this->t.c.edi = this->raw(1);
    this->t.c.esi = text_at;
    recomp::set_bl(this->t.c, end);
    this->t.c.ecx = budget;
    const CpuState before = this->t.c;
    this->run(L::search_ring_for_marker);
    this->expect_registers_kept(before);
    EXPECT_EQ(this->get(L::marker_scan_ring_base), this->raw(1));
    return this->t.c.cf != 0;
  }
  u32 start() { return this->get(L::marker_match_start); }
  u32 end() { return this->get(L::marker_match_end); }
};
TYPED_TEST_SUITE(RingMarkerSearch, Releases);

TYPED_TEST(RingMarkerSearch, FindsTheTextAndWhereItLies) {
  this->write_raw(1, 100, {'x', 'L', 'I', 'N', 'K', 'L', 'I', 'N', 'K'});
  EXPECT_TRUE(this->search("LINK", 1034));
  EXPECT_EQ(this->start(), this->raw(1) + 101);
  EXPECT_EQ(this->end(), this->raw(1) + 105);
}

TYPED_TEST(RingMarkerSearch, TextEndedByAnotherTerminator) {
  this->write_raw(1, 0, {'O', 'K', 0x05});
  EXPECT_TRUE(this->search("OK", 1034, 0x05));
  EXPECT_EQ(this->start(), this->raw(1));
  EXPECT_EQ(this->end(), this->raw(1) + 2);
}

// A failed try goes on after the byte that differed: in a, a, b the text
// a, b is not seen.
TYPED_TEST(RingMarkerSearch, BytesOfAFailedTryAreNotLookedAtAgain) {
  using L = TypeParam;
  this->put(L::marker_match_start, 0x1234);
  this->put(L::marker_match_end, 0x5678);
  this->write_raw(1, 0, {0x61, 0x61, 0x62});
  EXPECT_FALSE(this->search("ab", 1034));
  EXPECT_EQ(this->start(), 0x1234u);
  EXPECT_EQ(this->end(), 0x5678u);
}

// Text at positions 1021..1023 and 0: 1021 differing compares before it and
// three counted compares of the match; the last compare is free.
TYPED_TEST(RingMarkerSearch, ATextThatWrapsAndTheBudgetOfCompares) {
  this->write_raw(1, 1021, {'L', 'I', 'N', 'K'});
  EXPECT_TRUE(this->search("LINK", 1034));
  EXPECT_EQ(this->start(), this->raw(1) + 1021);
  EXPECT_EQ(this->end(), this->raw(1) + 1);
  EXPECT_TRUE(this->search("LINK", 1025));
  EXPECT_FALSE(this->search("LINK", 1024));
  EXPECT_FALSE(this->search("LINK", 1021));
  // No budget at all finds nothing.
  this->write_raw(1, 0, {'L', 'I', 'N', 'K'});
  EXPECT_FALSE(this->search("LINK", 0));
}

TYPED_TEST(RingMarkerSearch, TheBufferSearchDoesNotWrapAndSetsOnlyTheEnd) {
  using L = TypeParam;
  constexpr u32 buffer = 0x62000000;
  // A ring search would find "LIN" at 1021 run on into the "K" at 0.
  this->write_text(buffer + 1021, "LIN");
  this->write_text(buffer, "K");
  this->write_text(buffer + 1030, "LINK");
  this->write_text(text_at, "LINK");
  this->put(L::marker_match_start, 0x1234);
  this->put(L::marker_scan_ring_base, 0x4321);
  this->t.c.edi = buffer;
  this->t.c.esi = text_at;
  recomp::set_bl(this->t.c, 0);
  this->t.c.ecx = 1100;
  const CpuState before = this->t.c;
  this->run(L::search_buffer_for_marker);
  this->expect_registers_kept(before);
  EXPECT_EQ(this->t.c.cf, 1);
  EXPECT_EQ(this->get(L::marker_match_end), buffer + 1034);
  EXPECT_EQ(this->get(L::marker_match_start), 0x1234u);
  EXPECT_EQ(this->get(L::marker_scan_ring_base), 0x4321u);
}

template <class L>
class PlayerRingSearch : public LinkAreas<L> {
 public:
  static constexpr recomp::Routine pump = L::is_dos ? L::service_link : L::link_poll_messages;
  // The pump keeps every register (the DOS serial path says so; the text
  // and its terminator pass through it in both releases).
  PlayerRingSearch() {
    this->stub(pump);
    this->write_text(text_at, "SYNC");
  }
  void players(u8 count, std::initializer_list<u32> present) {
    this->put(L::link_player_count, count);
    for (u32 k = 0; k < 4; ++k) this->set_byte(L::link_player_present + k, 0);
    for (u32 k : present) this->set_byte(L::link_player_present + k, 1);
  }
  void search() {
    for (u32 k = 0; k < 4; ++k) this->set_dword(L::marker_match_positions + 4 * k, 0xEEEEEEEE);
    this->t.c.esi = text_at;
    this->t.c.edi = L::LinkMessageBuffer;
    this->t.c.ecx = 1024;
    recomp::set_bl(this->t.c, 0);
    this->run(L::search_player_rings_for_marker);
  }
  std::vector<u32> positions() {
    std::vector<u32> out;
    for (u32 k = 0; k < 4; ++k) out.push_back(this->dword(L::marker_match_positions + 4 * k));
    return out;
  }
};
TYPED_TEST_SUITE(PlayerRingSearch, Releases);

// Present players' areas are searched, an absent one's is not, and an area
// with the text twice counts once.
TYPED_TEST(PlayerRingSearch, CountsThePresentPlayersThatSentTheText) {
  using L = TypeParam;
  this->players(4, {0, 1, 3});
  this->write_raw(1, 40, {'S', 'Y', 'N', 'C'});
  this->write_raw(2, 40, {'S', 'Y', 'N', 'C'});
  this->write_raw(3, 200, {'S', 'Y', 'N', 'C'});
  this->write_raw(3, 600, {'S', 'Y', 'N', 'C'});
  this->search();
  EXPECT_EQ(this->get(L::marker_match_count), 2);
  EXPECT_EQ(this->positions(), (std::vector<u32>{0, this->raw(1) + 40, 0, this->raw(3) + 200}));
  EXPECT_EQ(recomp::al(this->t.c), 3);
  EXPECT_EQ(this->t.c.cf, 0);
  EXPECT_EQ(this->t.c.ecx, 1034u);
  EXPECT_EQ(this->t.c.esi, text_at);
  EXPECT_EQ(this->t.c.edi, L::LinkMessageBuffer);
  ASSERT_FALSE(this->calls().empty());
  EXPECT_EQ(this->calls()[0], TestFixture::pump.address);

  this->write_raw(0, 7, {'S', 'Y', 'N', 'C'});
  this->search();
  EXPECT_EQ(recomp::al(this->t.c), 4);
  EXPECT_EQ(this->t.c.cf, 1);
}

// This copy counts itself: alone, it has always heard from everybody.
TYPED_TEST(PlayerRingSearch, ASinglePlayerIsAlwaysDone) {
  using L = TypeParam;
  this->players(1, {0});
  this->search();
  EXPECT_EQ(this->get(L::marker_match_count), 0);
  EXPECT_EQ(this->positions(), (std::vector<u32>(4, 0)));
  EXPECT_EQ(recomp::al(this->t.c), 1);
  EXPECT_EQ(this->t.c.cf, 1);
}

// Two players over the DOS serial line: the peer's bytes are in area 0.
TYPED_TEST(PlayerRingSearch, TwoPlayersDoneWhenThePeersAreaHoldsIt) {
  using L = TypeParam;
  constexpr u32 peer = L::is_dos ? 0 : 1;
  this->players(2, {0, 1});
  this->write_raw(peer, 300, {'S', 'Y', 'N', 'C'});
  this->search();
  EXPECT_EQ(recomp::al(this->t.c), 2);
  EXPECT_EQ(this->t.c.cf, 1);
}

TYPED_TEST(PlayerRingSearch, ThePumpingEntryKeepsEcxAndEdi) {
  using L = TypeParam;
  this->players(2, {0, 1});
  this->write_raw(1, 5, {'S', 'Y', 'N', 'C'});
  this->t.c.esi = text_at;
  recomp::set_bl(this->t.c, 0);
  this->t.c.ecx = 77;
  this->t.c.edi = 0x1234;
  this->run(L::pump_and_search_player_rings);
  EXPECT_EQ(this->t.c.cf, 1);
  EXPECT_EQ(this->t.c.ecx, 77u);
  EXPECT_EQ(this->t.c.edi, 0x1234u);
  EXPECT_EQ(this->dword(L::marker_match_positions + 4), this->raw(1) + 5);
  EXPECT_EQ(this->calls_of(TestFixture::pump).size(), 2u);
}

TEST(PlayerRingSearchWin, TheEntryAfterThePumpSearchesAtOnce) {
  LinkScene<PlayerRingSearch<Win>> h;
  h.players(2, {0, 1});
  h.write_raw(1, 5, {'S', 'Y', 'N', 'C'});
  h.t.c.esi = text_at;
  recomp::set_bl(h.t.c, 0);
  h.t.c.ecx = 77;
  h.t.c.edi = 0x1234;
  h.run(Win::search_player_rings_without_pump);
  EXPECT_EQ(h.t.c.cf, 1);
  EXPECT_EQ(h.t.c.ecx, 77u);
  EXPECT_EQ(h.t.c.edi, 0x1234u);
  EXPECT_EQ(h.calls_of(Win::link_poll_messages).size(), 1u);
}

// The wait of the DOS link screens, with the erasing search scripted.
class MarkerWait : public LinkAreas<Dos> {
 public:
  using L = Dos;
  static constexpr u32 show_screen = 0x10ff100;
  static constexpr u32 count = 0x0BADC0DE;
  // The erasing search's answers in turn, then CF clear.
  std::deque<bool> found;
  // The pass (1, 2, ...) in whose hot-spot poll the player cancels; 0 = never.
  u32 cancel_in_pass = 0;
  u32 passes = 0;

  MarkerWait() {
    set_dword(L::render_driver_table + 4 * 23, show_screen);
    t.stub(show_screen, {.body = {}, .kept = kept_registers::none});
    stub(L::redraw_link_screen_buttons, {.body = {}, .kept = kept_registers::none});
    stub(L::erase_marker_from_player_rings, {.body =
                                                 [this](CpuState& c) {
                                                   ++passes;
                                                   c.cf = 0;
                                                   if (!found.empty()) {
                                                     c.cf = found.front() ? 1 : 0;
                                                     found.pop_front();
                                                   }
                                                 },
                                             .kept = kept_registers::none});
    stub(L::poll_hotspots, {.body =
                                [this](CpuState& c) {
                                  if (passes == cancel_in_pass) recomp::put(c, L::link_cancel_flag, 1);
                                  c.cf = 0;
                                },
                            .kept = kept_registers::none});
  }
  void wait() {
    t.poison_registers();
    t.c.esi = text_at;
    t.c.ecx = count;
    run(L::wait_for_all_link_markers);
    EXPECT_EQ(t.c.esi, text_at);
    EXPECT_EQ(t.c.ecx, count);
  }
  std::vector<u32> screen_arguments() {
    std::vector<u32> out;
    for (const StubCall& call : t.calls())
      if (call.address == show_screen) out.push_back(call.eax & 0xFFFF);
    return out;
  }
};

TEST_F(MarkerWait, EndsOnThePassThatFoundTheTextEverywhere) {
  found = {false, false, true};
  wait();
  EXPECT_EQ(t.c.cf, 1);
  const std::vector<u32> pass{L::erase_marker_from_player_rings.address, L::redraw_link_screen_buttons.address,
                              L::poll_hotspots.address, show_screen};
  std::vector<u32> expected;
  for (int i = 0; i < 3; ++i) expected.insert(expected.end(), pass.begin(), pass.end());
  EXPECT_EQ(calls(), expected);
  EXPECT_EQ(screen_arguments(), (std::vector<u32>{1, 1, 1}));
  for (const StubCall& call : calls_of(L::erase_marker_from_player_rings)) EXPECT_EQ(call.esi, text_at);
}

TEST_F(MarkerWait, GivesUpAfter139Passes) {
  wait();
  EXPECT_EQ(t.c.cf, 0);
  EXPECT_EQ(calls_of(L::erase_marker_from_player_rings).size(), 139u);
  EXPECT_EQ(screen_arguments().size(), 139u);
}

TEST_F(MarkerWait, CancelEndsTheWaitEvenWhenTheTextCame) {
  found = {false, true};
  cancel_in_pass = 2;
  wait();
  EXPECT_EQ(t.c.cf, 0);
  EXPECT_EQ(get(L::link_button_state), 2);
  const std::vector<u32> tail{L::erase_marker_from_player_rings.address, L::redraw_link_screen_buttons.address,
                              L::poll_hotspots.address, L::redraw_link_screen_buttons.address, show_screen,
                              L::redraw_link_screen_buttons.address};
  const std::vector<u32> all = calls();
  ASSERT_EQ(all.size(), 4u + tail.size());
  EXPECT_EQ(std::vector<u32>(all.begin() + 4, all.end()), tail);
  EXPECT_EQ(screen_arguments(), (std::vector<u32>{1, 2}));
}

// The peer's text arrives over the DOS serial line on the second pass: the
// wait ends, and the text is wiped from the ring so that it is not taken
// again.
TEST(MarkerWaitWithPeer, ThePeersTextEndsTheWaitAndIsWiped) {
  using L = Dos;
  LinkScene<LinkAreas<Dos>> h;
  constexpr u32 show_screen = 0x10ff100;
  h.set_dword(L::render_driver_table + 4 * 23, show_screen);
  h.t.stub(show_screen, {.body = {}, .kept = kept_registers::none});
  h.stub(L::redraw_link_screen_buttons, {.body = {}, .kept = kept_registers::none});
  h.stub(L::poll_hotspots, {.body = {}, .kept = kept_registers::none});
  u32 pumps = 0;
  h.stub(L::service_link, {.body = [&h, &pumps](CpuState&) {
                             if (++pumps == 2) h.arrive(0, {0x41, 'R', 'E', 'A', 'D', 'Y', 0});
                           }});
  h.put(L::link_player_count, 2);
  h.set_byte(L::link_player_present, 1);
  h.set_byte(L::link_player_present + 1, 1);
  h.write_text(text_at, "READY");
  h.t.c.esi = text_at;
  h.run(L::wait_for_all_link_markers);
  EXPECT_EQ(h.t.c.cf, 1);
  EXPECT_EQ(pumps, 2u);
  EXPECT_EQ(h.bytes_at(h.raw(0), 7), (std::vector<u8>{0x41, 0, 0, 0, 0, 0, 0}));
}

}  // namespace
}  // namespace kolv
