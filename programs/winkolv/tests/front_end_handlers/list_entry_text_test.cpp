// The text of the list entry under the cursor: 16 bytes of a slot's
// description (or of the empty-slot text) or, while the list shows levels,
// of the level's record, into the description buffer.
#include "../core_services/release_harness.h"
#include "front_end_handlers/slot_list_texts.h"
#include "panic_message.h"

namespace kolv::testing {
namespace {

constexpr u32 descriptions = 0x00610000;      // 64 bytes apart
constexpr u32 alt_descriptions = 0x00611000;  // the second set's
constexpr u32 empty_text = 0x00612000;
constexpr u8 buffer_fill = 0x2E;

template <class L>
class ListEntryText : public ReleaseHarness<L> {
 public:
  void TestBody() override {}
  ListEntryText() {
    for (u32 n = 0; n < 10; ++n) {
      this->set_dword(L::slot_description_ptrs + 4 * n, descriptions + 64 * n);
      this->set_dword(L::alt_slot_description_ptrs + 4 * n, alt_descriptions + 64 * n);
      const char digit = static_cast<char>('0' + n);
      set_text(descriptions + 64 * n, std::string("Description of saved game ") + digit);
      set_text(alt_descriptions + 64 * n, std::string("Second set slot ") + digit + " text");
    }
    set_text(empty_text, "(nothing saved here yet)");
    this->put(L::empty_slot_text_ptr, empty_text);
    for (u32 i = 0; i < 64; ++i) this->set_byte(L::description_buffer + i, buffer_fill);
  }
  void set_text(u32 address, const std::string& s) {
    for (u32 i = 0; i <= s.size(); ++i) this->set_byte(address + i, i < s.size() ? static_cast<u8>(s[i]) : 0);
  }
  std::string buffer(u32 length = 16) {
    std::string s(length, '\0');
    for (u32 i = 0; i < length; ++i) s[i] = static_cast<char>(this->byte(L::description_buffer + i));
    return s;
  }
  // Runs a fetch and checks the string registers it leaves.
  void fetch(recomp::Routine r, u32 entry, u32 source) {
    this->t.poison_registers();
    this->t.c.eax = entry;
    this->t.c.df = 0;
    const CpuState before = this->t.c;
    this->run(r);
    EXPECT_EQ(this->t.c.ecx, 0u);
    EXPECT_EQ(this->t.c.esi, source + 16);
    EXPECT_EQ(this->t.c.edi, L::description_buffer + 16);
    this->expect_registers_kept(
        before, kept_registers::eax | kept_registers::ecx | kept_registers::esi | kept_registers::edi);
    // Only the first 16 bytes of the buffer are written.
    for (u32 i = 16; i < 64; ++i) EXPECT_EQ(this->byte(L::description_buffer + i), buffer_fill) << i;
  }
};
TYPED_TEST_SUITE(ListEntryText, Releases);

TYPED_TEST(ListEntryText, SlotEntries) {
  using L = TypeParam;
  this->set_byte(L::slot_level_bytes + 3, 255);
  this->set_byte(L::slot_level_bytes + 4, 7);
  struct Case {
    u32 entry;
    u8 select;
    u32 source;
    const char* text;
    u32 slot;
  } cases[] = {
      {4, 0, descriptions + 64 * 4, "Description of s", 4},
      // The entry is masked to its low four bits.
      {0xABCD0014, 0, descriptions + 64 * 4, "Description of s", 4},
      // A slot without a saved game shows the empty-slot text...
      {0x13, 0, empty_text, "(nothing saved h", 3},
      // ...but the second set's text is taken whatever the level byte.
      {3, 1, alt_descriptions + 64 * 3, "Second set slot ", 3},
      {4, 0xFF, alt_descriptions + 64 * 4, "Second set slot ", 4},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << k.entry << " select " << int(k.select));
    this->put(L::slot_description_select, k.select);
    this->fetch(L::fetch_list_entry_text, k.entry, k.source);
    EXPECT_EQ(this->buffer(), k.text);
    EXPECT_EQ(this->t.c.eax, k.slot);
  }
}

// While the list shows levels the entry is a row (masked to six bits); the
// Windows release maps the row to a level number through its order table.
TYPED_TEST(ListEntryText, LevelEntries) {
  using L = TypeParam;
  this->put(L::level_list_mode, 1);
  this->set_byte(L::slot_level_bytes + 7, 255);
  constexpr u32 mapped = 23;
  if constexpr (!L::is_dos) this->set_byte(Win::level_list_order + 7, mapped);
  const u32 level = L::is_dos ? 7 : mapped;
  const u32 record = L::level_records + 240 * level;
  this->set_text(record, "World name of the level, longer than sixteen");
  this->fetch(L::fetch_list_entry_text, 0xFFFFFF47u, record);
  EXPECT_EQ(this->buffer(), "World name of th");
  EXPECT_EQ(this->t.c.eax, level);
}

// The Windows order table holds level numbers up to 255: the record's offset
// is 8-bit x 240 without wrap.
TEST(ListEntryTextWin, TheHighestMappedLevel) {
  ListEntryText<Win> h;
  h.put(Win::level_list_mode, 1);
  h.set_byte(Win::level_list_order + 63, 255);
  const u32 record = Win::level_records + 240 * 255;
  h.set_text(record, "far level record");
  h.fetch(Win::fetch_list_entry_text, 63, record);
  EXPECT_EQ(h.buffer(), "far level record");
  EXPECT_EQ(h.t.c.eax, 255u);
}

TYPED_TEST(ListEntryText, TheSecondSetsText) {
  using L = TypeParam;
  this->set_byte(L::slot_level_bytes + 6, 255);
  this->fetch(L::fetch_alt_slot_text, 0x36, alt_descriptions + 64 * 6);
  EXPECT_EQ(this->buffer(), "Second set slot ");
  EXPECT_EQ(this->t.c.eax, 6u);
}

TEST(ListEntryTextWin, EntriesInsideTheSlotBranchAreTraps) {
  for (const recomp::Routine r : {Win::fetch_list_entry_text_inside_a9, Win::fetch_list_entry_text_inside_aa,
                                  Win::fetch_list_entry_text_inside_ac}) {
    ListEntryText<Win> h;
    EXPECT_NE(recomp::testing::panic_message([&] { h.t.run(r.address); }).find("inside another routine"),
              std::string::npos)
        << std::hex << r.address;
  }
}

}  // namespace
}  // namespace kolv::testing
