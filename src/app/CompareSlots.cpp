/*
 * Keeps the panel's A/B slots. Store copies the document's current working-set values into a slot,
 * Recall hands a stored copy to the history as one named step, and Put fills a slot directly. Slot
 * numbers outside 0..kSlots-1 are ignored or read as empty.
 */
#include "app/CompareSlots.h"

#include "app/PanelHistory.h"
#include "model/TarnQZLinkDoc.h"

#include <QString>

CCompareSlots::CCompareSlots(CPanelHistory& history, CTarnQZLinkDoc& document)
    : m_history(history), m_document(document)
{}

void CCompareSlots::Store(int slot)
{
    if (slot < 0 || slot >= kSlots) return;
    m_slots[static_cast<size_t>(slot)] = WorkingSetValues::Of(m_document.Data());
}

bool CCompareSlots::Recall(int slot)
{
    if (!Holds(slot)) return false;
    return m_history.ApplyAsStep(*m_slots[static_cast<size_t>(slot)],
                                 QStringLiteral("Recall ") + Name(slot));
}

bool CCompareSlots::Holds(int slot) const
{
    return slot >= 0 && slot < kSlots && m_slots[static_cast<size_t>(slot)].has_value();
}

const std::optional<WorkingSetValues>& CCompareSlots::Stored(int slot) const
{
    // Out-of-range slots get this lasting empty value, so a reference can always be returned.
    static const std::optional<WorkingSetValues> kNone;
    return slot >= 0 && slot < kSlots ? m_slots[static_cast<size_t>(slot)] : kNone;
}

void CCompareSlots::Put(int slot, const WorkingSetValues& values)
{
    if (slot >= 0 && slot < kSlots) m_slots[static_cast<size_t>(slot)] = values;
}

QString CCompareSlots::Name(int slot)
{
    // Slot 0 gives "A" and slot 1 gives "B".
    return QString(QChar('A' + slot));
}
