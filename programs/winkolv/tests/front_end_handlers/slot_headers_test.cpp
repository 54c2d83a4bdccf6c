// The front end's slot tables over a folder of slot files: the headers read
// into the description buffers and the format and level tables, what a slot
// that cannot be read shows (the bytes the last read left), and the fresh
// files written for such slots.
#include "front_end_handlers/slot_list_texts.h"
#include "slot_folder.h"

namespace kolv::testing {
namespace {

using namespace slot_folder;

template <class L>
class SlotHeaders : public SlotFolder<L> {
 public:
  // Slots 0-9 of `set` with format 0x40 + n, level 0x0520 + n and the
  // description "game n".
  void fill_set(u32 set) {
    for (u32 n = 0; n < 10; ++n) this->write_slot(set, n, 0x40 + n, "game " + std::to_string(n), 0x0520 + n);
  }
  u8 format(u32 slot) { return this->byte(L::slot_format_bytes + slot); }
  u8 level(u32 slot) { return this->byte(L::slot_level_bytes + slot); }
  std::string description(u32 set, u32 slot) { return this->text(this->buffer(set, slot), 40); }
  static std::string padded(const std::string& s) { return (s + std::string(40, ' ')).substr(0, 40); }
  void scan(recomp::Routine r) {
    this->run(r);
    EXPECT_EQ(this->t.c.eax, 10u);
  }
};
TYPED_TEST_SUITE(SlotHeaders, Releases);

TYPED_TEST(SlotHeaders, EveryReadableSlotFillsTheTables) {
  using L = TypeParam;
  for (u32 set = 0; set < 2; ++set) {
    SCOPED_TRACE(set);
    this->fill_set(set);
    this->scan(set ? L::read_alt_slot_headers : L::read_slot_headers);
    for (u32 n = 0; n < 10; ++n) {
      EXPECT_EQ(this->format(n), 0x40 + n);
      EXPECT_EQ(this->level(n), 0x20 + n);
      EXPECT_EQ(this->description(set, n), this->padded("game " + std::to_string(n)));
    }
    // The level byte went through BL.
    EXPECT_EQ(this->t.c.ebx & 0xFF, 0x29u);
  }
  // The scans leave the other set's buffers alone.
  EXPECT_EQ(this->description(0, 4), this->padded("game 4"));
}

// A missing slot and one of 42 bytes take the format and level bytes that
// the previous read left; a missing first slot takes what the header
// globals held before the scan. The buffer of a missing slot keeps its old
// text; a short file's read brought its description.
TYPED_TEST(SlotHeaders, UnreadableSlotsShowTheLastHeaderRead) {
  using L = TypeParam;
  this->fill_set(0);
  std::filesystem::remove(this->host(0, 0));
  std::filesystem::remove(this->host(0, 5));
  this->write_slot(0, 7, 0x33, "short file", 0x0999, 42);
  this->set_text(this->buffer(0, 0), this->padded("old text 0"));
  this->set_text(this->buffer(0, 5), this->padded("old text 5"));
  this->put(L::header_format_byte, 0x21);
  this->put(L::header_level_word, 0x0317);
  this->scan(L::read_slot_headers);
  EXPECT_EQ(this->format(0), 0x21);
  EXPECT_EQ(this->level(0), 0x17);
  EXPECT_EQ(this->description(0, 0), this->padded("old text 0"));
  EXPECT_EQ(this->format(5), 0x44);
  EXPECT_EQ(this->level(5), 0x24);
  EXPECT_EQ(this->description(0, 5), this->padded("old text 5"));
  // The short file's format byte and description were read, and the one
  // byte of its level word that it holds.
  EXPECT_EQ(this->format(7), 0x33);
  EXPECT_EQ(this->level(7), 0x99);
  EXPECT_EQ(this->description(0, 7), this->padded("short file"));
  for (u32 n : {1u, 2u, 3u, 4u, 6u, 8u, 9u}) {
    EXPECT_EQ(this->format(n), 0x40 + n) << n;
    EXPECT_EQ(this->level(n), 0x20 + n) << n;
  }
}

// The Windows scan of the second set marks the level byte before each read,
// so a missing slot there shows no saved game; the DOS scan does not.
TYPED_TEST(SlotHeaders, AMissingSlotOfTheSecondSet) {
  using L = TypeParam;
  this->fill_set(1);
  std::filesystem::remove(this->host(1, 5));
  this->scan(L::read_alt_slot_headers);
  EXPECT_EQ(this->format(5), 0x44);
  EXPECT_EQ(this->level(5), L::is_dos ? 0x24 : 0xFF);
  EXPECT_EQ(this->format(6), 0x46);
  EXPECT_EQ(this->level(6), 0x26);
}

TYPED_TEST(SlotHeaders, PreparingWritesAFreshFileForEachUnreadableSlot) {
  using L = TypeParam;
  this->fill_set(0);
  std::filesystem::remove(this->host(0, 3));
  this->write_slot(0, 8, 0x51, "cut short", 0x0102, 42);
  const std::string kept = this->file(0, 4);
  for (u32 n = 0; n < 10; ++n) this->set_byte(L::slot_format_bytes + n, 0xC0 + n);
  this->run(L::prepare_save_slots);
  EXPECT_EQ(this->t.c.eax, 10u);
  const std::string fresh =
      std::string(1, static_cast<char>(fresh_format)) + empty_label.substr(0, 40) +
      std::string{static_cast<char>(fresh_format), static_cast<char>(fresh_level)};
  EXPECT_EQ(this->file(0, 3), fresh);
  EXPECT_EQ(this->file(0, 8), fresh);
  EXPECT_EQ(this->file(0, 4), kept);
  EXPECT_EQ(this->description(0, 4), this->padded("game 4"));
  // The tables are the menus' to read again.
  for (u32 n = 0; n < 10; ++n) EXPECT_EQ(this->format(n), 0xC0 + n);
  // The second set is not looked at.
  EXPECT_FALSE(std::filesystem::exists(this->host(1, 3)));
}

TYPED_TEST(SlotHeaders, PreparingGoesThroughEverySlotWhenNoFileCanBeWritten) {
  using L = TypeParam;
  this->create_fails = true;
  this->run(L::prepare_save_slots);
  EXPECT_EQ(this->t.c.eax, 10u);
  // One create of the saved-game module per slot, each failing.
  const recomp::Routine platform_create = L::is_dos ? L::create_file_dos : L::create_data_file_win;
  std::size_t creates = 0;
  for (const StubCall& call : this->t.calls()) creates += call.address == platform_create.address;
  EXPECT_EQ(creates, 10u);
  for (u32 n = 0; n < 10; ++n) EXPECT_FALSE(std::filesystem::exists(this->host(0, n))) << n;
}

}  // namespace
}  // namespace kolv::testing
