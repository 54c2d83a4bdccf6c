// The full-screen picture loader (the calls with their registers, the path
// category, the failures that leave through the data error exit) and the
// front end's hexadecimal number text.
#include <string>
#include <vector>

#include "../core_services/release_harness.h"

namespace kolv::testing {
namespace {

// Recognisable addresses that the stubs and checks compare as numbers; no name or file is stored
// there.
constexpr u32 picture_name = 0x00E00000;
constexpr u32 file_block = 0x00D00000;
constexpr u32 callers_ebp = 0x0BADCAFE;

template <class L>
class Machine : public ReleaseHarness<L> {
 public:
  void TestBody() override {}
};

// Runs the real loader over stubbed callees. A test chooses which step fails, and the failure
// reaches the loader in the carry flag.
template <class L>
class PictureLoader : public ReleaseHarness<L> {
 public:
  void TestBody() override {}
  PictureLoader() {
    // The block's address comes back through a variable in memory rather than a register, so the
    // stub has to write it for the loader to pass on.
    this->stub(L::allocate_file_block,
               {.body = [this](CpuState&) { this->put(L::file_block_address, file_block); },
                .kept = kept_registers::ebp});
    // The mode is sampled during the call, because its value after the run would not prove what
    // the opening saw. This stub also spoils EBP, so the loader must restore it.
    this->stub(L::open_data_file, {.body =
                                       [this](CpuState& c) {
                                         mode_at_open = this->get(L::open_data_file_mode);
                                         c.cf = open_fails;
                                       },
                                   .kept = kept_registers::none});
    // The other callees keep EBP: the loader saves it around the file's
    // opening only.
    this->stub(L::decode_ilbm_picture, {.body = [this](CpuState& c) { c.cf = decode_fails; },
                                        .kept = kept_registers::ebp});
    this->stub(L::release_memory_block, {.body = {}, .kept = kept_registers::ebp});
    // The stub returns, so the run can finish and the test can look at the log after a failure.
    this->stub(L::fatal_error_exit, {.body = {}, .kept = kept_registers::none});
    // Starts at 1 so that the 0 seen at the opening shows the loader's own write.
    this->put(L::open_data_file_mode, 1);
  }
  void load() {
    this->t.c.edx = picture_name;
    this->t.c.ebp = callers_ebp;
    this->run(L::load_lbm_picture);
  }
  // The stubs read these through the fixture when they are called, so a test may set them after
  // construction and before load().
  bool open_fails = false, decode_fails = false;
  // Neither mode used here, so it shows when no opening took place.
  u8 mode_at_open = 0xFF;
};

template <class L>
class PictureLoaderTest : public ::testing::Test {};
TYPED_TEST_SUITE(PictureLoaderTest, Releases);

TYPED_TEST(PictureLoaderTest, ReadsDecodesAndFreesThePictureFromItsPathCategory) {
  using L = TypeParam;
  // 0x80 checks that any nonzero flag counts, not just 1.
  for (const u8 flag : {0, 1, 0x80}) {
    SCOPED_TRACE(int(flag));
    PictureLoader<L> h;
    h.put(L::picture_category_8_flag, flag);
    h.load();
    EXPECT_EQ(h.calls(), (std::vector<u32>{L::allocate_file_block.address, L::open_data_file.address,
                                            L::decode_ilbm_picture.address, L::release_memory_block.address}));
    EXPECT_EQ(h.calls_of(L::allocate_file_block)[0].ebx, 4304u);
    const StubCall open = h.calls_of(L::open_data_file)[0];
    EXPECT_EQ(open.edx, picture_name);
    EXPECT_EQ(open.ebx, file_block);
    // The path category travels in EBP, 8 with the flag set and 3 without, and so displaces the
    // caller's value for the length of this call.
    EXPECT_EQ(open.ebp, flag != 0 ? 8u : 3u);
    EXPECT_EQ(h.mode_at_open, 0);
    const StubCall decode = h.calls_of(L::decode_ilbm_picture)[0];
    EXPECT_EQ(decode.esi, file_block);
    EXPECT_EQ(decode.edi, L::base_palette);
    // The caller must get its own EBP back although the category was passed in it.
    EXPECT_EQ(h.t.c.ebp, callers_ebp);
  }
}

TYPED_TEST(PictureLoaderTest, AMissingOrUndecodablePictureLeavesThroughTheDataErrorExit) {
  using L = TypeParam;
  // Exactly one step fails in each pass. The calls stop there: a missing file is not decoded, and
  // release_memory_block is called on neither path before the exit.
  for (const bool missing : {true, false}) {
    SCOPED_TRACE(missing ? "missing" : "undecodable");
    PictureLoader<L> h;
    h.open_fails = missing;
    h.decode_fails = !missing;
    h.load();
    std::vector<u32> expected{L::allocate_file_block.address, L::open_data_file.address};
    if (!missing) expected.push_back(L::decode_ilbm_picture.address);
    expected.push_back(L::fatal_error_exit.address);
    EXPECT_EQ(h.calls(), expected);
    // Entered by a jump: the exit would return to the loader's caller.
    EXPECT_EQ(h.calls_of(L::fatal_error_exit)[0].return_address, recomp::testing::sentinel_return_address);
    // EBP already holds the caller's value when the exit is entered, so the loader has to restore
    // it before it acts on the opening's carry flag.
    EXPECT_EQ(h.calls_of(L::fatal_error_exit)[0].ebp, callers_ebp);
  }
}

TYPED_TEST(PictureLoaderTest, HexTextHasCxUpperCaseDigitsAndAZero) {
  using L = TypeParam;
  struct Case {
    u32 edx, ecx;
    std::string text;
  };
  // CX gives the number of digits, taken from the low end of DX: 0x02F8 with 2 gives "F8". DX has
  // four digits, so a longer text is filled with zeros on the left: 0xBEEF with 6 gives "00BEEF".
  // A count of 12 is cut to 8.
  const Case cases[] = {
      {0x02F8, 3, "2F8"},       {0x02F8, 2, "F8"},  // higher digits dropped
      {0x03F8, 4, "03F8"},      {0xABCD, 4, "ABCD"}, {0x1234FEDC, 4, "FEDC"},  // DX only
      {0x000A, 1, "A"},         {0x0009, 1, "9"},    {0x0010, 1, "0"},
      {0xBEEF, 0x00010006, "00BEEF"},               // CX only
      {0x03F8, 0, ""},                               // only the zero byte
      {0xBEEF, 12, "0000BEEF"},                      // the buffer's 8 characters at most
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << k.edx << " " << k.ecx);
    Machine<L> h;
    // The filler reaches beyond the longest result, which is 8 characters and the zero byte, so a
    // write past the end shows up.
    for (u32 i = 0; i < 12; ++i) h.set_byte(L::number_text + i, '*');
    h.t.poison_registers();
    h.t.c.edx = k.edx;
    h.t.c.ecx = k.ecx;
    const CpuState before = h.t.c;
    h.run(L::format_hex_16_a_to_f);
    std::string text;
    for (u32 i = 0; i < k.text.size(); ++i) text += static_cast<char>(h.byte(L::number_text + i));
    EXPECT_EQ(text, k.text);
    EXPECT_EQ(h.byte(L::number_text + k.text.size()), 0);
    // The byte after the terminator must still be filler: the routine writes the digits and one
    // zero, and doesn't clear the rest of the buffer.
    EXPECT_EQ(h.byte(L::number_text + k.text.size() + 1), '*');
    h.expect_registers_kept(before);
  }
}

}  // namespace
}  // namespace kolv::testing
