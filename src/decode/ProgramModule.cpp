/*
 * Looks for a module in two places derived from the running executable's path and returns the
 * first entry that accept approves. A candidate that fails to load or is refused does not end the
 * search, and why keeps the reason of the last one that existed. On success why may still hold
 * text, so only the returned pointer tells the outcome.
 */
#include "decode/ProgramModule.h"

#include <dlfcn.h>
#include <unistd.h>

#include <vector>

#ifndef SONALYX_MODULE_DIR
#define SONALYX_MODULE_DIR "libexec/sonalyx"
#endif

namespace {

std::string ExecutableFolder()
{
    std::vector<char> path(4096);
    const ssize_t n = readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (n <= 0)
        return "";
    // readlink writes no terminating zero, so the length it returns bounds the string.
    const std::string exe(path.data(), static_cast<std::size_t>(n));
    const std::size_t slash = exe.rfind('/');
    return slash == std::string::npos ? "" : exe.substr(0, slash);
}

} // namespace

void* ProgramModuleEntry(const char* moduleName, const char* entryName, bool (*accept)(void* entry), std::string& why)
{
    const std::string folder = ExecutableFolder();
    if (folder.empty()) {
        why = "the program's own path is unknown";
        return nullptr;
    }
    const std::string candidates[] = {folder + "/" + moduleName, folder + "/../" SONALYX_MODULE_DIR "/" + moduleName};
    why = std::string(moduleName) + " was not found";
    for (const std::string& path : candidates) {
        if (access(path.c_str(), F_OK) != 0)
            continue;
        // Kept loaded even when refused: unloading libraries with static state is not safe.
        void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr) {
            const char* error = dlerror();
            why = error != nullptr ? error : path;
            continue;
        }
        void* entry = dlsym(module, entryName);
        if (entry != nullptr && accept(entry))
            return entry;
        why = path + " is of another build";
    }
    return nullptr;
}
