/*
 * Installs a trace sink for as long as the object lives and stores each text under a mutex. Texts,
 * Contains and Clear work on that stored list under the same lock.
 */
#include "support/TraceCapture.h"

#include "link/Trace.h"

#include <algorithm>

TraceCapture::TraceCapture()
{
    // Traces may come from any thread, so each text is added under the lock.
    SetTraceSink([this](std::string_view text) {
        std::lock_guard lock(m_mutex);
        m_texts.emplace_back(text);
    });
}

TraceCapture::~TraceCapture()
{
    // The sink captures `this`, so it is removed before the members it uses are destroyed.
    SetTraceSink(nullptr);
}

std::vector<std::string> TraceCapture::Texts() const
{
    std::lock_guard lock(m_mutex);
    return m_texts;
}

bool TraceCapture::Contains(const std::string& text) const
{
    std::lock_guard lock(m_mutex);
    return std::find(m_texts.begin(), m_texts.end(), text) != m_texts.end();
}

void TraceCapture::Clear()
{
    std::lock_guard lock(m_mutex);
    m_texts.clear();
}
