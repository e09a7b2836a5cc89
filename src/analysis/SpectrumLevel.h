// A bin's level against full scale, as `spectrum` prints it and the plot draws it: the FFT
// magnitude over the frame length and the full scale, in dB; minus infinity for a zero bin.
#pragma once

// The amplitude that reads 0 dB: 32768 for 16-bit files, 128 for all others.
double SpectrumFullScale(int bitsPerSample);

double SpectrumLevelDbfs(double magnitude, int frameLength, double fullScale);
