/*
 * Runs the object creation routines on a guest CPU state and its memory, then checks the
 * registers, the carry flag and the bytes they leave. Creation builds types, member templates and
 * class descriptors in a data block, and the three fixtures derived from it add the stubs and
 * preset globals that one group of routines needs. A test loads the input registers, calls run,
 * and reads the results back from the same CPU state, so inputs have to be set again before each
 * further run. Each test is repeated for every type in Releases, which supplies the routine and
 * table addresses as L.
 */
#include <string>
#include <vector>

#include "object_actions/group_record.h"
#include "orders/creation.h"
#include "orders_fixture.h"

namespace kolv {
namespace {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;

// The Creation constructor stores this address in object_data_block, so the routines find the same
// tables that the address helpers below write to.
constexpr u32 data_block = 0x00800000;

template <class L>
class Creation : public OrdersHarness<L> {
 protected:
  Creation() { put(this->t.c, L::object_data_block, data_block); }
  static constexpr u32 member_template(u32 m) { return data_block + MEMBER_TEMPLATE_SIZE * m; }
  static constexpr u32 type(u32 t) { return data_block + OBJECT_TYPES_OFFSET + OBJECT_TYPE_SIZE * t; }
  static constexpr u32 descriptor(u32 d) { return data_block + CLASS_DESCRIPTORS_OFFSET + CLASS_DESCRIPTOR_SIZE * d; }
  // Type `t` with members of templates `members`; each template m uses
  // descriptor m, whose class code is `code`.
  void make_type(u32 t, const std::vector<u16>& members, u8 code) {
    auto& c = this->t.c;
    // Writes every member slot, not just the used ones: the slots after the last member get
    // TYPE_MEMBERS_END, so a shorter list replaces a longer one completely.
    for (u32 k = 0; k < TYPE_MEMBER_COUNT; ++k)
      wr16(c, type(t) + TYPE_MEMBERS_OFFSET + 2 * k, k < members.size() ? members[k] : TYPE_MEMBERS_END);
    for (const u16 m : members) {
      wr8(c, member_template(m) + 34, m);
      wr8(c, descriptor(m) + 1, code);
    }
  }
  // Marks records 1 to `used` as taken and frees the rest. Records are numbered from 1, hence k +
  // 1, and only the side_flags byte changes, so other contents of a record survive.
  void fill_objects(u32 used) {
    for (u32 k = 0; k < OBJECT_COUNT; ++k)
      wr8(this->t.c, this->record(k + 1) + ObjectRecord::side_flags, k < used ? present_on_map : 0);
  }
};

TYPED_TEST_SUITE(Creation, Releases);

TYPED_TEST(Creation, FindsTheFirstRecordWithoutBit2) {
  using L = TypeParam;
  auto& c = this->t.c;
  this->fill_objects(OBJECT_COUNT);
  wr8(c, this->record(240) + ObjectRecord::side_flags, 251);  // every bit but bit 2
  this->run(L::find_free_object_record);
  EXPECT_EQ(c.cf, 0);
  EXPECT_EQ(c.ebp, this->record(240));
  // Record 240 is still free here, so getting record 3 shows that the search returns the lowest
  // free record and not just some free one.
  wr8(c, this->record(3) + ObjectRecord::side_flags, 0);
  this->run(L::find_free_object_record);
  EXPECT_EQ(c.ebp, this->record(3));
  this->fill_objects(OBJECT_COUNT);
  this->run(L::find_free_object_record);
  EXPECT_EQ(c.cf, 1);
  // On failure ebp is left one record past the end of the table and ecx has counted down to 0, so
  // a caller must test carry before it uses ebp.
  EXPECT_EQ(c.ebp, L::object_table + OBJECT_COUNT * OBJECT_RECORD_SIZE);
  EXPECT_EQ(c.ecx, 0u);
}

template <class L>
class ObjectRecordCreation : public Creation<L> {
 protected:
  ObjectRecordCreation() {
    auto& c = this->t.c;
    // The first draw is 0xABCD1230 and each later one is 1 higher. The high half is filler that
    // must not reach the record, and the changing low digit tells one creation from the next.
    this->stub(L::random_next, keeping(kept::all & ~kept::eax, [this](CpuState& c) { c.eax = 0xABCD0000u | draws++; }));
    this->stub(L::set_group_standard_sprite, keeping(kept::none));
    this->stub(L::update_object_coarse_cell, keeping(kept::none));
    this->stub(L::take_placement_side, keeping(kept::none));
    this->stub(L::refresh_object_byte97, keeping(kept::none));
    // Template 300 is member 2 of type 5.
    this->make_type(5, {7, 8, 300}, 0);
    const u32 t = this->member_template(300);
    // Byte k of the template holds 0x40 + k, so a copied value reveals its source offset: 0x5C can
    // only come from +28. This overwrites the descriptor number that make_type put at +34.
    for (u32 k = 0; k < MEMBER_TEMPLATE_SIZE; ++k) wr8(c, t + k, 0x40 + k);
    put(c, L::creation_type_record, this->type(5));
    put(c, L::creation_member_index, 2);
    put(c, L::creation_side, 2);
    wr8(c, L::side_colour_table + 2, 3);
  }
  // Creates an object at (x, y) and returns ebp, which is a new record only if carry is clear. The
  // registers are poisoned before the coordinates go in, because the other order would destroy
  // them. The upper halves of eax and ebx hold junk, so a routine that used more than ax and bx
  // would give wrong positions.
  u32 create(u16 x, u16 y) {
    auto& c = this->t.c;
    this->t.poison_registers();
    c.eax = 0x55550000u | x;
    c.ebx = 0x66660000u | y;
    this->run(L::create_object_record);
    return c.ebp;
  }
  u32 draws = 0x1230;
};

TYPED_TEST_SUITE(ObjectRecordCreation, Releases);

TYPED_TEST(ObjectRecordCreation, FillsTheRecordFromTheTemplate) {
  using L = TypeParam;
  auto& c = this->t.c;
  // With four records taken, the new object must land in record 5.
  this->fill_objects(4);
  // Old contents of 0x99 expose any byte that creation neither sets nor clears.
  recomp::fill_guest(c, this->record(5), 0x99, OBJECT_RECORD_SIZE);
  wr8(c, this->record(5) + ObjectRecord::side_flags, 0);
  const u32 o = this->create(1234, 567);
  ASSERT_EQ(c.cf, 0);
  ASSERT_EQ(o, this->record(5));
  struct Field {
    u32 offset, width, value;
  };
  const u32 t = 0x40;  // template byte k holds 0x40 + k
  // Derived values, with t = 0x40: +49 is side 2 with bit 2 added, 6; +94 is the low byte of
  // template number 300, 44; +98 is the colour 3 of side 2 with 0x10 added, 0x13; +161 joins
  // template bytes 2 and 3 into 0x4342; +176 is the low four bits of the first draw 0x1230, 0.
  const Field fields[] = {
      {0, 1, t + 28},   {1, 1, t + 28},    {2, 1, t + 29},   {3, 1, t + 29},   {4, 1, t + 30},
      {5, 1, t + 30},   {6, 1, t + 31},    {7, 1, t + 31},   {8, 4, 0xFFFFFFFF}, {24, 4, L::new_object_table_24},
      {28, 4, L::new_object_table_28}, {32, 4, L::new_object_table_32}, {36, 4, L::new_object_marker},
      {44, 2, 1234},    {46, 2, 567},      {48, 1, 255},     {49, 1, 2 | 4},   {52, 1, 255},
      {53, 1, 0},       {57, 1, 4},        {58, 1, t + 32},  {59, 1, t + 32},  {62, 1, t + 29},
      {63, 1, t + 29},  {93, 1, 255},      {94, 1, 300 & 0xFF}, {98, 1, 3 | 0x10}, {109, 1, 255},
      {119, 1, t + 36}, {131, 1, 255},     {136, 1, 255},    {148, 1, 7},      {153, 1, 255},
      {158, 1, 255},    {161, 2, u32(t + 2) | u32(t + 3) << 8}, {166, 4, L::new_object_table_32},
      {173, 1, 255},    {175, 1, 255},     {176, 1, 0x1230 & 15}, {178, 4, L::new_object_table_32},
  };
  // Marks every byte that a listed field covers, counting the full width, so that the loop further
  // down can demand zero from all the others. A field newly set by creation has to be added to the
  // list or that loop fails.
  std::vector<bool> named(OBJECT_RECORD_SIZE);
  for (const Field& f : fields) {
    const u32 value = f.width == 1 ? rd8(c, o + f.offset) : f.width == 2 ? rd16(c, o + f.offset) : rd32(c, o + f.offset);
    EXPECT_EQ(value, f.value) << "+" << f.offset;
    for (u32 k = 0; k < f.width; ++k) named[f.offset + k] = true;
  }
  // Everything else is cleared.
  for (u32 k = 0; k < OBJECT_RECORD_SIZE; ++k)
    if (!named[k]) {
      EXPECT_EQ(rd8(c, o + k), 0) << "+" << k;
    }
  EXPECT_EQ(this->calls(), this->addresses({L::random_next, L::set_group_standard_sprite, L::update_object_coarse_cell,
                                            L::take_placement_side, L::refresh_object_byte97}));
  for (const auto& call : this->t.calls())
    if (call.address != L::random_next.address) {
      // The helpers receive the new record in ebp. The random draw is left out because it does not
      // work on a record.
      EXPECT_EQ(call.ebp, o);
    }
  // A second object of the same member gets its own random byte.
  this->create(1, 2);
  // Record 5 is now taken, so the second object goes to record 6. Its draw is 0x1231, whose low
  // four bits are 1.
  EXPECT_EQ(rd8(c, this->record(6) + 176), 0x1231 & 15);
  EXPECT_EQ(rd8(c, this->record(6) + 3), t + 29);
}

TYPED_TEST(ObjectRecordCreation, AFullTableChangesNothing) {
  auto& c = this->t.c;
  this->fill_objects(OBJECT_COUNT);
  const u8 before = rd8(c, this->record(1) + 1);
  this->create(1, 2);
  EXPECT_EQ(c.cf, 1);
  // The search for a free record has to fail before anything else happens: not even a random
  // number is drawn.
  EXPECT_TRUE(this->calls().empty());
  EXPECT_EQ(rd8(c, this->record(1) + 1), before);
}

TYPED_TEST(ObjectRecordCreation, SideCountsWrap) {
  using L = TypeParam;
  auto& c = this->t.c;
  // Each side's count is a single byte, so 255 plus one becomes 0 with no cap. The side is taken
  // from the flags without bit 2: 4 | 3 gives side 3, which is also returned in eax, while ebx
  // must be kept.
  wr8(c, L::side_object_count + 3, 255);
  wr8(c, this->record(9) + ObjectRecord::side_flags, 4 | 3);
  c.ebp = this->record(9);
  c.ebx = 0x1234;
  this->run(L::count_side_object);
  EXPECT_EQ(rd8(c, L::side_object_count + 3), 0);
  EXPECT_EQ(c.eax, 3u);
  EXPECT_EQ(c.ebx, 0x1234u);
}

TYPED_TEST(Creation, FillQueuedRecordFromTheDescriptor) {
  using L = TypeParam;
  auto& c = this->t.c;
  const u32 d = this->descriptor(4), q = 0x00900000, o = this->record(2);
  for (u32 k = 0; k < CLASS_DESCRIPTOR_SIZE; ++k) wr8(c, d + k, 0x60 + k);
  wr16(c, d + 2, 0x0808);
  // The stored value is 25 times the descriptor's byte 5: 11 * 25 = 275 and 255 * 25 = 6375. Both
  // exceed a byte, so the product must be kept in 16 bits, and it goes to +8 and +10 alike.
  for (const auto& [range, expected] : {std::pair{11, 275}, std::pair{255, 6375}}) {
    wr8(c, d + 5, range);
    // Set again before each run, so the zero checked below was written by that run.
    wr8(c, o + 120, 0x77);
    c.ebx = d;
    c.edi = q;
    c.ebp = o;
    this->run(L::fill_queued_record);
    EXPECT_EQ(rd16(c, q + 8), expected);
    EXPECT_EQ(rd16(c, q + 10), expected);
    EXPECT_EQ(rd8(c, o + 120), 0);
  }
  struct Byte {
    u32 queued;
    u32 descriptor;
  };
  // Pairs of a queued record offset and the descriptor offset it is copied from. Descriptor byte 4
  // feeds two places, +7 and +12.
  for (const Byte b : {Byte{6, 32}, Byte{7, 4}, Byte{12, 4}, Byte{32, 34}, Byte{33, 35}, Byte{35, 37}, Byte{36, 38},
                       Byte{37, 39}, Byte{38, 36}})
    EXPECT_EQ(rd8(c, q + b.queued), rd8(c, d + b.descriptor)) << b.queued;
  EXPECT_EQ(rd8(c, q + 5), 1);
  EXPECT_EQ(rd8(c, q + 13), 1);
  EXPECT_EQ(rd8(c, o + 4), 2);
  EXPECT_EQ(rd8(c, o + 117), rd8(c, d + 34));
  EXPECT_EQ(rd8(c, o + 118), rd8(c, d + 35));
  // A missing record takes no writes; the object's bytes are set all the same.
  for (const u32 missing : {0u, 0xFFFFFFFFu}) {
    // Both 0 and 0xFFFFFFFF mean that there is no record. A stray write through 0xFFFFFFFF wraps
    // round to low addresses, for example +8 lands at 7, so the bottom and the top of guest memory
    // are both watched.
    recomp::fill_guest(c, 0, 0xAA, 64);
    recomp::fill_guest(c, 0xFFFFFFC0u, 0xAA, 64);
    // Cleared so that the value left by the earlier runs cannot satisfy the check at the end of
    // the loop.
    wr8(c, o + 117, 0);
    c.ebx = d;
    c.edi = missing;
    c.ebp = o;
    this->run(L::fill_queued_record);
    for (u32 k = 0; k < 64; ++k) {
      EXPECT_EQ(rd8(c, k), 0xAA);
      EXPECT_EQ(rd8(c, 0xFFFFFFC0u + k), 0xAA);
    }
    EXPECT_EQ(rd8(c, o + 117), rd8(c, d + 34));
  }
}

TYPED_TEST(Creation, ApplyDescriptorFieldsAndTheSecondDosEntry) {
  using L = TypeParam;
  auto& c = this->t.c;
  this->stub(L::lookup_type_parameter_record, keeping(kept::none));
  const u32 d = this->descriptor(4), o = this->record(2);
  wr16(c, d + 2, 0x0808);
  wr8(c, d + 32, 9);
  wr8(c, d + 34, 10);
  wr8(c, d + 35, 11);
  c.esi = d;
  c.ebp = o;
  // Carry starts out set, so finding it clear proves that the routine clears it itself.
  c.cf = 1;
  this->run(L::apply_descriptor_fields);
  EXPECT_EQ(c.cf, 0);
  EXPECT_EQ(rd8(c, o + 99), 9);
  EXPECT_EQ(rd8(c, o + 113), 1);
  EXPECT_EQ(rd8(c, o + 4), 2);
  EXPECT_EQ(rd8(c, o + 117), 10);
  EXPECT_EQ(rd8(c, o + 118), 11);
  EXPECT_EQ(this->calls_of(L::lookup_type_parameter_record)[0].ebp, o);
  // Only the DOS release has this second entry. It takes the value for +117 from al, 42 instead of
  // the descriptor's 10, still copies +118 from the descriptor, and leaves +99 alone, which is why
  // the object is zeroed first.
  if constexpr (L::is_dos) {
    recomp::fill_guest(c, o, 0, OBJECT_RECORD_SIZE);
    c.esi = d;
    c.ebp = o;
    recomp::set_al(c, 42);
    this->run(Dos::apply_descriptor_fields_byte);
    EXPECT_EQ(rd8(c, o + 117), 42);
    EXPECT_EQ(rd8(c, o + 118), 11);
    EXPECT_EQ(rd8(c, o + 99), 0);
  }
}

template <class L>
class MemberClass : public Creation<L> {
 protected:
  static constexpr u32 queued = 0x00910000;
  MemberClass() {
    auto& c = this->t.c;
    // The stub reads no_queued_record at the time of the call, so a test can make the search fail
    // halfway through. It sets edi even then, so only carry tells the routine that there is no
    // record.
    this->stub(L::find_free_queued_record, keeping(kept::all & ~kept::edi, [this](CpuState& c) {
                 c.cf = no_queued_record;
                 c.edi = queued;
               }));
    for (const recomp::Routine r : {L::kind_setup_6, L::kind_setup_24, L::kind_setup_25, L::kind_setup_30,
                                    L::kind_setup_32, L::kind_setup_34, L::kind_setup_36, L::lookup_type_parameter_record})
      this->stub(r, keeping(kept::none));
    this->make_type(3, {12, 13}, 0);
    put(c, L::creation_type_record, this->type(3));
    put(c, L::creation_block_start, 120);
    // The position is stored as its complement: ~5 is 250 in a byte. Block start 120 plus position
    // 5 gives slot 125, the entry that apply writes in slot_class_table.
    put(c, L::creation_position_code, static_cast<u8>(~5));
    const u32 d = this->descriptor(12);
    wr16(c, d + 2, 0x0808);
    wr8(c, d + 5, 82);
    wr8(c, d + 32, 77);
    wr8(c, d + 34, 78);
    wr8(c, d + 35, 79);
  }
  // Runs apply_member_class on record 4 with `slot_code` as the class of slot 125. Earlier calls
  // are forgotten so that call counts cover this run only. The object is zeroed and its queued
  // record set to 0xFFFFFFFF, in that order, and the queued record is filled with 0xEE to show
  // which bytes stay untouched.
  void apply(u8 slot_code) {
    auto& c = this->t.c;
    this->t.forget_calls();
    wr8(c, L::slot_class_table + 125, slot_code);
    recomp::fill_guest(c, this->record(4), 0, OBJECT_RECORD_SIZE);
    wr32(c, this->record(4) + ObjectRecord::queued_record, 0xFFFFFFFF);
    recomp::fill_guest(c, queued, 0xEE, QUEUED_RECORD_SIZE);
    c.ebp = this->record(4);
    this->run(L::apply_member_class);
  }
  bool no_queued_record = false;
};

TYPED_TEST_SUITE(MemberClass, Releases);

TYPED_TEST(MemberClass, EachCodeItsSetUp) {
  using L = TypeParam;
  auto& c = this->t.c;
  const u32 o = this->record(4), q = this->queued;
  struct Case {
    u8 code;
    recomp::Routine setup;
    bool queued;
    u8 mode;
  };
  // Codes 1 and 7 to 12 take a queued record and have a set-up routine; 3 and 15 to 18 do neither.
  // The mode equals the code except for 17 and 18, which give mode 0, although +157 still keeps
  // the code itself.
  const Case cases[] = {
      {1, L::kind_setup_6, true, 1},   {7, L::kind_setup_24, true, 7},   {8, L::kind_setup_25, true, 8},
      {9, L::kind_setup_30, true, 9},  {10, L::kind_setup_32, true, 10}, {11, L::kind_setup_34, true, 11},
      {12, L::kind_setup_36, true, 12}, {15, {}, false, 15},             {16, {}, false, 16},
      {17, {}, false, 0},               {18, {}, false, 0},               {3, {}, false, 3},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(int{k.code});
    this->apply(k.code);
    EXPECT_EQ(c.cf, 0);
    EXPECT_EQ(rd8(c, o + ObjectRecord::mode), k.mode);
    EXPECT_EQ(rd8(c, o + 157), k.code);
    EXPECT_EQ(get(c, L::current_class_descriptor), this->descriptor(12));
    EXPECT_EQ(rd32(c, o + ObjectRecord::queued_record), k.queued ? q : 0xFFFFFFFFu);
    if (k.queued) {
      ASSERT_EQ(this->calls_of(k.setup).size(), 1u);
      EXPECT_EQ(this->calls_of(k.setup)[0].edi, q);
      EXPECT_EQ(this->calls_of(k.setup)[0].ebp, o);
      EXPECT_EQ(rd16(c, q), 0);
      // The descriptor's 82 gives 2050, for code 7 as well as for the others.
      EXPECT_EQ(rd16(c, q + 8), 82 * 25);
      // Code 7 leaves the other bytes as the record's last user left them.
      const bool full = k.code != 7;
      EXPECT_EQ(rd8(c, q + 4), full ? 0 : 0xEE);
      EXPECT_EQ(rd8(c, q + 24), full ? 127 : 0xEE);  // 2050 >> 4 = 128, capped
      EXPECT_EQ(rd8(c, q + 25), full ? 0xFF : 0xEE);
      EXPECT_EQ(rd8(c, q + 26), full ? 0 : 0xEE);
      EXPECT_EQ(rd8(c, q + 34), full ? 0 : 0xEE);
      EXPECT_EQ(rd8(c, o + 113), full ? 1 : 0);
    } else {
      EXPECT_TRUE(this->calls_of(L::find_free_queued_record).empty());
    }
  }
  // Codes 10 and 11 also take queued +6 into +99; 10 more bytes after its
  // set-up.
  this->apply(11);
  // The 77 starts in descriptor byte 32, is copied to queued +6 and from there to the object's
  // +99.
  EXPECT_EQ(rd8(c, o + 99), 77);
  this->apply(10);
  // Descriptor byte 34 holds 78 and reaches this global through queued +32.
  EXPECT_EQ(get(c, L::queued_byte_32_copy), 78);
  EXPECT_EQ(rd8(c, o + 99), 77);
  EXPECT_EQ(rd8(c, o + 138), 4);
  EXPECT_EQ(rd8(c, o + ObjectRecord::flags135), 0x20);
  // Code 15 has no queued record, so the descriptor's bytes go straight into the object: 77 from
  // +32, 78 from +34 and 79 from +35.
  this->apply(15);
  EXPECT_EQ(get(c, L::descriptor_byte_32_copy), 77);
  EXPECT_EQ(rd8(c, o + 99), 77);
  EXPECT_EQ(rd8(c, o + 113), 1);
  EXPECT_EQ(rd8(c, o + 117), 78);
  EXPECT_EQ(rd8(c, o + 118), 79);
}

TYPED_TEST(MemberClass, RequestsTakeTheDescriptorsCodeAndQueuedRecordsRunOut) {
  using L = TypeParam;
  auto& c = this->t.c;
  wr8(c, this->descriptor(12) + 1, 8);
  wr8(c, this->descriptor(12) + 5, 81);
  // With the request flag set, the class code comes from the descriptor: slot code 1 is ignored
  // and code 8 runs kind_setup_25.
  put(c, L::creation_request_flag, 1);
  this->apply(1);
  EXPECT_EQ(rd8(c, this->record(4) + ObjectRecord::mode), 8);
  EXPECT_EQ(this->calls_of(L::kind_setup_25).size(), 1u);
  EXPECT_EQ(rd8(c, this->queued + 24), 126);  // 2025 >> 4
  // When no queued record is free, carry is set and the set-up is skipped, but the object is not
  // rolled back. Since apply zeroed it, the mode 8 found below was written by this failing run.
  this->no_queued_record = true;
  this->apply(1);
  EXPECT_EQ(c.cf, 1);
  EXPECT_EQ(rd32(c, this->record(4) + ObjectRecord::queued_record), 0xFFFFFFFFu);
  EXPECT_EQ(rd8(c, this->record(4) + ObjectRecord::mode), 8);
  EXPECT_TRUE(this->calls_of(L::kind_setup_25).empty());
}

// The placement point of the object in slot `slot` of the block at `block`.
template <class L>
class Placement : public Creation<L> {
 protected:
  // The tables hold values that identify their entry. Point k is (100 + k, 200 + k) relative to
  // the base (1000, 2000), the list entry is (11, 22) relative to the same base, and second side
  // record k is (3000 + k, 4000 + k) with no base added.
  Placement() {
    auto& c = this->t.c;
    put(c, L::side_base_point_x, 1000);
    put(c, L::side_base_point_y, 2000);
    constexpr u32 list = 0x00920000;
    wr16(c, list, 11);
    wr16(c, list + 2, 22);
    put(c, L::placement_list_cursor, list);
    put(c, L::current_level_number, 2);
    // Level 2's letters start at 12: "B", "C", ...
    for (u32 k = 0; k < 8; ++k) wr8(c, L::level_placement_letters + 12 + k, 'B' + k);
    // The second table mirrors the first, so "B" at index 1 becomes "E", and a lookup in the wrong
    // table gives a different point.
    for (u32 k = 0; k < 6; ++k) {
      wr8(c, L::placement_code_tables + k, 'A' + k);      // first table: same letter
      wr8(c, L::placement_code_tables + 6 + k, 'F' - k);  // second: reversed
    }
    for (u32 k = 0; k < 128; ++k) {
      wr16(c, L::placement_points + 4 * k, 100 + k);
      wr16(c, L::placement_points + 4 * k + 2, 200 + k);
    }
    for (u32 k = 0; k < 26; ++k) {
      wr16(c, L::second_side_placements + 10 * k + 2, 3000 + k);
      wr16(c, L::second_side_placements + 10 * k + 4, 4000 + k);
    }
  }
  // Places the object at `position` of the block and returns its x and y from ax and bx. The slot
  // is block plus position, 120 + 5 = 125 for instance; its class is set to `code` first, and the
  // routine must return that slot number in esi. State such as lettered_placement_count carries
  // over from one call to the next.
  std::pair<u16, u16> point(u8 block, u8 position, u8 code, u8 side = 0) {
    auto& c = this->t.c;
    put(c, L::creation_block_start, block);
    put(c, L::creation_position_code, static_cast<u8>(~position));
    put(c, L::creation_side, side);
    wr8(c, L::slot_class_table + static_cast<u8>(block + position), code);
    this->run(L::compute_placement_point);
    EXPECT_EQ(c.esi, static_cast<u8>(block + position));
    return {recomp::ax(c), recomp::bx(c)};
  }
  std::pair<i16, i16> offset() {
    return {static_cast<i16>(get(this->t.c, L::placement_offset_x)), static_cast<i16>(get(this->t.c, L::placement_offset_y))};
  }
};

TYPED_TEST_SUITE(Placement, Releases);

TYPED_TEST(Placement, TheMatrixOfSidesClassesAndLinkPlay) {
  using L = TypeParam;
  auto& c = this->t.c;
  using P = std::pair<u16, u16>;
  // Side 0 alone: class 2 on a lettered point as it is, class 4 moved by
  // (-2, -8), class 7 on the list.
  EXPECT_EQ(this->point(0, 3, 2), P(1000 + 101, 2000 + 201));  // "B" -> point 1
  EXPECT_EQ(this->offset(), std::make_pair(i16(0), i16(0)));
  // The position is 3 both times, yet the letter moves on: it is picked by
  // lettered_placement_count, which the first call raised from 0 to 1.
  EXPECT_EQ(this->point(0, 3, 4), P(1000 + 102 - 2, 2000 + 202 - 8));  // "C", the next letter
  EXPECT_EQ(this->offset(), std::make_pair(i16(-2), i16(-8)));
  EXPECT_EQ(get(c, L::lettered_placement_count), 2u);
  EXPECT_EQ(this->point(0, 3, 7), P(1011, 2022));
  EXPECT_EQ(this->offset(), std::make_pair(i16(0), i16(0)));
  // The second side alone takes its placement record i, y - 8 for 4-6.
  for (const u8 code : {2, 4, 6, 7}) {
    const bool moved = code == 4 || code == 6;
    EXPECT_EQ(this->point(120, 5, code), P(3005, 4005 - (moved ? 8 : 0))) << int{code};
  }
  // Still 2: neither the list nor the second side's own records use up a letter.
  EXPECT_EQ(get(c, L::lettered_placement_count), 2u);
  // Linked: block 120 is side 2's; sides 1 and 3 read the second code table.
  put(c, L::link_play_flag, 1);
  // Back to 0 so that the next object reads "B" again; the same is done before the side 1 case,
  // which leaves the code table as the difference.
  put(c, L::lettered_placement_count, 0);
  EXPECT_EQ(this->point(120, 5, 2, 2), P(1000 + 101, 2000 + 201));
  put(c, L::lettered_placement_count, 0);
  // "E" is point 4, so the result is (1104, 2204).
  EXPECT_EQ(this->point(60, 5, 2, 1), P(1000 + 104, 2000 + 204));  // "B" -> "E"
  // A request takes its own point.
  put(c, L::creation_request_flag, 1);
  put(c, L::creation_point_x, 77);
  put(c, L::creation_point_y, 88);
  // Called directly because a request needs no slot set up. The point is returned as given,
  // without the side's base.
  this->run(L::compute_placement_point);
  EXPECT_EQ(P(recomp::ax(c), recomp::bx(c)), P(77, 88));
}

TYPED_TEST(Placement, LetteredPointsOfLaterLevelsAndASeventhLetter) {
  using L = TypeParam;
  auto& c = this->t.c;
  // Level 43: the points from 256 bytes on.
  put(c, L::current_level_number, 43);
  wr8(c, L::level_placement_letters + 6 * 43, 'A');
  // 256 bytes are 64 points of 4 bytes each, so "A" means point 64 here instead of point 0.
  EXPECT_EQ(this->point(0, 0, 2), std::make_pair(u16(1000 + 100 + 64), u16(2000 + 200 + 64)));
  // The seventh lettered object of a side reads the next level's first
  // letter.
  put(c, L::current_level_number, 2);
  put(c, L::lettered_placement_count, 6);
  wr8(c, L::level_placement_letters + 18, 'D');
  // Level 2 starts at byte 12, and 12 + 6 = 18 is where level 3 starts. The "D" placed there is
  // point 3.
  EXPECT_EQ(this->point(0, 0, 2), std::make_pair(u16(1000 + 103), u16(2000 + 203)));
  if constexpr (!L::is_dos) {
    // The fixed lists: lettered classes take list entries too.
    put(c, L::fixed_placement_flag, 1);
    put(c, L::lettered_placement_count, 0);
    // Class 4 gets the list entry without the shift: the point stays at (1011, 2022) while the
    // offset is still reported as (-2, -8). No letter is used up.
    EXPECT_EQ(this->point(0, 0, 4), std::make_pair(u16(1011), u16(2022)));
    EXPECT_EQ(this->offset(), std::make_pair(i16(-2), i16(-8)));
    EXPECT_EQ(get(c, L::lettered_placement_count), 0u);
    // The second side keeps its own records under the fixed lists, and there the 8 is still taken
    // off y.
    EXPECT_EQ(this->point(120, 1, 4), std::make_pair(u16(3001), u16(4001 - 8)));
  }
}

}  // namespace
}  // namespace kolv
