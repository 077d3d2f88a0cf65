#pragma once
#include "model/Audio_InData.h"

#include <array>

// The four input records A to D, each given its identifier, name and curve colour. The names
// go through SetName, so a new collection has every name mark raised.
class CAudio_InRoute
{
public:
    static constexpr int kCount = 4;

    CAudio_InRoute();

    int Count() const { return kCount; }
    CAudio_InData& At(int i) { return m_records[static_cast<size_t>(i)]; }
    const CAudio_InData& At(int i) const { return m_records[static_cast<size_t>(i)]; }
    CAudio_InData& operator[](int i) { return At(i); }
    const CAudio_InData& operator[](int i) const { return At(i); }
    auto begin() { return m_records.begin(); }
    auto end() { return m_records.end(); }
    auto begin() const { return m_records.begin(); }
    auto end() const { return m_records.end(); }

private:
    std::array<CAudio_InData, kCount> m_records;
};
