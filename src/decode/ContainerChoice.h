// Which of FFmpeg's demuxers a load lets read a file: the sound and video containers,
// each of which reads only the stream it is given. Playlists, manifests and stream
// descriptions name other files or sockets to read, and are refused by name.
#pragma once

namespace container_choice {

// The demuxers a load may use, as FFmpeg's format_whitelist spells them.
const char* ReadableList();
// Whether the demuxer named name (FFmpeg's short name) is one of them.
bool IsReadable(const char* name);
// Whether it is a playlist, manifest or stream description (HLS, DASH, SDP, RTSP ...).
bool NamesOtherInputs(const char* name);

} // namespace container_choice
