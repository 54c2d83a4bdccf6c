/*
 * Runs the routines that walk objects chained through their ring link, once for each type in
 * Releases, and checks the bytes, registers and carry they leave. A test links its objects with
 * ring(), fills in fields and registers, calls run_on with the starting object and reads memory
 * back. Values queued in draws feed the random routine, and its calls are counted afterwards.
 * Memory lasts through a whole test and ring() rewrites nothing but links, so each step must set
 * again the fields it depends on.
 */
#include <gtest/gtest.h>

#include "sequence_fixture.h"

namespace kolv {
namespace {

using testing::Sequences;

// Link value for the last part of an open chain. It is not the same as a link of 0: the byte
// setter and the idle routine replace it with a link to the start, while a 0 just stops a walk.
constexpr u32 end_marker = 0x87654321u;

template <class L>
class Rings : public Sequences<L> {
 public:
  Rings() { this->stand_in_for_state_services(); }

  // A closed ring of the objects `indexes`, in that order.
  std::vector<u32> ring(std::initializer_list<u32> indexes, bool closed = true) {
    std::vector<u32> parts;
    for (u32 i : indexes) parts.push_back(this->object(i));
    // The last part links to the first or holds the marker. So ring({5, 6}, false) gives 5 -> 6 ->
    // marker, and a closed ring of one part links to itself.
    for (size_t k = 0; k < parts.size(); ++k)
      this->set_dword(parts[k] + F::ring_link, k + 1 < parts.size() ? parts[k + 1] : closed ? parts[0] : end_marker);
    return parts;
  }
  // The field is a byte offset from the start of each object, either a named one or a plain number
  // such as 150.
  void set_all(const std::vector<u32>& parts, u32 field, u8 v) {
    for (u32 p : parts) this->set_byte(p + field, v);
  }
};
TYPED_TEST_SUITE(Rings, Releases);

// The setters reach the start and at most five further parts.
TYPED_TEST(Rings, SettersOverRingsOfEverySize) {
  using L = TypeParam;
  struct Case {
    std::initializer_list<u32> parts;
    bool closed;
    size_t written;
  };
  // In the ring of eight, objects 7 and 8 must keep their 0. The open pair shows that the marker
  // ends the walk after two writes.
  for (const Case& k : {Case{{5}, true, 1}, Case{{5, 6, 7, 8}, true, 4}, Case{{5, 6, 7, 8, 9}, true, 5},
                        Case{{1, 2, 3, 4, 5, 6, 7, 8}, true, 6}, Case{{5, 6}, false, 2}}) {
    const std::vector<u32> parts = this->ring(k.parts, k.closed);
    // The cases share objects, so 0x44 from an earlier case has to be cleared before unwritten
    // parts can be told from written ones.
    this->set_all(parts, 150, 0);
    // EBX carries the field offset and AL the value, so 0x44 is all of EAX that may reach memory.
    this->t.c.eax = 0x11223344;
    this->t.c.ebx = 150;
    this->t.c.ecx = 0xC;
    this->t.c.esi = 0x5;
    this->run_on(L::set_ring_byte_field, parts[0]);
    for (size_t p = 0; p < parts.size(); ++p)
      EXPECT_EQ(this->byte(parts[p] + 150), p < k.written ? 0x44 : 0) << parts.size() << " part " << p;
    EXPECT_EQ(this->t.c.ecx, 0xCu);
    EXPECT_EQ(this->t.c.esi, 0x5u);
    EXPECT_FALSE(this->t.c.cf);
    EXPECT_EQ(this->get(L::saved_object_pointer), parts[0]);
    if (!k.closed) {
      EXPECT_EQ(this->dword(parts.back() + F::ring_link), parts[0]);  // closed at the start
    }
  }
  // The word setter writes a word; a link of 0 ends the walk.
  const std::vector<u32> parts = this->ring({30, 31, 32});
  this->set_dword(parts[1] + F::ring_link, 0);
  // Byte 151 is the high half of the word at 150. It would turn from 0x77 to 0xBE if the walk got
  // past the cut link to the third part.
  this->set_byte(parts[2] + 151, 0x77);
  this->t.c.eax = 0xBEEF;
  this->t.c.ebx = 150;
  this->run_on(L::set_ring_word_field, parts[0]);
  EXPECT_EQ(this->word(parts[0] + 150), 0xBEEFu);
  EXPECT_EQ(this->word(parts[1] + 150), 0xBEEFu);
  EXPECT_EQ(this->byte(parts[2] + 151), 0x77);
  EXPECT_EQ(this->word(150), 0u);  // nothing through the link of 0
}

TYPED_TEST(Rings, AllInState25) {
  using L = TypeParam;
  struct Case {
    std::initializer_list<u32> parts;
    u32 ecx_high;
    bool carry;
  };
  // Carry clear means the test passed. Five parts fail although all are in state 25, yet the same
  // ring passes with 0x10000 in ECX, so the upper half of ECX on entry affects the result.
  for (const Case& k : {Case{{1}, 0, false}, Case{{1, 2, 3, 4}, 0, false}, Case{{1, 2, 3, 4, 5}, 0, true},
                        Case{{1, 2, 3, 4, 5}, 0x10000, false}}) {
    const std::vector<u32> parts = this->ring(k.parts);
    this->set_all(parts, F::state, 25);
    this->t.c.ecx = k.ecx_high | 0x1234;
    this->run_on(L::test_ring_in_state_25, parts[0]);
    EXPECT_EQ(this->t.c.cf, k.carry) << parts.size();
  }
  const std::vector<u32> parts = this->ring({1, 2, 3});
  this->set_all(parts, F::state, 25);
  this->set_byte(parts[2] + F::state, 24);
  this->t.c.ecx = 0;
  this->run_on(L::test_ring_in_state_25, parts[0]);
  EXPECT_TRUE(this->t.c.cf);
  this->set_byte(parts[0] + F::state, 1);
  this->run_on(L::test_ring_in_state_25, parts[0]);
  EXPECT_TRUE(this->t.c.cf);
}

TYPED_TEST(Rings, ReadinessAndBrokenChains) {
  using L = TypeParam;
  // Ready: back at the start, or a link of 0 before that.
  std::vector<u32> parts = this->ring({1, 2, 3});
  // 0xF7 is every bit except bit 3, so a pass here shows that the other flag bits do not hold a
  // part back. Further down, 0x08 sets bit 3 alone and the check fails.
  this->set_all(parts, F::ring_flags, 0xF7);
  this->t.c.ecx = 0;
  this->t.c.esi = 0x99;
  this->run_on(L::check_ring_ready, parts[0]);
  EXPECT_FALSE(this->t.c.cf);
  EXPECT_EQ(this->t.c.esi, 0x99u);
  this->set_dword(parts[1] + F::ring_link, 0);
  this->run_on(L::check_ring_ready, parts[0]);
  EXPECT_FALSE(this->t.c.cf);
  // A part not ready.
  parts = this->ring({1, 2, 3});
  this->set_byte(parts[2] + F::ring_flags, 0x08);
  this->run_on(L::check_ring_ready, parts[0]);
  EXPECT_TRUE(this->t.c.cf);
  // Start -> A -> end marker: the start and A are detached, A twice.
  parts = this->ring({10, 11}, false);
  this->set_all(parts, F::ring_flags, 0);
  this->set_all(parts, F::state, 25);
  this->set_all(parts, 61, 0);
  // One draw goes to each detach, and its low byte ends up in byte 122. The start takes 0x0101, A
  // takes 0x0202 and then 0x0303, which is why A finishes with 0x03.
  this->draws = {0x0101, 0x0202, 0x0303};
  this->run_on(L::check_ring_ready, parts[0]);
  EXPECT_TRUE(this->t.c.cf);
  EXPECT_EQ(this->calls_of(L::random_next).size(), 3u);
  for (u32 p : parts) {
    EXPECT_EQ(this->dword(p + F::ring_link), 0u);
    EXPECT_EQ(this->byte(p + F::state), 1);
    EXPECT_EQ(this->byte(p + 61), 8);
    EXPECT_EQ(this->byte(p + 60), 2);
  }
  EXPECT_EQ(this->byte(parts[0] + 122), 0x01);
  EXPECT_EQ(this->byte(parts[1] + 122), 0x03);
}

TYPED_TEST(Rings, DetachAtTheWalksStart) {
  using L = TypeParam;
  const u32 o = this->object(7);
  this->set_byte(o + 61, 0x33);
  this->set_dword(o + F::ring_link, this->object(8));
  this->put(L::saved_object_pointer, this->object(9));
  // With ESI equal to the saved object pointer the detach still clears the link, sets state 1 and
  // returns carry, but it draws nothing and leaves byte 61 alone. The detaches in the test above
  // each drew and set that byte to 8.
  this->t.c.esi = this->object(9);
  this->run_on(L::detach_ring_part, o);
  EXPECT_TRUE(this->t.c.cf);
  EXPECT_EQ(this->dword(o + F::ring_link), 0u);
  EXPECT_EQ(this->byte(o + F::state), 1);
  EXPECT_EQ(this->byte(o + 61), 0x33);
  EXPECT_EQ(this->count_of(L::random_next), 0u);
}

TYPED_TEST(Rings, BaseFramesAndIdle) {
  using L = TypeParam;
  // The high byte of 1 must be dropped when a table word goes into the one-byte frame counter:
  // entry 3 is 0x011E and gives 30.
  for (u32 k = 0; k < 4; ++k) this->set_word(L::ring_base_frames + 2 * k, 0x0100 + 10 * k);
  std::vector<u32> parts = this->ring({1, 2, 3, 4, 5, 6, 7, 8});
  for (size_t p = 0; p < parts.size(); ++p) {
    this->set_word(parts[p] + F::state_param, p % 4);
    this->set_byte(parts[p] + F::frame_counter, 0xEE);
  }
  this->run_on(L::set_ring_base_frames, parts[0]);
  // All eight parts are written here, unlike with the setters, which stop after six. Part 7 uses
  // entry 3 and gets 30.
  for (size_t p = 0; p < parts.size(); ++p)
    EXPECT_EQ(this->byte(parts[p] + F::frame_counter), 10 * (p % 4)) << p;
  // A chain ended by a link of 0.
  parts = this->ring({20, 21, 22});
  this->set_all(parts, F::frame_counter, 0xEE);
  this->set_dword(parts[1] + F::ring_link, 0);
  this->run_on(L::set_ring_base_frames, parts[0]);
  EXPECT_EQ(this->byte(parts[1] + F::frame_counter), 0);
  EXPECT_EQ(this->byte(parts[2] + F::frame_counter), 0xEE);
  // A walk that followed the link of 0 would treat address 0 as an object and write its frame
  // counter there.
  EXPECT_EQ(this->byte(F::frame_counter), 0);

  // Idle: two draws whatever the size; every part gets the same values.
  parts = this->ring({40, 41, 42, 43});
  // The 0x5A filling makes the zeros checked below proof of a write. Bytes 50 and 51, and likewise
  // 54 and 55, are filled in pairs because they are read back as words.
  for (u32 p : parts)
    for (u32 f : {50u, 51u, 53u, 54u, 55u, 57u, 60u, 61u, 65u, 91u, 122u}) this->set_byte(p + f, 0x5A);
  this->draws = {0x1237, 0x00C4};
  this->run_on(L::set_ring_idle, parts[0]);
  EXPECT_EQ(this->count_of(L::random_next), 2u);
  for (u32 p : parts) {
    EXPECT_EQ(this->byte(p + F::state), 1);
    EXPECT_EQ(this->word(p + 50), 0u);
    EXPECT_EQ(this->byte(p + 61), 8);
    EXPECT_EQ(this->byte(p + 60), 3);
    EXPECT_EQ(this->byte(p + 122), 0xC4);
    EXPECT_EQ(this->byte(p + 57), 0);
    EXPECT_EQ(this->byte(p + 65), 0);
    EXPECT_EQ(this->byte(p + 91), 0);
    EXPECT_EQ(this->word(p + 54), 0u);
  }
  EXPECT_EQ(this->t.c.ebx, 54u);
  EXPECT_EQ(this->t.c.eax & 0xFFFF, 0u);
  // A lone part whose link is the end marker becomes a ring of one.
  const u32 lone = this->object(60);
  this->set_dword(lone + F::ring_link, end_marker);
  this->run_on(L::set_ring_idle, lone);
  EXPECT_EQ(this->dword(lone + F::ring_link), lone);
}

TYPED_TEST(Rings, RelaySpriteImages) {
  using L = TypeParam;
  const u32 o = this->object(3);
  const u32 list = 0x200000;
  this->put(L::camera_x, 100);
  this->put(L::camera_y, 50);
  this->set_word(o + F::x, 300);
  this->set_word(o + F::y, 200);
  this->set_word(o + F::state_param, 2);
  // Each table entry is an x word and a y word, so parameter 2 selects bytes 8 and 10. The screen
  // point is the position minus the camera plus the offset: 300 - 100 - 4 = 196 and 200 - 50 + 6 =
  // 156.
  this->set_word(L::ring_sprite_offsets + 8, 0xFFFC);  // -4
  this->set_word(L::ring_sprite_offsets + 10, 6);
  struct Case {
    u8 counter;
    u16 image_offset;
    u8 counter_after;
  };
  // Counters 10 and 17 show image 17 minus the counter, 7 and 0. Counters 9 and 18 show image 8
  // and gain bit 7, so 18 (0x12) becomes 0x92. With bit 7 already set, 0x83 also shows image 8 and
  // stays as it is.
  for (const Case& k : {Case{9, 8, 0x89}, Case{10, 7, 10}, Case{17, 0, 17}, Case{18, 8, 0x92}, Case{0x83, 8, 0x83}}) {
    // Each run appends one entry of four words and moves the end on by 8 bytes, so the end is put
    // back for every case.
    this->put(L::sprite_draw_list_end, list);
    this->put(L::sprite_part_area_end, 0u);
    this->put(L::draw_list_full_flag, 0);
    this->set_byte(o + F::ring_counter, k.counter);
    this->t.c.eax = 0xA;
    this->t.c.ecx = 0xC;
    this->run_on(L::add_ring_sprite, o);
    EXPECT_EQ(this->word(list), 196u);
    EXPECT_EQ(this->word(list + 2), 156u);
    EXPECT_EQ(this->word(list + 4), L::ring_image_base + k.image_offset) << int(k.counter);
    EXPECT_EQ(this->word(list + 6), 0u);
    EXPECT_EQ(this->get(L::sprite_draw_list_end), list + 8);
    EXPECT_EQ(this->byte(o + F::ring_counter), k.counter_after);
    EXPECT_EQ(this->t.c.eax, 0xAu);
    EXPECT_EQ(this->t.c.ecx, 0xCu);
  }
  // Full lists, a set flag, or bit 6: nothing appended.
  struct Full {
    u32 write, part;
    u8 flag, counter;
  };
  for (const Full& k : {Full{L::sprite_draw_list_limit, 0, 0, 1}, Full{list, L::sprite_part_area_limit, 0, 1},
                        Full{list, 0, 1, 1}, Full{list, 0, 0, 0x49}}) {
    this->put(L::sprite_draw_list_end, k.write);
    this->put(L::sprite_part_area_end, k.part);
    this->put(L::draw_list_full_flag, k.flag);
    this->set_byte(o + F::ring_counter, k.counter);
    this->run_on(L::add_ring_sprite, o);
    EXPECT_EQ(this->get(L::sprite_draw_list_end), k.write);
    // Reaching either limit raises the full flag. Bit 6, set in 0x49, skips the object and leaves
    // the flag at 0.
    EXPECT_EQ(this->get(L::draw_list_full_flag), k.counter == 0x49 ? 0 : 1);
    EXPECT_EQ(this->byte(o + F::ring_counter), k.counter);
  }
}

TYPED_TEST(Rings, EndEffectCounts) {
  using L = TypeParam;
  const u32 o = this->object(3);
  this->set_word(o + F::x, 640);
  this->set_word(o + F::y, 480);
  // The stub is declared to keep no registers, so EDI and ECX can come back intact only if the
  // routine under test restores them.
  this->stub(L::spawn_point_effects, {.body = {}, .kept = kept_registers::none});
  struct Case {
    u8 counter;
    int count;  // -1: no effect
  };
  // Counters 9 and 12 give 17 minus the counter, 8 and 5. Counter 8 still spawns, with a count of
  // 0, bit 7 alone gives 9, and bit 6 alone makes no call.
  for (const Case& k : {Case{0x80, 9}, Case{8, 0}, Case{9, 8}, Case{12, 5}, Case{0x40, -1}}) {
    const size_t before = this->count_of(L::spawn_point_effects);
    this->set_byte(o + F::ring_counter, k.counter);
    this->t.c.edi = 0xD1;
    this->run_on(L::show_ring_end_effect, o);
    if (k.count < 0) {
      EXPECT_EQ(this->count_of(L::spawn_point_effects), before);
      continue;
    }
    // ASSERT leaves the test when no new call came, because back() would then read an earlier
    // case's call or an empty list.
    ASSERT_EQ(this->count_of(L::spawn_point_effects), before + 1);
    const auto call = this->calls_of(L::spawn_point_effects).back();
    EXPECT_EQ(call.eax & 0xFFFF, 640u);
    EXPECT_EQ(call.ebx & 0xFFFF, 480u);
    EXPECT_EQ(call.ecx & 0xFFFF, u32(k.count)) << int(k.counter);
    EXPECT_EQ(this->t.c.edi, 0xD1u);  // the registers come back after the spawn
    EXPECT_EQ(this->t.c.ecx & 0xFFFF, u32(k.count));
  }
}

}  // namespace
}  // namespace kolv
