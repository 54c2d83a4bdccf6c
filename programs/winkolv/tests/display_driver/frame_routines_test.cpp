// The requested random sound over both releases (the sound it picks, the
// one-shot request, the switch that holds it back, the registers the
// Windows copy keeps), the Windows blink image and the Windows module's
// bare returns.
#include "driver_fixture.h"

namespace kolv::testing {
namespace {

// Runs the translated sound routine between two stubs: one hands it a random number that the test
// chose, the other stands in for the sound player and records what it was asked to play. A sound
// needs both the switch and a pending request, so the fixture sets the two flags before each typed
// test, and a run that plays uses up the request. The last two tests need no such setup: they run
// Windows routines on a plain machine and look at memory, registers and the panic text.
template <class L>
class RandomSoundTest : public DriverTest<L> {
 protected:
  RandomSoundTest() {
    // The stub reads `draw` when it is called, so a test may set it after construction. The junk
    // in the upper half of EAX shows that only the low word counts: 0xABCD0004 must still give
    // sound 94.
    this->stub(L::random_range_second_stream, {.body = [this](CpuState& c) { c.eax = 0xABCD0000u | draw; },
                                               .kept = kept_registers::callee_saved});
    if constexpr (L::is_dos) {
      this->stub(L::play_sound_effect_dos, {.body = [](CpuState& c) { c.eax = 0x5555; }, .kept = kept_registers::none});
    } else {
      this->stub(L::play_sound_effect_win, {.body = [](CpuState& c) { c.eax = 0x77; }, .kept = kept_registers::none});
    }
    this->put(L::music_on_flag, 1);
    this->put(L::pending_sound_flag, 1);
  }
  recomp::Routine sound_routine() const { return L::is_dos ? L::play_sound_effect_dos : L::play_sound_effect_win; }
  // The sound numbers played.
  std::vector<u32> played() const {
    std::vector<u32> out;
    // The DOS player takes the sound number in EAX, the Windows one as its first argument.
    for (const StubCall& call : this->calls_of(sound_routine())) out.push_back(L::is_dos ? call.eax : call.arguments[0]);
    return out;
  }
  u32 draw = 0;
};

TYPED_TEST_SUITE(RandomSoundTest, Releases);

TYPED_TEST(RandomSoundTest, OneOfTheSoundsNinetyToAHundredPlaysOnce) {
  using L = TypeParam;
  // Both ends of the draw and a value between: the sound is 90 plus the draw, so 10 gives 100.
  for (const auto& [draw, sound] : {std::pair{0u, 90u}, std::pair{10u, 100u}, std::pair{4u, 94u}}) {
    this->draw = draw;
    // The run before cleared the request, so each case has to make its own.
    this->put(L::pending_sound_flag, 1);
    this->t.forget_calls();
    this->run(L::play_requested_random_sound);
    EXPECT_EQ(this->played(), std::vector<u32>{sound}) << draw;
    EXPECT_EQ(this->get(L::pending_sound_flag), 0) << "the request is cleared";
    const auto draws = this->calls_of(L::random_range_second_stream);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].ebx, 0u);
    EXPECT_EQ(draws[0].ecx, 10u);
  }
  // Once played, nothing more until the next request.
  this->t.forget_calls();
  this->run(L::play_requested_random_sound);
  EXPECT_TRUE(this->played().empty());
}

TYPED_TEST(RandomSoundTest, WithSoundOffTheRequestWaits) {
  using L = TypeParam;
  this->put(L::music_on_flag, 0);
  // A marker that both early exits must leave alone; it is not set again before the second run.
  this->t.c.eax = 0x12345678;
  this->run(L::play_requested_random_sound);
  EXPECT_TRUE(this->t.calls().empty());
  EXPECT_EQ(this->get(L::pending_sound_flag), 1);
  EXPECT_EQ(this->t.c.eax, 0x12345678u);
  // The opposite case: sound is on but nothing was requested.
  this->put(L::music_on_flag, 1);
  this->put(L::pending_sound_flag, 0);
  this->run(L::play_requested_random_sound);
  EXPECT_TRUE(this->t.calls().empty());
  EXPECT_EQ(this->t.c.eax, 0x12345678u);
}

TYPED_TEST(RandomSoundTest, TheResultComesBackInEax) {
  using L = TypeParam;
  this->draw = 3;
  this->t.c.esi = 0x51515151, this->t.c.edi = 0xD1D1D1D1, this->t.c.ebp = 0xB0B0B0B0;
  this->run(L::play_requested_random_sound);
  if constexpr (L::is_dos) {
    EXPECT_EQ(this->t.c.eax, 0x5555u);
  } else {
    // The registers as the random draw left them across the sound call,
    // which changes them all; EAX its result, kept in memory across the
    // restore.
    EXPECT_EQ(this->t.c.eax, 0x77u);
    EXPECT_EQ(this->get(L::random_sound_result), 0x77u);
    // 90 + 3, with the upper half of the draw already gone.
    EXPECT_EQ(this->calls_of(L::play_sound_effect_win)[0].eax, 93u);
    EXPECT_EQ(this->t.c.esi, 0x51515151u);
    EXPECT_EQ(this->t.c.edi, 0xD1D1D1D1u);
  }
}

TEST(WindowsFrameRoutinesTest, TheBlinkImageAndTheBareReturns) {
  DriverMachine<Win> d;
  // With every bit set beforehand, a store of only one byte would leave 0xFFFFFF31 rather than 49;
  // the 0xAA behind it catches a store that is too wide.
  d.set_dword(Win::blink_image_number.address, 0xFFFFFFFF);
  d.set_byte(Win::blink_image_number.address + 4, 0xAA);
  d.run(Win::set_blink_image);
  EXPECT_EQ(d.dword(Win::blink_image_number.address), 49u);
  EXPECT_EQ(d.byte(Win::blink_image_number.address + 4), 0xAA);
  for (const recomp::Routine r :
       {Win::empty_routine_416d8d, Win::empty_page_routine_4172db, Win::empty_page_routine_4172dc,
        Win::empty_page_routine_4172dd, Win::empty_page_routine_4172de, Win::empty_page_routine_4172df,
        Win::empty_page_routine_41734e, Win::empty_page_routine_417372, Win::empty_page_routine_417373,
        Win::save_block_to_buffer_a, Win::save_block_to_buffer_b}) {
    d.t.poison_registers();
    // Copied after the poisoning, so that the comparison is with the values the routine was
    // entered with.
    const CpuState before = d.t.c;
    d.run(r);
    EXPECT_EQ(d.t.c.eax, before.eax) << std::hex << r.address;
    EXPECT_EQ(d.t.c.ebx, before.ebx) << std::hex << r.address;
    EXPECT_TRUE(d.t.calls().empty());
  }
}

TEST(WindowsFrameRoutinesTest, TheKeyInsideTheSoundRoutineStops) {
  DriverMachine<Win> d;
  const std::string message =
      recomp::testing::panic_message([&] { d.t.run(Win::inside_play_requested_random_sound.address); });
  EXPECT_NE(message.find("inside"), std::string::npos) << message;
}

}  // namespace
}  // namespace kolv::testing
