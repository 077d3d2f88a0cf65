#pragma once
#include "link/FrameLog.h"
#include "platform/DialogTemplate.h"

#include <QPoint>
#include <QSize>

#include <string>
#include <vector>

class CCommand;
class QComboBox;
class QPlainTextEdit;

// "Frame Log": every frame between a panel and its processor, one line each (time, device id,
// direction, summary, bytes), level polls hidden unless asked for; the device list shows one
// processor's lines only ("All devices", then every id seen). Listens to the link only while
// shown, so a closed log costs the link nothing. Keeps the last lines only (see CFrameLogBook).
class CFrameLogWnd : public CDialogBase
{
    Q_OBJECT
public:
    static constexpr int IDD = 161;
    static constexpr int IDC_FRAME_LIST = 1301;
    static constexpr int IDC_SHOW_POLLS = 1302;
    static constexpr int IDC_PAUSE = 1303;
    static constexpr int IDC_CLEAR = 1304;
    static constexpr int IDC_SAVE_AS = 1305;
    static constexpr int IDC_DEVICE_FILTER = 1306;

    explicit CFrameLogWnd(CCommand& link, QWidget* parent = nullptr,
                          size_t limit = CFrameLogBook::kDefaultLimit);
    ~CFrameLogWnd() override;

    const CFrameLogBook& Book() const { return m_book; }
    // The lines as the list shows them.
    QString ListText() const;
    // Writes the lines listed to a text file; false (and a message) when it cannot.
    bool SaveTo(const std::string& path);

protected:
    void OnCancel() override { hide(); }
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void AddLine(FrameLogLine line);
    void Refill();
    // Offers every device seen in the device list, in the order of ids.
    void OfferDevices();
    void OnSaveAs();

    CCommand& m_link;
    CFrameLogBook m_book;
    CFrameLog m_log;
    QPlainTextEdit* m_pList = nullptr;
    QComboBox* m_pDevices = nullptr;
    // The built layout, for stretching the list with the window.
    QSize m_builtSize;
    struct Placement
    {
        QWidget* widget;
        QRect built;
    };
    std::vector<Placement> m_placements;
};
