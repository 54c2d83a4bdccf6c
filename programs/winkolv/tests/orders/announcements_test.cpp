/*
 * Tests the routines that choose and report announcements and those that start player sound cues,
 * run on a simulated CPU state with stubs around them. An announcer passes its gates, picks an
 * unused entry of a list, marks it in that list's memory word and hands the entry's number to
 * report_event, whose stub logs it in `reports`. The tests steer the picks through next_draw and
 * second_draw and open or close the gates by writing guest memory. Guest state lasts from run to
 * run within a test, so the order of writes and runs matters.
 */
#include <algorithm>
#include <functional>
#include <tuple>
#include <vector>

#include "object_actions/group_record.h"
#include "orders/announcements.h"
#include "orders_fixture.h"

namespace kolv {
namespace {

using recomp::rd16;
using recomp::rd8;
using recomp::wr16;
using recomp::wr8;

// What report_event saw.
struct Reported {
  // kind and value are EAX and EBX at the call. object and counter are read from guest memory at
  // that moment, so a value that an announcer sets for the call and restores afterwards is still
  // caught.
  u32 kind, value, object, counter;
  bool operator==(const Reported&) const = default;
};

// Fixture whose stubs replace the two random sources, the object test and the reporter, so a pick
// follows from next_draw and the report can be compared number by number. The local player is side
// 1.
template <class L>
class Announcements : public OrdersHarness<L> {
 protected:
  Announcements() {
    auto& c = this->t.c;
    // Returns next_draw cut to the inclusive bound in ECX, so a test can ask for 6 on a list whose
    // highest entry is 5 and get 5. EAX, ECX and EDX are not kept, so a caller that needs them has
    // to save them itself.
    this->stub(L::random_range_second_stream, keeping(kept::all & ~(kept::eax | kept::ecx | kept::edx), [this](CpuState& c) {
                 const auto& in = this->t.calls().back();
                 EXPECT_EQ(in.ebx, 0u);
                 c.eax = next_draw <= in.ecx ? next_draw : in.ecx;
               }));
    this->stub(L::random_second_stream, keeping(kept::all & ~kept::eax, [this](CpuState& c) { c.eax = second_draw; }));
    // Answers in the flags alone: ZF is set when EBP is 0.
    this->stub(L::test_object_pointer, keeping(kept::all, [this](CpuState& c) {
                 c.zf = this->t.calls().back().ebp == 0;
                 c.cf = c.of = 0;
               }));
    this->stub(L::report_event, keeping(kept::all, [this](CpuState& c) {
                 const auto& in = this->t.calls().back();
                 reports.push_back({in.eax, in.ebx, get(c, L::event_object), get(c, L::elimination_counter)});
               }));
    // Entry i of list k holds 100 k + i.
    for (u32 k = 0; k < 12; ++k)
      for (u32 i = 0; i < static_cast<u32>(__builtin_popcount(ANNOUNCEMENT_LISTS[k].mask)); ++i)
        wr16(c, L::announcement_lists + ANNOUNCEMENT_LISTS[k].offset + 2 * i, 100 * k + i);
    put(c, L::local_player_side, 1);
  }
  // One 16-bit word per list, in which bit i marks entry i as used.
  u16 memory(u32 list) { return rd16(this->t.c, L::announcement_memory + 2 * list); }
  // Runs `r` with poisoned registers but for EBP (and ESI when given), and
  // expects them all back.
  void run_keeping_registers(recomp::Routine r, u32 ebp, u32 esi = 0) {
    // Poisoning comes first because it would overwrite the inputs. The snapshot is taken after EBP
    // and ESI are set, so those two are checked with the rest.
    this->t.poison_registers();
    this->t.c.ebp = ebp;
    if (esi) this->t.c.esi = esi;
    const CpuState before = this->t.c;
    this->run(r);
    for (const auto& [now, was] : {std::pair{this->t.c.eax, before.eax}, {this->t.c.ebx, before.ebx},
                                   {this->t.c.ecx, before.ecx}, {this->t.c.edx, before.edx},
                                   {this->t.c.esi, before.esi}, {this->t.c.edi, before.edi},
                                   {this->t.c.ebp, before.ebp}})
      EXPECT_EQ(now, was) << std::hex << r.address;
  }
  u32 next_draw = 0;
  u32 second_draw = 0;
  std::vector<Reported> reports;
};

TYPED_TEST_SUITE(Announcements, Releases);

// The pick as described: the highest bit, the draw, the walk up.
std::pair<u32, u32> model_pick(u32 mask, u32 word, u32 draw) {
  // h ends as the number of the highest set bit: a mask of 127 gives 6, while 0 and 1 both give 0.
  u32 h = 0;
  for (u32 copy = mask >> 1; copy != 0; copy >>= 1) ++h;
  const u32 r = draw <= h ? draw : h;
  // Bits outside the mask go before the comparison, so 0xF002 under a mask of 7 counts as 2. A
  // full list starts again empty.
  u32 used = word & mask;
  if (used == mask) used = 0;
  u32 bit = 1u << r, index = r;
  // Mask 7, word 6, draw 1: entries 1 and 2 are used, doubling bit 4 leaves the mask, so the walk
  // wraps to entry 0 and the word becomes 7. The loop ends because a full word was cleared above.
  while (used & bit & 0xFFFF) {
    index = (index + 1) & 0xFF;
    bit = (bit * 2) & mask;
    if (bit == 0) bit = 1, index = 0;
  }
  // With a mask of 0 the result is still entry 0, and bit 0 is set in the word although the mask
  // lacks it.
  return {index, used | bit};
}

TYPED_TEST(Announcements, PickExhaustivelyOverMasksWordsAndDraws) {
  using L = TypeParam;
  auto& c = this->t.c;
  for (u32 n = 0; n <= 16; ++n) {
    // n is the list length: 0 gives an empty mask and 16 gives 0xFFFF, the widest list a 16-bit
    // word can track.
    const u32 mask = (1u << n) - 1;
    u32 h = 0;
    for (u32 copy = mask >> 1; copy != 0; copy >>= 1) ++h;
    // Every word for the short masks; for the long ones every word with one
    // bit missing, the full word, and the empty one.
    std::vector<u32> words;
    if (n <= 10) {
      for (u32 w = 0; w <= mask; ++w) words.push_back(w);
      words.push_back(0xFF00 | mask);  // bits outside the mask are dropped
    } else {
      words = {0, mask, 0xFFFF};
      for (u32 b = 0; b < n; ++b) words.push_back(mask & ~(1u << b));
    }
    for (const u32 word : words) {
      for (u32 draw = 0; draw <= h; ++draw) {
        // Without this, calls_of(...)[0] below would be the draw of the first round and not of
        // this one.
        this->t.forget_calls();
        this->next_draw = draw;
        c.ebp = mask;
        // The marker in the upper half must not come back: the result is compared with
        // model_pick's word, which has no such bits.
        c.ebx = 0xABCD0000u | word;
        c.esi = 0x5151;
        c.edi = 0x7171;
        this->run(L::pick_unused_announcement);
        const auto [index, result] = model_pick(mask, word, draw);
        ASSERT_EQ(c.eax, index) << n << " " << word << " " << draw;
        ASSERT_EQ(c.ecx, index);
        ASSERT_EQ(c.ebx, result);
        ASSERT_EQ(c.ebp, mask);
        ASSERT_EQ(c.esi, 0x5151u);
        ASSERT_EQ(this->calls_of(L::random_range_second_stream)[0].ecx, h);
        // The pick is an entry of the list not used before, unless refilled.
        ASSERT_LE(index, n == 0 ? 0u : n - 1);
        // A full word is exempt, since the list then starts afresh and the entry picked had its
        // bit set before.
        if ((word & mask) != mask) {
          ASSERT_EQ((word >> index) & 1, 0u);
        }
      }
    }
  }
}

TYPED_TEST(Announcements, EveryEntryOnceBeforeAnyAgain) {
  using L = TypeParam;
  auto& c = this->t.c;
  u32 word = 0;
  std::vector<u32> seen;
  for (u32 k = 0; k < 14; ++k) {
    // The draws run 0, 5, 3, 1, 6, 4, 2 and then repeat. After seven picks the word is 127, so the
    // eighth pick meets a full list and has to clear it first.
    this->next_draw = (k * 5) % 7;
    c.ebp = 127;
    c.ebx = word;
    this->run(L::pick_unused_announcement);
    word = c.ebx;
    seen.push_back(c.eax);
  }
  for (u32 round = 0; round < 2; ++round) {
    std::vector<u32> entries(seen.begin() + 7 * round, seen.begin() + 7 * round + 7);
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<u32>{0, 1, 2, 3, 4, 5, 6}));
  }
  // A mask of 1: entry 0, word 1, always.
  c.ebp = 1;
  c.ebx = 1;
  this->run(L::pick_unused_announcement);
  EXPECT_EQ(c.eax, 0u);
  EXPECT_EQ(c.ebx, 1u);
}

TYPED_TEST(Announcements, ListAnnouncersGatePickAndReport) {
  using L = TypeParam;
  auto& c = this->t.c;
  struct Case {
    recomp::Routine routine;
    u32 list;
    bool names_object;
  };
  // The last three put the object from EBP into event_object. The first three must report object
  // 0, even though EBP holds a record here too.
  const Case cases[] = {{L::announce_table_event, 1, false}, {L::announce_event_variant, 2, false},
                        {L::announce_from_list_11, 11, false}, {L::announce_from_list_3, 3, true},
                        {L::announce_from_list_7, 7, true},    {L::announce_from_list_4, 4, true}};
  for (const Case& k : cases) {
    this->reports.clear();
    this->next_draw = 1;
    wr16(c, L::announcement_memory + 2 * k.list, 0xF002);  // entry 1 used, bits outside the mask
    put(c, L::event_object, 0x99);
    // Closed gates drop the announcement and change nothing.
    for (const auto& [counter, wait, countdown] : {std::tuple{1u, 0u, 0u}, std::tuple{0u, 1u, 5u}}) {
      // The gate closes in two ways: by a nonzero elimination counter, or by the wait flag
      // together with a nonzero message countdown.
      put(c, L::elimination_counter, counter);
      put(c, L::announce_wait_flag, wait);
      put(c, L::message_countdown, countdown);
      this->t.forget_calls();
      this->run_keeping_registers(k.routine, this->record(3));
      EXPECT_TRUE(this->calls().empty());
      EXPECT_EQ(this->memory(k.list), 0xF002);
      EXPECT_EQ(get(c, L::event_object), 0x99u);
    }
    put(c, L::elimination_counter, 0);
    put(c, L::announce_wait_flag, 0);  // a message on show doesn't hold it back then
    this->run_keeping_registers(k.routine, this->record(3));
    const u32 object = k.names_object ? this->record(3) : 0;
    // The draw of 1 meets the used entry 1 and moves up to entry 2, so the number is 100 * list +
    // 2. The stored word is 2 | 4 = 6, without the 0xF000.
    EXPECT_EQ(this->reports, (std::vector<Reported>{{4, 100 * k.list + 2, object, 0}})) << k.list;
    EXPECT_EQ(this->memory(k.list), 6);
  }
}

TYPED_TEST(Announcements, ForcedListsReportDuringAnElimination) {
  using L = TypeParam;
  auto& c = this->t.c;
  for (const auto& [routine, list] : {std::pair{L::announce_forced_list_5, 5u}, std::pair{L::announce_forced_list_6, 6u}}) {
    this->reports.clear();
    // A counter of 33 would stop the announcers tested above. The forced ones set it to 0 while
    // report_event runs and then put it back, so the log shows 0 and memory shows 33.
    put(c, L::elimination_counter, 33);
    put(c, L::message_state, 4);
    this->next_draw = 6;
    this->run_keeping_registers(routine, this->record(4));
    // A draw of 6 is cut to list 5's highest entry, giving 505. List 6 has an entry 6, giving 606.
    EXPECT_EQ(this->reports, (std::vector<Reported>{{4, 100 * list + (list == 5 ? 5 : 6), this->record(4), 0}}));
    EXPECT_EQ(get(c, L::elimination_counter), 33u);
    EXPECT_EQ(get(c, L::message_state), 2u);
    // The wait gate holds them back.
    put(c, L::announce_wait_flag, 1);
    put(c, L::message_countdown, 1);
    this->run(routine);
    EXPECT_EQ(this->reports.size(), 1u);
    put(c, L::announce_wait_flag, 0);
  }
  if constexpr (!L::is_dos) {
    // The Windows settings: list 6 from its first four entries, or silent.
    put(c, L::short_announcement_lists_flag, 255);
    // Byte 12 is the word of list 6, where the loop above left entry 6 marked. With the short list
    // the bound is 3, so the draw of 6 becomes entry 3.
    wr16(c, L::announcement_memory + 12, 0);
    this->next_draw = 6;
    this->reports.clear();
    this->run(L::announce_forced_list_6);
    EXPECT_EQ(this->calls_of(L::random_range_second_stream).back().ecx, 3u);
    EXPECT_EQ(this->reports.back().value, 603u);
    put(c, L::quiet_announcements_flag, 255);
    this->run(L::announce_forced_list_6);
    EXPECT_EQ(this->reports.size(), 1u);
  }
}

TYPED_TEST(Announcements, SelectionCodesAndList0) {
  using L = TypeParam;
  auto& c = this->t.c;
  const u32 o = this->record(2);
  struct Case {
    u8 kind;
    u16 type_code;
    u32 draw;
    u32 expected;
    bool drew;
  };
  // For kind 4 with a known type code the second random stream decides: a draw of 2 gives 268, a
  // draw of 3 falls back to list 0. Kind 5 and the code 0x1234 go to list 0 without a draw.
  for (const Case k : {Case{4, 0x7950, 2, 268, true}, Case{4, 0x7950, 3, 0, true}, Case{4, 0x7247, 0, 263, true},
                       Case{4, 0x6E53, 0, 265, true}, Case{5, 0x7950, 0, 0, false}, Case{4, 0x1234, 0, 0, false}}) {
    this->reports.clear();
    this->t.forget_calls();
    wr8(c, o + ObjectRecord::kind, k.kind);
    wr16(c, o + 161, k.type_code);
    this->second_draw = k.draw;
    wr16(c, L::announcement_memory, 0);
    this->next_draw = 0;
    put(c, L::announce_wait_flag, 1);  // a selection is announced with a message on show
    put(c, L::message_countdown, 9);
    this->run_keeping_registers(L::announce_selection, o);
    EXPECT_EQ(this->calls_of(L::random_second_stream).size(), k.drew ? 1u : 0u);
    // An expected value of 0 means that list 0 was used: its entry 0 holds the number 0 and sets
    // bit 0 of the memory word. A number chosen by type code leaves that word at 0.
    const bool own = k.expected != 0;
    EXPECT_EQ(this->reports, (std::vector<Reported>{{4, own ? k.expected : 0, 0, 0}})) << k.type_code;
    EXPECT_EQ(this->memory(0), own ? 0 : 1);
  }
  // A running elimination stops the routine before it asks either random source.
  put(c, L::elimination_counter, 1);
  this->t.forget_calls();
  this->run(L::announce_selection);
  EXPECT_TRUE(this->calls().empty());
}

TYPED_TEST(Announcements, EngagementsCountDownPerGroup) {
  using L = TypeParam;
  auto& c = this->t.c;
  const u32 o = this->record(5);
  this->place_object(5, 1, 0, 0);
  wr8(c, o + ObjectRecord::group_index, 30);
  // Byte 64 of the group record: 0 lets an announcement through, which then sets 68, and 255 means
  // stopped.
  const u32 countdown = this->group(30) + 64;
  this->next_draw = 0;
  // The object comes in ESI. EBP holds a value that is no record and must not turn up in the
  // report.
  this->run_keeping_registers(L::announce_side_event, 0x1234, o);
  EXPECT_EQ(this->reports, (std::vector<Reported>{{4, 800, o, 0}}));
  EXPECT_EQ(rd8(c, countdown), 68);
  // While it runs, and after it stopped, nothing more.
  for (const u8 value : {68, 1, 127, 128, 255}) {
    wr8(c, countdown, value);
    // ESI still points at the object, because the first run gave the registers back.
    this->run(L::announce_side_event);
    EXPECT_EQ(this->reports.size(), 1u);
    EXPECT_EQ(rd8(c, countdown), value);
  }
  // Another side, or no group: nothing, and no group record is written.
  wr8(c, countdown, 0);
  this->place_object(5, 2, 0, 0);
  this->run(L::announce_side_event);
  this->place_object(5, 1, 0, 0);
  wr8(c, o + ObjectRecord::group_index, 255);
  this->run(L::announce_side_event);
  EXPECT_EQ(this->reports.size(), 1u);
  EXPECT_EQ(rd8(c, countdown), 0);

  // The follow-up when the countdown ran out: list 9 when the object has bit
  // 7 of +103, and the countdown stopped either way.
  for (const u8 flags : {0x80, 0x00}) {
    this->reports.clear();
    wr8(c, o + ObjectRecord::flags103, flags);
    wr8(c, countdown, 0);
    // The follow-up takes the group record in EAX and the object in ESI and EBP.
    c.eax = this->group(30);
    c.esi = c.ebp = o;
    this->run(L::announce_group_countdown_event);
    EXPECT_EQ(this->reports.size(), flags ? 1u : 0u);
    if (flags) {
      EXPECT_EQ(this->reports[0], (Reported{4, 900, o, 0}));
    }
    EXPECT_EQ(rd8(c, countdown), 255);
  }
  // A gate that stops it leaves the countdown at 0.
  wr8(c, countdown, 0);
  put(c, L::elimination_counter, 1);
  c.eax = this->group(30);
  this->run(L::announce_group_countdown_event);
  EXPECT_EQ(rd8(c, countdown), 0);
  // No object: no announcement, the countdown stopped.
  put(c, L::elimination_counter, 0);
  c.eax = this->group(30);
  c.ebp = 0;
  this->run(L::announce_group_countdown_event);
  EXPECT_EQ(rd8(c, countdown), 255);
}

TYPED_TEST(Announcements, FixedNumbers) {
  using L = TypeParam;
  auto& c = this->t.c;
  const u32 o = this->record(7);
  this->place_object(7, 1, 0, 0);
  struct Case {
    recomp::Routine routine;
    u32 number;
  };
  std::vector<Case> cases = {{L::announce_value_1829, 1829}, {L::announce_value_1830, 1830},
                             {L::announce_value_2095, 2095}, {L::announce_value_1831, 1831},
                             {L::announce_value_2096, 2096}, {L::announce_value_2097, 2097},
                             {L::announce_value_2099, 2099}, {L::announce_value_2100, 2100},
                             {L::announce_value_2101, 2101}};
  if constexpr (L::is_dos) cases.push_back({L::announce_value_2098, 2098});
  for (const Case& k : cases) {
    this->reports.clear();
    // The stub of report_event doesn't touch last_event_value, so it equals the number on both
    // runs: two reports for a number without a repeat check, none for 1829.
    put(c, L::last_event_value, k.number);
    put(c, L::message_countdown, 9);  // on show, but no wait asked for
    this->run_keeping_registers(k.routine, o);
    this->run(k.routine);
    // Only 1829 keeps from repeating the last event's value.
    EXPECT_EQ(this->reports.size(), k.number == 1829 ? 0u : 2u) << k.number;
    put(c, L::last_event_value, 5);
    this->reports.clear();
    this->run(k.routine);
    EXPECT_EQ(this->reports, (std::vector<Reported>{{4, k.number, o, 0}}));
    // Another side, EBP 0, a running elimination, or the wait: nothing.
    put(c, L::event_object, 0x77);
    // The marker 0x77 has to outlive the four blocked runs, so a gate must close before
    // event_object is written. Each condition is undone before the next, which tests one gate at a
    // time.
    this->place_object(7, 0, 0, 0);
    this->run(k.routine);
    this->place_object(7, 1, 0, 0);
    c.ebp = 0;
    this->run(k.routine);
    c.ebp = o;
    put(c, L::elimination_counter, 1);
    this->run(k.routine);
    put(c, L::elimination_counter, 0);
    // The countdown is still 9 from the top of the loop, so the flag is enough to close this gate.
    put(c, L::announce_wait_flag, 1);
    this->run(k.routine);
    put(c, L::announce_wait_flag, 0);
    EXPECT_EQ(this->reports.size(), 1u);
    EXPECT_EQ(get(c, L::event_object), 0x77u);
  }
}

// Fixture for the cue starters, with the local player on side 2. The sound stub finds the cue
// number in EAX in the DOS release and on the stack, above the return address, in the Windows
// release.
template <class L>
class SoundCues : public OrdersHarness<L> {
 protected:
  SoundCues() {
    auto& c = this->t.c;
    const recomp::Routine sound = L::is_dos ? L::play_cue_sound_dos : L::play_cue_sound_win;
    this->stub(sound, keeping(L::is_dos ? kept::all & ~kept::eax : kept::none, [this](CpuState& c) {
                 const auto& in = this->t.calls().back();
                 cues.push_back(L::is_dos ? in.eax : recomp::rd32(c, in.esp + 4));
               }));
    put(c, L::local_player_side, 2);
    wr8(c, L::side_state + 2, 255);
    // Table entries are 4 bytes long with the hold length in byte 2, so cue 5 holds for 15.
    for (u32 cue = 0; cue < 20; ++cue) wr8(c, L::player_cue_table + 4 * cue + 2, 10 + cue);
  }
  std::vector<u32> cues;
};

TYPED_TEST_SUITE(SoundCues, Releases);

TYPED_TEST(SoundCues, ACueStartsWhileTheSideIsInPlayAndHoldsTheNext) {
  using L = TypeParam;
  auto& c = this->t.c;
  c.eax = 5;
  this->t.poison_registers();
  // Set again because poisoning overwrote it.
  c.eax = 5;
  const CpuState before = c;
  this->run(L::start_player_sound_cue);
  EXPECT_EQ(this->cues, (std::vector<u32>{5}));
  EXPECT_EQ(get(c, L::cue_hold_countdown), 15u);
  // EDI is left at the cue's table entry, 4 * 5 = 20 bytes in.
  EXPECT_EQ(c.edi, L::player_cue_table + 20);
  EXPECT_EQ(c.eax, 5u);
  EXPECT_EQ(c.ebx, before.ebx);
  EXPECT_EQ(c.esi, before.esi);
  // A second cue while the first holds: dropped in the DOS release, started
  // in the Windows release.
  c.eax = 6;
  this->run(L::start_player_sound_cue);
  EXPECT_EQ(this->cues.size(), L::is_dos ? 1u : 2u);
  EXPECT_EQ(get(c, L::cue_hold_countdown), L::is_dos ? 15u : 16u);
  // Not in play: nothing, no register changes.
  put(c, L::cue_hold_countdown, 0);
  for (const u8 state : {0, 2, 254}) {
    // 2 and 254 show that a nonzero state isn't enough; the constructor's 255 is what lets a cue
    // start.
    wr8(c, L::side_state + 2, state);
    c.eax = 7;
    c.edi = 0x1234;
    this->run(L::start_player_sound_cue);
    EXPECT_EQ(c.edi, 0x1234u);
  }
  EXPECT_EQ(get(c, L::cue_hold_countdown), 0u);
}

TYPED_TEST(SoundCues, FixedCueEntriesKeepEax) {
  using L = TypeParam;
  auto& c = this->t.c;
  std::vector<std::pair<recomp::Routine, u32>> entries = {
      {L::start_player_sound_cue_8, 8}, {L::start_player_sound_cue_9, 9}, {L::start_player_sound_cue_6, 6},
      {L::start_player_sound_cue_7, 7}};
  if constexpr (L::is_dos) entries.emplace_back(L::start_player_sound_cue_4, 4);
  for (const auto& [entry, cue] : entries) {
    // In the DOS release a hold still running would drop the next cue, and cues.back() would be
    // the one before.
    put(c, L::cue_hold_countdown, 0);
    c.eax = 0xCAFE;
    this->run(entry);
    EXPECT_EQ(this->cues.back(), cue);
    EXPECT_EQ(c.eax, 0xCAFEu);
  }
}

}  // namespace
}  // namespace kolv
