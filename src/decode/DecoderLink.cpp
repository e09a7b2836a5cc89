/*
 * Finds the decoder's table once per process and forwards each call through it. A table linked
 * into the program is taken first; otherwise the module is loaded and accepted only if its tag
 * matches. The outcome is cached either way, so after a failure each call returns the same reason
 * and leaves facts and signal untouched.
 */
#include "decode/DecoderLink.h"

#include "decode/ProgramModule.h"

#include "analysis/OnCores.h"

#include <cstring>
#include <string>

// Weak: a program that links the decoder in defines it; sonalyx-cli does not, and loads it.
extern "C" const DecoderTable* sonalyx_decoder_table() __attribute__((weak));

#ifndef SONALYX_VERSION
#define SONALYX_VERSION "0"
#endif

const char* DecoderAbiTag()
{
    // The sizes of what crosses the table tell a module of another layout.
    static const std::string tag = std::string("sonalyx " SONALYX_VERSION) + " " +
                                   std::to_string(sizeof(DecodedSignal)) + " " + std::to_string(sizeof(SoundFileFacts)) +
                                   " " + std::to_string(sizeof(WaveLoadResult)) + " " +
                                   std::to_string(sizeof(MemoryHeadroom));
    // The string is static, so the pointer stays valid for the table that keeps it.
    return tag.c_str();
}

namespace {

struct Link {
    const DecoderTable* table = nullptr;
    std::string why;  // when there is no table
};

using Entry = const DecoderTable* (*)();

bool OfThisBuild(void* entry)
{
    const DecoderTable* table = reinterpret_cast<Entry>(entry)();
    // Compared as text, since a module may hold its own copy of the tag at another address.
    return table != nullptr && std::strcmp(table->abiTag, DecoderAbiTag()) == 0;
}

Link LoadModule()
{
    std::string why;
    void* entry = ProgramModuleEntry(kDecoderModuleName, "sonalyx_decoder_table", &OfThisBuild, why);
    if (entry == nullptr)
        return {nullptr, why};
    return {reinterpret_cast<Entry>(entry)(), ""};
}

const Link& TheLink()
{
    static const Link link = [] {
        // An undefined weak function has a null address, so this test must come before the call.
        if (sonalyx_decoder_table != nullptr)
            return Link{sonalyx_decoder_table(), ""};
        return LoadModule();
    }();
    return link;
}

WaveLoadResult Missing(const Link& link) { return {.error = WaveError::DecoderMissing, .detail = link.why}; }

} // namespace

namespace DecoderLink {

void LoadNow()
{
    TheLink();
}

WaveLoadResult ReadFacts(FILE* fp, SoundFileFacts& facts)
{
    const Link& link = TheLink();
    return link.table != nullptr ? link.table->readFacts(fp, facts) : Missing(link);
}

WaveLoadResult Decode(FILE* fp, const MemoryHeadroom& headroom, std::int64_t extraBytesPerFrame,
                      SoundFileFacts& facts, std::unique_ptr<DecodedSignal>& signal)
{
    const Link& link = TheLink();
    // The thread's one-core setting is passed along as an argument, because the module reads its
    // own copy of it.
    return link.table != nullptr ? link.table->decode(fp, headroom, extraBytesPerFrame, facts, signal, analysis::t_onOneCore)
                                 : Missing(link);
}

} // namespace DecoderLink
