/*
 * Tests the platform layer in a running Qt application: dialog templates built into widgets, font
 * family mapping, message boxes, file dialogs and their filters, bitmap tables, registered event
 * types, the skin, the prebuilt style icons and trace routing. Several tests swap process-wide
 * state such as the message box handler, file dialog handler, trace sink, application palette,
 * font or layout direction, and put it back before they end. Modal boxes and dialogs are answered
 * by a zero-delay timer queued before the call that opens them, so the timer fires inside their
 * event loop.
 */
#include "link/Trace.h"
#include "platform/Bitmaps.h"
#include "platform/DialogTemplate.h"
#include "platform/EmbeddedBitmap.h"
#include "platform/Events.h"
#include "platform/FileDialog.h"
#include "platform/FontFamily.h"
#include "platform/MessageBox.h"
#include "platform/PrebuiltIconStyle.h"
#include "platform/Skin.h"
#include "platform/TraceLog.h"
#include "platform/art/BitmapArt.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>
#include <set>

namespace {

// Each entry gives id, kind, text, then x, y, width and height in dialog units; IDOK and IDCANCEL
// are the ids the factory test clicks to end the dialog.
constexpr ControlSpec kControls[] = {
    {1001, ControlKind::Label, "Name:", 7, 9, 40, 8},
    {1002, ControlKind::DropList, "", 50, 7, 60, 80},
    {IDOK, ControlKind::DefPushButton, "OK", 20, 40, 50, 14},
    {IDCANCEL, ControlKind::PushButton, "Cancel", 80, 40, 50, 14},
};
// Template 900 titled "Test", 150 by 60 dialog units, with its units measured from Arial at 9
// points.
constexpr DialogTemplate kDialog{900, "Test", 150, 60, "Arial", 9, kControls};

// Positions are checked against a CDialogUnits built from the template's own font, so the test
// holds for whatever metrics that font has here.
TEST(DialogTemplate, PlacesNumberedControlsInDialogUnits)
{
    CDialogBase dlg(kDialog);
    const CDialogUnits units(DialogFont("Arial", 9));
    // Base units above these minima show that the font was actually measured rather than left at
    // zero.
    ASSERT_GT(units.BaseX(), 3);
    ASSERT_GT(units.BaseY(), 8);
    // The dialog's size comes from the template's 150 by 60, converted like any control rectangle.
    EXPECT_EQ(dlg.size(), units.ToPixels(0, 0, 150, 60).size());
    EXPECT_EQ(dlg.windowTitle(), "Test");

    auto* label = dlg.ControlAs<QLabel>(1001);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "Name:");
    EXPECT_EQ(label->geometry(), units.ToPixels(7, 9, 40, 8));
    EXPECT_EQ(label->x(), units.X(7));
    EXPECT_NE(dlg.ControlAs<QComboBox>(1002), nullptr);
    // An id no control carries, and kNoId, both give a null pointer instead of some control.
    EXPECT_EQ(dlg.Control(4711), nullptr);
    EXPECT_EQ(dlg.Control(kNoId), nullptr);
}

TEST(DialogTemplate, FactoryMakesCustomControlsAndStandardButtonsEndTheDialog)
{
    bool asked = false;
    // The factory is asked for each control; returning nullptr for every id but 1001 still leaves
    // OK and Cancel as push buttons, which the clicks below rely on.
    CDialogBase dlg(kDialog, nullptr, [&](const ControlSpec& spec, QWidget* parent) -> QWidget* {
        if (spec.id != 1001) return nullptr;
        asked = true;
        return new QPushButton("custom", parent);
    });
    EXPECT_TRUE(asked);
    EXPECT_NE(dlg.ControlAs<QPushButton>(1001), nullptr);

    // Queued before exec so the click happens inside the modal loop; exec runs twice on one
    // dialog, checking both standard ids.
    QTimer::singleShot(0, &dlg, [&] { dlg.ControlAs<QPushButton>(IDOK)->click(); });
    EXPECT_EQ(dlg.exec(), QDialog::Accepted);
    QTimer::singleShot(0, &dlg, [&] { dlg.ControlAs<QPushButton>(IDCANCEL)->click(); });
    EXPECT_EQ(dlg.exec(), QDialog::Rejected);
}

// Naming the stand-in must not change the look: the font drawn is the one the named face gets.
TEST(FontFamily, TheFamilyAskedForDrawsWithTheFontTheNamedFaceGets)
{
    // Only faces equal to "Arial" without regard to case may get another family name; each face
    // must still resolve to the same installed font.
    for (const char* face : {"Arial", "arial", "Verdana", "MS Sans Serif", "DejaVu Sans"}) {
        const QString named = QString::fromLatin1(face);
        const QString family = InstalledFamily(named);
        EXPECT_EQ(QFontInfo(QFont(family)).family(), QFontInfo(QFont(named)).family()) << face;
        if (named.compare(QStringLiteral("Arial"), Qt::CaseInsensitive) != 0) {
            EXPECT_EQ(family, named) << "only faces with a known stand-in are renamed";
        }
    }
}

// Text drawn with a font: the glyphs picked, fallbacks for Chinese and full-width forms included.
QImage TextDrawnWith(const QString& family)
{
    // A fixed 420 by 40 white canvas lets two fonts be compared pixel for pixel.
    QImage image(420, 40, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font(family);
    font.setPointSizeF(9);
    painter.setFont(font);
    // The same text and position are used on every call, so two images differ only by the glyphs
    // the families choose.
    painter.drawText(
        4, 26,
        QString::fromUtf8("Connection \xe8\xbf\x9e\xe6\x8e\xa5\xe7\xab\xaf\xe5\x8f\xa3 "
                          "\xef\xbc\x90\xef\xbc\x91 \xc3\x85\xc3\x89 -12.5 dB"));
    return image;
}

TEST(FontFamily, AGenericNameIsGivenTheInstalledFamilyThatDrawsIt)
{
    // A generic name must come back as a concrete family listed by the font database that draws
    // exactly as the generic name does.
    const QString generic = PreferredInstalledFamily(QStringLiteral("Sans Serif"));
    EXPECT_NE(generic, QStringLiteral("Sans Serif"));
    EXPECT_TRUE(QFontDatabase::families().contains(generic)) << generic.toStdString();
    EXPECT_EQ(TextDrawnWith(generic), TextDrawnWith(QStringLiteral("Sans Serif")))
        << generic.toStdString();
    // Real families, installed or not, keep their names.
    for (const char* face : {"DejaVu Sans", "Liberation Sans", "No Such Face"})
        EXPECT_EQ(PreferredInstalledFamily(QString::fromLatin1(face)), QString::fromLatin1(face));
}

TEST(MessageBox, RecorderAnswersAndRestoresThePreviousHandler)
{
    // Recorders nest: while inner lives it answers every box, and its destruction hands boxes back
    // to outer.
    CMessageBoxRecorder outer;
    {
        CMessageBoxRecorder inner;
        inner.SetAnswer(IDYES);
        EXPECT_EQ(ShowMessageBox("first", MB_YESNO), IDYES);
        ASSERT_EQ(inner.Messages().size(), 1u);
        // No caption was given, so the box gets the default caption "VRK".
        EXPECT_EQ(inner.Messages()[0].caption, "VRK");
        EXPECT_EQ(inner.Messages()[0].style, unsigned(MB_YESNO));
    }
    // Outer was never given an answer, so it returns IDANSWER_OK and records the text.
    EXPECT_EQ(ShowMessageBox("second"), IDANSWER_OK);
    EXPECT_EQ(outer.Texts(), std::vector<std::string>{"second"});
}

TEST(MessageBox, TheRealBoxAnswersWithTheButtonClicked)
{
    struct Case
    {
        unsigned style;
        QMessageBox::StandardButton clicked;
        int answer;
    };
    // Each case pairs a style with the button clicked on the real box and the answer
    // ShowMessageBox must return for it.
    const Case cases[] = {
        {MB_OK, QMessageBox::Ok, IDANSWER_OK},
        {MB_OKCANCEL, QMessageBox::Ok, IDANSWER_OK},
        {MB_OKCANCEL, QMessageBox::Cancel, IDANSWER_CANCEL},
        {MB_YESNO, QMessageBox::No, IDNO},
    };
    for (const Case& c : cases) {
        // The timer runs inside the box's modal loop; a failed ASSERT here leaves only the lambda,
        // not the test.
        QTimer::singleShot(0, [&c] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            box->button(c.clicked)->click();
        });
        EXPECT_EQ(ShowMessageBox("which?", c.style), c.answer) << c.style << " " << c.clicked;
    }
}

TEST(MessageBox, HeldOpenBoxRunsQueuedWorkInsideItsLoop)
{
    CMessageBoxRecorder recorder;
    int delivered = 0;
    bool returned = false;
    // Trace: the box opens, WhileOpen raises delivered to 1 and queues a timer; that timer runs
    // inside the still-open box, raising it to 2, so the hold ends and only then does
    // ShowMessageBox return.
    recorder.HoldOpenUntil([&] { return delivered == 2; });
    recorder.WhileOpen([&](const MessageBoxRequest&) {
        ++delivered;
        QTimer::singleShot(0, [&] {
            EXPECT_FALSE(returned);
            ++delivered;
        });
    });
    ShowMessageBox("held");
    returned = true;
    EXPECT_EQ(delivered, 2);
}

TEST(FileDialog, TestsHandInThePathAndFiltersConvert)
{
    FileDialogRequest seen;
    // The previous handler is kept and put back straight after the call, so later tests see the
    // handler they expect.
    auto previous = SetFileDialogHandler([&](const FileDialogRequest& r) {
        seen = r;
        return std::optional<std::string>("/tmp/a.dia24");
    });
    // The filter is in the pipe-separated form ending in "||"; the handler sees the request with
    // save set.
    const auto path = ChooseFile({true, "Save", "", "x", "A|*.dia24||", ""});
    SetFileDialogHandler(previous);
    EXPECT_EQ(path, "/tmp/a.dia24");
    EXPECT_TRUE(seen.save);

    // "A|*.a|B|*.b;*.c||" becomes "A (*.a);;B (*.b *.c)": pairs join with ";;" and semicolons
    // become spaces; a description already holding its pattern is not given it twice, and a
    // Qt-style filter passes unchanged.
    const std::pair<std::string, std::string> cases[] = {
        {"Parameter Files (*.dia24)|*.dia24||", "Parameter Files (*.dia24)"},
        {"A|*.a|B|*.b;*.c||", "A (*.a);;B (*.b *.c)"},
        {"Only (*.x);;Other (*.y)", "Only (*.x);;Other (*.y)"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(ToQtFilter(in), out) << in;
}

// The real save dialog: "hall" is typed where "hall.dia24" exists. The dialog adds the
// extension itself, so it asks before replacing the real file; No keeps it open, Yes chooses it.
TEST(FileDialog, ASaveDialogAsksBeforeReplacingTheFileItsSuffixNames)
{
    QTemporaryDir dir;
    const QString existing = dir.filePath(QStringLiteral("hall.dia24"));
    {
        QFile file(existing);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // Round one answers No, round two Yes, each with a fresh dialog.
    for (const auto answer : {QMessageBox::No, QMessageBox::Yes}) {
        QStringList questions;
        bool stillOpenAfterNo = false;
        // Runs inside ChooseFile's dialog; the inner timer is queued before accept so it fires
        // inside the replace question's own loop.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            // The name field is found by its object name; the test depends on the dialog carrying
            // a line edit with that name.
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            name->setText(QStringLiteral("hall"));
            QTimer::singleShot(0, [&] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                // Without a question nothing is recorded, and the count check below fails.
                if (!box) return;
                questions << box->text();
                box->button(answer)->click();
            });
            // A direct call makes accept return only after the question is answered; after No the
            // dialog must still be open, and reject then ends it with no path.
            QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
            if (answer == QMessageBox::No) {
                stillOpenAfterNo = dialog->isVisible();
                dialog->reject();
            }
        });
        FileDialogRequest request;
        request.save = true;
        request.directory = dir.path().toStdString();
        request.filter = "All files (*.dia24)";
        request.defaultSuffix = "dia24";
        const auto chosen = ChooseFile(request);
        // Exactly one question per round, and it must name the file with the suffix added.
        ASSERT_EQ(questions.size(), 1) << "answer " << answer;
        EXPECT_TRUE(questions[0].contains(QStringLiteral("hall.dia24")))
            << questions[0].toStdString();
        if (answer == QMessageBox::No) {
            EXPECT_TRUE(stillOpenAfterNo);
            EXPECT_FALSE(chosen.has_value());
        } else {
            EXPECT_EQ(chosen, existing.toStdString());
        }
    }
}

TEST(Bitmaps, EveryResourceIsDrawnAndTheMaskHasTwoColours)
{
    // Ids 206 to 214 all have images; 205 and 215, one past each end, give null images.
    for (int id = 206; id <= 214; ++id)
        EXPECT_FALSE(BitmapImage(id).isNull()) << id;
    EXPECT_TRUE(BitmapImage(205).isNull());
    EXPECT_TRUE(BitmapImage(215).isNull());

    // Bitmap 208 is checked as the mask of 207: same size, white at the corner, black at the
    // centre.
    const QImage mask = BitmapImage(208);
    EXPECT_EQ(mask.size(), BitmapImage(207).size());
    EXPECT_EQ(mask.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(mask.pixel(mask.width() / 2, mask.height() / 2), qRgb(0, 0, 0));
    for (int y = 0; y < mask.height(); ++y)
        for (int x = 0; x < mask.width(); ++x) {
            const QRgb c = mask.pixel(x, y);
            ASSERT_TRUE(c == qRgb(0, 0, 0) || c == qRgb(255, 255, 255)) << x << "," << y;
        }
}

// The program shows the table vrk-bitmaps wrote while it was built; it must hold the drawings
// pixel for pixel (a stale table, a wrong byte order or row length would show here).
TEST(Bitmaps, TheBuiltTableHoldsTheDrawings)
{
    // Each drawn id is checked three ways: drawn now, taken from the built table, and taken as a
    // resource pixmap.
    for (int id : DrawnBitmapIds()) {
        // QImage equality also compares formats, so every side is brought to one format first.
        const QImage drawn = DrawBitmap(id).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const QImage shown = BitmapImage(id);
        ASSERT_EQ(shown.size(), drawn.size()) << id;
        EXPECT_EQ(shown, drawn) << id;
        EXPECT_EQ(BitmapResource(id).toImage().convertToFormat(drawn.format()), drawn) << id;
    }
}

TEST(Events, OneTypePerRegisteredName)
{
    // Asking twice for one name gives one type; another name gives another; all lie at or above
    // QEvent::User.
    const auto a = RegisteredEventType("vrk-test-a");
    EXPECT_EQ(RegisteredEventType("vrk-test-a"), a);
    EXPECT_NE(RegisteredEventType("vrk-test-b"), a);
    EXPECT_GE(int(a), int(QEvent::User));
}

TEST(Skin, MissingSkinFileIsOnlyADiagnosticAndTheLookIsTheSame)
{
    std::vector<std::string> traces;
    // The sink collects every trace until it is reset near the end, where exactly one is expected.
    SetTraceSink([&](std::string_view t) { traces.emplace_back(t); });
    QTemporaryDir dir;
    const QString present = dir.filePath("xpsteel.smf");
    // An empty file under the skin's name is enough for SkinLoadFile to return 1.
    QFile(present).open(QIODevice::WriteOnly);

    const QPalette before = QApplication::palette();
    const QFont fontBefore = QApplication::font();
    // Starting the skin keeps the point size but swaps the font's family for its preferred
    // installed family.
    ASSERT_EQ(SkinStart(), 1);
    EXPECT_EQ(QApplication::font().family(), PreferredInstalledFamily(fontBefore.family()));
    EXPECT_EQ(QApplication::font().pointSizeF(), fontBefore.pointSizeF());
    EXPECT_EQ(SkinLoadFile(dir.filePath("missing.smf").toLocal8Bit().constData()), 0);
    EXPECT_EQ(SkinLoadFile(present.toLocal8Bit().constData()), 1);
    QWidget frame;
    EXPECT_EQ(SkinMainWindow(&frame, "MainFrame"), 1);
    EXPECT_EQ(SkinDialogs("Dialog"), 1);
    // The skin must change the window colour, and the skinned main window must show that same
    // colour.
    const QPalette steel = QApplication::palette();
    EXPECT_NE(steel.color(QPalette::Window), before.color(QPalette::Window));
    EXPECT_EQ(frame.palette().color(QPalette::Window), steel.color(QPalette::Window));
    // Stopping restores the palette and the exact font from before the start.
    SkinStop();
    EXPECT_FALSE(SkinStarted());
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), before.color(QPalette::Window));
    EXPECT_EQ(QApplication::font(), fontBefore);
    SetTraceSink({});
    ASSERT_EQ(traces.size(), 1u);
    // The one trace must name the missing file; the present file adds none.
    EXPECT_NE(traces[0].find("missing.smf"), std::string::npos);
}

// The style's icons the program takes from the table vrk-bitmaps wrote must be the style's own,
// every size and the generated disabled look alike; mirrored layouts get the style's mirrored ones.
TEST(Skin, TheBuiltStyleIconsAreTheStylesOwn)
{
    // One Fusion instance is the reference; a second one is wrapped by the prebuilt style.
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    CPrebuiltIconStyle style(QStyleFactory::create(QStringLiteral("Fusion")));
    std::set<int> ids;
    // The set removes repeated ids, so each icon is checked once.
    for (const EmbeddedBitmap& entry : EmbeddedStyleIcons())
        ids.insert(entry.id);
    ASSERT_FALSE(ids.empty());
    // Icons are compared as ARGB32 images of one size and mode.
    auto image = [](const QIcon& icon, QSize size, QIcon::Mode mode) {
        return icon.pixmap(size, mode).toImage().convertToFormat(QImage::Format_ARGB32);
    };
    for (int id : ids) {
        const auto which = QStyle::StandardPixmap(id);
        const QIcon built = style.standardIcon(which);
        const QIcon own = fusion->standardIcon(which);
        // Sizes must match first, so every size is then compared in both the normal and the
        // disabled mode.
        ASSERT_EQ(built.availableSizes(), own.availableSizes()) << id;
        for (const QSize& size : own.availableSizes())
            for (QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled})
                EXPECT_EQ(image(built, size, mode), image(own, size, mode)) << id;
    }
    const auto extension = QStyle::SP_ToolBarHorizontalExtensionButton;
    ASSERT_TRUE(ids.count(extension));
    const QSize size = fusion->standardIcon(extension).availableSizes().front();
    // Layout direction is application-wide, so it is set only while the icons are taken and
    // restored before any expectation can end the test.
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    const QImage mirrored = image(style.standardIcon(extension), size, QIcon::Normal);
    const QImage ownMirrored = image(fusion->standardIcon(extension), size, QIcon::Normal);
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    EXPECT_EQ(mirrored, ownMirrored);
    // The mirrored icon must differ from the left-to-right one, which shows that mirroring really
    // happened.
    EXPECT_NE(mirrored, image(fusion->standardIcon(extension), size, QIcon::Normal));
}

// Holds messages of the "vrk.trace" category only; Capture drops every other category.
QStringList g_logged;
void Capture(QtMsgType, const QMessageLogContext& context, const QString& text)
{
    if (QString::fromLatin1(context.category) == "vrk.trace") g_logged << text;
}

TEST(TraceLog, TraceTextsReachTheLoggingCategory)
{
    // Debug messages of the category are off unless enabled, and would never reach the handler.
    QLoggingCategory::setFilterRules("vrk.trace.debug=true");
    // The previous handler is restored before the check, and the sink is reset so later traces go
    // nowhere.
    const auto previous = qInstallMessageHandler(Capture);
    RouteTraceToLogging();
    Trace("port opened");
    qInstallMessageHandler(previous);
    SetTraceSink({});
    EXPECT_EQ(g_logged, QStringList{"port opened"});
}

} // namespace
