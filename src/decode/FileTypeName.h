// What a file is by its first bytes ("PNG image data", "ASCII text"), through libmagic,
// for the refusal of a file that is no sound file.
#pragma once

#include <cstdio>
#include <string>

// The type named by libmagic, up to its first comma; empty for bytes it cannot place
// ("data"), an empty file or when libmagic or its database is missing. Reads from fp's
// current position.
std::string FileTypeName(FILE* fp);
