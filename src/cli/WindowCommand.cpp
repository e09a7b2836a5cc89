/*
 * Prints a window's coefficients, or figures that describe what the window does, as lines, a table
 * or JSON. RunWindow settles the kind first, because the frame options are read with it, then
 * checks the length and picks the output. FiguresOf supplies the figures for one kind, and the
 * three printers walk the same list from WindowFigureColumns, so their columns agree in content
 * and order.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/Fft256.h"
#include "analysis/WindowTable.h"
#include "cli/CliCommon.h"
#include "cli/Commands.h"
#include "cli/FrameSpanOptions.h"
#include "plot/DoubleText.h"
#include "plot/WindowFiguresTable.h"
#include "plot/WindowKind.h"

namespace cli {

namespace {

using Figure = WindowFigureColumn;
// Kinds run from 0 to kKinds - 1, and PrintTable uses the kind as the index into its figures.
constexpr int kKinds = analysis::kWindowKindCount;
constexpr int kMinFiguresLength = 32;  // the lengths WindowFigures measures
constexpr int kMaxFiguresLength = 4096;

// The six kinds at the plain length as the view's tables give them; the others, and
// other lengths, from the analysis's tables.
std::optional<WindowFigures> FiguresOf(int kind, const FrameSpanOptions& frame)
{
    // Both conditions are needed: a long-frame kind at 256 samples, or a plain kind at 512, has
    // its table made and measured below.
    if (frame.length == analysis::kFft256Length && !analysis::IsLongFrameKind(kind))
        return WindowFiguresOfKind(kind);
    const std::vector<double> table = analysis::MakeWindowTable(kind, frame.length, frame.parameters);
    return WindowFigures::Compute(table.data(), frame.length);
}

// Each figure is read through the column's pointer to member, so a column added to
// WindowFigureColumns appears here without a change.
QJsonObject ToJson(int kind, const WindowFigures& f)
{
    QJsonObject o;
    o["kind"] = kind;
    o["window"] = WindowName(kind);
    for (const Figure& fig : WindowFigureColumns())
        o[fig.key] = f.*fig.value;
    return o;
}

void PrintLines(int kind, const WindowFigures& f)
{
    std::printf("%-32s%s\n", "window", WindowName(kind));
    for (const Figure& fig : WindowFigureColumns())
        std::printf("%-32s%s\n", fig.label, fig.Format(f).c_str());
}

// all must hold one entry for each kind, in kind order; with fewer, at() throws rather than
// reading past the end.
void PrintTable(const std::vector<WindowFigures>& all)
{
    // Each column as wide as its heading, and at least as wide as "-100.00".
    const auto width = [](const Figure& fig) { return std::max(static_cast<int>(std::strlen(fig.column)), 7); };
    // The widths 4 and 15 are repeated in the row format below and must change together, or the
    // headings drift from their columns.
    std::printf("%-4s  %-15s", "kind", "window");
    for (const Figure& fig : WindowFigureColumns())
        std::printf("  %*s", width(fig), fig.column);
    std::printf("\n");
    for (int kind = 0; kind < kKinds; ++kind) {
        std::printf("%4d  %-15s", kind, WindowName(kind));
        const WindowFigures& figures = all.at(static_cast<std::size_t>(kind));
        for (const Figure& fig : WindowFigureColumns())
            std::printf("  %*s", width(fig), fig.Format(figures).c_str());
        std::printf("\n");
    }
}

// Indented JSON from Qt already ends in a newline, so none is added.
void PrintJson(const QJsonDocument& doc) { std::printf("%s", doc.toJson(QJsonDocument::Indented).constData()); }

} // namespace

int RunWindow(const QStringList& args)
{
    QCommandLineParser parser;
    parser.setApplicationDescription("The 256 coefficients of a window, one a line, or what the window does.");
    parser.addPositionalArgument("KIND", "0..9 or a window's name");
    const QCommandLineOption figuresOption("figures", "Print the window's gain, bandwidths and side lobes instead.");
    const QCommandLineOption jsonOption("json", "Print the figures as JSON.");
    const QCommandLineOption allOption("all", "The figures of all ten windows (instead of KIND).");
    parser.addOption(figuresOption);
    parser.addOption(jsonOption);
    parser.addOption(allOption);
    AddFrameSpanOptions(parser, kFrameLength | kWindowParameter);
    if (const std::optional<int> done = ParseCommandLine(parser, args))
        return *done;
    const bool all = parser.isSet(allOption);
    const bool json = parser.isSet(jsonOption);
    const QStringList positional = parser.positionalArguments();
    // --all takes no KIND, and without it exactly one is needed, so past this test kind can be
    // read from the front of the list.
    if (all ? !positional.isEmpty() : positional.size() != 1) {
        PrintError(all ? "window: give either KIND or --all" : "window: give exactly one KIND");
        return kUsageError;
    }

    // The parameters belong to one kind each: read once the kind is known.
    std::optional<int> kind;
    if (!all) {
        kind = ParseWindowKind(positional.front());
        if (!kind) {
            PrintError("window: unknown window kind '" + positional.front() + "'");
            return kUsageError;
        }
    }
    // Under --all there is no single kind, and -1 is passed in its place.
    const std::optional<FrameSpanOptions> frame =
        ReadFrameSpanOptions(parser, "window", kFrameLength | kWindowParameter, false, false, kind.value_or(-1));
    if (!frame)
        return kUsageError;
    // --all and --json ask for figures by themselves, without --figures.
    const bool figuresWanted = all || json || parser.isSet(figuresOption);
    // The limits bind the figures only. A length of 8192 passes when just the coefficients are
    // printed, but is refused with --figures.
    if (figuresWanted && (frame->length < kMinFiguresLength || frame->length > kMaxFiguresLength)) {
        PrintError(QString("window: the figures are measured for lengths %1 to %2").arg(kMinFiguresLength).arg(kMaxFiguresLength));
        return kUsageError;
    }

    if (all) {
        std::vector<WindowFigures> figures;
        QJsonArray array;
        // All kinds are measured before anything is printed, so a failure at a later kind leaves
        // no partial table or JSON array on stdout.
        for (int k = 0; k < kKinds; ++k) {
            const std::optional<WindowFigures> f = FiguresOf(k, *frame);
            if (!f) {
                PrintError(QString("window: the figures of %1 cannot be measured").arg(WindowName(k)));
                return kFileError;
            }
            figures.push_back(*f);
            array.append(ToJson(k, *f));
        }
        if (json)
            PrintJson(QJsonDocument(array));
        else
            PrintTable(figures);
        return kOk;
    }

    // Without --figures or --json the output is the bare coefficients, one a line, collected into
    // one string before it is written.
    if (!json && !parser.isSet(figuresOption)) {
        std::string text;
        for (const double w : frame->Window())
            text += exporting::FormatDouble17(w) + '\n';
        WriteStdout(text);
        return kOk;
    }
    // kind has a value here: it is left empty only under --all, and that branch has returned.
    const std::optional<WindowFigures> f = FiguresOf(*kind, *frame);
    if (!f) {
        PrintError(QString("window: the figures of %1 cannot be measured").arg(WindowName(*kind)));
        return kFileError;
    }
    if (json)
        PrintJson(QJsonDocument(ToJson(*kind, *f)));
    else
        PrintLines(*kind, *f);
    return kOk;
}

} // namespace cli
