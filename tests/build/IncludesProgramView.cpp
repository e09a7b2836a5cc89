// Must not compile with the framework's include directories: the view is the program's.
#include "view/SonalyxView.h"
