#include "cli/PictureCommands.h"

#include <cstring>
#include <string>

#include "cli/CliCommon.h"
#include "decode/ProgramModule.h"

// Weak: a program that links the picture commands in (the Python module) defines it;
// sonalyx-cli does not, and loads the module.
extern "C" const cli::PictureCommandTable* sonalyx_picture_commands() __attribute__((weak));

namespace cli {

namespace {

using Entry = const PictureCommandTable* (*)();

bool OfThisBuild(void* entry)
{
    const PictureCommandTable* table = reinterpret_cast<Entry>(entry)();
    return table != nullptr && std::strcmp(table->abiTag, PictureAbiTag()) == 0;
}

const PictureCommandTable* g_ran = nullptr;  // the table a command ran from

} // namespace

int PicturePeakWorkers() { return g_ran != nullptr ? g_ran->peakWorkers() : 0; }

int RunPictureCommand(const char* name, const QStringList& args)
{
    std::string why;
    const PictureCommandTable* table = nullptr;
    if (sonalyx_picture_commands != nullptr) {
        table = sonalyx_picture_commands();
    } else {
        void* entry = ProgramModuleEntry(kPicturesModuleName, "sonalyx_picture_commands", &OfThisBuild, why);
        table = entry != nullptr ? reinterpret_cast<Entry>(entry)() : nullptr;
    }
    if (table == nullptr) {
        PrintError(QString("the picture commands cannot be loaded (%1)").arg(QString::fromStdString(why)));
        return kFileError;
    }
    g_ran = table;
    if (std::strcmp(name, "render") == 0)
        return table->render(args);
    if (std::strcmp(name, "compare") == 0)
        return table->compare(args);
    return table->spectrogram(args);
}

} // namespace cli
