// An analysis header that reads a file source rather than the interface: the include rules refuse it.
#pragma once

#include "source/SignalSource.h"
#include "source/FileSignalSource.h"
