/*
 * Runs guest routines on prepared memory and registers, once per release, and compares what they
 * leave behind or hand to stubs. The default values are checked against a written-out table, with
 * poison bytes around them to catch stray stores. The checksum tests replace the CRC with a stub,
 * so they see which bytes are chosen and where the result goes, not the CRC arithmetic. The
 * drawing tests record the arguments that reach the blitter stub. DOS and Windows expectations
 * part through L::is_dos.
 */
#include <array>
#include <set>
#include <vector>

#include "orders/settings.h"
#include "orders_fixture.h"

namespace kolv {
namespace {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;

// One store of the default settings: the variable, its width in bytes and
// the value.
struct DefaultStore {
  // Guest address of the first byte; the poisoned margin is measured from here.
  u32 address;
  // 1 or 2; any other width is read back as a dword.
  u32 width;
  // Compared with a zero-extended read, so a 16-bit -1 has to be listed as 0xFFFF.
  u32 value;
};

// Two lists drive the test: what the routine must store, and what it must leave as it was. A
// changed default needs its entry here and, if entries are added or removed, the totals at the end
// of the test.
template <class L>
class DefaultSettings : public OrdersHarness<L> {
 protected:
  template <class T>
  static DefaultStore store(recomp::Global<T> g, u32 value) {
    // The width follows the declared type of the variable, so redeclaring it with another size
    // also changes what the test expects.
    return {g.address, static_cast<u32>(sizeof(T)), value};
  }
  // Everything the routine stores, in the order of the stores.
  static std::vector<DefaultStore> stores() {
    std::vector<DefaultStore> s;
    if constexpr (L::is_dos) {
      s = {store(L::option_word_a, 1),        store(L::level_start_copy_word, 1),  store(L::session_switch, 1),
           store(L::music_on, 1),             store(L::sound_effects_on, 1),       store(L::music_volume, 127),
           store(L::sound_effects_volume, 40), store(L::announce_wait_flag, 0),    store(L::option_word_b, 0),
           store(L::descriptor_byte_32_copy, 20), store(L::option_word_c, 500),    store(L::link_setup_text_length, 8)};
      // Eight "0" digits, then a zero byte.
      for (u32 k = 0; k < 9; ++k) s.push_back({L::link_setup_text + k, 1, k < 8 ? u32{'0'} : 0});
      for (const DefaultStore d :
           {store(L::front_end_switch, 1), store(L::screen_mode_choice, 27), store(L::current_level_number, 1),
            store(L::option_word_d, 1), store(L::option_word_e, 1), store(L::task_routing_word, 1),
            store(L::option_word_f, 1), store(option_word_g<L>, 1), store(L::option_word_h, 1),
            store(L::option_word_i, 1), store(L::screen_height, 400), store(L::settings_file_enabled, 1),
            store(L::percentage_factor, 24), store(L::option_switch, 1)})
        s.push_back(d);
      // Level k + 1 takes entry k.
      constexpr u8 level_values[50] = {1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 5, 4, 5, 4, 5,
                                       3, 4, 4, 5, 5, 5, 5, 3, 3, 4, 5, 5, 4, 5, 3, 2, 3, 4, 5, 5, 5, 5, 2, 2, 3};
      // Entries are words, 2 bytes apart: k = 49 is level 50, at offset 98, with value 3.
      for (u32 k = 0; k < 50; ++k) s.push_back({L::level_value_table + 2 * k, 2, level_values[k]});
    } else {
      s = {store(L::option_word_a, 1),       store(L::level_start_copy_word, 0xFFFF),
           store(L::session_switch, 1),      store(L::music_on, 1),
           store(L::sound_effects_on, 1),    store(L::announce_wait_flag, 0),
           store(L::descriptor_byte_32_copy, 20), store(L::option_word_c, 600),
           store(L::option_word_b, 0),       store(L::screen_mode_choice, 27),
           store(L::option_word_d, 1),       store(L::option_word_e, 1),
           store(L::task_routing_word, 1),   store(L::option_word_f, 1),
           store(option_word_g<L>, 1),       store(L::option_word_h, 1),
           store(L::option_word_i, 1),       store(L::screen_height, 400),
           store(L::settings_file_enabled, 1), store(L::percentage_factor, 24)};
    }
    return s;
  }
  // Variables of the other release's list that this release's routine
  // leaves alone.
  static std::vector<DefaultStore> left_alone() {
    // The DOS routine has no such variables to check, so its list is empty.
    if constexpr (L::is_dos) {
      return {};
    } else {
      // The zeros are placeholders: from this list the test uses the address and width, never the
      // value.
      std::vector<DefaultStore> s = {store(L::music_volume, 0),         store(L::sound_effects_volume, 0),
                                     store(L::front_end_switch, 0),     store(L::current_level_number, 0),
                                     store(L::presentation_option_flag, 0)};
      for (u32 k = 0; k < 9; ++k) s.push_back({L::link_setup_text + k, 1, 0});
      return s;
    }
  }
};
TYPED_TEST_SUITE(DefaultSettings, Releases);

TYPED_TEST(DefaultSettings, StoreTheStartingValuesWithTheirWidths) {
  using L = TypeParam;
  auto& c = this->t.c;
  constexpr u8 poison = 0xA5;
  const auto stores = this->stores();
  const auto alone = this->left_alone();
  std::set<u32> poisoned, written;
  // Poison reaches two bytes past either end: a word at A covers A-2 to A+3. A store that is too
  // wide or misplaced then shows. The set merges the margins of neighbouring variables.
  for (const auto* list : {&stores, &alone})
    for (const DefaultStore& d : *list)
      for (u32 a = d.address - 2; a < d.address + d.width + 2; ++a) poisoned.insert(a);
  // Bytes that belong to a listed store are exempt from the poison check, even where they lie in a
  // neighbour's margin, as the adjacent text digits do.
  for (const DefaultStore& d : stores)
    for (u32 k = 0; k < d.width; ++k) written.insert(d.address + k);
  for (const u32 a : poisoned) wr8(c, a, poison);

  // The snapshot must follow the poisoning, as it is what the registers are compared with after
  // the run.
  this->t.poison_registers();
  const CpuState before = c;
  this->run(L::set_default_settings);
  this->expect_registers_kept(before);

  for (const DefaultStore& d : stores) {
    const u32 v = d.width == 1 ? rd8(c, d.address) : d.width == 2 ? rd16(c, d.address) : rd32(c, d.address);
    EXPECT_EQ(v, d.value) << std::hex << d.address;
  }
  for (const u32 a : poisoned) {
    if (!written.contains(a)) {
      EXPECT_EQ(rd8(c, a), poison) << "not stored: " << std::hex << a;
    }
  }
  // Guards the table above rather than the routine: an entry dropped by mistake would otherwise
  // just go untested. DOS has 26 single variables, 9 text bytes and 50 level words.
  EXPECT_EQ(stores.size(), L::is_dos ? 26u + 9 + 50 : 20u);
}

template <class L>
class Checksums : public OrdersHarness<L> {
 protected:
  // EDX is left out of the kept registers because it carries the result.
  Checksums() {
    // The CRC comes back with garbage in the upper half, which the callers
    // drop.
    this->stub(L::crc16_block, keeping(kept::all & ~kept::edx, [](CpuState& c) { c.edx = 0xABCD0000u | crc; }));
  }
  static constexpr u32 crc = 0x1234;
};
TYPED_TEST_SUITE(Checksums, Releases);

TYPED_TEST(Checksums, LevelTableCoversAllRecordsOrTheCurrentOne) {
  using L = TypeParam;
  auto& c = this->t.c;
  // Level 7 tells the two releases apart: Windows starts 7 x 240 = 1680 bytes into the records,
  // while DOS ignores the number and takes 12240 bytes, which is 51 records of 240.
  put(c, L::current_level_number, 7);
  this->run(L::checksum_level_table);
  const auto calls = this->calls_of(L::crc16_block);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(get(c, L::level_table_crc), this->crc);
  if constexpr (L::is_dos) {
    EXPECT_EQ(calls[0].esi, L::level_records);
    EXPECT_EQ(calls[0].ecx & 0xFFFF, 12240u);
  } else {
    EXPECT_EQ(calls[0].esi, L::level_records + 7 * 240);
    EXPECT_EQ(calls[0].ecx, 240u);
    EXPECT_EQ(calls[0].eax, 7u * 240);
    EXPECT_EQ(calls[0].ebx, 240u);
  }
}

// An entry is two dwords, address then width, and address 0xFFFFFFFF ends the list. Each value is
// gathered into a dword of its own, zero-extended. Widths 0 and 1 both read one byte; width 2
// reads a word.
TYPED_TEST(Checksums, VariableListGathersDwordsAndChecksCountBytes) {
  using L = TypeParam;
  auto& c = this->t.c;
  constexpr u32 variables = 0x00700000;
  const auto entry = [&](u32 k, u32 address, u32 width) {
    wr32(c, L::checksum_variables + 8 * k, address);
    wr32(c, L::checksum_variables + 8 * k + 4, width);
  };
  wr8(c, variables, 1);
  wr16(c, variables + 2, 0x0302);  // read as a byte: 2
  wr16(c, variables + 4, 0x0403);
  entry(0, variables, 1);
  entry(1, variables + 2, 0);
  entry(2, variables + 4, 2);
  entry(3, 0xFFFFFFFF, 0);
  this->run(L::checksum_variable_list);
  const auto calls = this->calls_of(L::crc16_block);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].esi, L::checksum_gather_buffer);
  EXPECT_EQ(calls[0].ecx, 3u);  // three bytes for three entries
  EXPECT_EQ(rd32(c, L::checksum_gather_buffer), 1u);
  EXPECT_EQ(rd32(c, L::checksum_gather_buffer + 4), 2u);
  EXPECT_EQ(rd32(c, L::checksum_gather_buffer + 8), 0x0403u);
  EXPECT_EQ(get(c, L::variable_list_crc), this->crc);

  // An empty list leaves the result at 0 without a CRC.
  this->t.forget_calls();
  // The end mark now comes first, so the old entries behind it are not reached. The result still
  // holds 0x1234 from the run before, so reading 0 shows that the routine clears it.
  entry(0, 0xFFFFFFFF, 0);
  this->run(L::checksum_variable_list);
  EXPECT_TRUE(this->calls().empty());
  EXPECT_EQ(get(c, L::variable_list_crc), 0u);

  // A list without its end stops at the most entries gathered.
  for (u32 k = 0; k <= CHECKSUM_VARIABLES_MAX + 4; ++k) entry(k, variables, 1);
  this->run(L::checksum_variable_list);
  ASSERT_EQ(this->calls_of(L::crc16_block).size(), 1u);
  EXPECT_EQ(this->calls_of(L::crc16_block)[0].ecx, CHECKSUM_VARIABLES_MAX);
}

TYPED_TEST(Checksums, BlockCoversTheObjectDataBlock) {
  using L = TypeParam;
  auto& c = this->t.c;
  // The variable holds a pointer: the CRC must start at the address stored in it, not at the
  // variable itself.
  put(c, L::object_data_block, 0x00710000);
  this->run(L::checksum_block_25000);
  ASSERT_EQ(this->calls_of(L::crc16_block).size(), 1u);
  EXPECT_EQ(this->calls_of(L::crc16_block)[0].esi, 0x00710000u);
  EXPECT_EQ(this->calls_of(L::crc16_block)[0].ecx & 0xFFFF, 25000u);
  EXPECT_EQ(get(c, L::block_crc), this->crc);
}

template <class L>
class ImageDrawing : public OrdersHarness<L> {
 protected:
  ImageDrawing() {
    // EAX, EBX and ECX are not promised to survive this call, so the drawing routine has to hold
    // on to x, y and the image number itself.
    this->stub(L::ensure_image_present, keeping(kept::all & ~(kept::eax | kept::ebx | kept::ecx)));
    this->stub(L::draw_image_high_resolution, keeping(kept::none));
    this->stub(L::draw_image_low_resolution, keeping(kept::none));
    // Recognisable values for the two extra blitter arguments: the first must arrive unchanged,
    // the second raised by 16, from 100 to 116.
    put(this->t.c, L::blit_parameter_esi, 0xE51E51);
    put(this->t.c, L::blit_parameter_edx, 100);
  }
  // Image `image` with descriptor byte +1 = `unit`.
  void image(u16 number, u8 unit) {
    // Descriptors lie 16 bytes apart, so different image numbers never share one.
    const u32 descriptor = 0x00720000 + 16 * number;
    wr32(this->t.c, L::image_data_table + 4 * number, descriptor);
    wr8(this->t.c, descriptor + 1, unit);
  }
  // The arguments the blitter was given: x, y, image, EDX, ESI.
  std::array<u32, 5> blitter_arguments(const recomp::testing::StubCall& call) {
    // DOS passes the arguments in registers. Windows passes them on the stack, where the dword at
    // ESP is the return address and x follows at ESP + 4. They are read from guest memory after
    // the run, so this must be called before another run reuses the stack.
    if constexpr (L::is_dos) return {call.eax, call.ebx, call.ecx, call.edx, call.esi};
    std::array<u32, 5> out{};
    for (u32 k = 0; k < 5; ++k) out[k] = rd32(this->t.c, call.esp + 4 + 4 * k);
    return out;
  }
};
TYPED_TEST_SUITE(ImageDrawing, Releases);

TYPED_TEST(ImageDrawing, DrawsBelowTheImageLimitWithTheDescriptorsOffset) {
  using L = TypeParam;
  auto& c = this->t.c;
  const u16 last = L::is_dos ? 7209 : 7090;
  struct Case {
    u16 image;
    u8 unit, high;
    i16 x, y;
    bool drawn;
    i32 shift;
  };
  // The shift is four times the unit, cut to 8 bits: 63 gives 252, 64 gives 256 and so 0, 65 gives
  // 260 and so 4. Image 0xFFFF must be refused too, which a signed comparison with the limit would
  // let through as -1.
  for (const Case k : {Case{last, 63, 0, 10, 20, true, 252}, Case{u16(last + 1), 1, 0, 10, 20, false, 0},
                       Case{0xFFFF, 1, 0, 10, 20, false, 0}, Case{5, 64, 1, -30, -4, true, 0},
                       Case{6, 65, 1, 300, 200, true, 4}}) {
    this->t.forget_calls();
    if (k.drawn) this->image(k.image, k.unit);
    // Garbage in the upper halves shows that only 16 bits count and are sign-extended: x = -30
    // goes in as 0xABCDFFE2 and must reach the blitter as 0xFFFFFFE2.
    c.eax = 0xABCD0000u | static_cast<u16>(k.x);
    c.ebx = 0xABCD0000u | static_cast<u16>(k.y);
    c.ecx = 0xABCD0000u | k.image;
    put(c, L::high_resolution_flag, k.high);
    this->run(L::draw_image_at);
    if (!k.drawn) {
      EXPECT_TRUE(this->calls().empty()) << k.image;
      continue;
    }
    const auto blitter = k.high ? L::draw_image_high_resolution : L::draw_image_low_resolution;
    // Order matters here: the image has to be made present before the blitter draws it.
    ASSERT_EQ(this->calls(), this->addresses({L::ensure_image_present, blitter}));
    EXPECT_EQ(this->t.calls()[0].ecx & 0xFFFF, k.image);
    const auto args = this->blitter_arguments(this->calls_of(blitter)[0]);
    EXPECT_EQ(args[0], static_cast<u32>(k.x + k.shift));  // negative stays negative
    EXPECT_EQ(args[1], static_cast<u32>(k.y + k.shift));
    EXPECT_EQ(args[2], k.image);
    EXPECT_EQ(args[3], 116u);
    EXPECT_EQ(args[4], 0xE51E51u);
    if constexpr (!L::is_dos) {
      // The Windows copy keeps what it computed across the blitter.
      EXPECT_EQ(c.eax, args[0]);
      EXPECT_EQ(c.ebx, args[1]);
      EXPECT_EQ(c.ecx, args[2]);
      EXPECT_EQ(c.edx, args[3]);
      EXPECT_EQ(c.esi, args[4]);
    }
  }
}

TYPED_TEST(ImageDrawing, AddImageOffsetKeepsEdxAndAddsToBothAxes) {
  using L = TypeParam;
  auto& c = this->t.c;
  this->image(44, 0x83);  // 4 x 0x83 = 0x20C: 12 within 8 bits
  c.ecx = 44;
  c.eax = 100;
  // This is -12, so adding 12 gives 0 with a carry. The flags checked below therefore come from
  // the addition to EBX, done last; 100 + 12 in EAX would leave both clear.
  c.ebx = 0xFFFFFFF4u;
  c.edx = 0x12345678;
  this->run(L::add_image_offset);
  EXPECT_EQ(c.eax, 112u);
  EXPECT_EQ(c.ebx, 0u);
  EXPECT_EQ(c.zf, 1);
  EXPECT_EQ(c.cf, 1);
  EXPECT_EQ(c.edx, 0x12345678u);
  // EDI comes back holding the descriptor's address, as looked up in the image table.
  EXPECT_EQ(c.edi, rd32(c, L::image_data_table + 4 * 44));
}

}  // namespace
}  // namespace kolv
