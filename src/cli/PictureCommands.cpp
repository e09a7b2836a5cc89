/*
 * Runs the picture commands through a table of function pointers, taken from the program itself
 * when it is linked in and otherwise from a loaded module. Table finds it once and keeps the
 * outcome, and the public functions all start from it. The functions that run a command also note
 * the table in g_ran, which PicturePeakWorkers reads afterwards.
 */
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

// Handed to ProgramModuleEntry as the test of a module's entry. It reads abiTag alone, the table's
// first member, whose offset stays 0 when later members change.
bool OfThisBuild(void* entry)
{
    const PictureCommandTable* table = reinterpret_cast<Entry>(entry)();
    return table != nullptr && std::strcmp(table->abiTag, PictureAbiTag()) == 0;
}

// Stays null until a command is about to run; HoldPictureApplication leaves it alone, so holding
// the application does not count as a run.
const PictureCommandTable* g_ran = nullptr;  // the table a command ran from

} // namespace

int PicturePeakWorkers() { return g_ran != nullptr ? g_ran->peakWorkers() : 0; }

namespace {

// The table, loaded once (linked in, or the module); null with why when there is none.
// Looked for once: batch runs a picture command for every file.
const PictureCommandTable* Table(std::string& why)
{
    struct Found {
        const PictureCommandTable* table = nullptr;
        std::string why;
    };
    // A static's initialiser runs once, even with several threads calling. A failure is kept as
    // well: later calls get the same reason with no new attempt to load.
    static const Found found = [] {
        Found f;
        // An undefined weak function has a null address, so this asks whether the table is linked
        // in.
        if (sonalyx_picture_commands != nullptr) {
            f.table = sonalyx_picture_commands();
        } else if (void* entry = ProgramModuleEntry(kPicturesModuleName, "sonalyx_picture_commands", &OfThisBuild, f.why)) {
            f.table = reinterpret_cast<Entry>(entry)();
        }
        return f;
    }();
    why = found.why;
    return found.table;
}

QString Unloadable(const std::string& why)
{
    return QString("the picture commands cannot be loaded (%1)").arg(QString::fromStdString(why));
}

} // namespace

int RunPictureCommand(const char* name, const QStringList& args)
{
    std::string why;
    const PictureCommandTable* table = Table(why);
    if (table == nullptr) {
        PrintError(Unloadable(why));
        return kFileError;
    }
    g_ran = table;
    if (std::strcmp(name, "render") == 0)
        return table->render(args);
    if (std::strcmp(name, "compare") == 0)
        return table->compare(args);
    // Any name other than "render" and "compare" ends up here.
    return table->spectrogram(args);
}

std::shared_ptr<void> HoldPictureApplication()
{
    std::string why;
    const PictureCommandTable* table = Table(why);
    if (table == nullptr)
        return nullptr;
    // The shared_ptr calls endApplication even when startApplication gave null, so that function
    // has to accept null.
    return std::shared_ptr<void>(table->startApplication(), table->endApplication);
}

int RunRenderFromModule(const QStringList& args) { return RunPictureCommand("render", args); }
int RunCompareFromModule(const QStringList& args) { return RunPictureCommand("compare", args); }
int RunSpectrogramFromModule(const QStringList& args) { return RunPictureCommand("spectrogram", args); }

// Compares addresses, so the wrappers above are recognised but the module's own RunRender and its
// siblings are not.
const char* PictureCommandName(CommandFunction run)
{
    if (run == &RunRenderFromModule)
        return "render";
    if (run == &RunCompareFromModule)
        return "compare";
    if (run == &RunSpectrogramFromModule)
        return "spectrogram";
    return nullptr;
}

// Unlike RunPictureCommand, it returns a load failure as text in the result instead of printing
// it.
CapturedRun RunPictureCaptured(const char* name, const QStringList& args, bool oneCore)
{
    std::string why;
    const PictureCommandTable* table = Table(why);
    if (table == nullptr)
        return {kFileError, "", "sonalyx-cli: " + Unloadable(why).toStdString() + "\n"};
    g_ran = table;
    return table->runCaptured(name, args, oneCore);
}

} // namespace cli
