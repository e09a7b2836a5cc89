// The window's own picture as render and compare draw it: the view set up from their
// options and the file, and painted into the file asked for. The only part of
// sonalyx-cli besides those two commands that reaches the view.
#pragma once

#include "cli/CliCommon.h"
#include "cli/PictureOutput.h"

class CSonalyxView;

namespace cli {

// The axis ranges, applied after a load has reset them.
void ApplyRanges(CSonalyxView& view, const RangeOptions& ranges);
// Whether the view's axes make a plot for its signal; if not, prints why, prefixed with the command's name.
bool CheckAxes(const CSonalyxView& view, const char* command);
// The window kind and the frame's position.
void ApplyFrame(CSonalyxView& view, const FrameOptions& frame);
// Shows source in view as render and compare draw it: its header, its format line, the channel.
void ShowInView(CSonalyxView& view, const SoundFileSource& source, const ChannelChoice& channel);
// Paints view (its OnDraw, or its OnPrint for the printed layout) and writes the file
// all or nothing; on failure prints why and returns kFileError.
int WritePicture(CSonalyxView& view, const PictureRequest& request);

} // namespace cli
