#pragma once

// An equaliser filter list as measuring programs export it: seven filters on (one more than a
// channel has), filter 2's gain beyond the processor's range, shelves and both bandwidth forms.
inline constexpr const char* kSevenFilterList =
    "Filter Settings file\n"
    "Filter 1: ON PK Fc 50 Hz Gain -6.0 dB Q 4.00\n"
    "Filter 2: ON PK Fc 120 Hz Gain 20.0 dB Q 2.00\n"
    "Filter 3: ON LS Fc 80 Hz Gain 3.0 dB\n"
    "Filter 4: ON HS 6dB Fc 9000 Hz Gain -2.0 dB\n"
    "Filter 5: ON PK Fc 500 Hz Gain -1.0 dB Q 1.00\n"
    "Filter 6: ON PK Fc 2000 Hz Gain -1.5 dB BW Oct 0.5\n"
    "Filter 7: ON PK Fc 4000 Hz Gain -2.5 dB Q 3.00\n";
