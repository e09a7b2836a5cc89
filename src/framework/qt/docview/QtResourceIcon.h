// The program's icons (the icon resources of its loader) as QIcons, from the PNG
// renderings the program compiles into its Qt resources under ":/icons/".
#pragma once

#include <QIcon>
#include <QString>

#include "base/AfxTypes.h"

// Every size of the icon; a null icon when the number names none.
QIcon QtResourceIcon(UINT nID);
// The resource path of one rendering, e.g. ":/icons/sonalyx-32.png"; empty when none.
QString QtResourceIconPath(UINT nID, int sizePx);
