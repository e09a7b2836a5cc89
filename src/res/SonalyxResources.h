// The program's resources as the framework's loader: its string table and the
// framework's texts in Japanese, its menu, accelerators, dialog templates, icons and
// the view's font face. Every program entry registers it once.
#pragma once

#include "base/AfxResources.h"

const CResourceLoader& SonalyxResources();
