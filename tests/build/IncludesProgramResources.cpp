// Must not compile with the framework's include directories: the program's numbers are
// out of the framework's reach.
#include "res/resource.h"
