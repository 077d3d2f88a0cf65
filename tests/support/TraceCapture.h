#pragma once
#include <mutex>
#include <string>
#include <vector>

// Collects the trace texts written while it lives (from any thread).
class TraceCapture
{
public:
    TraceCapture();
    ~TraceCapture();
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;

    std::vector<std::string> Texts() const;
    bool Contains(const std::string& text) const;
    void Clear();

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_texts;
};
