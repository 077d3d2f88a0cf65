#pragma once
#include "model/TarnQZLinkDoc.h"

#include <QWidget>

#include <memory>

class QLabel;

// Stands for a device panel until the panel itself exists: its document, its model and title.
class CPanelPlaceholder : public QWidget
{
    Q_OBJECT
public:
    CPanelPlaceholder(int modelIndex, QWidget* parent = nullptr);
    ~CPanelPlaceholder() override;

    int ModelIndex() const { return m_nModel; }
    CTarnQZLinkDoc& Document() { return *m_pDoc; }

private:
    int m_nModel;
    std::unique_ptr<CTarnQZLinkDoc> m_pDoc;
};
