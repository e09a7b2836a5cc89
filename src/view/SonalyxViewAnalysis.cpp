// The window table and the FFT of the analysed frame.
#include <cmath>

#include "view/SonalyxView.h"

void CSonalyxView::MakeWindow(int nWinType)
{
    const int N = 256;
    const double P = 3.1415926;  // the window's own angle constant, not the FFT's
    const double P2 = P + P;
    const double P4 = P2 + P2;
    switch (WindowKind::Normal(nWinType)) {
    case WindowKind::kHanning:
        for (int i = 0; i < N; ++i) {
            const double theta = (P2 * i) / 255;
            m_dWindow[i] = (1.0 - std::cos(theta)) * 0.5;
        }
        break;
    case WindowKind::kHamming:
        for (int i = 0; i < N; ++i) {
            const double theta = (P2 * i) / 255;
            m_dWindow[i] = 0.54 - (std::cos(theta) * 0.46);
        }
        break;
    case WindowKind::kBlackman:
        for (int i = 0; i < N; ++i) {
            const double theta = (P2 * i) / 255;
            const double t = 0.42 - (std::cos(theta) * 0.5);
            const double theta2 = (P4 * i) / 255;
            m_dWindow[i] = (std::cos(theta2) * 0.08) + t;
        }
        break;
    case WindowKind::kBlackmanHarris:  // sampled half an index to the right over N
        for (int i = 0; i < N; ++i) {
            const double x = i + 0.5;
            const double theta1 = (P2 * x) / 256;
            const double theta2 = (P4 * x) / 256;
            const double theta3 = ((P2 * 3.0) * x) / 256;
            const double t1 = 0.35875 - (std::cos(theta1) * 0.48829);
            const double t2 = (std::cos(theta2) * 0.14128) + t1;
            m_dWindow[i] = t2 - (std::cos(theta3) * 0.01168);
        }
        break;
    case WindowKind::kBartlett: {  // rising then falling around the middle
        const int mid = (N - 1) / 2;
        for (int i = 0; i <= mid; ++i)
            m_dWindow[i] = static_cast<double>(i + i) / 255;
        for (int i = mid + 1; i < N; ++i)
            m_dWindow[i] = 2.0 - (static_cast<double>(i + i) / 255);
        break;
    }
    default:  // the rectangle
        for (int i = 0; i < N; ++i)
            m_dWindow[i] = 1.0;
        break;
    }
}

std::int32_t CSonalyxView::FrameStart(std::int32_t nFrames, std::int32_t nFftPos)
{
    // 64-bit product: long signals at high positions must not overflow.
    std::int64_t start = static_cast<std::int64_t>(nFrames) * nFftPos / 100;
    if (start + kFftLength >= nFrames)
        start = static_cast<std::int64_t>(nFrames) - kFftLength;
    if (start < 0)
        start = 0;  // short signals (and negative positions) start at the first sample
    return static_cast<std::int32_t>(start);
}

int CSonalyxView::CopyFrame(const double* pSignal, double* pFrame) const
{
    // Signals shorter than the frame are padded with zeros; nothing past the end is read.
    const std::int32_t start = FrameStart(m_nFrames, m_nFftPos);
    int real = 0;
    for (int i = 0; i < kFftLength; ++i) {
        const bool inside = pSignal != nullptr && static_cast<std::int64_t>(start) + i < m_nFrames;
        pFrame[i] = inside ? pSignal[start + i] : 0.0;
        real += inside ? 1 : 0;
    }
    return real;
}

void CSonalyxView::Fft(const double* pSignal, double* pSpectrum)
{
    const int N = kFftLength;
    const int half = N / 2;
    int stages = 0;
    for (int n = N; n > 1; n /= 2)
        ++stages;
    const double P = 3.1415928;  // the FFT's own angle constant, not the window's

    double re[kFftLength];
    double im[kFftLength];
    double tw[kFftLength];

    double frame[kFftLength];
    CopyFrame(pSignal, frame);
    for (int i = 0; i < N; ++i) {
        re[i] = frame[i] * m_dWindow[i];
        im[i] = 0.0;
    }

    for (int i = 0; i < half; ++i) {
        const double theta = (static_cast<double>(2 * i) * P) / 256;
        tw[i] = std::cos(theta);
        tw[half + i] = std::sin(theta) * (-1.0);
    }

    // Bit reversal. Index N - 1 is its own reverse; visiting it would never end the inner loop.
    for (int i = 0, j = 0; i <= N - 2; ++i) {
        if (i < j) {
            const double tr = re[i];
            re[i] = re[j];
            re[j] = tr;
            const double ti = im[i];
            im[i] = im[j];
            im[j] = ti;
        }
        int k = half;
        while (k <= j) {
            j = j - k;
            k = k / 2;
        }
        j = j + k;
    }

    for (int s = 1; s <= stages; ++s) {
        const int m = static_cast<int>(std::pow(2.0, static_cast<double>(s)));
        const int h = m / 2;
        for (int a = 0; a < h; ++a) {
            const int idx = (N / m) * a;
            const double wr = tw[idx];
            const double wi = tw[half + idx];
            for (int b = a; b < N; b += m) {
                const int q = b + h;
                const double tRe = (wr * re[q]) - (wi * im[q]);
                const double tIm = (wi * re[q]) + (wr * im[q]);
                re[q] = re[b] - tRe;
                re[b] = tRe + re[b];
                im[q] = im[b] - tIm;
                im[b] = tIm + im[b];
            }
        }
    }

    for (int k = 0; k < N; ++k)
        pSpectrum[k] = std::sqrt((re[k] * re[k]) + (im[k] * im[k]));
}

void CSonalyxView::AnalyseFrame()
{
    MakeWindow(m_nWinType);
    Fft(AnalysedSignal(), m_dSpectrum);
}
