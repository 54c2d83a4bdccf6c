// The trigger records that disturb the objects walking into their boxes.
#include <vector>

#include "machine.h"

namespace kolv {
namespace {

using recomp::testing::kept_registers::all;
using recomp::testing::kept_registers::eax;

inline constexpr u32 record_size = 60;
inline constexpr u32 sound_channel = 2;

// The default scene has an empty trigger table, sounds on, and object 30 on screen at (1000, 524),
// which puts its feet at y 500. Tests add records with set_trigger and change only what they
// examine.
template <class L>
class Triggers : public ReleaseHarness<L> {
 public:
  Triggers() {
    // A first word of 0xFFFF marks a record as unused. All 32 must be set, because zeroed memory
    // would read as boxes near the map's origin.
    for (u32 i = 0; i < 32; ++i) this->set_word(trigger(i), 0xFFFF);
    put(this->t.c, L::trigger_records_enabled, 1);
    put(this->t.c, L::trigger_effect_word, 0x0102);
    put(this->t.c, L::sound_effects_on, 1);
    for (const recomp::Routine r : {L::enter_state_70_if_idle, L::spawn_trigger_particles, L::set_channel_sound_level})
      this->stub(r);
    on_screen(true);
    const recomp::Routine play = L::is_dos ? L::play_sound_effect_dos : L::play_sound_effect_win;
    // Both players answer with the channel in AL, but the Windows stub keeps no register while the
    // DOS one loses only EAX, so the caller has to save whatever it still needs.
    this->stub(play, {.body = [](CpuState& c) { recomp::set_al(c, sound_channel); }, .kept = L::is_dos ? all & ~eax : 0});
    this->t.c.ebp = object();
    place(1000, 524);
  }
  static constexpr u32 object() { return ReleaseHarness<L>::record(30); }
  static constexpr u32 trigger(u32 i) { return L::trigger_records + i * record_size; }
  // Carry set means off screen, hence the negation.
  void on_screen(bool yes) { this->stub_carry(L::is_on_screen, !yes); }
  void place(u16 x, u16 y) {
    this->set_word(object() + ObjectRecord::x, x);
    this->set_word(object() + ObjectRecord::y, y);
  }
  // A record at (x, y) whose box is centred 4 pixels below the point.
  void set_trigger(u32 i, u16 x, u16 y, u8 flags = 0) {
    this->set_word(trigger(i), x);
    this->set_word(trigger(i) + 2, y);
    this->set_word(trigger(i) + 30, 0x0005);
    this->set_byte(trigger(i) + 49, 4);
    this->set_byte(trigger(i) + 51, flags);
  }
  // The sounds requested, from the stack argument or EAX.
  std::vector<u32> sounds() {
    std::vector<u32> out;
    for (const auto& call : this->calls_of(L::is_dos ? L::play_sound_effect_dos : L::play_sound_effect_win))
      out.push_back(L::is_dos ? call.eax : call.arguments[0]);
    return out;
  }
};

TYPED_TEST_SUITE(Triggers, Releases);

TYPED_TEST(Triggers, SwitchedOffTestsNothing) {
  using L = TypeParam;
  // A record right at the object's feet, so a pass that failed to stop early would show up as
  // calls.
  this->set_trigger(0, 1000, 500);
  // Either an enable word of 0 or an effect word of 0xFFFF switches the pass off; the other tests
  // run with effect words 0 and 0x0102.
  for (const auto& [enabled, word] : {std::pair<u16, u16>{0, 0x0102}, {1, 0xFFFF}}) {
    put(this->t.c, L::trigger_records_enabled, enabled);
    put(this->t.c, L::trigger_effect_word, word);
    // The 7 must survive: a switched-off pass does not even reset the touched flag, whereas an
    // enabled pass that finds nothing sets it to 0.
    put(this->t.c, L::trigger_touched, 7);
    this->t.c.zf = false;
    this->t.c.cf = true;
    this->run(L::check_trigger_records);
    EXPECT_FALSE(this->t.c.cf);
    EXPECT_TRUE(this->t.c.zf);
    EXPECT_EQ(this->get(L::trigger_touched), 7);
    EXPECT_TRUE(this->calls().empty());
  }
}

TYPED_TEST(Triggers, BoxAndClosenessUseTheObjectsFeetAgainstDifferentCentres) {
  using L = TypeParam;
  // The object's y less 24 against the record's y plus 4 for the box (8
  // pixels each way), against the record's y alone for closeness (6).
  struct Case {
    i16 dx, dy;  // the object's x and y - 24, from the record's point
    bool inside, close;
  };
  // The box takes dy from -4 to 12, closeness dy from -6 to 6, with dx up to 8 and 6 either way.
  // At (0, -5) the object is near enough to be close but outside the box, and nothing happens:
  // closeness counts only inside the box.
  const Case cases[] = {
      {0, 0, true, true},    {6, -4, true, true},   {-6, 6, true, true},    {7, 0, true, false},
      {0, 7, true, false},   {8, 12, true, false},  {-8, -4, true, false},   {9, 0, false, false},
      {0, -5, false, false}, {0, 13, false, false}, {-9, 4, false, false},
  };
  for (const Case& k : cases) {
    // A fresh machine for each row, because a close hit marks the record and would hide it from
    // the next row.
    testing::Machine<L> h;
    h.stub(L::enter_state_70_if_idle);
    // Wiping the four registers proves that they are saved around the burst. ECX matters most, as
    // it holds the count of records still to test.
    h.stub(L::spawn_trigger_particles, {.body = [](CpuState& c) { c.eax = c.ebx = c.ecx = c.edx = 0; }});
    h.stub_carry(L::is_on_screen, true);
    for (u32 i = 0; i < 32; ++i) h.set_word(TestFixture::trigger(i), 0xFFFF);
    put(h.t.c, L::trigger_records_enabled, 1);
    put(h.t.c, L::trigger_effect_word, 0);
    const u32 r = TestFixture::trigger(5);
    h.set_word(r, 1000);
    h.set_word(r + 2, 500);
    // This word is -3 when signed, and the burst receives 3 in EDX, its magnitude.
    h.set_word(r + 30, 0xFFFD);
    h.set_byte(r + 49, 4);
    h.t.c.ebp = this->object();
    h.set_word(this->object() + ObjectRecord::x, static_cast<u16>(1000 + k.dx));
    h.set_word(this->object() + ObjectRecord::y, static_cast<u16>(524 + k.dy));
    h.t.c.eax = 0xA;
    h.t.c.ebx = 0xB;
    h.t.c.ecx = 0xC;
    h.t.c.edx = 0xD;
    h.run(L::check_trigger_records);
    EXPECT_EQ(h.get(L::trigger_touched), k.inside ? 1 : 0) << k.dx << "," << k.dy;
    EXPECT_EQ(h.t.c.zf != 0, !k.inside);
    EXPECT_FALSE(h.t.c.cf);
    EXPECT_EQ(h.calls_of(L::enter_state_70_if_idle).size(), k.inside ? 1u : 0u) << k.dx << "," << k.dy;
    EXPECT_EQ(h.byte(r + 51), k.close ? 0x80 : 0) << k.dx << "," << k.dy;
    const auto bursts = h.calls_of(L::spawn_trigger_particles);
    ASSERT_EQ(bursts.size(), k.close ? 1u : 0u) << k.dx << "," << k.dy;
    if (k.close) {
      EXPECT_EQ(bursts[0].eax & 0xFFFF, 1000u);
      EXPECT_EQ(bursts[0].ebx & 0xFFFF, 500u);
      EXPECT_EQ(bursts[0].ecx & 0xFFFF, 16u);
      EXPECT_EQ(bursts[0].edx & 0xFFFF, 3u);
    }
    EXPECT_EQ(h.t.c.eax, 0xAu);
    EXPECT_EQ(h.t.c.ebx, 0xBu);
    EXPECT_EQ(h.t.c.ecx, 0u);  // the record count, run down
    EXPECT_EQ(h.t.c.edx, 0xDu);
    // ESI stops just past the last record: a hit in record 5 does not end the walk through the
    // table.
    EXPECT_EQ(h.t.c.esi, L::trigger_records + 32 * record_size);
  }
}

TYPED_TEST(Triggers, TwoBoxesDisturbTwiceButPlayTheSoundPairOnce) {
  using L = TypeParam;
  this->set_trigger(3, 1000, 500);
  // The last record of the table. The feet at (1000, 500) are 2 pixels from its point on each
  // axis, so it is both touched and close.
  this->set_trigger(31, 1002, 502);
  this->set_trigger(4, 1000, 500, 0x08);  // skipped by its flags
  this->set_trigger(5, 1000, 500, 0x20);
  this->run(L::check_trigger_records);
  EXPECT_EQ(this->calls_of(L::enter_state_70_if_idle).size(), 2u);
  EXPECT_EQ(this->calls_of(L::spawn_trigger_particles).size(), 2u);
  EXPECT_EQ(this->byte(this->trigger(3) + 51), 0x80);
  EXPECT_EQ(this->byte(this->trigger(31) + 51), 0x80);
  EXPECT_EQ(this->byte(this->trigger(4) + 51), 0x08);
  EXPECT_EQ(this->sounds(), (std::vector<u32>{27, 121}));
  // Two sounds, two level calls, although two boxes were hit: the first hit sets the latch and the
  // second finds it set.
  const auto levels = this->calls_of(L::set_channel_sound_level);
  ASSERT_EQ(levels.size(), 2u);
  EXPECT_EQ(levels[0].eax & 0xFF, sound_channel);
  EXPECT_EQ(this->get(L::trigger_sound_played), 1);
  EXPECT_EQ(this->get(L::last_sound_channel), sound_channel);

  // A marked record is skipped by every later call.
  this->t.forget_calls();
  this->run(L::check_trigger_records);
  EXPECT_TRUE(this->calls().empty());
  EXPECT_TRUE(this->t.c.zf);
  EXPECT_EQ(this->get(L::trigger_touched), 0);
}

TYPED_TEST(Triggers, SoundPairOnlyOnScreenWhileTheLatchIsClear) {
  using L = TypeParam;
  struct Case {
    bool on_screen;
    u8 played_before;
    u8 sound_on;
    std::vector<u32> sounds;
    size_t levels;
    u8 channel_after;
  };
  // With sound effects off, an on-screen hit still makes both level calls and sets the latch; no
  // sound is requested and the channel becomes 255. Off screen, or with the latch already set, the
  // channel keeps the 99 put there beforehand.
  const std::vector<Case> cases = {
      {true, 0, 1, {27, 121}, 2, sound_channel},
      {false, 0, 1, {}, 0, 99},
      {true, 1, 1, {}, 0, 99},
      {true, 0, 0, {}, 2, 255},
  };
  for (const Case& k : cases) {
    // All rounds share one machine, so the calls of the previous round have to be dropped before
    // counting.
    this->t.forget_calls();
    // Writing the record again also puts its flags back to 0, so each round starts with an
    // unmarked record.
    this->set_trigger(0, 1010, 500);  // inside, not close
    this->on_screen(k.on_screen);
    put(this->t.c, L::trigger_sound_played, k.played_before);
    put(this->t.c, L::sound_effects_on, k.sound_on);
    put(this->t.c, L::last_sound_channel, 99);
    this->place(1016, 524);
    this->run(L::check_trigger_records);
    EXPECT_EQ(this->sounds(), k.sounds);
    EXPECT_EQ(this->calls_of(L::set_channel_sound_level).size(), k.levels);
    EXPECT_EQ(this->get(L::last_sound_channel), k.channel_after);
    // Off screen the latch stays as it was, so a later hit on screen can still play the pair.
    EXPECT_EQ(this->get(L::trigger_sound_played), k.on_screen ? 1 : k.played_before);
    EXPECT_EQ(this->get(L::trigger_touched), 1);
    EXPECT_FALSE(this->t.c.zf);
  }
}

}  // namespace
}  // namespace kolv
