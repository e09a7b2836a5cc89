// Must not compile with the Qt binding's include directories: the program's tables
// reach the binding only through the framework's resource loader.
#include "res/ResourceTables.h"
