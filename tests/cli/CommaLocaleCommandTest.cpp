/*
 * Runs each command once in the C locale and once in a locale with a decimal comma, and requires
 * the same bytes on stdout and in the output file. The locale is set through the child's
 * environment alone, so the test process keeps its own. A last check looks for decimals in the
 * picture, without which equal output would prove little.
 */
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

#include "cli/CliRunner.h"
#include "support/CommaLocale.h"
#include "support/WaveBuilder.h"

namespace {

using test::Q;

// Runs sonalyx-cli under the given locale; what it wrote to stdout and to OUT.
struct Output {
    int exitCode = -1;
    std::string out;
    test::Bytes file;
};

// The output file is read before returning because the next run writes to the same path. An empty
// outFile leaves Output::file empty.
Output RunIn(const char* locale, const QStringList& args, const std::string& outFile)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // glibc searches LOCPATH for compiled locales, so the comma locale need not be installed on
    // the system.
    env.insert("LOCPATH", Q(test::CommaLocale::Dir()));
    // LC_ALL overrides LANG and the single LC_ variables that the test run may have inherited.
    env.insert("LC_ALL", locale);
    env.insert("LANG", locale);
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QString::fromUtf8(SONALYX_CLI_PATH), args);
    Output o;
    // A timeout returns the exit code at -1, which fails the test's check for 0.
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return o;
    }
    o.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    o.out = p.readAllStandardOutput().toStdString();
    if (!outFile.empty())
        o.file = test::ReadFileBytes(outFile);
    return o;
}

// A German desktop: the picture's labels and peak marks, the CSV and the tables keep their '.'.
TEST(CommaLocaleCommands, WriteTheSameAsInTheCLocale)
{
    ASSERT_FALSE(test::CommaLocale::Dir().empty()) << test::CommaLocale::why();
    const test::TempFile wave(test::ToneWave16(44100, 1, 66150, {{1000.0, 1000.0}}));  // 1.5 s
    const test::TempDir dir;
    const std::string svg = dir.file("plot.svg");
    // Each entry pairs the arguments with the file they write, empty where the result goes to
    // stdout.
    const std::vector<std::pair<QStringList, std::string>> runs = {
        {{"render", Q(wave.path()), "-o", Q(svg), "--freq-max", "22050.5"}, svg},
        {{"render", Q(wave.path()), "-o", Q(svg), "--peaks", "2"}, svg},
        {{"compare", Q(wave.path()), "-o", Q(svg)}, svg},
        {{"peaks", Q(wave.path()), "--count", "2"}, ""},
        {{"spectrum", Q(wave.path())}, ""},
        {{"window", "--all", "--figures"}, ""},
        {{"info", Q(wave.path())}, ""},
    };
    for (const auto& [args, file] : runs) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const Output inC = RunIn("C", args, file);
        const Output inComma = RunIn(test::CommaLocale::kName, args, file);
        // Both statuses are checked first, since two runs that failed alike would also compare
        // equal.
        ASSERT_EQ(inC.exitCode, 0);
        ASSERT_EQ(inComma.exitCode, 0);
        EXPECT_EQ(inComma.out, inC.out);
        EXPECT_EQ(inComma.file, inC.file);
    }
    // And the picture does show decimals to keep.
    RunIn(test::CommaLocale::kName, runs[0].first, svg);
    // The first render was repeated just above because later runs overwrote the file, and only
    // that one has the fractional --freq-max. The 1.5000 is the wave's length, 66150 / 44100.
    const test::Bytes bytes = test::ReadFileBytes(svg);
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_NE(text.find(" 1.5000"), std::string::npos);
    EXPECT_NE(text.find("22050.5"), std::string::npos);
}

} // namespace
