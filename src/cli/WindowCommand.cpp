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
#include "plot/DoubleText.h"
#include "plot/WindowFiguresTable.h"
#include "plot/WindowKind.h"

namespace cli {

namespace {

using Figure = WindowFigureColumn;
constexpr int kKinds = WindowKind::kCount;

std::optional<WindowFigures> FiguresOf(int kind) { return WindowFiguresOfKind(kind); }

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

void PrintTable(const std::vector<WindowFigures>& all)
{
    // Each column as wide as its heading, and at least as wide as "-100.00".
    const auto width = [](const Figure& fig) { return std::max(static_cast<int>(std::strlen(fig.column)), 7); };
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

void PrintJson(const QJsonDocument& doc) { std::printf("%s", doc.toJson(QJsonDocument::Indented).constData()); }

} // namespace

int RunWindow(const QStringList& args)
{
    QCommandLineParser parser;
    parser.setApplicationDescription("The 256 coefficients of a window, one a line, or what the window does.");
    parser.addPositionalArgument("KIND", "0..5 or a window's name");
    const QCommandLineOption figuresOption("figures", "Print the window's gain, bandwidths and side lobes instead.");
    const QCommandLineOption jsonOption("json", "Print the figures as JSON.");
    const QCommandLineOption allOption("all", "The figures of all six windows (instead of KIND).");
    parser.addOption(figuresOption);
    parser.addOption(jsonOption);
    parser.addOption(allOption);
    if (const std::optional<int> done = ParseCommandLine(parser, args))
        return *done;
    const bool all = parser.isSet(allOption);
    const bool json = parser.isSet(jsonOption);
    const QStringList positional = parser.positionalArguments();
    if (all ? !positional.isEmpty() : positional.size() != 1) {
        PrintError(all ? "window: give either KIND or --all" : "window: give exactly one KIND");
        return kUsageError;
    }

    if (all) {
        std::vector<WindowFigures> figures;
        QJsonArray array;
        for (int kind = 0; kind < kKinds; ++kind) {
            const std::optional<WindowFigures> f = FiguresOf(kind);
            if (!f) {
                PrintError(QString("window: the figures of %1 cannot be measured").arg(WindowName(kind)));
                return kFileError;
            }
            figures.push_back(*f);
            array.append(ToJson(kind, *f));
        }
        if (json)
            PrintJson(QJsonDocument(array));
        else
            PrintTable(figures);
        return kOk;
    }

    const std::optional<int> kind = ParseWindowKind(positional.front());
    if (!kind) {
        PrintError("window: unknown window kind '" + positional.front() + "'");
        return kUsageError;
    }
    if (!json && !parser.isSet(figuresOption)) {
        for (double w : analysis::MakeWindowTable(WindowKind::Normal(*kind), analysis::kFft256Length))
            std::printf("%s\n", exporting::FormatDouble17(w).c_str());
        return kOk;
    }
    const std::optional<WindowFigures> f = FiguresOf(*kind);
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
