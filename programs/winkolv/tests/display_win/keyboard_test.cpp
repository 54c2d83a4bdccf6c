/*
 * Tests the game's DirectInput keyboard routines against fake COM objects. The fixture answers the
 * DirectInput creation import, and the fakes record which method offsets are called and with which
 * arguments. The reading tests set bytes in key_state, which stands for the device's keys, and
 * check the single code that a read returns. A read polls first and compares the new key table
 * with the previous one, so its result depends on the polls before it.
 */
#include <vector>

#include "display_fixture.h"

namespace kolv::testing {
namespace {

using L = Win;
using recomp::rd32;
using recomp::rd8;
using recomp::wr32;
using recomp::wr8;

constexpr u32 e_fail = 0x80004005;
constexpr u32 game_window = 0x10024;
constexpr u32 instance = 0x400000;

class Keyboard : public DisplayTest {
 public:
  Keyboard() {
    put(c, L::main_window, game_window);
    put(c, L::instance_handle, instance);
    stub_import(L::import_direct_input_create, 4, [this](CpuState& cpu) {
      create_arguments.clear();
      // The return address lies at esp, so argument i is at esp + 4 * i.
      for (u32 i = 1; i <= 4; ++i) create_arguments.push_back(rd32(cpu, cpu.esp + 4 * i));
      // The third argument is the address that receives the interface pointer. It is written on
      // success only, so a failed creation hands out no object.
      if (create_result == 0) wr32(cpu, rd32(cpu, cpu.esp + 12), direct_input.object(0x32C00000));
      cpu.eax = create_result;
    });
    // The keyboard's GUID in the game's image.
    wr32(c, L::keyboard_device_guid, 0x6F1D2B61);
  }
  // A keyboard device in place and acquired.
  void with_device() { ASSERT_EQ(call(L::create_keyboard_device), 1u); }
  u32 read() { return call(L::read_key); }
  std::vector<u32> create_arguments;
  // Must be set before the first creation call; any nonzero value makes the import fail.
  u32 create_result = 0;
};

TEST_F(Keyboard, CreatingTheDeviceMakesDirectInputFirst) {
  with_device();
  EXPECT_EQ(create_arguments, (std::vector<u32>{instance, 0x500, L::direct_input.address, 0}));
  const u32 device = get(c, L::keyboard_device);
  EXPECT_NE(device, 0u);
  const ComCall create = direct_input.calls_to(0x0c).at(0);
  EXPECT_EQ(rd32(c, create.argument(1)), 0x6F1D2B61u) << "the GUID copied to the stack";
  EXPECT_EQ(create.argument(2), L::keyboard_device.address);
  std::vector<u32> offsets;
  for (const ComCall& call : input_device.calls()) offsets.push_back(call.offset);
  // SetDataFormat, SetCooperativeLevel, Acquire. The order matters: DirectInput acquires only a
  // device that has a data format, and refuses to change the level of an acquired one.
  EXPECT_EQ(offsets, (std::vector<u32>{0x2c, 0x34, 0x1c}));
  EXPECT_EQ(input_device.calls_to(0x2c).at(0).argument(1), L::keyboard_data_format);
  // Level 6 is non-exclusive (2) plus foreground (4).
  EXPECT_EQ(input_device.calls_to(0x34).at(0).arguments, (std::vector<u32>{device, game_window, 6}));
  EXPECT_EQ(hook_texts(), (std::vector<u32>{L::text_creating_keyboard}));
}

TEST(KeyboardTable, AFailedStepReleasesTheHalfMadeDevice) {
  struct Case {
    u32 offset;
    u32 text;
  };
  const Case cases[] = {{0x2c, L::text_keyboard_format_failed},
                        {0x34, L::text_keyboard_level_failed},
                        {0x1c, L::text_keyboard_acquire_failed}};
  // Each case needs its own fixture, because the failing answer and the recorded calls would carry
  // over into the next one.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.offset);
    Fresh<Keyboard> f;
    f.answer(f.input_device, k.offset, e_fail);
    EXPECT_EQ(f.call(L::create_keyboard_device), 0u);
    EXPECT_EQ(get(f.c, L::keyboard_device), 0u);
    EXPECT_EQ(f.hook_texts(), (std::vector<u32>{L::text_creating_keyboard, k.text}));
    // Offset 8 is Release, and it has to be the last call made on the device.
    EXPECT_EQ(f.input_device.calls().back().offset, 8u);
  }
}

TEST_F(Keyboard, WithoutDirectInputNoDeviceMethodIsCalled) {
  create_result = e_fail;
  EXPECT_EQ(call(L::create_keyboard_device), 0u);
  EXPECT_TRUE(direct_input.calls().empty());
  EXPECT_TRUE(input_device.calls().empty());
  EXPECT_EQ(hook_texts(), (std::vector<u32>{L::text_creating_keyboard, L::text_direct_input_failed}));
}

TEST_F(Keyboard, AFailedCreateDeviceIsReported) {
  answer(direct_input, 0x0c, e_fail);
  EXPECT_EQ(call(L::create_keyboard_device), 0u);
  EXPECT_EQ(hook_texts(), (std::vector<u32>{L::text_creating_keyboard, L::text_keyboard_device_failed}));
  EXPECT_TRUE(input_device.calls().empty());
}

TEST_F(Keyboard, ReleasingWithoutADeviceOnlyTracesIt) {
  call(L::release_keyboard_device);
  call(L::release_direct_input);
  // The trace hook is the one stubbed routine reached; a null DirectInput pointer is passed over
  // without even a trace.
  EXPECT_EQ(called(), (std::vector<u32>{L::empty_hook.address}));
  EXPECT_EQ(hook_texts(), (std::vector<u32>{L::text_releasing_keyboard}));
}

TEST_F(Keyboard, TheSwitchCreatesOrReleases) {
  call(L::set_keyboard_input, {1});
  EXPECT_NE(get(c, L::keyboard_device), 0u);
  const u32 device = get(c, L::keyboard_device);
  // Drops the three set-up calls so that the indexes below count from the release.
  input_device.forget_calls();
  call(L::set_keyboard_input, {0});
  EXPECT_EQ(get(c, L::keyboard_device), 0u);
  ASSERT_EQ(input_device.calls().size(), 2u);
  EXPECT_EQ(input_device.calls()[0].offset, 0x20u);  // Unacquire, then Release
  EXPECT_EQ(input_device.calls()[1].offset, 0x08u);
  EXPECT_EQ(input_device.calls()[1].object(), device);
  call(L::release_direct_input);
  EXPECT_EQ(get(c, L::direct_input), 0u);
  EXPECT_EQ(direct_input.calls_to(8).size(), 1u);
}

TEST_F(Keyboard, NothingPendingReadsAsMinusOne) {
  with_device();
  EXPECT_EQ(read(), 0xFFFFFFFFu);
  // The poll inside the read found no change, so the flag stays clear.
  EXPECT_EQ(get(c, L::key_pending), 0);
}

TEST_F(Keyboard, APressIsOneKeyAndAHeldKeyIsNoMore) {
  with_device();
  key_state[0x1E] = 0x80;
  EXPECT_EQ(read(), 0x1Eu);
  EXPECT_EQ(get(c, L::key_pending), 0);
  EXPECT_EQ(read(), 0xFFFFFFFFu);  // still held
  key_state[0x1E] = 0;
  EXPECT_EQ(read(), 0xFFFFFFFFu);  // released
  // The release was copied into the previous table, so a later press of the same key counts as
  // new.
  EXPECT_EQ(rd8(c, L::previous_key_state_table + 0x1E), 0);
}

// The flags are part of the read's result. Each call starts with all four flags opposite to what
// is expected, so a flag that the routine leaves alone fails the test.
TEST_F(Keyboard, AKeyReadsWithZeroFlagSetAndNoneWithSignFlagSet) {
  with_device();
  const auto read_with_flags_against = [this](bool zf, bool sf) {
    c.zf = zf;
    c.sf = sf;
    c.cf = c.of = 1;
    return read();
  };
  key_state[0x1E] = 0x80;
  EXPECT_EQ(read_with_flags_against(false, true), 0x1Eu);
  EXPECT_TRUE(c.zf);
  EXPECT_FALSE(c.sf || c.cf || c.of);
  EXPECT_EQ(read_with_flags_against(true, false), 0xFFFFFFFFu);
  EXPECT_TRUE(c.sf);
  EXPECT_FALSE(c.zf || c.cf || c.of);
}

// Only one code is kept per poll. Both keys enter the previous table, so 0x1E is lost and not
// delivered by the next read.
TEST_F(Keyboard, TwoKeysInOnePollLeaveTheHigherCode) {
  with_device();
  key_state[0x30] = 0x80;
  key_state[0x1E] = 0x80;
  EXPECT_EQ(read(), 0x30u);
  EXPECT_EQ(read(), 0xFFFFFFFFu);
}

TEST(KeyboardFolding, DeleteDownAndUpLoseTheirExtendedBit) {
  struct Case {
    u32 code, read;
  };
  // Three codes lose bit 0x80, such as 0xD3 to 0x53; the other three come back unchanged.
  const Case cases[] = {{0xD3, 0x53}, {0xD0, 0x50}, {0xC8, 0x48}, {0xCB, 0xCB}, {0xCD, 0xCD}, {0x9C, 0x9C}};
  for (const Case& k : cases) {
    Fresh<Keyboard> f;
    f.with_device();
    f.key_state[k.code] = 0x80;
    f.key_state[0x10] = 0x80;  // a lower key in the same poll
    EXPECT_EQ(f.read(), k.read) << std::hex << k.code;
  }
}

TEST_F(Keyboard, APressAndReleaseBetweenPollsGivesNothing) {
  with_device();
  key_state[0x1E] = 0x80;
  call(L::poll_keyboard);  // seen down
  EXPECT_EQ(get(c, L::key_pending), 1);
  // Consumes the press by hand, since a poll alone leaves the flag set.
  put(c, L::key_pending, 0);
  // Down and up again before the next poll: the table is unchanged.
  EXPECT_EQ(read(), 0xFFFFFFFFu);
  key_state[0x1E] = 0;
  key_state[0x2C] = 0x80;
  key_state[0x2C] = 0;
  EXPECT_EQ(read(), 0xFFFFFFFFu);
}

TEST_F(Keyboard, WithoutADeviceThePollComparesTheUnchangedTable) {
  wr8(c, L::key_state_table + 5, 0x80);  // written by someone else
  call(L::poll_keyboard);
  EXPECT_TRUE(input_device.calls().empty());
  EXPECT_EQ(get(c, L::key_pending), 1);
  EXPECT_EQ(get(c, L::last_key_code), 5);
  // The first poll also copied the table into the previous one, so with the flag cleared the
  // second poll sees no difference.
  put(c, L::key_pending, 0);
  call(L::poll_keyboard);
  EXPECT_EQ(get(c, L::key_pending), 0);
}

TEST_F(Keyboard, AChangeOfAKeyThatWasDownReportsNothing) {
  wr8(c, L::key_state_table + 7, 0x80);
  // The bytes differ (0x81 before, 0x80 now), but bit 7 was already set, so this is no new press.
  // The previous table takes the new byte all the same.
  wr8(c, L::previous_key_state_table + 7, 0x81);
  call(L::poll_keyboard);
  EXPECT_EQ(get(c, L::key_pending), 0);
  EXPECT_EQ(rd8(c, L::previous_key_state_table + 7), 0x80);
}

}  // namespace
}  // namespace kolv::testing
