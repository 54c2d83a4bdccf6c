#include <string>

#include "../core_services/core_services_fixture.h"

namespace kolv {
namespace {

namespace kept = recomp::testing::kept_registers;

// The DOS release's centred prompt, with the centring stubbed to x = 140.
class CentredPrompt : public ReleaseHarness<Dos> {
 public:
  static constexpr u32 text = 0x1300000;
  CentredPrompt() {
    stub(Dos::prompt_end_stub);
    stub(Dos::centre_text_x, keeping(kept::all & ~kept::eax, [](CpuState& c) { recomp::set_ax(c, 140); }));
    // The 81st byte starts as non-zero, so an 80-character prompt reads back correctly only if the
    // routine writes its own terminator there.
    set_byte(Dos::prompt_text + 80, 0x5A);
  }
  void show(const std::string& s, u8 time) {
    for (u32 k = 0; k < s.size(); ++k) set_byte(text + k, static_cast<u8>(s[k]));
    set_byte(text + s.size(), 0);
    t.c.esi = text;
    // Only CL holds the time; the upper bytes are noise that must not reach the countdown.
    t.c.ecx = 0x12345600u | time;
    run(Dos::show_centred_prompt);
  }
  std::string shown() {
    std::string s;
    // The size limit ends the loop when no terminator was written, and the overlong string then
    // fails the comparison.
    for (u32 a = Dos::prompt_text; byte(a) != 0 && s.size() <= 81; ++a) s += static_cast<char>(byte(a));
    return s;
  }
  u32 line = Dos::prompt_line_record.address;
};

TEST_F(CentredPrompt, CopiesTheTextAndStartsItsTime) {
  put(Dos::prompt_start_cleared, 77);
  show("Place it", 4);
  EXPECT_EQ(shown(), "Place it");
  EXPECT_EQ(word(line + 0), 132);  // 8 left of the centred x
  EXPECT_EQ(word(line + 2), 8);
  for (u32 k = 4; k < 16; ++k) EXPECT_EQ(byte(line + k), 0xFF) << k;
  // The countdown is 16 times the time given: 4 * 16 = 64.
  EXPECT_EQ(get(Dos::prompt_countdown), 64);
  EXPECT_EQ(get(Dos::prompt_active), 1);
  EXPECT_EQ(get(Dos::prompt_start_cleared), 0u);
  // The registers as the game's code leaves them; the hook ran first.
  EXPECT_EQ(t.c.eax, 0xFFFFFFFFu);
  EXPECT_EQ(t.c.ecx, 0u);
  // ESI stops on the terminator, 8 characters in.
  EXPECT_EQ(t.c.esi, text + 8);
  EXPECT_EQ(t.c.edi, 0x10e3e47u);
  ASSERT_EQ(calls().size(), 2u);
  EXPECT_EQ(calls()[0], Dos::prompt_end_stub.address);
  EXPECT_EQ(t.calls()[1].esi, text);
}

TEST_F(CentredPrompt, LengthsAndTimesAtTheirLimits) {
  show("", 0);
  EXPECT_EQ(shown(), "");
  EXPECT_EQ(word(line + 2), 0);
  EXPECT_EQ(get(Dos::prompt_countdown), 0);

  // 95 characters are cut to 80. The time 255 gives 255 * 16 = 4080, which needs more than a byte.
  show(std::string(95, 'x'), 255);
  EXPECT_EQ(shown(), std::string(80, 'x'));  // the terminator is the 81st byte
  EXPECT_EQ(word(line + 2), 80);
  EXPECT_EQ(t.c.esi, text + 80);
  EXPECT_EQ(get(Dos::prompt_countdown), 4080);

  show(std::string(80, 'y'), 1);
  EXPECT_EQ(shown(), std::string(80, 'y'));
  EXPECT_EQ(word(line + 2), 80);
  EXPECT_EQ(get(Dos::prompt_countdown), 16);
}

TEST_F(CentredPrompt, PointerMode8SetsTheStateAndCallsTheHook) {
  stub(Dos::prompt_stub);
  // A non-zero start value proves that the routine clears this variable.
  put(Dos::pointer_mode_8_cleared, 3);
  run(Dos::enter_pointer_mode_8);
  EXPECT_EQ(get(Dos::pointer_mode_8_cleared), 0);
  EXPECT_EQ(get(Dos::selection_state), 8);
  ASSERT_EQ(t.calls().size(), 1u);
  EXPECT_EQ(t.calls()[0].address, Dos::prompt_stub.address);
  EXPECT_EQ(t.calls()[0].esi, 0x10f79c1u);
  EXPECT_EQ(t.calls()[0].ecx, 0xFFFFFFFFu);
}

}  // namespace
}  // namespace kolv
