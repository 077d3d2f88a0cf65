#pragma once
#include <QScrollArea>

// The start page: a form on dialog 101 with the title picture and the two processors to click.
class CTarnQZLinkView : public QScrollArea
{
    Q_OBJECT
public:
    static constexpr int IDC_TITLE = 1139;
    static constexpr int IDC_OPEN_24 = 1828;
    static constexpr int IDC_OPEN_48 = 1829;

    explicit CTarnQZLinkView(QWidget* parent = nullptr);

    QWidget* Form() const { return m_pForm; }
    QWidget* Control(int id) const;

signals:
    // A click on a processor picture: the model index of the panel to open.
    void openPanel(int modelIndex);

private:
    QWidget* m_pForm;
};
