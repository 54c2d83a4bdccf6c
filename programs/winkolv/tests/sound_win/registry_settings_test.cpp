// The settings loader and writers against the runtime's registry store:
// the program's defaults, a first start, every value's range and a round
// trip through the store.
#include "sound_win/registry_settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "function_tables.h"
#include "cpu/guest_strings.h"
#include "guest_harness.h"
#include "host/kernel32/process.h"
#include "host/registry/advapi32.h"
#include "host/registry/registry_store.h"
#include "layout/layout.h"

namespace kolv::testing {
namespace {

using L = Win;
using recomp::rd32;
using recomp::rd8;
using recomp::RegistryDefault;
using recomp::RegistryValue;
using recomp::wr32;
using recomp::wr8;
using recomp::testing::GuestHarness;
namespace kept = recomp::testing::kept_registers;

constexpr const char* key_path = "SOFTWARE\\Brenmoor\\Kolv\\v1.0\\WinKolvPaths";

// The tests pick these by index: 0 is the War folder, 1 the Cuts folder, 2 the intro value.
// Leaving one out makes the loader meet a store without it.
constexpr RegistryDefault program_defaults[] = {
    {"SOFTWARE\\Brenmoor\\Kolv\\v1.0\\WinKolvPaths\\War", "C:\\GAME\\Kolv\\"},
    {"SOFTWARE\\Brenmoor\\Kolv\\v1.0\\WinKolvPaths\\Cuts", "D:\\"},
    {"SOFTWARE\\Brenmoor\\Kolv\\v1.0\\WinKolvPaths\\SeenIntro", "dword:1"},
};

// The value names of the game's image, as the tests write them there.
struct Name {
  u32 address;
  const char* text;
};
constexpr Name value_names[] = {
    {L::sound_option_b_value_name, "OptionB"},  {L::sound_option_a_value_name, "OptionA"},
    {L::delivery_mode_value_name, "Delivery"},  {L::levels_reached_value_name, "LevelsReached"},
    {L::sound_effects_value_name, "Sfx"},       {L::music_value_name, "Music"},
    {L::options_switch_d_value_name, "SwitchD"}, {L::options_switch_c_value_name, "SwitchC"},
    {L::options_switch_b_value_name, "SwitchB"}, {L::options_choice_c_value_name, "ChoiceC"},
    {L::options_choice_b_value_name, "ChoiceB"}, {L::options_choice_a_value_name, "ChoiceA"},
    {L::options_slider_b_value_name, "SliderB"}, {L::options_switch_a_value_name, "SwitchA"},
    {L::menu_choice_value_name, "Movie"},       {L::options_slider_a_value_name, "SliderA"},
    {L::intro_value_name, "SeenIntro"},         {L::preset_index_value_name, "Preset"},
    {L::folder_separator_text, "\\"},           {L::cuts_folder_value_name, "Cuts"},
    {L::war_folder_value_name, "War"},          {L::win32s_message_text, "Win32s"},
};

std::string lower(std::string s) {
  // The cast to unsigned char is needed because std::tolower is undefined for negative values,
  // which a plain char can hold.
  for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return s;
}

// The tests index the store's map directly with this path. Key and name are both put in lower
// case, so they must be spelled the same but may differ in case.
std::string value_path(const std::string& name) { return lower(std::string(key_path) + "\\" + name); }

// RegSetValueExA as the runtime serves it, with the names it was given
// kept in order; a set failure count makes the next calls fail.
std::vector<std::string> set_names;
// Set by the fixture's constructor, which must happen before recording_set_value first runs, since
// that function forwards to it.
recomp::HostFunction real_set_value = nullptr;
void recording_set_value(CpuState& c) {
  // On entry the return address is at esp and the key handle at esp + 4, so the pointer to the
  // value name is at esp + 8.
  set_names.push_back(recomp::read_guest_string(c, rd32(c, c.esp + 8)));
  real_set_value(c);
}
// Notes the name before failing, so a test can see which write was attempted. Any nonzero result
// of RegSetValueExA means failure, and its six dword arguments make the 24 bytes it pops.
void failing_set_value(CpuState& c) {
  set_names.push_back(recomp::read_guest_string(c, rd32(c, c.esp + 8)));
  c.eax = 5;
  recomp::guest_return(c, 24);
}

class RegistrySettingsTest : public ::testing::Test {
 protected:
  RegistrySettingsTest() {
    // The real routines go in first, then the two stubs at the end replace the ones the tests only
    // want to observe.
    for (const recomp::FunctionEntry& e : windows_function_table()) t.install(static_cast<u32>(e.address), e.function);
    for (const Name& n : value_names) text(n.address, n.text);
    text(L::settings_subkey_text, key_path);
    real_set_value = recomp::match_advapi32_name("RegSetValueExA");
    set_names.clear();
    // The imports are the runtime's own registry functions, so loads and writes really go through
    // the store. Tests that need a failure bind another function over one of these.
    t.bind_import(L::import_RegQueryValueExA, recomp::match_advapi32_name("RegQueryValueExA"));
    t.bind_import(L::import_RegOpenKeyExA, recomp::match_advapi32_name("RegOpenKeyExA"));
    t.bind_import(L::import_RegCloseKey, recomp::match_advapi32_name("RegCloseKey"));
    t.bind_import(L::import_RegSetValueExA, &recording_set_value);
    t.bind_import(L::import_GetVersionExA, &recomp::kernel32::GetVersionExA);
    // Preset selection isn't carried out here. The stub records its argument, which preset_calls
    // reads back.
    t.stub(L::select_preset_block.address, {.body = {}, .kept = kept::callee_saved});
    t.stub(L::printf.address, {.body = {}, .kept = kept::callee_saved});
  }

  void text(u32 address, const std::string& s) {
    std::memcpy(t.c.memory + address, s.data(), s.size());
    t.c.memory[address + s.size()] = 0;
  }
  std::string guest_text(u32 address) { return recomp::read_guest_string(t.c, address); }

  void use_defaults(const std::vector<RegistryDefault>& defaults) {
    // Replaces the whole store, including its open keys, so nothing written in an earlier case of
    // a loop carries over.
    t.machine.registry = recomp::RegistryStore{};
    for (const RegistryDefault& d : defaults) recomp::put_registry_default(t.machine.registry.values, d);
  }
  void use_program_defaults() { use_defaults({program_defaults[0], program_defaults[1], program_defaults[2]}); }

  // Type 4 is a dword, stored as four bytes with the lowest first: 0x1FF becomes FF 01 00 00.
  void store_dword(const std::string& name, u32 value) {
    RegistryValue v{4, {}};
    for (int i = 0; i < 4; ++i) v.data.push_back(static_cast<u8>(value >> (8 * i)));
    t.machine.registry.values[value_path(name)] = v;
  }
  void store_text(const std::string& name, const std::string& s) {
    RegistryValue v{1, std::vector<u8>(s.begin(), s.end())};
    // The terminating zero is part of the stored data, so a text of 255 characters takes 256
    // bytes. The folder tests depend on that count.
    v.data.push_back(0);
    t.machine.registry.values[value_path(name)] = v;
  }
  // Null when the value is absent. The pointer goes into the map, so it must not be used after
  // use_defaults has replaced the store.
  const RegistryValue* stored(const std::string& name) {
    const auto it = t.machine.registry.values.find(value_path(name));
    return it == t.machine.registry.values.end() ? nullptr : &it->second;
  }
  u32 stored_dword(const std::string& name) {
    const RegistryValue* v = stored(name);
    EXPECT_NE(v, nullptr) << name;
    // A missing value or one of another size gives 0xBAD, which no test expects, instead of
    // reading past the data.
    if (v == nullptr || v->data.size() != 4) return 0xBAD;
    EXPECT_EQ(v->type, 4u) << name;
    u32 value = 0;
    for (int i = 0; i < 4; ++i) value |= u32{v->data[i]} << (8 * i);
    return value;
  }

  // Runs a routine with cdecl arguments; checks that it came back with the
  // stack balanced and the callee-saved registers kept.
  u32 call(recomp::Routine r, std::initializer_list<u32> arguments = {}) {
    for (auto it = std::rbegin(arguments); it != std::rend(arguments); ++it) recomp::push32(t.c, *it);
    t.poison_registers();
    // Taken after the arguments are pushed and the registers poisoned. Equal esp afterwards means
    // the routine popped its return address and no arguments; those are dropped below.
    const CpuState before = t.c;
    EXPECT_TRUE(t.run(r.address)) << std::hex << r.address;
    EXPECT_EQ(t.c.esp, before.esp);
    EXPECT_EQ(t.c.ebx, before.ebx);
    EXPECT_EQ(t.c.esi, before.esi);
    EXPECT_EQ(t.c.edi, before.edi);
    EXPECT_EQ(t.c.ebp, before.ebp);
    t.c.esp += 4 * static_cast<u32>(arguments.size());
    return t.c.eax;
  }

  // Other recorded calls, such as those to printf, are filtered out, so a test can compare the
  // list of preset indexes directly.
  std::vector<u32> preset_calls() {
    std::vector<u32> indexes;
    for (const auto& call : t.calls())
      if (call.address == L::select_preset_block.address) indexes.push_back(call.arguments[0]);
    return indexes;
  }

  GuestHarness t;
};

TEST_F(RegistrySettingsTest, FirstStartWithTheProgramDefaultsStoresEveryDefault) {
  use_program_defaults();
  // Memory gets odd values first to show what the loader does with each missing one. The delivery
  // mode and the level bytes are stored as they stand, while the two sound options become 0 and
  // the preset becomes 1.
  put(t.c, L::delivery_mode, 2u);
  for (u32 i = 0; i < settings_levels_reached_size; ++i) wr8(t.c, L::levels_reached + i, static_cast<u8>(i * 3));
  put(t.c, L::sound_option_a, u8{0x55});
  put(t.c, L::sound_option_b, u8{0x66});
  put(t.c, L::preset_index, 7u);

  EXPECT_EQ(call(L::load_settings), 1u);

  EXPECT_EQ(guest_text(L::war_folder), "C:\\GAME\\Kolv\\");
  EXPECT_EQ(guest_text(L::cuts_folder), "D:\\");
  struct Expected {
    const char* name;
    recomp::Global<u32> field;
    u32 value;
  };
  const Expected expected[] = {
      {"SliderA", L::options_slider_a, 3}, {"ChoiceA", L::options_choice_a, 1}, {"ChoiceB", L::options_choice_b, 1},
      {"ChoiceC", L::options_choice_c, 1}, {"SwitchB", L::options_switch_b, 1}, {"SwitchC", L::options_switch_c, 1},
      {"SwitchD", L::options_switch_d, 1}, {"Movie", L::menu_choice, 1},       {"SwitchA", L::options_switch_a, 1},
      {"SliderB", L::options_slider_b, 2}, {"Music", L::audio_settings, 0x17F}, {"Sfx", L::effects_settings, 0x17F},
      {"Delivery", L::delivery_mode, 2},
  };
  for (const Expected& e : expected) {
    EXPECT_EQ(get(t.c, e.field), e.value) << e.name;
    EXPECT_EQ(stored_dword(e.name), e.value) << e.name;
  }
  EXPECT_EQ(get(t.c, L::preset_index), 1u);
  // The preset gets its default in memory only; unlike the other values, it isn't written to the
  // store.
  EXPECT_EQ(stored("Preset"), nullptr);
  EXPECT_EQ(get(t.c, L::sound_option_a), 0);
  EXPECT_EQ(get(t.c, L::sound_option_b), 0);
  EXPECT_EQ(stored_dword("OptionA"), 0u);
  EXPECT_EQ(stored_dword("OptionB"), 0u);
  const RegistryValue* levels = stored("LevelsReached");
  ASSERT_NE(levels, nullptr);
  // The levels go in as raw bytes, type 3, one per level byte in memory.
  EXPECT_EQ(levels->type, 3u);
  ASSERT_EQ(levels->data.size(), settings_levels_reached_size);
  for (u32 i = 0; i < settings_levels_reached_size; ++i) EXPECT_EQ(levels->data[i], static_cast<u8>(i * 3));
  // The front end's level is the low seven bits of the setting: 0x17F & 0x7F is 0x7F.
  EXPECT_EQ(get(t.c, L::music_volume), 0x7F);
  EXPECT_EQ(get(t.c, L::sound_effects_volume), 0x7F);
  // The program's defaults hold the intro value: no first start.
  EXPECT_EQ(get(t.c, L::first_start), 0u);
  EXPECT_EQ(std::count(set_names.begin(), set_names.end(), "SeenIntro"), 0);
  EXPECT_EQ(preset_calls(), std::vector<u32>{1});
  // An empty map means that the loader closed the key it opened.
  EXPECT_TRUE(t.machine.registry.open_keys.empty());

  // The next start finds every value and writes nothing.
  set_names.clear();
  t.forget_calls();
  EXPECT_EQ(call(L::load_settings), 1u);
  EXPECT_TRUE(set_names.empty());
  EXPECT_EQ(get(t.c, L::first_start), 0u);
  EXPECT_EQ(get(t.c, L::audio_settings), 0x17Fu);
}

TEST_F(RegistrySettingsTest, StartWithoutTheIntroValueIsAFirstStart) {
  use_defaults({program_defaults[0], program_defaults[1]});
  EXPECT_EQ(call(L::load_settings), 1u);
  EXPECT_EQ(get(t.c, L::first_start), 1u);
  EXPECT_EQ(stored_dword("SeenIntro"), 1u);
  // The writes in the loader's order: the defaults of each missing value.
  const std::vector<std::string> order = {"LevelsReached", "SliderA", "ChoiceA", "ChoiceB", "ChoiceC", "SwitchB",
                                          "SwitchC",       "SwitchD", "Movie",   "SwitchA", "SliderB", "Music",
                                          "Sfx",           "SeenIntro", "Delivery", "OptionA", "OptionB"};
  // Comparing the whole list also proves that no other name is written, so a preset write would
  // fail here.
  EXPECT_EQ(set_names, order);

  // Cleared by hand, so the 0 after the second load shows that the stored intro value keeps the
  // loader from setting it again.
  put(t.c, L::first_start, 0u);
  EXPECT_EQ(call(L::load_settings), 1u);
  EXPECT_EQ(get(t.c, L::first_start), 0u);
}

TEST_F(RegistrySettingsTest, StoredValuesAreKeptInTheirRanges) {
  struct Case {
    const char* name;
    recomp::Global<u32> field;
    u32 stored, loaded;
  };
  // Out-of-range values are handled by kind. Choices and Movie above 2 load as 2, switches keep
  // bit 0 (0x11 gives 1), sliders keep their low two bits (5 gives 1, 0xFE gives 2), and a preset
  // above 2 falls back to 1. The audio words and the delivery mode load unchanged.
  const Case cases[] = {
      {"ChoiceA", L::options_choice_a, 3, 2},   {"ChoiceA", L::options_choice_a, 7, 2},
      {"ChoiceB", L::options_choice_b, 1, 1},   {"ChoiceC", L::options_choice_c, 6, 2},
      {"SliderA", L::options_slider_a, 5, 1},   {"SliderB", L::options_slider_b, 0xFE, 2},
      {"SwitchA", L::options_switch_a, 3, 1},   {"SwitchB", L::options_switch_b, 2, 0},
      {"SwitchC", L::options_switch_c, 0, 0},   {"SwitchD", L::options_switch_d, 0x11, 1},
      {"Movie", L::menu_choice, 0xFFFFFFFF, 2}, {"Movie", L::menu_choice, 3, 2},
      {"Movie", L::menu_choice, 0, 0},          {"Movie", L::menu_choice, 2, 2},
      {"Preset", L::preset_index, 3, 1},        {"Preset", L::preset_index, 0xFFFFFFFF, 1},
      {"Preset", L::preset_index, 2, 2},        {"Preset", L::preset_index, 0, 0},
      {"Music", L::audio_settings, 0x1FF, 0x1FF}, {"Sfx", L::effects_settings, 0x40, 0x40},
      {"Delivery", L::delivery_mode, 9, 9},
  };
  for (const Case& k : cases) {
    // A fresh store for each case leaves the named value as the one under test; the other missing
    // values get their defaults.
    use_program_defaults();
    store_dword(k.name, k.stored);
    set_names.clear();
    // Forgetting the calls in every round leaves just the last case's preset call for the check
    // after the loop.
    t.forget_calls();
    EXPECT_EQ(call(L::load_settings), 1u) << k.name;
    EXPECT_EQ(get(t.c, k.field), k.loaded) << k.name << " " << k.stored;
    // The store keeps what it held until the next write of all values.
    EXPECT_EQ(stored_dword(k.name), k.stored) << k.name;
    EXPECT_EQ(std::count(set_names.begin(), set_names.end(), k.name), 0) << k.name;
  }
  EXPECT_EQ(preset_calls(), std::vector<u32>{1});  // the last case stores no preset
}

TEST_F(RegistrySettingsTest, FrontEndLevelsAndByteSettingsFollowTheStoredWords) {
  use_program_defaults();
  store_dword("Music", 0x1FF);
  // 0xC5 has bit 7 set, which the front end's level drops: 0xC5 & 0x7F is 0x45.
  store_dword("Sfx", 0x0C5);
  // A sound option is one byte in memory, so the upper 24 bits of the stored dword are lost and
  // 0xFF remains.
  store_dword("OptionA", 0xABCDEF00 | 0xFF);
  store_dword("OptionB", 0x12);
  store_dword("Preset", 2);
  EXPECT_EQ(call(L::load_settings), 1u);
  EXPECT_EQ(get(t.c, L::music_volume), 0x7F);
  EXPECT_EQ(get(t.c, L::sound_effects_volume), 0x45);
  EXPECT_EQ(get(t.c, L::sound_option_a), 0xFF);
  EXPECT_EQ(get(t.c, L::sound_option_b), 0x12);
  EXPECT_EQ(preset_calls(), std::vector<u32>{2});
}

TEST_F(RegistrySettingsTest, FoldersEndInTheSeparatorWhenItFits) {
  struct Case {
    std::string stored, loaded;
  };
  const std::string long_254(254, 'a');
  const std::string long_255(255, 'b');
  // The folder field holds 256 bytes with the terminating zero. 254 characters leave room for the
  // separator, 255 fill the field and stay as they are. A separator already at the end isn't
  // doubled, and an empty text becomes the separator alone.
  const Case cases[] = {{"C:\\GAME\\Kolv\\", "C:\\GAME\\Kolv\\"},
                        {"C:\\GAME\\Kolv", "C:\\GAME\\Kolv\\"},
                        {"D:\\", "D:\\"},
                        {"", "\\"},
                        {long_254, long_254 + "\\"},
                        {long_255, long_255}};
  for (const Case& k : cases) {
    use_program_defaults();
    store_text("War", k.stored);
    // Both folders get the same text, so each length is tried on both fields.
    store_text("Cuts", k.stored);
    EXPECT_EQ(call(L::load_settings), 1u) << k.stored.size();
    EXPECT_EQ(guest_text(L::war_folder), k.loaded) << k.stored.size();
    EXPECT_EQ(guest_text(L::cuts_folder), k.loaded) << k.stored.size();
  }
}

TEST_F(RegistrySettingsTest, MissingOrOversizedValuesFailOrGetTheirDefault) {
  // A dword stored as six bytes counts as missing: the default replaces it.
  use_program_defaults();
  // Had the loader taken the first byte, 5, the slider would have loaded as 1. A result of 3
  // therefore proves that the default was used.
  t.machine.registry.values[value_path("SliderA")] = RegistryValue{3, {5, 0, 0, 0, 0, 0}};
  EXPECT_EQ(call(L::load_settings), 1u);
  EXPECT_EQ(get(t.c, L::options_slider_a), 3u);
  EXPECT_EQ(stored_dword("SliderA"), 3u);

  // Without either folder, or the key, or with a folder longer than its
  // field, the game can't start.
  const std::vector<std::vector<RegistryDefault>> stores = {
      {program_defaults[1], program_defaults[2]}, {program_defaults[0], program_defaults[2]}, {}};
  for (const auto& defaults : stores) {
    use_defaults(defaults);
    t.forget_calls();
    EXPECT_EQ(call(L::load_settings), 0u);
    // The loader gives up before it selects a preset, so a failed start leaves no such call.
    EXPECT_TRUE(preset_calls().empty());
  }
  use_program_defaults();
  // With its terminating zero this text needs 257 bytes, one more than the field has.
  store_text("War", std::string(256, 'w'));
  EXPECT_EQ(call(L::load_settings), 0u);

  // A failed write of a default stops the loader.
  use_program_defaults();
  t.bind_import(L::import_RegSetValueExA, &failing_set_value);
  set_names.clear();
  t.forget_calls();
  EXPECT_EQ(call(L::load_settings), 0u);
  // LevelsReached is the first default the loader writes. A single recorded name shows that it
  // stopped there and tried no further value.
  EXPECT_EQ(set_names, std::vector<std::string>{"LevelsReached"});
  EXPECT_TRUE(preset_calls().empty());
}

TEST_F(RegistrySettingsTest, Win32sEndsTheStartWithItsMessage) {
  use_program_defaults();
  t.stub_import(L::import_GetVersionExA, {.body = [this](CpuState& c) {
                                            // The stub's own call is already the last recorded one
                                            // when its body runs, so the record's address can be
                                            // taken from there.
                                            const u32 record = t.calls().back().arguments[0];
                                            // Platform id 0 is what Windows reports for Win32s.
                                            // The result of 1 says that the version call itself
                                            // worked, so the refusal comes from the platform and
                                            // not from a failed call.
                                            wr32(c, record + settings_version_platform_id, 0);
                                            c.eax = 1;
                                          },
                                          .kept = kept::callee_saved,
                                          .popped_bytes = 4});
  EXPECT_EQ(call(L::load_settings), 0u);
  ASSERT_GE(t.calls().size(), 2u);
  // GetVersionExA needs the record's size in its first dword, so the loader has to fill that in
  // before the call.
  EXPECT_EQ(rd32(t.c, t.calls()[0].arguments[0]), settings_version_record_size);
  EXPECT_EQ(t.calls()[1].address, L::printf.address);
  EXPECT_EQ(t.calls()[1].arguments[0], L::win32s_message_text);
  EXPECT_TRUE(t.machine.registry.open_keys.empty());
}

TEST_F(RegistrySettingsTest, WriteSettingStoresEveryValueAndTheLoaderReadsThemBack) {
  use_program_defaults();
  // The first load fills the store and memory with defaults; the fields are then changed before
  // the write.
  ASSERT_EQ(call(L::load_settings), 1u);
  struct Field {
    recomp::Global<u32> field;
    u32 value;
  };
  // These values lie within the loader's ranges, so they come back unchanged. A switch of 2, for
  // example, would be read back as 0 and spoil the comparison.
  const Field fields[] = {{L::options_slider_a, 2}, {L::options_choice_a, 0}, {L::options_choice_b, 2},
                          {L::options_choice_c, 1}, {L::options_switch_b, 0}, {L::options_switch_c, 1},
                          {L::options_switch_d, 0}, {L::menu_choice, 0},      {L::options_switch_a, 0},
                          {L::options_slider_b, 3}, {L::audio_settings, 0x40}, {L::effects_settings, 0x164},
                          {L::delivery_mode, 1},    {L::preset_index, 2}};
  for (const Field& f : fields) put(t.c, f.field, f.value);
  put(t.c, L::sound_option_a, u8{255});
  put(t.c, L::sound_option_b, u8{0});
  for (u32 i = 0; i < settings_levels_reached_size; ++i) wr8(t.c, L::levels_reached + i, static_cast<u8>(i + 1));
  // A value unrelated to the music setting 0x40 put in above; if the writer updated this byte, it
  // would become 0x40 and no longer be 9.
  put(t.c, L::music_volume, u8{9});
  set_names.clear();
  t.forget_calls();

  call(L::write_setting);

  const std::vector<std::string> order = {"SliderA", "Movie",  "SwitchA", "SliderB", "ChoiceA", "ChoiceB",
                                          "ChoiceC", "SwitchB", "SwitchC", "SwitchD", "Music",   "Sfx",
                                          "LevelsReached", "Delivery", "OptionA", "OptionB"};
  // The writer's order differs from the loader's, and the list has neither the intro value nor the
  // preset.
  EXPECT_EQ(set_names, order);
  EXPECT_EQ(stored_dword("OptionA"), 255u);
  // The effects word is stored whole. The cut to seven bits applies to the front end's level and
  // not to the stored setting.
  EXPECT_EQ(stored_dword("Sfx"), 0x164u);
  EXPECT_EQ(stored("Preset"), nullptr);
  EXPECT_EQ(get(t.c, L::music_volume), 9);  // the writer of all values leaves the front end's bytes
  // The preset is handed to the selection routine with its current index, 2, though it isn't
  // stored.
  EXPECT_EQ(preset_calls(), std::vector<u32>{2});
  EXPECT_TRUE(t.machine.registry.open_keys.empty());

  // Memory is spoiled before the reload, so a field the loader failed to read would show 0xEE
  // instead of its old value.
  for (const Field& f : fields) put(t.c, f.field, 0xEE);
  put(t.c, L::sound_option_a, u8{7});
  put(t.c, L::sound_option_b, u8{7});
  for (u32 i = 0; i < settings_levels_reached_size; ++i) wr8(t.c, L::levels_reached + i, 0);
  ASSERT_EQ(call(L::load_settings), 1u);
  for (const Field& f : fields) {
    // The preset is not written: the loader falls back to its first value.
    const u32 expected = f.field.address == L::preset_index.address ? 1 : f.value;
    EXPECT_EQ(get(t.c, f.field), expected) << std::hex << f.field.address;
  }
  EXPECT_EQ(get(t.c, L::sound_option_a), 255);
  EXPECT_EQ(get(t.c, L::sound_option_b), 0);
  for (u32 i = 0; i < settings_levels_reached_size; ++i) EXPECT_EQ(rd8(t.c, L::levels_reached + i), i + 1);
}

TEST_F(RegistrySettingsTest, WriteSettingWithoutTheKeyDoesNothing) {
  // An empty store has no key to open, so the writer returns before it writes a value or selects a
  // preset.
  use_defaults({});
  call(L::write_setting);
  EXPECT_TRUE(set_names.empty());
  EXPECT_TRUE(preset_calls().empty());
}

TEST_F(RegistrySettingsTest, OneValueWriterResultsAndFrontEndBytes) {
  use_program_defaults();
  // The one-value writer expects an open key handle as its second argument. The test registers one
  // by hand, with the path in lower case as in value_path.
  t.machine.registry.open_keys[0x1234] = lower(key_path);
  // Index 8 sets the front end's effect level whether or not the write worked.
  put(t.c, L::effects_settings, 0x1C3u);
  t.bind_import(L::import_RegSetValueExA, &failing_set_value);
  EXPECT_EQ(call(L::write_setting_value, {8, 0x1234}), 0u);
  EXPECT_EQ(t.c.ecx, 0u);
  // 0x1C3 & 0x7F is 0x43: the level follows the setting in memory even though the store never
  // received it.
  EXPECT_EQ(get(t.c, L::sound_effects_volume), 0x43);
  t.bind_import(L::import_RegSetValueExA, &recording_set_value);
  // Index 7 is the music setting. The front end gets the low seven bits, 0x7F, while the store
  // gets the full 0xFF.
  put(t.c, L::audio_settings, 0x0FFu);
  EXPECT_EQ(call(L::write_setting_value, {7, 0x1234}), 1u);
  EXPECT_EQ(get(t.c, L::music_volume), 0x7F);
  EXPECT_EQ(stored_dword("Music"), 0xFFu);
  // The intro value is the constant 1; the byte settings go as dwords.
  EXPECT_EQ(call(L::write_setting_value, {9, 0x1234}), 1u);
  EXPECT_EQ(stored_dword("SeenIntro"), 1u);
  // 0xFF shows that the byte is widened without its sign; otherwise the stored dword would be
  // 0xFFFFFFFF.
  put(t.c, L::sound_option_b, u8{0xFF});
  EXPECT_EQ(call(L::write_setting_value, {18, 0x1234}), 1u);
  EXPECT_EQ(stored_dword("OptionB"), 0xFFu);
  // Past the table nothing is written; the answer tells whether the key is 0.
  set_names.clear();
  // 18 is the last index with a value, so 19 is the first one past the table. 0xFFFFFFFF must
  // count as past it too and not as -1.
  EXPECT_EQ(call(L::write_setting_value, {19, 0}), 1u);
  EXPECT_EQ(call(L::write_setting_value, {0xFFFFFFFF, 0x1234}), 0u);
  EXPECT_TRUE(set_names.empty());
}

TEST_F(RegistrySettingsTest, CommonTailTurnsEaxIntoTheAnswer) {
  for (const u32 eax : {0u, 5u}) {
    // Entered as the writer's cases reach it: the scratch dword above the
    // return address.
    recomp::push32(t.c, recomp::testing::sentinel_return_address);
    recomp::push32(t.c, 0xAAAA);
    const u32 esp = t.c.esp;
    t.c.eax = eax;
    t.c.ecx = 0x12345678;
    // Entered directly and not through call(), because the stack must already hold the return
    // address with the scratch dword on top.
    recomp::enter_guest_function(t.c, L::write_setting_value_tail.address);
    EXPECT_EQ(t.c.return_check, recomp::testing::sentinel_return_address);
    // Eight bytes are gone: the scratch dword, dropped by the tail, and the return address, popped
    // by its return.
    EXPECT_EQ(t.c.esp, esp + 8);
    // Only the low byte carries the answer: 1 for an eax of 0, the registry's success code, and 0
    // for anything else. The upper three bytes are left over from ecx, 0x123456 here.
    EXPECT_EQ(t.c.eax, eax == 0 ? 0x12345601u : 0x12345600u);
    EXPECT_EQ(t.c.ecx, t.c.eax);
  }
}

}  // namespace
}  // namespace kolv::testing
