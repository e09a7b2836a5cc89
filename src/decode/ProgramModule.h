// A module of the program's own, loaded at its first use: found beside the program (the
// build tree) or in the installation's library folder below the program's prefix, never on
// a search path the environment could set.
#pragma once

#include <string>

// The address of entryName in moduleName, loaded once and kept; nullptr with why otherwise.
// accept(entry) tells whether a found module is of this build; one that is not is passed over.
void* ProgramModuleEntry(const char* moduleName, const char* entryName, bool (*accept)(void* entry), std::string& why);
