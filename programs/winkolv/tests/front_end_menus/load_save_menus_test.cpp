// The load and save menus over a small slot folder: the real saved-game
// writer and reader work on the fixture's disk, the slot headers are read
// from that disk by a stand-in of the header scan, and the drawing, the boxes
// and the level's set-up are recording stubs.
#include <deque>
#include <functional>
#include <string>

#include "../saved_games/saved_games_fixture.h"
#include "front_end_menus/load_save_steps.h"

namespace kolv::testing {
namespace {

constexpr u32 description_texts = 0x35000000u;
constexpr u32 default_description = 0x35001000u;
constexpr u8 escape = 27, enter = 13, quit = 'q';
constexpr u32 slot_header_size = 43;
constexpr u32 description_size = 40;

template <class L>
class MenuFixture : public SavedGameFixture<L> {
 public:
  using SavedGameFixture<L>::t;
  using SavedGameFixture<L>::put;
  using SavedGameFixture<L>::get;

  MenuFixture() {
    for (const u32 k : {static_cast<u32>(slot::draw_image), static_cast<u32>(slot::show_screen)}) {
      this->set_dword(L::render_driver_table + 4 * k, slot_stub_base + k);
      t.stub(slot_stub_base + k);
    }
    for (u32 i = 0; i < 10; ++i) this->set_dword(description_pointers() + 4 * i, description_texts + 64 * i);
    this->set_name(default_description, "A saved game");
    put(L::default_description_ptr, default_description);
    put(L::music_on_flag, 0);

    // The header scan: a slot is used when its file holds a whole header;
    // its description comes from the file.
    this->stub(L::read_slot_headers, {.body = [this](CpuState&) {
                 ++header_reads;
                 for (u32 i = 0; i < 10; ++i) {
                   const auto f = this->disk.find("SLOT" + std::to_string(i) + ".SAV");
                   const bool whole = f != this->disk.end() && f->second.size() >= slot_header_size;
                   this->set_byte(L::slot_format_bytes + i, whole ? f->second[0] : 0xFF);
                   if (whole)
                     for (u32 k = 0; k < description_size; ++k)
                       this->set_byte(description_texts + 64 * i + k, f->second[1 + k]);
                 }
               }});
    // The list entry: the slot's description, or the empty-slot text.
    this->stub(L::fetch_list_entry_text, {.body = [this](CpuState& c) {
                 const u32 slot = t.calls().back().eax & 0xFF;
                 const bool used = this->byte(L::slot_format_bytes + slot) != 0xFF;
                 std::string text = used ? this->name_at(description_texts + 64 * slot) : "Empty Slot";
                 this->set_name(L::description_buffer, text.substr(0, 15));
               }});
    this->stub(L::read_menu_key, {.body = [this](CpuState& c) {
                 u16 key = 0;
                 if (!keys.empty()) key = keys.front(), keys.pop_front();
                 recomp::set_ax(c, key);
                 c.cf = key != 0;
                 ++frames;
                 if (frames > 200) ADD_FAILURE() << "the screen did not end";
                 if (frames > 200) put(L::menu_exit_request, 1);
               }});
    // The frame drawing counts a pressed button down by one.
    this->stub(L::draw_menu_highlight, {.body = [this](CpuState&) {
                 for (const auto g : {L::left_button_countdown, L::right_button_countdown}) {
                   const u8 v = get(g);
                   if (v > 1) put(g, static_cast<u8>(v - 1));
                 }
               }});
    this->stub(L::poll_hotspots, {.body = [this](CpuState&) {
                 if (!pointer.empty()) {
                   if (pointer.front()) pointer.front()();
                   pointer.pop_front();
                 }
               }});
    this->stub(L::slot_cursor_down, {.body = [this](CpuState&) { move_cursor(1); }});
    this->stub(L::slot_cursor_up, {.body = [this](CpuState&) { move_cursor(-1); }});
    this->stub(L::slot_cursor_down_one, {.body = [this](CpuState&) { move_cursor(1); }});
    this->stub(L::slot_cursor_up_one, {.body = [this](CpuState&) { move_cursor(-1); }});
    this->stub(L::menu_input_loop, {.body = [this](CpuState& c) { c.cf = quit_answer; }});
    this->stub(L::confirm_load_slot, {.body = [this](CpuState& c) { c.cf = load_answer; },
                                      .kept = kept_registers::none});
    this->stub(L::confirm_overwrite_slot,
               {.body = [this](CpuState& c) {
                  const u32 slot = t.calls().back().eax & 0x0F;
                  c.cf = this->byte(L::slot_format_bytes + slot) != 0xFF && !overwrite_answer;
                },
                .kept = kept_registers::none});
    if constexpr (!L::is_dos) this->stub(L::is_ctrl_down, {.body = [this](CpuState& c) { c.eax = ctrl_down; },
                                                          .kept = kept_registers::none});
    for (recomp::Routine r : screen_callees()) this->stub(r);
  }

  // The routines the screens call that the test only records.
  static std::vector<recomp::Routine> screen_callees() {
    std::vector<recomp::Routine> r = {
        L::load_menu_hotspot_layout, L::set_hotspot_list, L::run_palette_fade_step, L::draw_save_slot_list,
        L::draw_string, L::draw_menu_item_text, L::edit_slot_description_key, L::draw_text_cursor,
        L::fade_out_to_black, L::switch_to_low_resolution, L::switch_to_high_resolution, L::show_picture_screen,
        L::play_level_sound, L::start_level_music, L::restart_menu_music, L::set_black_palette,
        L::adjust_camera_for_display_mode, L::close_info_panel, L::deselect_current_object, L::clear_tracked_object,
        L::select_level_string, L::reset_mover_pool, L::load_level_graphics, L::clear_span_table,
        L::init_view_row_tables, L::build_map_overview_image, L::reset_render_state, L::fade_in_palette,
        L::build_palette_shade_tables, L::build_shade_table, L::menu_input_loop_ok, L::prepare_save_slots};
    if constexpr (L::is_dos) {
      r.insert(r.end(), {L::stop_music_sequence_dos, L::stop_all_music_sequences_dos, L::stop_all_sound_effects_dos,
                         L::release_all_music_sequences_dos, L::release_all_sound_requests,
                         L::select_music_section_dos, L::play_music_sequence_dos});
    } else {
      r.insert(r.end(), {L::stop_and_unload_music, L::stop_all_sound_effects_win, L::release_all_sound_buffers,
                         L::select_music_section_win, L::play_selected_music_win, L::empty_shim_42122d});
    }
    return r;
  }

  static constexpr u32 description_pointers() {
    if constexpr (L::is_dos)
      return L::slot_description_ptrs;
    else
      return L::saved_game_names;
  }

  void move_cursor(int step) {
    const int s = get(L::selected_slot) + step;
    if (s >= 0 && s <= 9) put(L::selected_slot, static_cast<u8>(s));
  }

  // Runs a screen; true when it came back with CF = 1 (backed out). The
  // general registers come back as they went in.
  bool run_screen(recomp::Routine screen) {
    frames = 0;
    t.poison_registers();
    const CpuState before = t.c;
    this->run(screen);
    this->expect_registers_kept(before);
    return t.c.cf != 0;
  }

  // The addresses called since the last forget, those of `only` alone.
  std::vector<u32> calls_among(const std::vector<recomp::Routine>& only) const {
    std::vector<u32> out;
    for (const StubCall& call : t.calls())
      for (const recomp::Routine& r : only)
        if (call.address == r.address) out.push_back(call.address);
    return out;
  }
  std::size_t shown_frames() const {
    std::size_t n = 0;
    for (const StubCall& call : t.calls()) n += call.address == slot_stub_base + slot::show_screen;
    return n;
  }
  std::string file_description(u32 slot) {
    const std::vector<u8>& f = this->disk.at("SLOT" + std::to_string(slot) + ".SAV");
    std::string s;
    for (u32 k = 1; k <= description_size && f[k] != 0; ++k) s += static_cast<char>(f[k]);
    return s;
  }
  u8 load_choice() {
    if constexpr (L::is_dos)
      return get(L::chosen_slot);
    else
      return get(L::saved_game_slot);
  }
  // The last-key entry of the keyboard layer, which a question box's key
  // leaves behind.
  void press_last_key() {
    if constexpr (L::is_dos)
      recomp::wr16(t.c, L::keyboard_last_key + get(L::keyboard_block_offset), 0x1C0D);
    else
      put(L::last_key_character, 13);
  }
  u32 last_key() {
    if constexpr (L::is_dos)
      return recomp::rd16(t.c, L::keyboard_last_key + get(L::keyboard_block_offset));
    else
      return get(L::last_key_character);
  }

  std::deque<u16> keys;
  std::deque<std::function<void()>> pointer;
  int frames = 0;
  int header_reads = 0;
  bool quit_answer = false, load_answer = true, overwrite_answer = true;
  u32 ctrl_down = 0;
};

template <class L>
class LoadSaveMenus : public MenuFixture<L> {};
TYPED_TEST_SUITE(LoadSaveMenus, Releases);

// A game saved into a free slot from the save menu comes back whole through
// the load menu, which opens on that slot; both menus read the headers
// afresh, ignore the keys of their first two frames and do not show them.
TYPED_TEST(LoadSaveMenus, SaveThenLoadThroughTheMenusRestoresTheGame) {
  using L = TypeParam;
  this->fill_game_state(7);
  const std::vector<u8> saved = this->snapshot();
  // Esc and Enter in the first two frames are dropped; then down twice and
  // Enter on slot 2, which is free, so no question is asked.
  this->keys = {escape, enter, 80 << 8, 80 << 8, enter};
  EXPECT_FALSE(this->run_screen(L::save_game_menu));
  EXPECT_EQ(this->header_reads, 1);
  EXPECT_EQ(this->shown_frames(), 2u);
  ASSERT_TRUE(this->disk.contains("SLOT2.SAV"));
  // The untouched empty-slot text is replaced by the default description.
  EXPECT_EQ(this->file_description(2), "A saved game");
  EXPECT_EQ(this->get(L::save_description_ptr), default_description);
  EXPECT_EQ(this->count(L::prepare_save_slots), 0u);

  u8 code_text[8], display[4];
  for (u32 i = 0; i < 8; ++i) code_text[i] = this->byte(L::saved_code_text + i);
  for (u32 i = 0; i < 4; ++i) display[i] = this->byte(L::high_resolution_flag.address + i);
  this->scramble();
  this->t.forget_calls();
  // The slot search answers with the list's first line (slot 0 here); the
  // cursor goes down to the saved game.
  this->keys = {0, 0, 80 << 8, 80 << 8, enter};
  EXPECT_FALSE(this->run_screen(L::load_game_screen));
  EXPECT_EQ(this->header_reads, 2);
  EXPECT_EQ(this->get(L::selected_slot), 2);
  // The reader puts the code text and the display mode aside for the
  // session code; the rest of the game is back as it was saved.
  for (u32 i = 0; i < 8; ++i) {
    EXPECT_EQ(this->byte(L::loaded_text_scratch + i), code_text[i]);
    this->set_byte(L::saved_code_text + i, code_text[i]);
  }
  for (u32 i = 0; i < 4; ++i) {
    EXPECT_EQ(this->byte(L::high_resolution_flag_copy.address + i), display[i]);
    this->set_byte(L::high_resolution_flag.address + i, display[i]);
  }
  EXPECT_EQ(this->snapshot(), saved);
  ASSERT_EQ(this->calls_of(L::confirm_load_slot).size(), 1u);
  EXPECT_EQ(this->calls_of(L::confirm_load_slot)[0].eax & 0xFF, 2u);
  EXPECT_EQ(this->load_choice(), 2);
  EXPECT_EQ(this->shown_frames(), 2u);  // Enter took the load path before its frame was shown
}

// The load's set-up after the reader, in order; the display drops to
// 320 x 200 for the picture only when it runs at 640 x 480 and comes back
// after the load; the music is started only when it is on.
TYPED_TEST(LoadSaveMenus, TheLevelIsSetUpAgainAfterTheLoad) {
  using L = TypeParam;
  this->fill_game_state(3);
  this->keys = {0, 0, enter};
  ASSERT_FALSE(this->run_screen(L::save_game_menu));
  for (const bool high : {false, true}) {
    for (const bool music : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "high " << high << " music " << music);
      this->put(L::high_resolution_flag, high ? 1 : 0);
      this->put(L::music_on_flag, music ? 1 : 0);
      this->put(L::music_resume_section, 4);
      this->t.forget_calls();
      this->keys = {0, 0, enter};
      EXPECT_FALSE(this->run_screen(L::load_game_screen));
      // The reader runs between the picture and the sound (it is no stub).
      std::vector<u32> expected = {L::fade_out_to_black.address};
      if (high) expected.push_back(L::switch_to_low_resolution.address);
      expected.insert(expected.end(), {L::show_picture_screen.address, L::play_level_sound.address});
      if (music) {
        expected.insert(expected.end(), {L::start_level_music.address, L::restart_menu_music.address,
                                         (L::is_dos ? L::select_music_section_dos : L::select_music_section_win).address});
      }
      expected.push_back(L::set_black_palette.address);
      if (high) expected.push_back(L::switch_to_high_resolution.address);
      const std::vector<recomp::Routine> after = {
          L::adjust_camera_for_display_mode, L::close_info_panel, L::deselect_current_object, L::clear_tracked_object,
          L::select_level_string, L::reset_mover_pool, L::load_level_graphics, L::clear_span_table,
          L::init_view_row_tables, L::build_map_overview_image, L::reset_render_state, L::fade_in_palette,
          L::build_palette_shade_tables, L::build_shade_table};
      for (const auto& r : after) expected.push_back(r.address);
      std::vector<recomp::Routine> watched = {
          L::fade_out_to_black, L::switch_to_low_resolution, L::show_picture_screen, L::play_level_sound,
          L::start_level_music, L::restart_menu_music, L::is_dos ? L::select_music_section_dos : L::select_music_section_win,
          L::set_black_palette, L::switch_to_high_resolution};
      watched.insert(watched.end(), after.begin(), after.end());
      const std::vector<u32> seen = this->calls_among(watched);
      EXPECT_EQ(seen, expected);
      EXPECT_EQ(this->get(L::picture_skip_fade_flag), 0);
      const auto fade_in = this->calls_of(L::fade_in_palette);
      ASSERT_EQ(fade_in.size(), 1u);
      EXPECT_EQ(fade_in[0].esi, L::reference_palette);
      EXPECT_EQ(fade_in[0].eax & 0xFFFF, 0x100u);
      EXPECT_EQ(this->calls_of(L::build_palette_shade_tables)[0].esi, L::palette_buffer);
      if (music) {
        if constexpr (L::is_dos) {
          const auto s = this->calls_of(L::select_music_section_dos);
          ASSERT_EQ(s.size(), 1u);
          EXPECT_EQ(s[0].edx, this->get(L::music_resume_section));  // as the saved game left it
          EXPECT_EQ(s[0].ebx, 1u);
          EXPECT_EQ(s[0].eax, 0u);
        } else {
          const auto s = this->calls_of(L::select_music_section_win);
          ASSERT_EQ(s.size(), 1u);
          EXPECT_EQ(s[0].arguments[0], 0u);
          EXPECT_EQ(s[0].arguments[1], this->get(L::music_resume_section));  // as the saved game left it
          EXPECT_EQ(s[0].arguments[2], 1u);
        }
      }
    }
  }
}

// The slot the load menu opens on and the first line of its list, from what
// the slot search answers; with no used slot the list starts at its top.
TYPED_TEST(LoadSaveMenus, TheLoadMenuOpensOnTheSlotTheSearchGives) {
  using L = TypeParam;
  const struct {
    int answer;  // -1: no used slot (CF = 1)
    u8 selected, first_shown;
  } cases[] = {{-1, 0, 0}, {0, 0, 0}, {3, 3, 0}, {4, 4, 4}, {6, 6, 6}, {7, 7, 6}, {9, 9, 6}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.answer);
    this->stub(L::find_first_used_slot, {.body = [&k](CpuState& c) {
                 c.cf = k.answer < 0;
                 recomp::set_al(c, k.answer < 0 ? 10 : k.answer);
               },
                                         .kept = kept_registers::none});
    this->put(L::selected_slot, 5);
    this->t.forget_calls();
    this->keys = {0, 0, escape};
    EXPECT_TRUE(this->run_screen(L::load_game_screen));
    EXPECT_EQ(this->get(L::selected_slot), k.selected);
    EXPECT_EQ(this->get(L::first_shown_slot), k.first_shown);
    ASSERT_EQ(this->calls_of(L::fetch_list_entry_text).size(), 1u);
    EXPECT_EQ(this->calls_of(L::fetch_list_entry_text)[0].eax & 0xFF, k.selected);
  }
}

// With the game's slot search the screen starts on the first line that the
// search leaves the list at: the first used slot when it is 0, 6 or above,
// the line the list was at for slots 3-5.
TYPED_TEST(LoadSaveMenus, TheGamesSlotSearchGivesTheFirstShownLine) {
  using L = TypeParam;
  const struct {
    int used;
    u8 shown_before, selected;
  } cases[] = {{-1, 3, 0}, {0, 3, 0}, {2, 5, 0}, {4, 5, 5}, {8, 0, 6}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.used);
    this->disk.clear();
    if (k.used >= 0) this->disk["SLOT" + std::to_string(k.used) + ".SAV"] = std::vector<u8>(slot_header_size, 7);
    this->put(L::first_shown_slot, k.shown_before);
    this->keys = {0, 0, escape};
    EXPECT_TRUE(this->run_screen(L::load_game_screen));
    EXPECT_EQ(this->get(L::selected_slot), k.selected);
  }
}

// The ways out of both screens: Esc and the cancel button back out (CF = 1)
// and put the main menu's hot spots back; an exit request and a confirmed
// quit box close the front end (CF = 0). A click goes through the button's
// countdown; Esc acts in its own frame.
TYPED_TEST(LoadSaveMenus, BothScreensLeaveByEscButtonsExitRequestAndQuit) {
  using L = TypeParam;
  struct Case {
    const char* name;
    std::deque<u16> keys;
    bool click_cancel, exit_request, quit_answer;
    bool backed_out, quit_confirmed;
    int frames;
  } cases[] = {
      {"esc", {0, 0, escape}, false, false, false, true, false, 3},
      {"cancel button", {}, true, false, false, true, false, 7},
      {"exit request", {}, false, true, false, false, false, 3},
      {"quit confirmed", {0, 0, quit}, false, false, true, false, true, 3},
      {"quit declined, then esc", {0, 0, quit, escape}, false, false, false, true, false, 4},
  };
  for (const recomp::Routine screen : {L::load_game_screen, L::save_game_menu}) {
    for (const Case& k : cases) {
      SCOPED_TRACE(::testing::Message() << std::hex << screen.address << " " << k.name);
      this->t.forget_calls();
      this->keys = k.keys;
      this->quit_answer = k.quit_answer;
      this->ctrl_down = 1;
      this->put(L::quit_confirmed_flag, 7);
      this->pointer.clear();
      if (k.click_cancel) this->pointer = {[this] { this->put(L::left_button_countdown, 5); }};
      if (k.exit_request) this->pointer = {[this] { this->put(L::menu_exit_request, 1); }};
      EXPECT_EQ(this->run_screen(screen), k.backed_out);
      EXPECT_EQ(this->frames, k.frames);
      if (k.quit_answer || k.keys.size() > 3) {
        EXPECT_EQ(this->get(L::quit_confirmed_flag), k.quit_confirmed ? 1 : 0);
      }
      const auto lists = this->calls_of(L::set_hotspot_list);
      ASSERT_FALSE(lists.empty());
      EXPECT_EQ(lists.back().esi, load_save::main_menu_list<L>());
      EXPECT_EQ(this->count(L::save_game) + this->count(L::load_game), 0u);
    }
  }
}

// A plain "q" opens the quit box in the DOS release only; the Windows
// release needs a Control key held.
TYPED_TEST(LoadSaveMenus, PlainQOpensTheQuitBoxOnlyInTheDosRelease) {
  using L = TypeParam;
  for (const recomp::Routine screen : {L::load_game_screen, L::save_game_menu}) {
    this->t.forget_calls();
    this->ctrl_down = 0;
    this->quit_answer = true;
    this->keys = {0, 0, quit, escape};
    const bool backed_out = this->run_screen(screen);
    EXPECT_EQ(this->count(L::menu_input_loop), L::is_dos ? 1u : 0u);
    EXPECT_EQ(backed_out, !L::is_dos);
  }
}

// With the session's hand-over mode the chosen slot goes to the session code
// without a question and without a load.
TYPED_TEST(LoadSaveMenus, HandOverModeStoresTheSlotWithoutLoading) {
  using L = TypeParam;
  this->disk["SLOT5.SAV"] = std::vector<u8>(slot_header_size, 7);
  this->put(L::session_load_mode, 2);
  this->put(L::first_shown_slot, 5);  // the search leaves the list there for slot 5
  this->keys = {0, 0, 80 << 8, enter};
  EXPECT_FALSE(this->run_screen(L::load_game_screen));
  EXPECT_EQ(this->load_choice(), 6);
  EXPECT_EQ(this->count(L::confirm_load_slot), 0u);
  EXPECT_EQ(this->count(L::fade_out_to_black), 0u);
  // The screen's own list stays installed.
  EXPECT_EQ(this->calls_of(L::set_hotspot_list).back().esi, L::load_menu_hotspots);
}

// A No in the load question (or a slot without a game, which the question
// answers with No at once) keeps the screen on its slot, forgets the
// question's key and loads nothing.
TYPED_TEST(LoadSaveMenus, NoInTheLoadQuestionGoesBackToTheList) {
  using L = TypeParam;
  this->disk["SLOT0.SAV"] = std::vector<u8>(slot_header_size, 7);
  this->load_answer = false;
  this->press_last_key();
  // The right button clicked: it counts down from 5 before it acts.
  this->pointer = {[this] { this->put(L::right_button_countdown, 5); }};
  this->keys = {0, 0, 0, 0, 0, 0, 0, escape};
  EXPECT_TRUE(this->run_screen(L::load_game_screen));
  ASSERT_EQ(this->count(L::confirm_load_slot), 1u);
  EXPECT_EQ(this->last_key(), 0u);
  EXPECT_EQ(this->get(L::right_button_countdown), 0);
  EXPECT_EQ(this->get(L::selected_slot), 0);
  EXPECT_EQ(this->count(L::fade_out_to_black), 0u);
}

// A used slot is overwritten only after a Yes; a No goes back to the list
// with the right button's countdown cleared.
TYPED_TEST(LoadSaveMenus, AUsedSlotIsOverwrittenOnlyAfterYes) {
  using L = TypeParam;
  this->fill_game_state(5);
  this->keys = {0, 0, enter};
  ASSERT_FALSE(this->run_screen(L::save_game_menu));
  const std::vector<u8> first = this->disk.at("SLOT0.SAV");
  this->fill_game_state(6);

  this->overwrite_answer = false;
  this->press_last_key();
  this->t.forget_calls();
  this->put(L::right_button_countdown, 0);
  this->keys = {0, 0, enter, escape};
  EXPECT_TRUE(this->run_screen(L::save_game_menu));
  EXPECT_EQ(this->disk.at("SLOT0.SAV"), first);
  EXPECT_EQ(this->last_key(), 0u);
  EXPECT_EQ(this->get(L::right_button_countdown), 0);
  EXPECT_EQ(this->count(L::save_game), 0u);

  this->overwrite_answer = true;
  this->keys = {0, 0, enter};
  EXPECT_FALSE(this->run_screen(L::save_game_menu));
  EXPECT_NE(this->disk.at("SLOT0.SAV"), first);
}

// The description stored: a typed one as it stands, even when it reads as
// the empty-slot text; an untouched one whose first eight bytes are the
// empty-slot text's is replaced by the default, whatever follows.
TYPED_TEST(LoadSaveMenus, TheDescriptionStoredIsTheTypedOrTheDefault) {
  using L = TypeParam;
  const struct {
    const char* shown;
    u8 edited;
    const char* stored;
  } cases[] = {{"Empty Slot", 0, "A saved game"},
               {"Empty Slot", 1, "Empty Slot"},
               {"Empty Slxxx", 0, "A saved game"},
               {"Empty slot", 0, "Empty slot"},
               {"My base", 1, "My base"}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.shown);
    this->disk.clear();
    this->put(L::description_edited, k.edited);
    this->put(L::description_entry_active, 1);
    // The field's text as the typing left it.
    this->stub(L::edit_slot_description_key, {.body = [this, &k](CpuState&) { this->set_name(L::description_buffer, k.shown); }});
    this->keys = {0, 0, enter};
    EXPECT_FALSE(this->run_screen(L::save_game_menu));
    EXPECT_EQ(this->file_description(0), k.stored);
    EXPECT_EQ(this->get(L::description_entry_active), 0);
  }
}

// Music that is on stops before the save and starts again after it; with
// music off no music routine is called.
TYPED_TEST(LoadSaveMenus, MusicStopsAroundTheSaveOnlyWhenOn) {
  using L = TypeParam;
  const std::vector<recomp::Routine> music = {L::stop_music_sequence_dos, L::play_music_sequence_dos,
                                              L::select_music_section_dos, L::stop_and_unload_music,
                                              L::play_selected_music_win, L::select_music_section_win};
  for (const u32 section : {0u, 9u}) {
    for (const bool on : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "on " << on << " section " << section);
      this->disk.clear();
      this->put(L::music_on_flag, on ? 1 : 0);
      this->put(L::music_resume_section, section);
      this->t.forget_calls();
      this->keys = {0, 0, enter};
      EXPECT_FALSE(this->run_screen(L::save_game_menu));
      std::vector<recomp::Routine> watched = music;
      watched.push_back(L::deselect_current_object);
      std::vector<u32> expected;
      if constexpr (L::is_dos) {
        if (on) expected.push_back(L::stop_music_sequence_dos.address);
        expected.push_back(L::deselect_current_object.address);
        if (on) {
          expected.insert(expected.end(), {L::play_music_sequence_dos.address, L::select_music_section_dos.address});
          if (section) expected.push_back(L::select_music_section_dos.address);
        }
      } else {
        if (on) expected.push_back(L::stop_and_unload_music.address);
        expected.push_back(L::deselect_current_object.address);
        if (on) {
          expected.insert(expected.end(), {L::play_selected_music_win.address, L::select_music_section_win.address});
          if (section) expected.push_back(L::select_music_section_win.address);
        }
      }
      std::vector<recomp::Routine> present;
      for (const auto& r : watched)
        if (r.exists()) present.push_back(r);
      EXPECT_EQ(this->calls_among(present), expected);
      if (on) {
        if constexpr (L::is_dos) {
          const auto s = this->calls_of(L::select_music_section_dos);
          EXPECT_EQ(s[0].edx, 0xFFFFFFFFu);
          EXPECT_EQ(s[0].ebx, 0u);
          if (section) {
            EXPECT_EQ(s[1].edx, section);
          }
        } else {
          const auto s = this->calls_of(L::select_music_section_win);
          EXPECT_EQ(s[0].arguments[1], 0xFFFFFFFFu);
          EXPECT_EQ(s[0].arguments[2], 0u);
          if (section) {
            EXPECT_EQ(s[1].arguments[1], section);
            EXPECT_EQ(s[1].arguments[2], 1u);
          }
        }
      }
    }
  }
}

// A write that fails: the DOS release deletes the file that the writer
// named, the Windows release leaves it; both show the message box, set the
// slot files up again and leave with CF = 0.
TYPED_TEST(LoadSaveMenus, AFailedWriteShowsTheBoxAndSetsTheSlotsUpAgain) {
  using L = TypeParam;
  this->fill_game_state(9);
  // A full disk: the slot's file is left short, which the writer reports.
  this->disk_room = 20;
  std::vector<std::string> deleted;
  if constexpr (L::is_dos) {
    this->t.interrupt(0x21, {.body = [this, &deleted](CpuState& c) {
                               const StubCall& call = this->t.calls().back();
                               ASSERT_EQ(call.eax >> 8 & 0xFF, 0x41u);
                               deleted.push_back(this->name_at(call.edx));
                               this->disk.erase(deleted.back());
                               c.cf = 0;
                             }});
  }
  this->keys = {0, 0, enter};
  EXPECT_FALSE(this->run_screen(L::save_game_menu));
  EXPECT_EQ(this->count(L::menu_input_loop_ok), 1u);
  EXPECT_EQ(this->count(L::prepare_save_slots), 1u);
  if constexpr (L::is_dos) {
    EXPECT_EQ(deleted, std::vector<std::string>{"SLOT0.SAV"});
    EXPECT_FALSE(this->disk.contains("SLOT0.SAV"));
  } else {
    ASSERT_EQ(this->calls_of(L::empty_shim_42122d).size(), 1u);
    EXPECT_EQ(this->name_at(this->calls_of(L::empty_shim_42122d)[0].edx), "SLOT0.SAV");
    EXPECT_TRUE(this->disk.contains("SLOT0.SAV"));
  }
  // The message box comes before the slot files are set up again.
  EXPECT_EQ(this->calls_among({L::menu_input_loop_ok, L::prepare_save_slots}),
            (std::vector<u32>{L::menu_input_loop_ok.address, L::prepare_save_slots.address}));

  // The next opening reads the headers again: the short file is no used slot.
  this->disk_room.reset();
  this->t.forget_calls();
  this->keys = {0, 0, escape};
  EXPECT_TRUE(this->run_screen(L::load_game_screen));
  EXPECT_EQ(this->byte(L::slot_format_bytes), 0xFF);
}

// The Windows entry inside the field's drawing: a subtract with borrow and a
// byte add on the guest bytes the registers name, then the text drawn with
// the origin added and EDX = 0x80, and the frame loop from the key test on.
class LoadScreenInsideEntry : public MenuFixture<Win> {};

TEST_F(LoadScreenInsideEntry, RunsTheDecodedBytesThenTheFrameLoop) {
  using L = Win;
  put(L::menu_origin_x, 160);
  put(L::menu_origin_y, 100);
  put(L::menu_input_delay, 0);
  // The key test reads the key that the frame stored.
  put(L::menu_key_char, escape);
  constexpr u32 dword_at = 0x36000000u, byte_at = 0x36000005u;
  set_dword(dword_at, 1000);
  set_byte(byte_at, 0x20);
  // What the exits take off the stack as the saved registers: a caller that
  // entered here finds its own return address among them, and the routine
  // returns through the dword above them.
  recomp::push32(t.c, recomp::testing::sentinel_return_address);
  for (u32 i = 0; i < 7; ++i) recomp::push32(t.c, 0x51000000u + i);
  const u32 stack_mark = t.c.esp;
  t.c.ebx = dword_at;
  t.c.edx = 30;
  t.c.cf = 1;
  t.c.eax = byte_at;  // AL = 5
  t.c.esi = L::description_buffer;
  t.c.ecx = L::description_font;
  ASSERT_TRUE(t.run(L::load_screen_inside_438000.address));
  EXPECT_EQ(t.c.esp, stack_mark + 32);
  EXPECT_EQ(dword(dword_at), 1000u - 30 - 1);
  EXPECT_EQ(byte(byte_at), 0x25);
  const auto text = calls_of(L::draw_string);
  ASSERT_EQ(text.size(), 1u);
  EXPECT_EQ(text[0].edx, 0x80u);
  EXPECT_EQ(text[0].eax, byte_at + 160);
  EXPECT_EQ(text[0].ebx, dword_at + 100);
  // The key test follows: Esc puts the main menu's list back, CF = 1.
  EXPECT_EQ(calls_of(L::set_hotspot_list).back().esi, load_save::main_menu_list<L>());
  EXPECT_EQ(t.c.cf, 1);
  EXPECT_EQ(t.c.esi, 0x51000006u);
}

}  // namespace
}  // namespace kolv::testing
