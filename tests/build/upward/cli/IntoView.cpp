// A command that prints text reaches the view: only render and compare draw it.
#include "cli/CliCommon.h"
#include "view/SonalyxView.h"
