// What sonalyx-cli tells a user about its own usage: help, parse errors, negative
// numbers, and a missing Japanese font.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "cli/CliRunner.h"
#include "support/WaveBuilder.h"

namespace {

using test::CliEnvironment;
using test::Lines;
using test::RunCliBytes;

using Args = std::vector<std::string>;

long NewlinesIn(const std::string& text) { return std::count(text.begin(), text.end(), '\n'); }

TEST(CliUsage, EachCommandHasItsHelp)
{
    for (const char* command : {"info", "window", "spectrum", "peaks", "render", "compare"}) {
        for (const char* flag : {"--help", "-h"}) {
            const auto r = RunCliBytes({command, flag});
            EXPECT_EQ(r.exitCode, 0) << command << " " << flag << ": " << r.err;
            EXPECT_EQ(r.out.rfind(std::string("Usage: sonalyx-cli ") + command + " [options]", 0), 0u) << r.out;
            EXPECT_NE(r.out.find("--help"), std::string::npos) << r.out;
            EXPECT_EQ(r.err, "");
        }
    }
    // The command's own options are listed, and help wins over a missing FILE.
    EXPECT_NE(RunCliBytes({"render", "--help"}).out.find("--print-layout"), std::string::npos);
    EXPECT_NE(RunCliBytes({"compare", "--help"}).out.find("--windows"), std::string::npos);
    EXPECT_NE(RunCliBytes({"--help"}).out.find("--help"), std::string::npos);
}

TEST(CliUsage, ParseErrorsNameTheCommand)
{
    const Args rows[] = {
        {"info", "x.wav", "--bogus"},
        {"window", "1", "--figure"},
        {"spectrum", "x.wav", "-q"},
        {"render", "x.wav", "--out", "a.png"},
        {"compare", "x.wav", "-o"},
        {"spectrum", "x.wav", "--pos"},
    };
    for (const Args& row : rows) {
        const auto r = RunCliBytes(row);
        EXPECT_EQ(r.exitCode, 2) << row[0] << " " << row.back() << ": " << r.err;
        EXPECT_EQ(r.err.rfind("sonalyx-cli: " + row[0] + ": ", 0), 0u) << r.err;
        EXPECT_EQ(NewlinesIn(r.err), 1) << r.err;
    }
}

TEST(CliUsage, UsageErrorsQuoteTheArgumentsBytesOnOneLine)
{
    // A stray byte comes back as itself, not as U+FFFD; a newline is escaped.
    struct Row {
        Args args;
        std::string err;
    };
    const Row rows[] = {
        {{"render", "x.wav", "-o", "plot\xff\n.jpg"},
         "sonalyx-cli: render: OUT must end in .png, .svg or .pdf, not 'plot\xff\\n.jpg'\n"},
        {{"window", "tri\xe9\tangle"}, "sonalyx-cli: window: unknown window kind 'tri\xe9\\tangle'\n"},
        {{"no\xffsuch"}, "sonalyx-cli: unknown command 'no\xffsuch'\n"},
    };
    for (const Row& row : rows) {
        const auto r = RunCliBytes(row.args);
        EXPECT_EQ(r.exitCode, 2) << row.args[0];
        EXPECT_EQ(r.err.substr(0, row.err.size()), row.err);  // the command list follows an unknown command
    }
}

TEST(CliUsage, AnOutNameTooLongForTheSystemIsToldSo)
{
    // A name longer than a directory entry takes, a path longer than the system takes, and
    // one beyond 32767 characters, where Qt's file names give no suffix.
    test::TempFile wave(test::ToneWave16(8000, 1, 4000, {{1000.0, 1000.0}}));
    test::TempDir dir;
    const long nameMax = ::pathconf(dir.path().c_str(), _PC_NAME_MAX);
    ASSERT_GT(nameMax, 0);
    std::string deep;
    while (deep.size() < 5000)
        deep += "d/";
    const std::string outs[] = {
        dir.file(std::string(static_cast<std::size_t>(nameMax) + 1, 'n') + ".png"),
        dir.file(deep + "plot.svg"),
        dir.file(std::string(40000, 'n') + ".pdf"),
    };
    for (const std::string& out : outs) {
        const auto r = RunCliBytes({"render", wave.path(), "-o", out});
        EXPECT_EQ(r.exitCode, 1) << out.size() << ": " << r.err.substr(0, 200);
        EXPECT_EQ(r.err, "sonalyx-cli: " + out + ": File name too long\n") << out.size();
    }
}

TEST(CliUsage, ANegativeNumberIsAValue)
{
    // Any integer outside 0..5 is the rectangle, negative ones too.
    const auto minusOne = RunCliBytes({"window", "-1"});
    ASSERT_EQ(minusOne.exitCode, 0) << minusOne.err;
    EXPECT_EQ(Lines(minusOne.out), std::vector<std::string>(256, "1"));
    EXPECT_EQ(RunCliBytes({"window", "--figures", "-3"}).out, RunCliBytes({"window", "0", "--figures"}).out);
    EXPECT_NE(RunCliBytes({"window", "-2", "--json"}).out.find("\"window\": \"rectangle\""), std::string::npos);
    EXPECT_EQ(RunCliBytes({"window", "--", "-4"}).exitCode, 0);

    // As an option's value it is that option's value, refused for its own reason.
    test::TempFile wave(test::ToneWave16(8000, 1, 4000, {{1000.0, 1000.0}}));
    const auto pos = RunCliBytes({"spectrum", wave.path(), "--pos", "-1"});
    EXPECT_EQ(pos.exitCode, 2);
    EXPECT_EQ(pos.err, "sonalyx-cli: spectrum: PERCENT must be an integer from 0 to 100, not '-1'\n");
    test::TempDir dir;
    const auto db = RunCliBytes({"render", wave.path(), "--db-max", "-80", "-o", dir.file("p.png")});
    EXPECT_EQ(db.exitCode, 2);
    EXPECT_EQ(db.err, "sonalyx-cli: render: --db-max takes a positive number, not '-80'\n");
    EXPECT_EQ(RunCliBytes({"window", "-x"}).exitCode, 2);  // not a number: an unknown option
}

// A fontconfig setup that sees only the fonts in one directory.
std::string FontConfig(const test::TempDir& dir, const std::string& fontDir)
{
    const std::string path = dir.file("fonts.conf");
    std::ofstream(path) << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
                        << "<dir>" << fontDir << "</dir>\n<cachedir>" << dir.file("cache") << "</cachedir>\n"
                        << "</fontconfig>\n";
    return path;
}

TEST(CliUsage, PicturesWarnWithoutAJapaneseFont)
{
    const std::string ipa = "/usr/share/fonts/opentype/ipafont-gothic";
    struct stat st {};
    if (::stat(ipa.c_str(), &st) != 0)
        GTEST_SKIP() << "fonts-ipafont-gothic is not installed";
    test::TempFile wave(test::ToneWave16(8000, 1, 4000, {{1000.0, 1000.0}}));
    struct Row {
        std::string fontDir;
        bool warns;
    };
    const Row rows[] = {
        {"/usr/share/fonts/truetype/dejavu", true},  // Latin only (or nothing where not installed)
        {ipa, false},
    };
    for (const Row& row : rows) {
        for (const char* command : {"render", "compare"}) {
            test::TempDir dir;
            CliEnvironment env;
            env.vars = {{"FONTCONFIG_FILE", FontConfig(dir, row.fontDir)}};
            const auto r = RunCliBytes({command, wave.path(), "-o", dir.file("p.png")}, env);
            EXPECT_EQ(r.exitCode, 0) << command << " " << row.fontDir << ": " << r.err;
            EXPECT_EQ(r.err.find("no font with Japanese glyphs") != std::string::npos, row.warns)
                << command << " " << row.fontDir << ": " << r.err;
            if (row.warns) {
                EXPECT_EQ(NewlinesIn(r.err), 1) << r.err;
            }
        }
    }
}

} // namespace
