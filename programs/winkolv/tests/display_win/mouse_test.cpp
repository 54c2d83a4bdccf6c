/*
 * Tests the game's own mouse code: the update from DirectInput motion, the single-value query, the
 * emulated mouse driver, device creation and release, and the set-up for the game screen. The
 * values meet in MouseState, which the update and the driver functions write and the query reads.
 * Driver results travel through a block of four registers in guest memory. The Mouse fixture puts
 * the game's own update in place of the host pointer bridge, and GameScreenMouse adds the routines
 * around the driver call.
 */
#include "display_win/mouse.h"

#include <vector>

#include "display_fixture.h"

namespace kolv::testing {
namespace {

using L = Win;
using recomp::rd32;
using recomp::rd8;
using recomp::wr32;
using recomp::wr8;
namespace kept = recomp::testing::kept_registers;
namespace field = mouse_field;

constexpr u32 e_fail = 0x80004005;
constexpr u32 game_window = 0x10024;

i32 state(CpuState& c, u32 offset) { return mouse_state_value(c, offset); }
void set_state(CpuState& c, u32 offset, i32 value) { set_mouse_state_value(c, offset, static_cast<u32>(value)); }

class Mouse : public DisplayTest {
 public:
  Mouse() {
    fill_query_mouse_table();
    fill_mouse_driver_tables();
    put(c, L::main_window, game_window);
    // DirectInput is in place from the start, so creating the mouse device needs no creation
    // import here.
    direct_input.object(0x32C00000);
    put(c, L::direct_input, 0x32C00000);
    wr32(c, L::mouse_device_guid, 0x6F1D2B60);
    // The game's own update, not the host pointer bridge that owns its entry.
    t.install(L::update_mouse.address, &update_mouse);
  }
  void box(i32 x_min, i32 x_max, i32 y_min, i32 y_max) {
    set_state(c, field::x_min, x_min);
    set_state(c, field::x_max, x_max);
    set_state(c, field::y_min, y_min);
    set_state(c, field::y_max, y_max);
  }
  // The four words are eax, ebx, ecx and edx, in that order.
  std::vector<u32> driver_registers() {
    std::vector<u32> out;
    for (u32 i = 0; i < 4; ++i) out.push_back(rd32(c, L::mouse_driver_registers + 4 * i));
    return out;
  }
};

TEST_F(Mouse, TheQueryHandsOutSingleValues) {
  set_state(c, field::x, 1234);
  set_state(c, field::y, -5);
  wr8(c, L::mouse_state + field::buttons, 5);
  // Buttons are a single byte; a wider read would return 0xAA05 in its low word.
  wr8(c, L::mouse_state + field::buttons + 1, 0xAA);  // the next byte is not part of it
  set_state(c, field::pointer_shown, 1);
  set_state(c, field::dx, 24);
  set_state(c, field::dy, -8);
  // Codes 1 to 6 give x, y, buttons, pointer shown, dx and dy. Negative values come back as their
  // 32-bit pattern.
  const u32 expected[] = {1234, static_cast<u32>(-5), 5, 1, 24, static_cast<u32>(-8)};
  for (u32 code = 1; code <= 6; ++code) EXPECT_EQ(call(L::query_mouse, {code}), expected[code - 1]) << code;
  // These codes only read; none of them runs the update.
  EXPECT_TRUE(called().empty());
}

TEST_F(Mouse, OtherCodesUpdateAndGiveZero) {
  // The update returns 1 here to show that the query replaces that result with 0.
  t.stub(L::update_mouse.address, {.body = [](CpuState& cpu) { cpu.eax = 1; }});
  // Besides 0 and 7, the largest value checks that a code out of range never indexes the jump
  // table.
  for (const u32 code : {0u, 7u, 0xFFFFFFFFu}) EXPECT_EQ(call(L::query_mouse, {code}), 0u) << code;
  EXPECT_EQ(t.calls().size(), 3u);
}

TEST_F(Mouse, ALabelThatIsNotTheRoutinesIsAJumpThere) {
  // The first table entry belongs to code 1. The table is read from guest memory at each query, so
  // a changed entry takes effect.
  wr32(c, L::query_mouse_jump_table, 0x403000);
  t.stub(0x403000, {.body = [](CpuState& cpu) { cpu.eax = 77; }});
  EXPECT_EQ(call(L::query_mouse, {1}), 77u);
}

TEST_F(Mouse, LimitsOfEqualValuesLeaveTheirAxis) {
  box(1, 2, 3, 4);
  // The x pair is equal and leaves 1 to 2 in place, while the y pair is stored. The axes are
  // handled separately.
  call(L::store_mouse_limits, {10, 10, 0, 100});
  EXPECT_EQ(state(c, field::x_min), 1);
  EXPECT_EQ(state(c, field::x_max), 2);
  EXPECT_EQ(state(c, field::y_min), 0);
  EXPECT_EQ(state(c, field::y_max), 100);
  call(L::store_mouse_limits, {50, 20, 7, 7});  // no ordering check
  EXPECT_EQ(state(c, field::x_min), 50);
  EXPECT_EQ(state(c, field::x_max), 20);
  EXPECT_EQ(state(c, field::y_min), 0);
}

TEST_F(Mouse, TheUpdateMovesByEightUnitsACountAndClamps) {
  struct Case {
    i32 x, lx;
    i32 x_min, x_max;
    i32 expected;
  };
  // The new x is x + 8 * lx, raised to the minimum and then lowered to the maximum: 10 - 24 = -14
  // gives 0, and 2550 + 8 = 2558 gives 2552.
  const Case cases[] = {
      {100, 3, 0, 2552, 124},    {10, -3, 0, 2552, 0},
      {2550, 1, 0, 2552, 2552},  {500, 0, 600, 700, 600},  // a box set after the position: clamped at the update
      {500, 0, 700, 600, 600},                             // minimum above maximum: the maximum
      {100, 0, 65528, 392, 392},
  };
  put(c, L::mouse_device, input_device.object(0x32F00010));
  for (const Case& k : cases) {
    box(k.x_min, k.x_max, 0, 1592);
    set_state(c, field::x, k.x);
    set_state(c, field::y, 50);
    mouse_motion_x = k.lx;
    mouse_motion_y = -1;
    EXPECT_EQ(call(L::update_mouse), 1u);
    EXPECT_EQ(state(c, field::x), k.expected) << k.x << " " << k.lx;
    // Motion is stored before any clamping: the second case reports -24 although x moved by only
    // 10.
    EXPECT_EQ(state(c, field::dx), 8 * k.lx);
    EXPECT_EQ(state(c, field::y), 42);
    EXPECT_EQ(state(c, field::dy), -8);
  }
}

TEST_F(Mouse, TheButtonsComeFromBit7OfTheFirstThreeBytes) {
  put(c, L::mouse_device, input_device.object(0x32F00010));
  box(0, 100, 0, 100);
  // 0x7F has every bit but bit 7 and counts as up; the fourth byte is down but ignored. Bytes 0
  // and 2 therefore give 0b101.
  const u8 bytes[4] = {0x80, 0x7F, 0x81, 0x80};
  std::copy(bytes, bytes + 4, mouse_buttons);
  call(L::update_mouse);
  EXPECT_EQ(rd8(c, L::mouse_state + field::buttons), 0b101);
  EXPECT_EQ(call(L::query_mouse, {3}), 5u);
}

TEST_F(Mouse, NoDeviceOrAFailedReadChangesNothing) {
  set_state(c, field::x, 100);
  mouse_motion_x = 5;
  // No device has been put in place yet, so the update returns 0 without a COM call.
  EXPECT_EQ(call(L::update_mouse), 0u);
  EXPECT_TRUE(input_device.calls().empty());
  put(c, L::mouse_device, input_device.object(0x32F00010));
  // The value 1 isn't negative, yet any nonzero answer to GetDeviceState counts as a failed read.
  answer(input_device, 0x24, 1);
  EXPECT_EQ(call(L::update_mouse), 0u);
  EXPECT_EQ(state(c, field::x), 100);
  EXPECT_EQ(state(c, field::dx), 0);
}

TEST_F(Mouse, TheDriverQueryUpdatesThenReadsButtonsXAndY) {
  std::vector<u32> codes;
  t.stub(L::query_mouse.address, {.body =
                                      [&](CpuState& cpu) {
                                        const u32 code = rd32(cpu, cpu.esp + 4);
                                        codes.push_back(code);
                                        // Each code gets its own answer, so the registers below
                                        // show which query filled them.
                                        cpu.eax = 100 + code;
                                      },
                                  .kept = kept::callee_saved});
  wr32(c, L::mouse_driver_registers, 0xA0);
  // Only the low byte of the function number counts: 0xFF03 is function 3.
  EXPECT_EQ(call(L::emulate_mouse_driver, {0xFF03, 0xBBBB, 0, 0}), L::mouse_driver_registers);
  EXPECT_EQ(codes, (std::vector<u32>{0, 3, 1, 2}));
  // The first register keeps its old value. Code 0 must come first, or the other three would read
  // the position of the previous update.
  EXPECT_EQ(driver_registers(), (std::vector<u32>{0xA0, 103, 101, 102}));
}

TEST_F(Mouse, TheDriverFunctionsAnswerFromTheTables) {
  struct Case {
    const char* what;
    u32 function, cx, dx;
    std::vector<i32> box;  // x min, x max, y min, y max after
    i32 x, y, shown;
    u32 ax;
  };
  // Arguments are cut to their low words and zero-extended: 0x12345678 sets y to 0x5678, 0xFFF8 is
  // stored as 65528, and 0x10188 becomes 392.
  const Case cases[] = {
      {"hide", 2, 0, 0, {1, 2, 3, 4}, 9, 9, 0, 0xA0},
      {"position", 4, 1216, 0x12345678, {1, 2, 3, 4}, 1216, 0x5678, 1, 0xA0},
      {"horizontal range", 7, 0xFFF8, 392, {65528, 392, 3, 4}, 9, 9, 1, 0xA0},
      {"vertical range", 8, 0x10000 - 8, 0x10188, {1, 2, 65528, 392}, 9, 9, 1, 0xA0},
      {"an equal pair", 7, 20, 20, {1, 2, 3, 4}, 9, 9, 1, 0xA0},
      {"show", 10, 0, 0, {1, 2, 3, 4}, 9, 9, 1, 0xA0},
      {"disable", 31, 0, 0, {1, 2, 3, 4}, 9, 9, 0, 31},
      {"enable", 32, 0, 0, {1, 2, 3, 4}, 9, 9, 1, 32},
      {"function 0", 0, 5, 5, {1, 2, 3, 4}, 9, 9, 1, 0xA0},
      {"function 1", 1, 5, 5, {1, 2, 3, 4}, 9, 9, 1, 0xA0},
      {"function 33", 33, 5, 5, {1, 2, 3, 4}, 9, 9, 1, 0xA0},
      {"an unused number", 5, 5, 5, {1, 2, 3, 4}, 9, 9, 1, 0xA0},
      {"the high byte is not read", 0x2002, 0, 0, {1, 2, 3, 4}, 9, 9, 0, 0xA0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // The functions change this state, so it is set again before each case.
    box(1, 2, 3, 4);
    set_state(c, field::x, 9);
    set_state(c, field::y, 9);
    set_state(c, field::pointer_shown, 1);
    wr32(c, L::mouse_driver_registers, 0xA0);
    t.poison_registers();
    const u32 esi = c.esi;
    EXPECT_EQ(call(L::emulate_mouse_driver, {k.function, 0xBBBB, k.cx, k.dx}), L::mouse_driver_registers);
    EXPECT_EQ(c.esi, esi);
    EXPECT_EQ((std::vector<i32>{state(c, field::x_min), state(c, field::x_max), state(c, field::y_min),
                                state(c, field::y_max)}),
              k.box);
    EXPECT_EQ(state(c, field::x), k.x);
    EXPECT_EQ(state(c, field::y), k.y);
    EXPECT_EQ(state(c, field::pointer_shown), k.shown);
    EXPECT_EQ(rd32(c, L::mouse_driver_registers), k.ax);
  }
}

TEST(MouseDevice, CreatingItReadsTheButtonCount) {
  for (const u32 buttons : {2u, 3u, 5u}) {
    Fresh<Mouse> f;
    f.mouse_button_count = buttons;
    // 7 is a count that creation never stores, so a missing write would show.
    put(f.c, L::mouse_button_count, 7);
    EXPECT_EQ(f.call(L::create_mouse_device), 1u);
    // Only a count of exactly 3 is taken over; a mouse with 5 buttons is treated as having 2.
    EXPECT_EQ(get(f.c, L::mouse_button_count), buttons == 3 ? 3 : 2);
    std::vector<u32> offsets;
    for (const ComCall& call : f.input_device.calls()) offsets.push_back(call.offset);
    // The capabilities are read last, after the device has been acquired.
    EXPECT_EQ(offsets, (std::vector<u32>{0x2c, 0x34, 0x1c, 0x0c}));
    const u32 device = get(f.c, L::mouse_device);
    // Level 5 is exclusive (1) plus foreground (4), whereas the keyboard asks for non-exclusive.
    EXPECT_EQ(f.input_device.calls_to(0x34).at(0).arguments, (std::vector<u32>{device, game_window, 5}));
    EXPECT_EQ(f.input_device.calls_to(0x2c).at(0).argument(1), L::mouse_data_format);
    // 44 is the structure's size, which DirectInput requires in its first field before
    // GetCapabilities is called.
    EXPECT_EQ(rd32(f.c, f.input_device.calls_to(0x0c).at(0).argument(1)), 44u);
  }
}

TEST(MouseTable, AFailedStepReleasesAndLeavesTheButtonCount) {
  struct Case {
    u32 offset, text;
  };
  const Case cases[] = {
      {0x2c, L::text_mouse_format_failed}, {0x34, L::text_mouse_level_failed}, {0x1c, L::text_mouse_acquire_failed}};
  for (const Case& k : cases) {
    Fresh<Mouse> f;
    put(f.c, L::mouse_button_count, 7);
    f.answer(f.input_device, k.offset, e_fail);
    EXPECT_EQ(f.call(L::create_mouse_device), 0u);
    EXPECT_EQ(get(f.c, L::mouse_device), 0u);
    // The count is written only after all three steps have succeeded, so the old 7 survives.
    EXPECT_EQ(get(f.c, L::mouse_button_count), 7);
    EXPECT_EQ(f.hook_texts(), (std::vector<u32>{k.text}));
  }
}

TEST_F(Mouse, AFailedCapabilityReadKeepsTwoButtons) {
  mouse_button_count = 3;
  // A failed capability read doesn't undo the creation: the call still returns 1 and the device
  // stays.
  answer(input_device, 0x0c, 1);
  EXPECT_EQ(call(L::create_mouse_device), 1u);
  EXPECT_EQ(get(c, L::mouse_button_count), 2);
}

TEST_F(Mouse, OpeningCreatesTheDeviceAndShowsThePointer) {
  t.stub(L::create_mouse_device.address);
  t.stub(L::init_pointer_records.address);
  set_state(c, field::pointer_shown, 0);
  call(L::open_mouse, {0x40d660, 0x7f});
  EXPECT_EQ(called(), (std::vector<u32>{L::create_mouse_device.address, L::init_pointer_records.address}));
  EXPECT_EQ(state(c, field::pointer_shown), 1);
}

TEST_F(Mouse, ReleasingUnacquiresThenReleases) {
  put(c, L::mouse_device, input_device.object(0x32F00010));
  call(L::release_mouse_device);
  // The second call finds a null pointer and does nothing, so the device sees only one Unacquire
  // and one Release.
  call(L::release_mouse_device);
  ASSERT_EQ(input_device.calls().size(), 2u);
  EXPECT_EQ(input_device.calls()[0].offset, 0x20u);
  EXPECT_EQ(input_device.calls()[1].offset, 0x08u);
  EXPECT_EQ(get(c, L::mouse_device), 0u);
  EXPECT_TRUE(hook_calls.empty());
}

// The game's call of the emulation (subsystem 11's routine): the registers
// become the four stack arguments, and the results come back in them.
void call_mouse_service_stand_in(CpuState& c) {
  // Saves the registers, so that those which carry no result come back as the caller had them.
  recomp::push_all_registers(c);
  // The function number ends up nearest the return address, at esp + 4, and ecx at esp + 12.
  recomp::push_arguments(c, {c.eax, c.ebx, c.ecx, c.edx});
  // When the call doesn't come back normally, the stack and registers must be left as they are.
  if (!recomp::call_guest(c, L::emulate_mouse_driver, 0x4212b0)) return;
  // The caller removes the four arguments; pop_all_registers would otherwise load them as saved
  // registers.
  c.esp += 16;
  recomp::pop_all_registers(c);
  // The results must be loaded after the pop, which would overwrite them with the saved values.
  c.eax = rd32(c, L::mouse_driver_registers);
  c.ebx = rd32(c, L::mouse_driver_registers + 4);
  c.ecx = rd32(c, L::mouse_driver_registers + 8);
  c.edx = rd32(c, L::mouse_driver_registers + 12);
  recomp::guest_return(c);
}

class GameScreenMouse : public Mouse {
 public:
  GameScreenMouse() {
    t.install(L::call_mouse_service.address, &call_mouse_service_stand_in);
    t.stub(L::set_mouse_position.address, {.body = [](CpuState& cpu) {
             // Placing the pointer has no effect until the mouse is enabled, which is why the
             // first set-up leaves the position alone and the second changes it.
             if (get(cpu, L::mouse_enabled) == 0) return;
             set_state(cpu, field::x, recomp::ax(cpu) * 8);
             set_state(cpu, field::y, recomp::bx(cpu) * 8);
           }});
    // By default the driver is only recorded and MouseState stays untouched. Tests that check its
    // effects call run_real_emulation first.
    t.stub(L::emulate_mouse_driver.address, {.body =
                                                 [this](CpuState& cpu) {
                                                   functions.push_back(rd32(cpu, cpu.esp + 4));
                                                   cx_values.push_back(rd32(cpu, cpu.esp + 12));
                                                   cpu.eax = L::mouse_driver_registers;
                                                 },
                                             .kept = kept::callee_saved});
  }
  void run_real_emulation() { t.install(L::emulate_mouse_driver.address, &emulate_mouse_driver); }
  std::vector<u32> functions, cx_values;
};

TEST_F(GameScreenMouse, TheFirstSetUpAsksForTheEventRoutineAndLeavesThePosition) {
  run_real_emulation();
  set_state(c, field::x, 77);
  set_state(c, field::pointer_shown, 1);
  // These start nonzero so that clearing them is visible; joined with | below, they give 0 only if
  // each one is 0.
  put(c, L::pointer_in_view, 1);
  put(c, L::pixel_mouse_mode, 1);
  put(c, L::pixel_mouse_ready, 1);
  put(c, L::mouse_handler_blocked, 1);
  put(c, L::pointer_restore_address, 0x1234);
  c.cf = 1;
  call(L::init_mouse_for_game_screen);
  EXPECT_EQ(state(c, field::x_min), 0);
  EXPECT_EQ(state(c, field::x_max), 2552);
  EXPECT_EQ(state(c, field::y_min), 0);
  EXPECT_EQ(state(c, field::y_max), 1592);
  EXPECT_EQ(state(c, field::pointer_shown), 0);
  EXPECT_EQ(state(c, field::x), 77);
  EXPECT_EQ(get(c, L::mouse_enabled), 1);
  EXPECT_EQ(get(c, L::mouse_handler_installed), 1);
  EXPECT_EQ(get(c, L::pointer_restore_address), 0u);
  EXPECT_EQ(get(c, L::pointer_in_view) | get(c, L::pixel_mouse_mode) | get(c, L::pixel_mouse_ready) |
                get(c, L::mouse_handler_blocked),
            0);
  EXPECT_EQ(c.cf, 0);
}

TEST_F(GameScreenMouse, TheDriverFunctionsInOrder) {
  call(L::init_mouse_for_game_screen);
  // Hide, the two ranges, 15 and 19, and then 12, which asks for the event routine with the mask
  // 0x7F in cx.
  EXPECT_EQ(functions, (std::vector<u32>{2, 7, 8, 15, 19, 12}));
  EXPECT_EQ(cx_values[5], 0x7Fu);
  functions.clear();
  put(c, L::pointer_restore_word, 0x55);
  put(c, L::pointer_hidden_flag, 1);
  call(L::init_mouse_for_game_screen);
  // The handler is already installed, so function 12 isn't asked for again, and the two pointer
  // values set above are kept.
  EXPECT_EQ(functions, (std::vector<u32>{2, 7, 8, 15, 19}));
  EXPECT_EQ(get(c, L::pointer_restore_word), 0x55);
  EXPECT_EQ(get(c, L::pointer_hidden_flag), 1);
}

TEST_F(GameScreenMouse, TheSecondSetUpPlacesThePointer) {
  run_real_emulation();
  call(L::init_mouse_for_game_screen);
  call(L::init_mouse_for_game_screen);
  // The first set-up has enabled the mouse, so this time the position is stored: 152 * 8 = 1216
  // and 92 * 8 = 736.
  EXPECT_EQ(state(c, field::x), 1216);
  EXPECT_EQ(state(c, field::y), 736);
}

TEST_F(GameScreenMouse, TheDriverCallHandsBackTheQuery) {
  run_real_emulation();
  set_state(c, field::x, 640);
  set_state(c, field::y, 480);
  wr8(c, L::mouse_state + field::buttons, 2);
  // Keeps the update that function 3 runs from changing the position and buttons set above.
  t.stub(L::update_mouse.address, {.body = [](CpuState& cpu) { cpu.eax = 1; }});
  t.poison_registers();
  const CpuState before = c;
  // Function 3, set after the snapshot because eax isn't among the registers compared with it.
  c.eax = 3;
  call(L::mouse_driver_call);
  EXPECT_EQ(c.ebx, 2u);
  EXPECT_EQ(c.ecx, 640u);
  EXPECT_EQ(c.edx, 480u);
  EXPECT_EQ(c.esi, before.esi);
  EXPECT_EQ(c.edi, before.edi);
  EXPECT_EQ(c.ebp, before.ebp);
}

}  // namespace
}  // namespace kolv::testing
