// Every member of a view's signal record, kept to show that a refused load changed nothing.
#pragma once

#include <string>

#include "view/SonalyxView.h"

namespace test {

class RecordSnapshot {
public:
    explicit RecordSnapshot(const CSonalyxView& view);

    // The members that differ from another snapshot, by name; empty when none does.
    std::string DifferenceFrom(const RecordSnapshot& other) const;

private:
    std::int32_t m_nFftPos, m_nWinType;
    double m_dFreqMax, m_dDbMax;
    double m_dSpectrum[CSonalyxView::kFftLength];
    double m_dWindow[CSonalyxView::kFftLength];
    std::int16_t m_nChannels;
    std::int32_t m_nSampleRate;
    std::int16_t m_nBitsPerSample;
    std::int32_t m_nDataBytes, m_nRiffSize;
    std::int16_t m_nBlockAlign, m_nBytesPerSample;
    std::int32_t m_nByteRate, m_nFrames;
    double m_dDuration;
    const double* m_pLeft;
    const double* m_pRight;
    BOOL m_bAllocated, m_bLoaded;
};

// What is wrong with the record after an accepted load of a file of fileBytes bytes;
// empty when it holds. Reads only the samples such a file can have filled.
std::string LoadedRecordFault(const CSonalyxView& view, std::size_t fileBytes);

} // namespace test
