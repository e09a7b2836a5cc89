// Where the labels of marks on the plot go: each beside its marker, never over the trace,
// a marker, another label or anything else taken; where no place is free, a shorter form
// is tried and then the label is left out. The peak marks and the harmonic marks place
// their labels through it, the harmonics around the peaks' labels.
#pragma once

#include <string>
#include <vector>

#include "base/AfxTypes.h"
#include "plot/SpectrumPlot.h"

class CDC;

class LabelPlacement {
public:
    // A marker occupies kMarkerHalfWidth either side of markerX, from markerY − kMarkerHeight
    // down to markerY; an empty label was left out for want of a free place.
    static constexpr int kMarkerHalfWidth = 3;
    static constexpr int kMarkerHeight = 6;
    // How far a label may sit from its marker, in label heights.
    static constexpr int kLabelReach = 3;

    struct Place {
        int markerX = 0, markerY = 0;
        int labelX = 0, labelY = 0;
        int labelWidth = 0, labelHeight = 0;
        std::string label;
    };

    // The plot whose top-left corner is (x, y).
    LabelPlacement(int x, int y);
    ~LabelPlacement();
    LabelPlacement(const LabelPlacement&) = delete;
    LabelPlacement& operator=(const LabelPlacement&) = delete;

    // What the labels keep off: inclusive logical rectangles, the trace of spectrum's
    // kBins magnitudes under settings, placed marks and their labels.
    void Take(int left, int top, int right, int bottom);
    void TakeTrace(const PlotSettings& settings, const double* spectrum);
    void TakePlaces(const std::vector<Place>& places);

    // Places the labels of markers (their markerX, markerY set), each from the longest of
    // its forms to the shortest (no form: a marker only), in the order given; extents are
    // measured in pDC's font. A label is never clearly nearer another of these markers,
    // or of others, than its own.
    void PlaceLabels(CDC* pDC, std::vector<Place>& markers, const std::vector<std::vector<std::string>>& forms,
                     const std::vector<Place>& others = {});

private:
    class Occupancy;
    int m_x, m_y;
    Occupancy* m_taken;
};
