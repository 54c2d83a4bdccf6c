// The Windows release's options-saving entry: one call of the shell's
// routine that stores the options and writes the settings, and back with
// the registers as that routine left them.
#include "../core_services/release_harness.h"

namespace kolv::testing {
namespace {

using L = Win;

class SettingsEntry : public ReleaseHarness<Win> {};

TEST_F(SettingsEntry, CallsTheSettingsWriterOnceAndKeepsItsResults) {
  stub(L::save_game_options, {.body =
                                  [](CpuState& c) {
                                    c.eax = 0x11;
                                    c.ebx = 0x22;
                                    c.ecx = 0x33;
                                    c.edx = 0x44;
                                    c.esi = 0x55;
                                    c.edi = 0x66;
                                    c.ebp = 0x77;
                                  },
                              .kept = kept_registers::none});
  t.poison_registers();
  run(L::window_layer_call);
  const std::vector<u32> expected = {L::save_game_options.address};
  EXPECT_EQ(calls(), expected);
  const u32 back = calls_of(L::save_game_options).at(0).return_address;
  EXPECT_GT(back, L::window_layer_call.address);
  EXPECT_LT(back, L::window_layer_call.address + 16);
  const u32 results[] = {t.c.eax, t.c.ebx, t.c.ecx, t.c.edx, t.c.esi, t.c.edi, t.c.ebp};
  const u32 left[] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77};
  for (size_t i = 0; i < std::size(left); ++i) EXPECT_EQ(results[i], left[i]) << i;
}

// Through the shell's own routine: the options reach the settings record
// and the registry writer runs once, returning into this entry.
TEST_F(SettingsEntry, TheOptionsAreStoredBeforeTheSettingsAreWritten) {
  u32 saved_flag_at_write = 0xFFFFFFFFu;
  u32 scroll_at_write = 0xFFFFFFFFu;
  stub(L::write_setting, {.body = [&](CpuState& c) {
                            saved_flag_at_write = recomp::get(c, L::options_saved_flag);
                            scroll_at_write = recomp::get(c, L::options_choice_a);
                          }});
  put(L::options_saved_flag, 0);
  put(L::scroll_speed, 3);
  put(L::options_choice_a, 0);
  run(L::window_layer_call);
  const std::vector<u32> expected = {L::write_setting.address};
  EXPECT_EQ(calls(), expected);
  EXPECT_EQ(saved_flag_at_write, 1u);
  EXPECT_EQ(scroll_at_write, 3u);
  const u32 back = calls_of(L::write_setting).at(0).return_address;
  EXPECT_GT(back, L::window_layer_call.address);
  EXPECT_LT(back, L::window_layer_call.address + 16);
}

}  // namespace
}  // namespace kolv::testing
