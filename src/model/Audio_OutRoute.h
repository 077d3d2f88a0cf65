#pragma once
#include "model/Audio_OutData.h"

#include <array>

// The eight output records 1 to 8, each given its identifier, name and curve colour. The
// names go through SetName, so a new collection has every name mark raised.
class CAudio_OutRoute
{
public:
    static constexpr int kCount = 8;

    CAudio_OutRoute();

    int Count() const { return kCount; }
    CAudio_OutData& At(int i) { return m_records[static_cast<size_t>(i)]; }
    const CAudio_OutData& At(int i) const { return m_records[static_cast<size_t>(i)]; }
    CAudio_OutData& operator[](int i) { return At(i); }
    const CAudio_OutData& operator[](int i) const { return At(i); }
    auto begin() { return m_records.begin(); }
    auto end() { return m_records.end(); }
    auto begin() const { return m_records.begin(); }
    auto end() const { return m_records.end(); }

private:
    std::array<CAudio_OutData, kCount> m_records;
};
