#pragma once
#include <ostream>

// The progress of a transfer on one line of a terminal ("message N of M", as the transfer box
// counts), rewritten in place; shown only when asked (stderr is a terminal and not --quiet).
class CProgressLine
{
public:
    CProgressLine(std::ostream& out, bool shown) : m_out(out), m_bShown(shown) {}
    ~CProgressLine() { Clear(); }
    CProgressLine(const CProgressLine&) = delete;
    CProgressLine& operator=(const CProgressLine&) = delete;

    // Writes the count when it changed; nothing while no transfer runs (total 0).
    void Show(int written, int total);
    // Blanks the line again, so the next output starts on a clean line.
    void Clear();

private:
    std::ostream& m_out;
    bool m_bShown;
    int m_nWritten = -1;
    int m_nTotal = -1;
    size_t m_nWidth = 0;
};
