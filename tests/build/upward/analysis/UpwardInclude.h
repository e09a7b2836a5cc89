// An analysis header that reaches up into the view: the include rules refuse it.
#pragma once

#include "analysis/Frame.h"
#include "view/SonalyxView.h"
