/*
 * One terminal line is rewritten in place with a carriage return, and blanks pad over any longer
 * text written before. Clear blanks the line and forgets the last count, so the next Show prints
 * again.
 */
#include "cli/ProgressLine.h"

#include <string>

void CProgressLine::Show(int written, int total)
{
    // A repeat of the last count writes nothing.
    if (!m_bShown || total <= 0 || (written == m_nWritten && total == m_nTotal)) return;
    m_nWritten = written;
    m_nTotal = total;
    const std::string text = "message " + std::to_string(written) + " of " + std::to_string(total);
    // Blanks pad over a longer line written before.
    m_out << '\r' << text << std::string(m_nWidth > text.size() ? m_nWidth - text.size() : 0, ' ');
    m_out.flush();
    m_nWidth = text.size();
}

void CProgressLine::Clear()
{
    if (m_nWidth == 0) return;
    m_out << '\r' << std::string(m_nWidth, ' ') << '\r';
    m_out.flush();
    m_nWidth = 0;
    m_nWritten = m_nTotal = -1;
}
