// The slot screens' loops with the service points counted: the search for
// the first used slot, the level list's table copy, the rows of the list,
// the chooser's frames and the store screen's frames.
#include <gtest/gtest.h>

#include <initializer_list>
#include <map>

#include "../core_services/release_harness.h"
#include "display_driver/driver.h"
#include "../core_services/service_point_counts.h"

namespace kolv::testing {
namespace {

namespace kept = kept_registers;

constexpr u32 driver_slots = 0x00F00000;

template <class L>
class FirstUsedSlotServicePoints : public ReleaseHarness<L> {};
TYPED_TEST_SUITE(FirstUsedSlotServicePoints, Releases);

// One service point between two slots looked at: a used slot i costs i; with
// every slot empty all ten are looked at.
TYPED_TEST(FirstUsedSlotServicePoints, TheSearchPassesItBetweenTheSlotsItLooksAt) {
  using L = TypeParam;
  for (const int first_used : {0, 1, 4, 9, -1}) {
    SCOPED_TRACE(first_used);
    for (u32 i = 0; i < 10; ++i)
      this->set_byte(L::slot_format_bytes + i, static_cast<int>(i) < first_used || first_used < 0 ? 0xFF : 0x32);
    this->put(L::level_list_mode, 0);
    this->t.count_service_points();
    this->run(L::select_first_used_slot);
    this->t.stop_counting_service_points();
    if (first_used < 0) {
      EXPECT_EQ(this->t.c.cf, 1);
      EXPECT_GE(this->t.service_points(), 9u);
      EXPECT_LE(this->t.service_points(), 10u);
    } else {
      EXPECT_EQ(this->t.c.cf, 0);
      EXPECT_EQ(this->t.service_points(), static_cast<std::size_t>(first_used));
    }
  }
  // The level list looks at no slot.
  this->put(L::level_list_mode, 1);
  this->t.count_service_points();
  this->run(L::select_first_used_slot);
  this->t.stop_counting_service_points();
  EXPECT_EQ(this->t.service_points(), 0u);
}

class SlotChooserServicePoints : public ReleaseHarness<Dos> {
 public:
  using L = Dos;

  SlotChooserServicePoints() {
    for (const u32 k : {u32{slot::draw_image}, u32{slot::show_screen}}) {
      set_dword(L::render_driver_table + 4 * k, driver_slots + k);
      t.stub(driver_slots + k, {.kept = kept::none});
    }
    for (const recomp::Routine r : {L::draw_frontend_char, L::draw_clipped_text_font_a, L::draw_clipped_text_font_b})
      stub(r, {.body = [this](CpuState& c) { c.eax = t.calls().back().eax + 8; }, .kept = kept::none});
    put(L::language_number, 1);
    for (u32 i = 0; i < 10; ++i) set_dword(L::slot_description_ptrs + 4 * i, 0x600000);
    put(L::empty_slot_text_ptr, 0x600000);
  }
  void use_slots(std::initializer_list<u32> used) {
    for (u32 i = 0; i < 10; ++i) set_byte(L::slot_format_bytes + i, 0xFF);
    for (const u32 i : used) set_byte(L::slot_format_bytes + i, 0x32);
  }
  std::size_t count(recomp::Routine r) {
    return count_service_points_of(*this, r);
  }
};

// The table copy is one loop over 32 bytes.
TEST_F(SlotChooserServicePoints, TheLevelListTablesAreCopiedInOneLoop) {
  const std::size_t n = count(L::copy_level_list_tables);
  EXPECT_GE(n, 31u);
  EXPECT_LE(n, 32u);
}

// Four rows with the service point between them, in either mode.
TEST_F(SlotChooserServicePoints, TheListPassesItBetweenItsFourRows) {
  use_slots({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
  for (const u8 mode : {0, 1}) {
    for (const u8 top : {0, 6}) {
      SCOPED_TRACE(::testing::Message() << "mode " << int{mode} << " top " << int{top});
      put(L::level_list_mode, mode);
      put(L::chooser_top_row, top);
      put(L::chooser_selected, top + 1);
      EXPECT_EQ(count(L::draw_slot_chooser_list), 3u);
    }
  }
}

// The dialog passes one service point per frame that goes on, also on a
// frame whose finished OK press is ignored for an empty slot; Esc on frame
// k ends it after k - 1 of them. Frame and list are stubbed here, and the
// first slot is used, so that the count is the dialog's own.
TEST_F(SlotChooserServicePoints, TheDialogPassesItOncePerFrameThatGoesOn) {
  for (const recomp::Routine r :
       {L::save_menu_state, L::restore_menu_state, L::set_hotspot_list, L::run_palette_fade_step,
        L::chooser_select_previous, L::chooser_select_next, L::copy_level_list_tables, L::draw_slot_chooser_frame,
        L::draw_slot_chooser_list, L::scan_save_slots, L::draw_front_end_indicators})
    stub(r, {.kept = kept::none});
  stub(L::load_chooser_entry_text, {.body = [this](CpuState& c) { c.eax = t.calls().back().eax; },
                                    .kept = kept::all & ~kept::eax});
  u32 frames = 0, escape_at = 0, ok_on_empty_at = 0;
  stub(L::take_key_press, {.body =
                               [&frames, &escape_at](CpuState& c) {
                                 ++frames;
                                 const u16 key = frames >= escape_at ? 27 : 0;
                                 c.eax = key;
                                 c.cf = key != 0;
                               },
                           .kept = kept::none});
  // From frame `ok_on_empty_at` on the OK press has run its course on an
  // empty slot.
  stub(L::poll_hotspots, {.body =
                              [this, &frames, &ok_on_empty_at](CpuState&) {
                                if (ok_on_empty_at != 0 && frames >= ok_on_empty_at) {
                                  put(L::chooser_selected, 5);
                                  put(L::chooser_ok_state, 10);
                                }
                              },
                          .kept = kept::none});
  use_slots({0, 3});
  put(L::level_list_mode, 0);
  struct Case {
    u32 escape_at, ok_on_empty_at;
  };
  for (const Case& k : {Case{1, 0}, Case{2, 0}, Case{7, 0}, Case{2, 1}, Case{6, 2}}) {
    SCOPED_TRACE(::testing::Message() << "Esc on frame " << k.escape_at << ", OK on an empty slot from frame "
                                      << k.ok_on_empty_at);
    frames = 0;
    escape_at = k.escape_at;
    ok_on_empty_at = k.ok_on_empty_at;
    put(L::chooser_ok_state, 0);
    EXPECT_EQ(count(L::run_slot_chooser), k.escape_at - 1);
    EXPECT_EQ(frames, k.escape_at);
    EXPECT_EQ(t.c.cf, 1);
  }
}

// The store screen with every callee a stub: one service point per frame
// that goes on, none after the frame that ends it.
class SlotStoreServicePoints : public ReleaseHarness<Dos> {
 public:
  using L = Dos;

  SlotStoreServicePoints() {
    set_dword(L::render_driver_table + 4 * 20, driver_slots + 20);
    set_dword(L::render_driver_table + 4 * slot::show_screen, driver_slots + slot::show_screen);
    t.stub(driver_slots + 20, {.kept = kept::none});
    t.stub(driver_slots + slot::show_screen, {.kept = kept::none});
    stub(L::wait_display_frames, {.kept = kept::all & ~kept::ecx});
    for (recomp::Routine r :
         {L::copy_page_through_driver, L::blit_to_banked_svga, L::scan_temp_save_slots, L::load_chooser_entry_text,
          L::draw_menu_highlight, L::run_palette_fade_step, L::draw_menu_page_107e46c, L::draw_menu_item_text,
          L::draw_menu_page_107ea19, L::draw_menu_page_107eb06, L::menu_select_previous, L::menu_select_next,
          L::stop_all_music_sequences_dos, L::stop_all_sound_effects_dos, L::release_all_music_sequences_dos,
          L::release_all_sound_requests, L::write_event_log_file, L::play_level_sound, L::start_level_music,
          L::start_selected_music, L::select_music_section_dos, L::move_game_file_into_slot, L::play_prepared_music})
      stub(r, {.kept = kept::none});
    stub(L::set_hotspot_list);
    stub(L::set_game_screen_hotspots);
    stub(L::check_slot_choice, {.body = [](CpuState& c) { c.cf = 0; }, .kept = kept::none});
    stub(L::take_key_press, {.body = [this](CpuState& c) {
                               ++frames;
                               const u16 pressed = frames == key_frame ? key : 0;
                               c.eax = pressed;
                               c.cf = pressed != 0;
                             },
                             .kept = kept::none});
    stub(L::poll_hotspots, {.kept = kept::none});
    put(L::keyboard_block_offset, 0x40);
  }
  u32 frames = 0, key_frame = 0;
  u16 key = 0;
};

TEST_F(SlotStoreServicePoints, TheScreenPassesItOncePerFrameThatGoesOn) {
  struct Case {
    u16 key;
    u32 frame;
    bool moved;
  };
  // Esc cancels and Enter takes the slot, each on the frame it comes.
  const Case cases[] = {{0x011B, 1, false}, {0x011B, 4, false}, {0x1C0D, 1, true}, {0x1C0D, 9, true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << k.key << std::dec << " on frame " << k.frame);
    t.forget_calls();
    frames = 0;
    key_frame = k.frame;
    key = k.key;
    t.count_service_points();
    run(L::run_slot_store_screen);
    t.stop_counting_service_points();
    EXPECT_EQ(frames, k.frame);
    EXPECT_EQ(t.service_points(), k.frame - 1);
    EXPECT_EQ(calls_of(L::move_game_file_into_slot).size(), k.moved ? 1u : 0u);
  }
}

}  // namespace
}  // namespace kolv::testing
