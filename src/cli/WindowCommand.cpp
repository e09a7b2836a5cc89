#include <cstdio>

#include "cli/CliCommon.h"
#include "cli/Commands.h"

namespace cli {

int RunWindow(const QStringList& args)
{
    QCommandLineParser parser;
    parser.setApplicationDescription("The 256 coefficients of a window, one a line.");
    parser.addPositionalArgument("KIND", "0..5 or a window's name");
    if (!ParseOrReport(parser, args))
        return kUsageError;
    if (parser.positionalArguments().size() != 1) {
        PrintError("window: give exactly one KIND");
        return kUsageError;
    }
    const std::optional<int> kind = ParseWindowKind(parser.positionalArguments().front());
    if (!kind) {
        PrintError("window: unknown window kind '" + parser.positionalArguments().front() + "'");
        return kUsageError;
    }
    CSonalyxView view;
    view.MakeWindow(*kind);
    for (double w : view.m_dWindow)
        std::printf("%s\n", FormatDouble17(w).toLatin1().constData());
    return kOk;
}

} // namespace cli
