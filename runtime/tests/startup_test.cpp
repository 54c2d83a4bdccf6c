/*
 * Pins down the text and argument handling that happens at launch, using plain values in and
 * strings out, so no window, file or guest program is needed. The command line is assembled from a
 * program description plus the launch options, the host's arguments are split from the program's
 * name and checked as UTF-8, and a fallback warning is worded from the paths in use. Expected
 * strings are compared whole, so a change in spacing, word order or punctuation fails here.
 */
#include "start/startup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program.h"

namespace recomp {
namespace {

TEST(StartUp, ThisProgramsCommandLine) {
  EXPECT_EQ(build_command_line(kolv::program_description(), LaunchOptions{}), "Kolv\\WINKOLV.EXE");
}

TEST(StartUp, CommandLineTradesRendererAndLanguageWordsForTheChosenOnes) {
  const CommandChoice renderers[] = {{"-glide", "Glide"}, {"-soft", "Software"}};
  const CommandChoice languages[] = {{"-de", "Deutsch"}, {"-en", "English"}};
  ProgramDescription description{};
  description.renderers = renderers;
  description.languages = languages;
  // Mixed case, tabs, a newline and doubled spaces show that words match whatever their case and
  // are rejoined with single spaces. -Glider must survive: whole words are compared, not prefixes.
  description.command_line = "  GAME.EXE\t-GLIDE  -x -De\n-soft -Glider ";

  // Positions in the two arrays above. Listed words are dropped even when the position selects
  // nothing: {1, 7} removes all four and appends just -soft.
  struct Case {
    std::size_t renderer, language;
    const char* expected;
  };
  const Case cases[] = {
      {0, 0, "GAME.EXE -x -Glider -glide -de"},
      {1, 1, "GAME.EXE -x -Glider -soft -en"},
      {2, 1, "GAME.EXE -x -Glider -en"},   // past the end: no renderer
      {1, 7, "GAME.EXE -x -Glider -soft"},  // no language
      {9, 9, "GAME.EXE -x -Glider"},
  };
  for (const Case& c : cases) {
    LaunchOptions options;
    options.renderer = c.renderer;
    options.language = c.language;
    EXPECT_EQ(build_command_line(description, options), c.expected) << c.renderer << " " << c.language;
  }

  // With no words to keep, the default choices, position 0 in both lists, must come out without a
  // leading space.
  description.command_line = " \t ";
  EXPECT_EQ(build_command_line(description, LaunchOptions{}), "-glide -de");
}

// Builds an argv like main's, with a closing null that the count leaves out. The pointers refer to
// the by-value parameter, so they hold until the call returns.
std::optional<std::vector<std::string>> collect(std::vector<std::string> texts) {
  std::vector<char*> argv;
  for (std::string& text : texts) argv.push_back(text.data());
  argv.push_back(nullptr);
  return collect_arguments(static_cast<int>(texts.size()), argv.data());
}

TEST(StartUp, ArgumentsAfterTheProgramsNameMustBeUtf8) {
  // No arguments gives an empty list, distinct from the nullopt that reports a bad one.
  EXPECT_EQ(collect({"kolv"}), std::vector<std::string>{});
  EXPECT_EQ(collect({"kolv", "--play", "\xC3\xA9t\xC3\xA9", "."}),
            (std::vector<std::string>{"--play", "\xC3\xA9t\xC3\xA9", "."}));
  // The program's own name isn't looked at.
  EXPECT_EQ(collect({"\xFF", "game"}), std::vector<std::string>{"game"});
  // In order: a byte UTF-8 never uses, a sequence cut short, an overlong form of '/', and an
  // encoded surrogate, U+D800.
  for (const char* bad : {"\xFF", "game\xC3", "\xC0\xAF", "\xED\xA0\x80"})
    EXPECT_EQ(collect({"kolv", "--play", bad}), std::nullopt) << bad;
}

// Where the settings and the log went when XDG mode couldn't be had.
TEST(StartUp, TheXdgWarningSaysWhereTheFilesWent) {
  const std::string why = "the XDG folder /ro/kolv-nimbel can't be made (Read-only file system)";
  struct Case {
    // nullopt means that the file isn't kept at all, which changes the wording of its half of the
    // sentence.
    std::optional<std::filesystem::path> settings, log;
    std::string expected;
  };
  const Case cases[] = {
      {"/opt/kolv/kolv.settings.ini", "/opt/kolv/kolv.log",
       why + ", so the settings are kept in /opt/kolv/kolv.settings.ini and the log is in /opt/kolv/kolv.log"},
      {std::nullopt, "/p/kolv.log", why + ", so the settings aren't kept and the log is in /p/kolv.log"},
      {"/p/launcher.ini", std::nullopt, why + ", so the settings are kept in /p/launcher.ini and there is no log"},
  };
  for (const Case& c : cases) EXPECT_EQ(xdg_fallback_warning(why, c.settings, c.log), c.expected);
}

}  // namespace
}  // namespace recomp
