/*
 * Shows a simple panel for a model index: it owns a new document and displays the model's
 * description above the title, both centred between two stretches.
 */
#include "app/PanelPlaceholder.h"

#include "device/PanelFamily.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

QString ModelText(int model)
{
    // Only indices 0 to 3 have text; any other index gives an empty label.
    static const char* names[] = {"VRK240 (2 in/4 out)", "2 in/6 out", "3 in/6 out",
                                  "VRK480 (4 in/8 out)"};
    return model >= 0 && model < 4 ? QString::fromLatin1(names[model]) : QString();
}

} // namespace

CPanelPlaceholder::CPanelPlaceholder(int modelIndex, QWidget* parent)
    : QWidget(parent), m_nModel(modelIndex), m_pDoc(std::make_unique<CTarnQZLinkDoc>())
{
    // A new panel's title: "Device－" + device id "0" + "－" + the working set's name.
    const QString title =
        QStringLiteral("Device－0－") + QString::fromStdString(m_pDoc->Data().Name());
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    auto* model = new QLabel(ModelText(modelIndex), this);
    model->setObjectName("model");
    QFont big = model->font();
    // The model line is drawn bold at 22 pixels, so it stands larger than the title below it.
    big.setPixelSize(22);
    big.setBold(true);
    model->setFont(big);
    auto* caption = new QLabel(title, this);
    caption->setObjectName("title");
    layout->addStretch();
    layout->addWidget(model, 0, Qt::AlignHCenter);
    layout->addWidget(caption, 0, Qt::AlignHCenter);
    layout->addStretch();
}

CPanelPlaceholder::~CPanelPlaceholder() = default;
