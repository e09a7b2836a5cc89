/*
 * Checks the figures of merit that the window command prints, as JSON, as a text list for one
 * window and as a table of all kinds. Output is compared partly with known values of the windows
 * and partly with the output of another form of the same command, so the forms cannot drift apart.
 * The JSON tests go through one parser that reports bad text as a test failure.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <string>
#include <vector>

#include "cli/CliRunner.h"

namespace {

using test::Lines;
using test::RunCli;

// The numeric fields that a window's JSON object must have, next to its name.
const char* const kKeys[] = {"coherent_gain",      "coherent_gain_db",   "enbw_bins",
                             "scalloping_loss_db", "bandwidth_3db_bins", "bandwidth_6db_bins",
                             "highest_sidelobe_db", "sidelobe_falloff_db_per_octave"};

// A parse error is recorded but does not stop the test; the caller then gets an empty document,
// and its own checks fail as well.
QJsonDocument Json(const std::string& text)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text;
    return doc;
}

TEST(CliWindowFigures, JsonObjectOfOneWindow)
{
    const auto r = RunCli({"window", "hann", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const QJsonObject o = Json(r.out).object();
    for (const char* key : kKeys)
        EXPECT_TRUE(o[key].isDouble()) << key;
    // The argument "hann" is accepted as another name, but the output carries the kind's own name.
    EXPECT_EQ(o["window"].toString(), "hanning");
    // In a symmetric 256-point Hann table the values sum to 127.5 and their squares to 95.625, so
    // the bandwidth is 256 * 95.625 / 127.5^2 = 1.5059 bins, slightly above the textbook 1.5.
    EXPECT_NEAR(o["enbw_bins"].toDouble(), 1.5 * 256 / 255, 1e-3);
    EXPECT_NEAR(o["highest_sidelobe_db"].toDouble(), -31.5, 0.2);
    EXPECT_GT(o["scalloping_loss_db"].toDouble(), 0.0);
    // Kind number 1 is the same window, and --figures adds nothing once --json is given.
    EXPECT_EQ(RunCli({"window", "1", "--figures", "--json"}).out, r.out);
}

TEST(CliWindowFigures, AllAsJsonArrayInKindOrder)
{
    const auto r = RunCli({"window", "--all", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const QJsonArray a = Json(r.out).array();
    ASSERT_EQ(a.size(), 10);
    // The position in this list is the kind number, so the order matters.
    const char* const names[] = {"rectangle", "hanning",  "hamming", "blackman", "blackman-harris",
                                 "bartlett",  "flat-top", "kaiser",  "gaussian", "tukey"};
    for (int kind = 0; kind < 10; ++kind) {
        const QJsonObject o = a[kind].toObject();
        EXPECT_EQ(o["kind"].toInt(), kind);
        EXPECT_EQ(o["window"].toString(), names[kind]);
        // Each element is what --json prints for that kind alone.
        EXPECT_EQ(o, Json(RunCli({"window", QString::number(kind), "--json"}).out).object());
    }
    // For the rectangle both figures are exactly 1, so no tolerance is used.
    EXPECT_EQ(a[0].toObject()["coherent_gain"].toDouble(), 1.0);
    EXPECT_EQ(a[0].toObject()["enbw_bins"].toDouble(), 1.0);
}

TEST(CliWindowFigures, TextAndTable)
{
    const auto one = Lines(RunCli({"window", "hamming", "--figures"}).out);
    // One line for the window's name and one for each of the eight figures.
    ASSERT_EQ(one.size(), 9u);
    EXPECT_EQ(one[0].substr(0, 6), "window");
    EXPECT_NE(one[0].find("hamming"), std::string::npos);
    EXPECT_EQ(one[7].substr(0, 22), "highest side lobe [dB]");
    EXPECT_EQ(one[7].substr(one[7].size() - 6), "-42.66");
    // Values start in one column.
    for (const std::string& line : one)
        EXPECT_NE(line[32], ' ') << line;

    const auto r = RunCli({"window", "--all"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto table = Lines(r.out);
    ASSERT_EQ(table.size(), 11u);
    EXPECT_EQ(table[0].substr(0, 4), "kind");
    // Equal line lengths show that the columns are padded to a common width.
    for (std::size_t i = 1; i < table.size(); ++i)
        EXPECT_EQ(table[i].size(), table[0].size()) << table[i];
    EXPECT_NE(table[5].find("blackman-harris"), std::string::npos);
    EXPECT_NE(table[5].find("-92.01"), std::string::npos);
    EXPECT_EQ(RunCli({"window", "--all", "--figures"}).out, r.out);
}

// --all excludes a named window, --figures alone needs one, the name must be known, and only one
// may be given.
TEST(CliWindowFigures, UsageErrors)
{
    EXPECT_EQ(RunCli({"window", "--all", "hann"}).exitCode, 2);
    EXPECT_EQ(RunCli({"window", "--figures"}).exitCode, 2);
    EXPECT_EQ(RunCli({"window", "triangle", "--figures"}).exitCode, 2);
    EXPECT_EQ(RunCli({"window", "hann", "hamming", "--json"}).exitCode, 2);
}

} // namespace
