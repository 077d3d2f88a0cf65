#pragma once
#include "device/ChannelValues.h"

#include <array>
#include <optional>

class CPanelHistory;
class CTarnQZLinkDoc;
class QString;

// A panel's A/B comparison: two stored copies of the working set, so that an installer hears two
// tunings against each other while the system plays. A recall gives the working set the stored
// copy through the setters as one step of the history: only what differs is marked and sent,
// and the strips, curves and open editors follow. The slots belong to the operator, not to the
// processor: they last as long as the panel, through connects, loads and program recalls.
class CCompareSlots
{
public:
    static constexpr int kSlots = 2; // A and B

    CCompareSlots(CPanelHistory& history, CTarnQZLinkDoc& document);

    void Store(int slot);
    // True when the working set changed.
    bool Recall(int slot);
    bool Holds(int slot) const;
    // What a slot holds, nothing when it is empty or no slot.
    const std::optional<WorkingSetValues>& Stored(int slot) const;
    // Fills a slot without touching the working set (a panel brought back after a crash).
    void Put(int slot, const WorkingSetValues& values);
    // "A" or "B".
    static QString Name(int slot);

private:
    CPanelHistory& m_history;
    CTarnQZLinkDoc& m_document;
    std::array<std::optional<WorkingSetValues>, kSlots> m_slots;
};
