#pragma once
#include <string>

// What the panel tells an editor window, or a management dialog, to show.
struct EditorRequest
{
    int m_bInput = 0;   // 1 = an input channel, 0 = an output channel
    int m_nChannel = 0; // channel index within its kind (0 = CHA or CH1)
    // Input gain/delay editor: 0 gain, 1 delay. Output editor: 0 mixer, 1 gain, 2 delay,
    // 3 limiter. Equaliser editors: the channel again. Not set for the crossover editor.
    int m_nPage = 0;
    std::string m_strDevice; // the panel's device-id text, copied in at every opening
    int m_nModel = 0;        // 0 = 2 in/4 out ... 3 = 4 in/8 out
    int m_nProgram = 0;      // the panel's own context only: the current program, 0 = none
};
