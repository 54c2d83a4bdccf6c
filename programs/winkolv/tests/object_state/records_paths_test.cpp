// Every field a new object at the pointer starts with, and the closing of
// the DOS release's data file handles when only some are open.
#include <vector>

#include "machine.h"

namespace kolv {
namespace {

// A record filled with 0xA3 (free: bit 2 of its side flags clear) takes
// exactly the start values of a new object.
TEST(StatePathsRecordsDos, ANewObjectAtThePointerGetsEveryStartValue) {
  for (const u8 side : {0, 1, 3}) {
    testing::Machine<Dos> h;
    for (u16 id = 1; id <= 4; ++id) h.set_byte(h.record(id) + ObjectRecord::side_flags, present_on_map);
    const u32 o = h.record(5);
    for (u32 i = 0; i < OBJECT_RECORD_SIZE; ++i) h.set_byte(o + i, 0xA3);
    put(h.t.c, Dos::mouse_x, 30);
    put(h.t.c, Dos::mouse_y, 40);
    put(h.t.c, Dos::camera_x, 0xFFF0);  // the 16-bit sum wraps
    put(h.t.c, Dos::camera_y, 200);
    put(h.t.c, Dos::placement_side, side);
    h.set_byte(Dos::side_counters + side, 9);
    h.stub(Dos::update_object_coarse_cell);
    h.stub(Dos::refresh_object_byte97);
    h.t.c.ecx = 0x1234C5D6;
    h.run(Dos::place_object_at_pointer);
    ASSERT_FALSE(h.t.c.cf);
    ASSERT_EQ(h.t.c.ebp, o);
    for (const u32 at : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 58u, 59u, 62u, 63u}) EXPECT_EQ(h.byte(o + at), 40) << at;
    for (const u32 at : {48u, 52u, 93u, 95u}) EXPECT_EQ(h.byte(o + at), 255) << at;
    for (const u32 at : {64u, 65u, 91u}) EXPECT_EQ(h.byte(o + at), 0xD6) << at;
    for (const u32 at : {66u, 68u, 70u, 72u, 74u, 76u, 78u}) EXPECT_EQ(h.word(o + at), 0xC5D6) << at;
    for (const u32 at : {80u, 82u, 84u, 54u}) EXPECT_EQ(h.word(o + at), 0) << at;
    for (const u32 at : {90u, 50u, 92u, 115u, 116u, 177u, 60u, 61u, 53u}) EXPECT_EQ(h.byte(o + at), 0) << at;
    EXPECT_EQ(h.dword(o + 20), 0u);
    EXPECT_EQ(h.dword(o + 12), 0u);
    EXPECT_EQ(h.dword(o + ObjectRecord::queued_record), 0xFFFFFFFFu);
    EXPECT_EQ(h.dword(o + 24), 0x10f6391u);
    EXPECT_EQ(h.dword(o + 28), 0x10f66b6u);
    EXPECT_EQ(h.byte(o + 148), 7);
    EXPECT_EQ(h.word(o + ObjectRecord::x), 14);
    EXPECT_EQ(h.word(o + ObjectRecord::y), 240);
    EXPECT_EQ(h.byte(o + ObjectRecord::flags98), side);
    EXPECT_EQ(h.byte(o + ObjectRecord::side_flags), side | present_on_map);
    EXPECT_EQ(h.byte(o + ObjectRecord::direction), side == 0 ? 4 : 0);
    EXPECT_EQ(h.byte(Dos::side_counters + side), 10);
    for (const recomp::Routine r : {Dos::update_object_coarse_cell, Dos::refresh_object_byte97}) {
      ASSERT_EQ(h.calls_of(r).size(), 1u);
      EXPECT_EQ(h.calls_of(r)[0].ebp, o);
    }
  }
}

// Each open handle is closed through DOS function 3Eh and its word cleared;
// a word of 0 is left alone.
TEST(StatePathsRecordsDos, OnlyTheOpenDataFileHandlesAreClosed) {
  struct Case {
    u16 read, write;
    std::vector<u32> closed;
  };
  const Case cases[] = {
      {0, 0, {}}, {0, 7, {7}}, {5, 0, {5}}, {5, 7, {5, 7}}, {0xFFFF, 0, {0xFFFF}},
  };
  for (const Case& k : cases) {
    testing::Machine<Dos> h;
    std::vector<u32> closed;
    h.t.interrupt(0x21, {.body =
                             [&closed](CpuState& c) {
                               EXPECT_EQ((c.eax >> 8) & 0xFF, 0x3Eu);
                               closed.push_back(c.ebx & 0xFFFF);
                               c.cf = 0;
                             },
                         .kept = recomp::testing::kept_registers::all});
    h.set_word(Dos::read_file_handle_dos, k.read);
    put(h.t.c, Dos::write_file_handle_dos, k.write);
    h.t.c.eax = 0xA;
    h.t.c.ebx = 0xB;
    h.t.c.ecx = 0xC;
    h.t.c.edx = 0xD;
    const CpuState before = h.t.c;
    h.run(Dos::close_data_file_handles_dos);
    EXPECT_EQ(closed, k.closed) << k.read << "/" << k.write;
    EXPECT_EQ(h.word(Dos::read_file_handle_dos), 0);
    EXPECT_EQ(get(h.t.c, Dos::write_file_handle_dos), 0);
    h.expect_registers_kept(before);
  }
}

}  // namespace
}  // namespace kolv
