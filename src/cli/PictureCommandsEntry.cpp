// The pictures module's entry: its commands, with the resources the framework's copy in
// this module reads (the view's font face) registered as the program registers them.
#include "analysis/OnCores.h"
#include "cli/Commands.h"
#include "cli/PictureCommands.h"
#include "res/SonalyxResources.h"

extern "C" const cli::PictureCommandTable* sonalyx_picture_commands();

extern "C" __attribute__((visibility("default"))) const cli::PictureCommandTable* sonalyx_picture_commands()
{
    AfxSetResourceLoader(&SonalyxResources());
    static const cli::PictureCommandTable table{cli::PictureAbiTag(), &cli::RunRender, &cli::RunCompare,
                                                &cli::RunSpectrogram, &analysis::ThreadBudget::PeakWorkers};
    return &table;
}
