// The service points of the DOS layer's waiting loops: each pass that finds
// nothing to take turns back through one, so the timer, the PC-device tick
// and the keyboard interrupt run while the game waits.
#include <cstddef>
#include <deque>
#include <functional>
#include <utility>
#include <string>

#include "base/panic.h"
#include "devices_fixture.h"
#include "dos_startup/fault_handlers.h"
#include "platform_layer_fixture.h"

namespace kolv::testing {
namespace {

class DosWaitServicePoints : public ::testing::Test, public DosDeviceMachine {
 protected:
  std::deque<u16> bios_keys;
  std::size_t visits = 0;

  DosWaitServicePoints() {
    t.interrupt(0x16, {.body = [this](CpuState& c) {
      const u8 function = recomp::ah(c);
      if (function == 0x01 || function == 0x11) {
        c.zf = bios_keys.empty();
        if (!bios_keys.empty()) recomp::set_ax(c, bios_keys.front());
      } else if (function == 0x00 || function == 0x10) {
        recomp::set_ax(c, bios_keys.empty() ? 0 : bios_keys.front());
        if (!bios_keys.empty()) bios_keys.pop_front();
      }
    }});
    // The session code's key poll: the key word taken, carry when there was one.
    stub(Dos::poll_key_word_dos, {.body = [this](CpuState& c) {
                                    c.eax = recomp::rd16(c, block(Dos::key_word));
                                    recomp::wr16(c, block(Dos::key_word), 0);
                                    c.cf = c.eax != 0;
                                  },
                                  .kept = dos_device_kept::all & ~dos_device_kept::eax});
  }
  // Runs `r` from an empty key word, counting its service points; `each`
  // runs at every one, after the visit is counted in `visits`.
  std::size_t count_run(recomp::Routine r, std::function<void()> each = nullptr) {
    recomp::wr16(t.c, block(Dos::key_word), 0);
    visits = 0;
    t.count_service_points([this, each](CpuState&) {
      ++visits;
      if (each) each();
    });
    run(r);
    const std::size_t n = t.service_points();
    t.stop_counting_service_points();
    return n;
  }
};

TEST_F(DosWaitServicePoints, TheKeyWaitPassesOnePerEmptyPass) {
  for (const std::size_t empty_passes : {0u, 1u, 3u, 25u}) {
    SCOPED_TRACE(std::to_string(empty_passes) + " passes without a key");
    bios_keys.clear();
    if (empty_passes == 0) bios_keys.push_back(0x1E61);
    const std::size_t n = count_run(Dos::wait_for_key_dos, [&] {
      if (visits == empty_passes) bios_keys.push_back(0x1E61);
    });
    EXPECT_EQ(n, empty_passes);
    EXPECT_EQ(t.c.eax & 0xFFFF, 0x1E61u);
  }
  // A key that the keyboard interrupt puts in the key word at a service
  // point ends the wait on the next pass.
  bios_keys.clear();
  EXPECT_EQ(count_run(Dos::wait_for_key_dos, [this] { recomp::wr16(t.c, block(Dos::key_word), 0x2064); }), 1u)
      << "one empty pass";
  EXPECT_EQ(t.c.eax & 0xFFFF, 0x2064u);
}

TEST_F(DosWaitServicePoints, TheInputWaitPassesOnePerPassOfEitherLoop) {
  struct Case {
    std::size_t held;   // passes of the first loop with a button still down
    std::size_t empty;  // passes of the second loop with no input
  };
  std::size_t held = 0;
  stub(Dos::update_mouse_state, {.body = [this, &held](CpuState& c) {
                                   recomp::put(c, Dos::mouse_buttons, visits < held ? 1 : 0);
                                 }});
  for (const Case k : {Case{0, 0}, Case{0, 3}, Case{1, 0}, Case{2, 4}, Case{10, 10}}) {
    SCOPED_TRACE(std::to_string(k.held) + " held, " + std::to_string(k.empty) + " empty");
    bios_keys.clear();
    if (k.held + k.empty == 0) bios_keys.push_back(0x011B);
    held = k.held;
    const std::size_t n = count_run(Dos::wait_for_input_dos, [&] {
      if (visits == k.held + k.empty) bios_keys.push_back(0x011B);
    });
    EXPECT_EQ(n, k.held + k.empty);
    EXPECT_EQ(t.c.cf, 1);
  }
}

TEST_F(DosWaitServicePoints, TheFlushPassesOnePerKeyTaken) {
  for (const std::size_t keys : {0u, 1u, 3u, 16u}) {
    SCOPED_TRACE(std::to_string(keys) + " keys");
    bios_keys.assign(keys, 0x3920);
    EXPECT_EQ(count_run(Dos::flush_bios_keyboard_dos), keys);
    EXPECT_TRUE(bios_keys.empty());
  }
}

TEST_F(DosWaitServicePoints, TheTickWaitPassesOnePerTestOfAnUnexpiredCountdown) {
  // Each service point runs one game tick; EAX = n waits for n + 1 ticks.
  for (const auto& [eax, expected] : {std::pair{0xFFFFFFFFu, 0u}, {0x80000000u, 0u}, {0u, 1u}, {1u, 2u}, {5u, 6u}, {100u, 101u}}) {
    SCOPED_TRACE(static_cast<i32>(eax));
    t.c.eax = eax;
    const std::size_t n = count_run(Dos::wait_ticks_dos, [this] {
      put(Dos::tick_countdown_dos, get(Dos::tick_countdown_dos) - 1);
    });
    EXPECT_EQ(n, expected);
  }
}

// Reading and clearing the key word has no service point, so no key that
// the keyboard interrupt brings in between can be lost.
TEST_F(DosWaitServicePoints, TheKeyReadsAndTranslationPassNone) {
  const recomp::Routine routines[] = {Dos::read_bios_key_dos, Dos::take_key_word_dos, Dos::translate_key_dos,
                                      Dos::check_control_hotkeys_dos};
  for (const bool key_waiting : {false, true})
    for (const recomp::Routine r : routines) {
      SCOPED_TRACE(std::to_string(r.address) + (key_waiting ? ", a key waiting" : ""));
      bios_keys.clear();
      if (key_waiting) bios_keys.push_back(0x1E61);
      t.c.eax = 0x1E61;
      EXPECT_EQ(count_run(r, [this] { recomp::wr16(t.c, block(Dos::key_word), 0x2064); }), 0u);
    }
}

// The keyboard install waits for the Shift, Ctrl and Alt keys to be let go.
class DosKeyboardInstallServicePoints : public DosPlatformLayerTest {};

TEST_F(DosKeyboardInstallServicePoints, TheShiftWaitPassesOnePerAskWithAKeyHeld) {
  for (const std::size_t held : {0u, 1u, 4u}) {
    SCOPED_TRACE(std::to_string(held) + " asks with a key held");
    std::size_t visits = 0;
    t.interrupt(0x16, {.body = [&visits, held](CpuState& c) { recomp::set_al(c, visits < held ? 0x02 : 0x10); }});
    t.count_service_points([&visits](CpuState&) { ++visits; });
    run(Dos::install_keyboard_handler_dos);
    EXPECT_EQ(t.service_points(), held);
    t.stop_counting_service_points();
  }
}

// A call through a null code pointer: the jump back to the int 3 passes the
// service point once; the int 3 itself passes none.
TEST(DosNullCodeTrapServicePoints, OnlyTheJumpBackPassesOne) {
  const std::pair<u32, std::size_t> cases[] = {{Dos::null_code_trap.address, 0}, {Dos::null_code_trap_jump.address, 1}};
  for (const auto& [entry, expected] : cases) {
    SCOPED_TRACE(entry);
    recomp::testing::GuestHarness t;
    t.install(Dos::null_code_trap.address, &null_code_trap);
    t.install(Dos::null_code_trap_jump.address, &null_code_trap_jump);
    t.count_service_points();
    EXPECT_THROW(t.run(entry), recomp::Panic);
    EXPECT_EQ(t.service_points(), expected);
    t.stop_counting_service_points();
  }
}

}  // namespace
}  // namespace kolv::testing
