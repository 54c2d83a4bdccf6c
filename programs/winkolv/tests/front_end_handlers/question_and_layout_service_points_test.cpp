// The service points of the load question's frame loop and of its prompt's
// text copies, and of the hot-spot layout's copy: the Windows release copies
// its list image item by item in a loop, the DOS release's rectangle copy is
// one straight run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../front_end_menus/box_fixture.h"
#include "front_end_handlers/slot_list_drawing.h"
#include "../core_services/service_point_counts.h"

namespace kolv::testing {
namespace {

// A machine of its own for each case of a table.
template <class Fixture>
struct Fresh final : Fixture {
  void TestBody() override {}
};

template <class L>
class QuestionServicePoints : public BoxFixture<L> {
 public:
  static constexpr u32 descriptions = 0x00600000;
  static constexpr u32 question = 0x00610000;
  QuestionServicePoints() {
    for (u32 i = 0; i < 10; ++i) {
      this->set_byte(L::slot_format_bytes + i, 0x32);
      this->set_byte(L::slot_level_bytes + i, i + 3);
      this->set_dword(L::slot_description_ptrs + 4 * i, descriptions + 64 * i);
    }
    this->set_dword(L::frontend_text_table + 4 * 20, question);
  }
};

template <class L>
class LoadQuestionServicePoints : public ::testing::Test {};
TYPED_TEST_SUITE(LoadQuestionServicePoints, Releases);

// The key of frame m starts its button's press, which ends the box four
// frames later; every frame before that goes back through one.
TYPED_TEST(LoadQuestionServicePoints, EveryFrameOfTheQuestionThatGoesOnPassesOne) {
  using L = TypeParam;
  for (const u8 key : {key_enter, u8{27}}) {
    for (const u32 at : {1u, 2u, 9u}) {
      SCOPED_TRACE(::testing::Message() << "key " << int{key} << " in frame " << at);
      Fresh<QuestionServicePoints<L>> h;
      h.logged(L::draw_load_prompt, "prompt");
      h.keys.assign(at - 1, 0);
      h.keys.push_back(key);
      h.put(L::selected_slot, u8{2});
      h.t.c.eax = 2;
      const std::size_t count = count_service_points_of(h, L::confirm_load_slot);
      EXPECT_FALSE(h.ran_out);
      EXPECT_EQ(h.frames, at + 4);
      EXPECT_EQ(h.t.c.cf, key == key_enter ? 1 : 0);
      expect_back_edges(count, at + 4);
    }
  }
}

// A slot without a saved game is answered at once, without a frame.
TYPED_TEST(LoadQuestionServicePoints, AnEmptySlotPassesNone) {
  using L = TypeParam;
  Fresh<QuestionServicePoints<L>> h;
  h.set_byte(L::slot_format_bytes + 4, 0xFF);
  h.t.c.eax = 4;
  EXPECT_EQ(count_service_points_of(h, L::confirm_load_slot), 0u);
  EXPECT_EQ(h.frames, 0u);
}

// The prompt copies the question's text (at most 22 characters) and the
// slot's description byte by byte: a pass per character, and the pass that
// reads the closing zero.
TYPED_TEST(LoadQuestionServicePoints, ThePromptsCopiesPassOnePerCharacter) {
  using L = TypeParam;
  struct Case {
    u32 question_length, description_length;
  };
  for (const Case& k : {Case{0, 0}, Case{1, 1}, Case{5, 12}, Case{21, 39}, Case{22, 3}, Case{30, 39}}) {
    SCOPED_TRACE(::testing::Message() << k.question_length << ", " << k.description_length);
    Fresh<QuestionServicePoints<L>> h;
    h.put(L::selected_slot, u8{1});
    h.write_string(h.question, std::string(k.question_length, 'Q'));
    h.write_string(h.descriptions + 64, std::string(k.description_length, 'd'));
    const std::size_t count = count_service_points_of(h, L::draw_load_prompt);
    // The question's copy stops at its zero or after 22 bytes.
    const u32 question_passes = std::min(k.question_length + 1, 22u);
    const u32 description_passes = k.description_length + 1;
    EXPECT_GE(count + 2, question_passes + description_passes);
    EXPECT_LE(count, question_passes + description_passes);
    EXPECT_EQ(h.text_contents.size(), 2u);
  }
}

// ---- The hot-spot layout ----

template <class L>
class LayoutServicePoints : public ::testing::Test {};
TYPED_TEST_SUITE(LayoutServicePoints, Releases);

constexpr u32 list_image_size = 2592;
constexpr u32 record_size = 28;
constexpr u32 list_end = 0xFFFFFFFFu;

// The DOS rectangles are copied without a loop; the Windows image is copied
// one record or list end a pass, for either mode and through either wrapper.
TYPED_TEST(LayoutServicePoints, TheListImageCopyPassesOnePerItem) {
  using L = TypeParam;
  struct Image {
    const char* what;
    u32 records;  // then list ends to fill the image
  };
  const Image images[] = {{"list ends only", 0}, {"records and ends", 80}, {"records but four ends", 92}};
  for (const Image& image : images) {
    for (const u8 high : {u8{0}, u8{1}}) {
      for (const recomp::Routine entry : {L::load_menu_hotspot_layout, L::refresh_menu_hotspots_on_high_resolution,
                                          L::refresh_menu_hotspots_on_low_resolution}) {
        SCOPED_TRACE(::testing::Message() << image.what << " high " << int{high} << " " << std::hex << entry.address);
        Fresh<ReleaseHarness<L>> h;
        h.put(L::high_resolution_flag, high);
        u32 items = 0;
        if constexpr (!L::is_dos) {
          const u32 source = high ? L::high_resolution_menu_hotspot_lists : L::low_resolution_menu_hotspot_lists;
          u32 at = source;
          for (u32 r = 0; r < image.records; ++r, ++items, at += record_size) {
            for (u32 k = 0; k < record_size; k += 4) h.set_dword(at + k, 0x00100010u + r + k);
          }
          for (; at < source + list_image_size; at += 4, ++items) h.set_dword(at, list_end);
        }
        const std::size_t count = count_service_points_of(h, entry);
        if constexpr (L::is_dos) {
          EXPECT_EQ(count, 0u);
        } else {
          expect_back_edges(count, items);
        }
      }
    }
  }
}

}  // namespace
}  // namespace kolv::testing
