// The command line never reaches the window's exploration.
#include "explore/ViewExplorer.h"
