/*
 * Reads up to 64 KiB from the stream and has libmagic name them, with an empty string when no
 * useful name comes back.
 */
#include "decode/FileTypeName.h"

#include <magic.h>

#include <vector>

namespace {

constexpr std::size_t kHeadBytes = 64 * 1024;

} // namespace

std::string FileTypeName(FILE* fp)
{
    std::vector<unsigned char> head(kHeadBytes);
    const std::size_t got = std::fread(head.data(), 1, head.size(), fp);
    if (got == 0)
        return "";
    magic_t cookie = magic_open(MAGIC_NONE | MAGIC_NO_CHECK_COMPRESS | MAGIC_ERROR);
    if (cookie == nullptr)
        return "";
    std::string name;
    if (magic_load(cookie, nullptr) == 0) {
        // The text belongs to the cookie, so it is copied into name before magic_close.
        if (const char* text = magic_buffer(cookie, head.data(), got); text != nullptr)
            name = text;
    }
    magic_close(cookie);
    name = name.substr(0, name.find(','));
    if (name == "data" || name == "empty")
        return "";
    return name;
}
