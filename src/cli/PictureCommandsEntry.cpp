// The pictures module's entry: its commands, with the resources the framework's copy in
// this module reads (the view's font face) registered as the program registers them.
#include "analysis/OnCores.h"
#include <QGuiApplication>

#include "cli/Commands.h"
#include "cli/PictureOutput.h"
#include "cli/PictureCommands.h"
#include "res/SonalyxResources.h"

#include <cstring>

extern "C" const cli::PictureCommandTable* sonalyx_picture_commands();

namespace {

// Picks the commands themselves, not the FromModule wrappers, which would lead back into the
// module. A name that is neither "render" nor "compare" means spectrogram, as in
// RunPictureCommand.
cli::CapturedRun RunCapturedHere(const char* name, const QStringList& args, bool oneCore)
{
    const cli::CommandFunction run = std::strcmp(name, "render") == 0    ? &cli::RunRender
                                     : std::strcmp(name, "compare") == 0 ? &cli::RunCompare
                                                                         : &cli::RunSpectrogram;
    return cli::RunCaptured(run, args, oneCore);
}

// release() passes ownership to the caller, who gives the pointer back to EndApplication.
void* StartApplication() { return cli::StartPictureApplication().release(); }

// The cast restores the type so that the destructor runs; deleting null does nothing.
void EndApplication(void* application) { delete static_cast<QGuiApplication*>(application); }

} // namespace

// C linkage keeps the name unmangled, so it can be looked up by its string.
extern "C" __attribute__((visibility("default"))) const cli::PictureCommandTable* sonalyx_picture_commands()
{
    AfxSetResourceLoader(&SonalyxResources());
    // Filled by position: the three commands share one type, so swapping two would still compile.
    static const cli::PictureCommandTable table{cli::PictureAbiTag(), &cli::RunRender, &cli::RunCompare,
                                                &cli::RunSpectrogram, &analysis::ThreadBudget::PeakWorkers,
                                                &RunCapturedHere, &StartApplication, &EndApplication};
    return &table;
}
