/*
 * Sets up the window's view from command-line options and paints it into a picture file. The view
 * itself carries the state between the calls: ShowInView loads the source, ApplyRanges then sets
 * the axes that a load resets, and CheckAxes judges the result before WritePicture paints it.
 */
#include "cli/ViewPicture.h"

#include "plot/AxisMap.h"
#include "plot/NumberFormat.h"
#include "view/SonalyxView.h"
#include "view/ViewPainter.h"

namespace cli {

void ApplyRanges(CSonalyxView& view, const RangeOptions& ranges)
{
    if (ranges.freqMaxHz)
        view.m_dFreqMax = *ranges.freqMaxHz;
    // A top given alone goes into the view's own level setting. With --db-min as well, both ends
    // go into the axes instead: --db-min -100 --db-max -20 gives -100 to -20, and --db-min -100
    // alone gives -100 to 0.
    if (ranges.dbMax && !ranges.dbMinDb)
        view.m_dDbMax = *ranges.dbMax;
    // The axes are read, changed and set again as a whole, so fields not named here keep their
    // values.
    PlotAxes axes = view.GetPlotAxes();
    axes.logFrequency = ranges.logFrequency;
    axes.freqMinHz = ranges.freqMinHz;
    if (ranges.dbMinDb) {
        axes.dbBottom = ranges.dbMinDb;
        axes.dbTop = ranges.dbMax.value_or(0.0);
    }
    view.SetPlotAxes(axes);
}

bool CheckAxes(const CSonalyxView& view, const char* command)
{
    const AxisMap map(view.GetPlotSettings());
    if (view.GetPlotAxes().IsPlain() || map.Valid())
        return true;
    // The level axis is tested first; when it holds, the frequency axis is the one reported.
    if (!(map.TopDb() > map.BottomDb())) {
        PrintError(QString("%1: the level axis would be empty: --db-min %2 is not below its top, %3 dB")
                       .arg(command, QString::fromStdString(FormatGeneral(map.BottomDb(), 0, 6)),
                            QString::fromStdString(FormatGeneral(map.TopDb(), 0, 6))));
        return false;
    }
    PrintError(QString("%1: the frequency axis would be empty: --freq-min %2 Hz is not below its top, %3 Hz")
                   .arg(command, QString::fromStdString(FormatGeneral(map.LowHz(), 0, 6)),
                        QString::fromStdString(FormatGeneral(map.HighHz(), 0, 6))));
    return false;
}

void ApplyFrame(CSonalyxView& view, const FrameOptions& frame)
{
    view.m_nWinType = frame.kind;
    view.m_nFftPos = frame.pos;
}

void ShowInView(CSonalyxView& view, const SoundFileSource& source, const ChannelChoice& channel)
{
    view.ShowSoundSource(source.Header(), source, source.DecodedFormat());
    (void)view.SetChannel(channel);
}

int WritePicture(CSonalyxView& view, const PictureRequest& request)
{
    return WritePicture(ViewPainter(view), request);
}

} // namespace cli
