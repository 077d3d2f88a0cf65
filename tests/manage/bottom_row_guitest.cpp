/*
 * Checks that clicking each bottom-row button on a model 0 and a model 3 panel opens the matching
 * management dialog modally. Before each click a zero-delay timer is queued. Because the click
 * blocks in the modal loop, the timer fires inside that loop, records the template id of the
 * active modal dialog and rejects the dialog so the click can return.
 */
#include "manage/AllProgramDlg.h"
#include "manage/CHSetupDlg.h"
#include "manage/CopyDlg.h"
#include "manage/DeviceDlg.h"
#include "manage/ManageRig.h"
#include "manage/ManagementDialogs.h"
#include "manage/ModeDlg.h"
#include "manage/PassWordDlg.h"
#include "manage/ProgramDlg.h"

#include <QApplication>
#include <QTimer>

namespace manage_test {
namespace {

// Each bottom-row button of both reachable panels opens its dialog modally.
TEST_F(ManageTest, BottomRowButtonsOpenTheirDialogs)
{
    // Pairs a bottom-row button with the template id of the dialog it should open.
    struct Case
    {
        BottomButton button;
        int dialog;
    };
    const Case cases[] = {
        {BottomButton::program, CProgramDlg::IDD},
        {BottomButton::chSetup, CCHSetupDlg::IDD},
        {BottomButton::signalGen, CModeDlg::IDD},
        {BottomButton::copy, CCopyDlg::IDD},
        {BottomButton::allProgram, CAllProgramDlg::IDD},
        {BottomButton::password, CPassWordDlg::IDD},
        {BottomButton::device, CDeviceDlg::IDD},
    };
    InstallManagementDialogs();
    for (int model : {0, 3}) {
        CDevicePanel panel(model);
        for (const Case& c : cases) {
            int opened = 0;
            // The timer must be queued before the click, since the modal dialog blocks the click
            // until something closes it.
            QTimer::singleShot(0, [&opened] {
                auto* dialog = qobject_cast<CDialogBase*>(QApplication::activeModalWidget());
                // With no modal dialog active, opened stays 0 and the expectation below reports
                // the button.
                if (!dialog) return;
                opened = dialog->TemplateId();
                dialog->reject();
            });
            // Goes from the button's role to its layout id to the widget, so each model's own
            // layout is used.
            QWidget* button = panel.Control(panel.Layout().BottomId(c.button));
            ASSERT_NE(button, nullptr);
            QTest::mouseClick(button, Qt::LeftButton);
            EXPECT_EQ(opened, c.dialog) << "model " << model << " button " << int(c.button);
        }
    }
}

} // namespace
} // namespace manage_test
