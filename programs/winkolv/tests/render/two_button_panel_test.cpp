/*
 * Checks the loader that reads a panel and its picture from an archive under names that depend on
 * the language. The archive routine is a stub that notes the entry name it was given and hands
 * back the next prepared answer, and the error exit is a stub too. A test therefore sets the
 * language and the answers, runs the loader and looks at the names, the registers and whether the
 * error exit was reached.
 */
#include <string>
#include <vector>

#include "render_fixture.h"

namespace kolv {
namespace {

template <class L>
class TwoButtonPanel : public RenderHarness<L> {
 public:
  std::vector<i32> results;  // archive_open's answers, in turn
  std::vector<std::string> entries;
  TwoButtonPanel() {
    // The leading X is a placeholder, which the loader overwrites in guest memory with the letter
    // of the language.
    write_text(L::two_button_panel_entry_name, "XPANEL.D");
    write_text(L::two_button_picture_entry_name, "XPANEL.LBM");
    write_text(L::two_button_archive_name, "DATA.ARC");
    write_text(L::language_file_letters, "?EGFIS");
    this->stub(L::archive_open, {.body = [this](CpuState& c) {
                                   const auto& k = this->t.calls().back();
                                   // Read during the call, since the name is changed in place and
                                   // a later look could find another letter. A call without a
                                   // prepared answer makes at() throw.
                                   entries.push_back(read_text(k.ebx));
                                   c.eax = static_cast<u32>(results.at(entries.size() - 1));
                                 },
                                 .kept = kept::all & ~kept::eax});
    this->stub(L::data_file_error_exit);
  }
  void write_text(u32 at, const std::string& s) {
    // Runs one step past the text to write the terminating zero that read_text stops at.
    for (std::size_t i = 0; i <= s.size(); ++i) this->set_byte(at + static_cast<u32>(i), i < s.size() ? s[i] : 0);
  }
  std::string read_text(u32 at) {
    std::string s;
    for (u8 b; (b = this->byte(at + static_cast<u32>(s.size()))) != 0;) s.push_back(static_cast<char>(b));
    return s;
  }
};
TYPED_TEST_SUITE(TwoButtonPanel, Releases);

TYPED_TEST(TwoButtonPanel, BothEntriesAreReadInTheGamesLanguage) {
  using L = TypeParam;
  const char letters[] = "?EGFIS";
  // The language number indexes the letters directly, so 1 gives E and 5 gives S, and the question
  // mark at 0 is not used. The names are not reset between rounds: each run has to replace the
  // letter left by the one before.
  for (u8 language = 1; language <= 5; ++language) {
    SCOPED_TRACE(int{language});
    this->t.forget_calls();
    this->entries.clear();
    this->results = {8848, 0};  // an empty picture still counts as read
    this->put(L::language_number, language);
    this->run(L::load_two_button_panel_files);
    const std::string p = std::string(1, letters[language]) + "PANEL.D";
    const std::string q = std::string(1, letters[language]) + "PANEL.LBM";
    EXPECT_EQ(this->entries, (std::vector<std::string>{p, q}));
    const auto reads = this->calls_of(L::archive_open);
    ASSERT_EQ(reads.size(), 2u);
    EXPECT_EQ(reads[0].eax, L::two_button_archive_name);
    EXPECT_EQ(reads[0].ecx, L::two_button_panel);
    EXPECT_EQ(reads[0].edx, 8u);
    EXPECT_EQ(reads[0].return_address, L::two_button_panel_read_return);
    EXPECT_EQ(reads[1].ebx, L::two_button_picture_entry_name);
    EXPECT_EQ(reads[1].ecx, L::two_button_picture);
    EXPECT_EQ(reads[1].return_address, L::two_button_picture_read_return);
    EXPECT_TRUE(this->calls_of(L::data_file_error_exit).empty());
    EXPECT_EQ(this->t.c.eax, 0u);
  }
}

TYPED_TEST(TwoButtonPanel, AnEntryLargerThanItsBufferStillCountsAsRead) {
  using L = TypeParam;
  this->put(L::language_number, 1);
  // Each answer is one more than the buffer holds. The loader tests only for a negative answer,
  // and eax returns the second one unchanged.
  this->results = {8849, 16385};
  this->run(L::load_two_button_panel_files);
  EXPECT_EQ(this->entries.size(), 2u);
  EXPECT_TRUE(this->calls_of(L::data_file_error_exit).empty());
  EXPECT_EQ(this->t.c.eax, 16385u);
}

TYPED_TEST(TwoButtonPanel, AFailedReadTakesTheDataErrorPath) {
  using L = TypeParam;
  struct Case {
    const char* name;
    std::vector<i32> results;
    std::size_t reads;
  };
  // A failed panel ends the loading before the picture is asked for, hence one read. The answer -4
  // shows that negative values other than -1 count as failures too.
  const Case cases[] = {{"panel fails", {-1, 0}, 1}, {"picture fails", {100, -4}, 2}};
  this->put(L::language_number, 1);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    this->t.forget_calls();
    this->entries.clear();
    this->results = k.results;
    // Uses the machine's own run, because this path leaves through the error exit and not through
    // the loader's normal end.
    this->t.run(L::load_two_button_panel_files.address);
    EXPECT_EQ(this->entries.size(), k.reads);
    // Reached by a jump: the error path finds the loader's own return
    // address on the stack.
    const auto exits = this->calls_of(L::data_file_error_exit);
    ASSERT_EQ(exits.size(), 1u);
    EXPECT_EQ(exits[0].return_address, recomp::testing::sentinel_return_address);
    EXPECT_EQ(this->calls().back(), L::data_file_error_exit.address);
  }
}

}  // namespace
}  // namespace kolv
