// The signal's interface that reaches up to a source over files: the include rules refuse it.
#pragma once

#include "source/SourceSpan.h"
#include "source/SoundFileSource.h"
