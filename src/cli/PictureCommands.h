// The commands that draw pictures (render, compare, spectrogram) live in a module of their
// own with Qt's GUI libraries, loaded only when one of them runs: the other commands start
// without loading QtGui.
#pragma once

#include <QStringList>
#include <QtGlobal>

namespace cli {

// The module's commands, by name.
struct PictureCommandTable {
    const char* abiTag;
    int (*render)(const QStringList& args);
    int (*compare)(const QStringList& args);
    int (*spectrogram)(const QStringList& args);
    int (*peakWorkers)();  // the most threads the module's own pools had at work at once
};

inline constexpr const char* kPicturesModuleName = "sonalyx-pictures.so";

// Runs command name ("render", "compare", "spectrogram") from the module; a module that
// cannot be loaded is a failure told on stderr (kFileError).
int RunPictureCommand(const char* name, const QStringList& args);

// The most threads the picture commands had at work at once; 0 when none ran.
int PicturePeakWorkers();

// The tag both sides compare: the version and Qt's.
inline const char* PictureAbiTag() { return "sonalyx " SONALYX_VERSION " qt " QT_VERSION_STR; }

} // namespace cli
