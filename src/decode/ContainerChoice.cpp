#include "decode/ContainerChoice.h"

#include <string_view>

namespace container_choice {

namespace {

// Containers of sound, and of video with sound, that hold their samples themselves.
constexpr const char* kReadable =
    "aac,ac3,aiff,alaw,amr,amrnb,amrwb,ape,asf,asf_o,au,avi,caf,dsf,dts,dtshd,dv,eac3,flac,flv,g722,g723_1,"
    "g729,gsm,ircam,loas,matroska,webm,mlp,mov,mp4,m4a,3gp,3g2,mj2,mp3,mpc,mpc8,mpeg,mpegts,mulaw,mxf,"
    "nistsphere,nut,ogg,oma,rm,shn,sox,spdif,tak,truehd,tta,voc,w64,wav,wv,xwma,qcp,s337m";

// Demuxers that read what their bytes name: other files, URLs, sockets.
constexpr const char* kOtherInputs[] = {"hls", "dash", "webm_dash_manifest", "sdp", "rtp", "rtsp", "sap", "concat",
                                        "ffmetadata", "imf", "image2"};

// Whether any part of a comma-separated list ("mov,mp4,m4a") passes match.
template <class Match>
bool AnyPart(std::string_view list, Match match)
{
    for (;;) {
        const std::size_t comma = list.find(',');
        if (match(list.substr(0, comma)))
            return true;
        if (comma == std::string_view::npos)
            return false;
        list.remove_prefix(comma + 1);
    }
}

} // namespace

const char* ReadableList() { return kReadable; }

bool IsReadable(const char* name)
{
    return name != nullptr && AnyPart(name, [](std::string_view one) {
        return AnyPart(kReadable, [one](std::string_view readable) { return readable == one; });
    });
}

bool NamesOtherInputs(const char* name)
{
    return name != nullptr && AnyPart(name, [](std::string_view one) {
        for (const char* other : kOtherInputs)
            if (one == other)
                return true;
        return false;
    });
}

} // namespace container_choice
