#include "app/TarnQZLinkView.h"

#include "app/Commands.h"
#include "controls/SBmp.h"
#include "platform/DialogTemplate.h"

namespace {

constexpr ControlSpec kControls[] = {
    {CTarnQZLinkView::IDC_TITLE, ControlKind::CentredPicture, "", 108, 37, 400, 41, 214},
    {CTarnQZLinkView::IDC_OPEN_24, ControlKind::Custom, "", 77, 111, 430, 52, 209},
    {CTarnQZLinkView::IDC_OPEN_48, ControlKind::Custom, "", 83, 210, 457, 60, 210},
    {kNoId, ControlKind::Picture, "", 256, 176, 76, 17, 212},
    {kNoId, ControlKind::Picture, "", 256, 274, 82, 16, 213},
};
constexpr DialogTemplate kStartPage{IDD_START, "", 555, 329, "Arial", 10, kControls};

} // namespace

CTarnQZLinkView::CTarnQZLinkView(QWidget* parent) : QScrollArea(parent), m_pForm(new QWidget)
{
    BuildForm(m_pForm, kStartPage, [](const ControlSpec& spec, QWidget* form) -> QWidget* {
        if (spec.kind != ControlKind::Custom) return nullptr;
        auto* picture = new CSBmp(form);
        picture->SetBitmap(spec.image);
        return picture;
    });
    for (int id : {IDC_OPEN_24, IDC_OPEN_48}) {
        auto* picture = ControlAs<CSBmp>(m_pForm, id);
        picture->resize(picture->Bitmap().size());
        connect(picture, &CSBmp::clicked, this,
                [this, id] { emit openPanel(id == IDC_OPEN_24 ? 0 : 3); });
    }
    // The form scrolls as far as its last picture reaches, not to the template's empty margin,
    // so a maximised start page in the 1010-pixel frame shows no needless scroll bar.
    const QRect used = m_pForm->childrenRect();
    m_pForm->setMinimumSize(used.right() + 8, used.bottom() + 8);
    m_pForm->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    m_pForm->setAutoFillBackground(true);
    setWidgetResizable(true);
    setWidget(m_pForm);
    setFrameShape(QFrame::NoFrame);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setBackgroundRole(QPalette::Window);
    // The start page's document has the empty title.
    setWindowTitle(QString());
}

QWidget* CTarnQZLinkView::Control(int id) const
{
    return ::Control(m_pForm, id);
}
