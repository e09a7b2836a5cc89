// The commands that draw pictures (render, compare, spectrogram) live in a module of their
// own with Qt's GUI libraries, loaded only when one of them runs: the other commands start
// without loading QtGui.
#pragma once

#include <QStringList>
#include <QtGlobal>
#include <memory>

#include "cli/CapturedCommand.h"

namespace cli {

// The module's commands, by name.
struct PictureCommandTable {
    const char* abiTag;
    int (*render)(const QStringList& args);
    int (*compare)(const QStringList& args);
    int (*spectrogram)(const QStringList& args);
    int (*peakWorkers)();  // the most threads the module's own pools had at work at once
    // name run with its output captured by the module's own capture, as RunCaptured does.
    CapturedRun (*runCaptured)(const char* name, const QStringList& args, bool oneCore);
    // Qt's GUI application that painting on other threads needs, made on the calling
    // (main) thread; null where one exists already. endApplication ends what it made.
    void* (*startApplication)();
    void (*endApplication)(void* application);
};

inline constexpr const char* kPicturesModuleName = "sonalyx-pictures.so";

// Runs command name ("render", "compare", "spectrogram") from the module; a module that
// cannot be loaded is a failure told on stderr (kFileError).
int RunPictureCommand(const char* name, const QStringList& args);

// The picture commands as sonalyx-cli runs them, through the module: what its table of
// commands and batch's products name. RunCaptured of one of them runs it captured
// inside the module, where the command's own output goes.
int RunRenderFromModule(const QStringList& args);
int RunCompareFromModule(const QStringList& args);
int RunSpectrogramFromModule(const QStringList& args);
// The command's name when run is one of the three above; else nullptr.
const char* PictureCommandName(CommandFunction run);
CapturedRun RunPictureCaptured(const char* name, const QStringList& args, bool oneCore);

// Held while pictures are painted on other threads (batch's --pictures): Qt's GUI
// application, made in the module; empty when the module cannot be loaded.
std::shared_ptr<void> HoldPictureApplication();

// The most threads the picture commands had at work at once; 0 when none ran.
int PicturePeakWorkers();

// The tag both sides compare: the version and Qt's.
inline const char* PictureAbiTag() { return "sonalyx " SONALYX_VERSION " qt " QT_VERSION_STR; }

} // namespace cli
