#include "view/SonalyxView.h"

#include <cstdlib>

IMPLEMENT_DYNCREATE(CSonalyxView, CView)

CSonalyxView::CSonalyxView()
    : m_nFftPos(20),
      m_nWinType(0),
      m_dFreqMax(44100.0),
      m_dDbMax(160.0),
      m_nChannels(1),
      m_nSampleRate(44100),
      m_nBitsPerSample(8),
      m_nDataBytes(44100),
      m_nRiffSize(44100),
      m_nBlockAlign(1),
      m_nBytesPerSample(1),
      m_nByteRate(44100),
      m_nFrames(44100),
      m_dDuration(1.0),
      m_pLeft(nullptr),
      m_pRight(nullptr),
      m_bAllocated(FALSE),
      m_bLoaded(FALSE)
{
}

CSonalyxView::~CSonalyxView() { ReleaseBuffers(); }

// Diagnostics: the record's invariants are kept by the code that changes it.
void CSonalyxView::AssertValid() const { CView::AssertValid(); }
void CSonalyxView::Dump() const { CView::Dump(); }

void CSonalyxView::ReleaseBuffers()
{
    if (m_bAllocated) {
        std::free(m_pLeft);
        std::free(m_pRight);
    }
    m_pLeft = nullptr;
    m_pRight = nullptr;
    m_bAllocated = FALSE;
}

void CSonalyxView::AdoptSignal(CSonalyxView& fresh)
{
    m_nChannels = fresh.m_nChannels;
    m_nSampleRate = fresh.m_nSampleRate;
    m_nBitsPerSample = fresh.m_nBitsPerSample;
    m_nDataBytes = fresh.m_nDataBytes;
    m_nRiffSize = fresh.m_nRiffSize;
    m_nBlockAlign = fresh.m_nBlockAlign;
    m_nBytesPerSample = fresh.m_nBytesPerSample;
    m_nByteRate = fresh.m_nByteRate;
    m_nFrames = fresh.m_nFrames;
    m_dDuration = fresh.m_dDuration;
    m_dFreqMax = fresh.m_dFreqMax;
    m_dDbMax = fresh.m_dDbMax;

    ReleaseBuffers();
    m_pLeft = fresh.m_pLeft;
    m_pRight = fresh.m_pRight;
    m_bAllocated = fresh.m_bAllocated;
    fresh.m_pLeft = nullptr;
    fresh.m_pRight = nullptr;
    fresh.m_bAllocated = FALSE;

    m_bLoaded = TRUE;
}
