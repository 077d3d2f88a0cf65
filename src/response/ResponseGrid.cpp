#include "response/ResponseGrid.h"

#include <algorithm>
#include <cmath>

// clang-format off
const std::array<double, kGridCount> kGridFreqs = {
    /*   0 */ 19.7, 20.3, 20.9, 21.5, 22.1, 22.7, 23.4, 24.1, 24.8, 25.5,
    /*  10 */ 26.3, 27, 27.8, 28.7, 29.5, 30.4, 31.3, 32.2, 33.1, 34.1,
    /*  20 */ 35.1, 36.1, 37.2, 38.3, 39.4, 40.5, 41.7, 42.9, 44.2, 45.5,
    /*  30 */ 46.8, 48.2, 49.6, 51.1, 52.6, 54.1, 55.7, 57.3, 59, 60.7,
    /*  40 */ 62.5, 64.3, 66.2, 68.2, 70.2, 72.2, 74.3, 76.5, 78.7, 81.1,
    /*  50 */ 83.4, 85.9, 88.4, 91, 93.6, 96.4, 99.2, 102, 105, 108,
    /*  60 */ 111, 115, 118, 121, 125, 129, 132, 136, 140, 144,
    /*  70 */ 149, 153, 158, 162, 167, 172, 179, 182, 187, 193,
    /*  80 */ 198, 204, 210, 216, 223, 229, 236, 243, 250, 257,
    /*  90 */ 265, 273, 281, 289, 297, 306, 315, 324, 334, 344,
    /* 100 */ 354, 364, 375, 386, 397, 409, 420, 433, 445, 459,
    /* 110 */ 472, 486, 500, 515, 530, 545, 561, 578, 595, 612,
    /* 120 */ 630, 648, 667, 687, 707, 728, 749, 771, 794, 817,
    /* 130 */ 841, 866, 891, 917, 944, 972, 1000, 1030, 1060, 1090,
    /* 140 */ 1123, 1155, 1190, 1224, 1260, 1297, 1335, 1374, 1414, 1456,
    /* 150 */ 1498, 1542, 1587, 1634, 1682, 1731, 1782, 1834, 1888, 1943,
    /* 160 */ 2000, 2059, 2119, 2181, 2245, 2311, 2378, 2448, 2520, 2594,
    /* 170 */ 2670, 2748, 2828, 2911, 2997, 3084, 3175, 3268, 3364, 3462,
    /* 180 */ 3564, 3668, 3776, 3886, 4000, 4117, 4238, 4362, 4490, 4621,
    /* 190 */ 4757, 4896, 5040, 5187, 5339, 5496, 5657, 5823, 5993, 6169,
    /* 200 */ 6350, 6536, 6727, 6924, 7127, 7336, 7551, 7772, 8000, 8234,
    /* 210 */ 8476, 8724, 8980, 9243, 9514, 9792, 10079, 10374, 10679, 10992,
    /* 220 */ 11314, 11645, 11987, 12338, 12699, 13071, 13454, 13849, 14254, 14672,
    /* 230 */ 15102, 15545, 16000, 16469, 16951, 17448, 17959, 18486, 19027, 19585,
    /* 240 */ 20000,
};
// clang-format on

int FreqToX(double f, int w)
{
    // Held as DbToY is, so that a frequency of a corrupt record (zero or negative) cannot
    // overflow the integer.
    const double x = std::clamp(std::log10(f / 20.0) * (w / 3), -1e6, 1e6);
    return std::isnan(x) ? 0 : static_cast<int>(x);
}

int DbToY(double d, int h)
{
    // Held far outside any plot before the conversion, so that a level of a corrupt record
    // (or a notch's -inf) cannot overflow the integer.
    const double y = std::clamp(h / 60.0 * (20.0 - d) + 0.5, -1e6, 1e6);
    return std::isnan(y) ? 0 : static_cast<int>(y);
}

int XToFreq(int x, int w)
{
    const int decade = w / 3;
    if (decade == 0) return 20; // no plot yet: the lowest frequency
    const double f = 20.0 * std::pow(10.0, static_cast<double>(x) / decade);
    return static_cast<int>(std::clamp(f, 20.0, 20000.0));
}

double YToDb(int y, int h)
{
    if (h == 0) return -0.5; // no plot yet: as on the 0 dB line
    const double v = 20.0 - y * 60.0 / h;
    return v > 0 ? v + 0.5 : v - 0.5;
}

const GridTrig& GridTrigTable()
{
    static const GridTrig trig = [] {
        GridTrig t;
        for (size_t i = 0; i < kGridCount; ++i) {
            const double w = 6.2831852 * kGridFreqs[i] / kSampleRate;
            t.cosw[i] = std::cos(w);
            t.sinw[i] = std::sin(w);
        }
        return t;
    }();
    return trig;
}
