// Draws a signed note with two lines, then its product pick dialog, into PNG files on a fresh
// database: goods-note-screenshot FILE.png (the dialog goes to FILE-pick.png). Run it under Xvfb
// to see the windows as a user does; without a display it draws offscreen.
#include "NoteFixture.h"

#include "ActionList.h"
#include "Application.h"
#include "DataSet.h"
#include "LookupCombo.h"
#include "Messages.h"
#include "bills/CustomerOut.h"
#include "Database.h"
#include "frames/PickDialog.h"

#include <QPushButton>
#include <QTest>
#include <QTextStream>
#include <cstdio>

namespace {

bool saved(QWidget& window, const QString& path)
{
    // Returns false if the window is never exposed, so nothing is grabbed from an unpainted
    // window.
    if (!QTest::qWaitForWindowExposed(&window))
        return false;
    // A fixed 200 ms lets pending paint events finish before the pixels are read.
    QTest::qWait(200);
    return window.grab().save(path);
}

// Returns 0 only when both the note image and the pick dialog image were written, and 1 otherwise.
// The note is saved before it is signed back, and the modal handler is registered before the
// double-click that opens the dialog, because the dialog's loop would otherwise never return.
int draw(const QString& path)
{
    using notetest::NoteSession;
    NoteSession s;
    const notetest::Basics d = notetest::seedBasics(s);
    s.addSeller(QStringLiteral("01"), QStringLiteral("周经理"));
    TfrmCustomerOut* note = s.openNote();
    note->acNew->trigger();
    note->wwDBLookupCombo2->setValue(d.customer);
    for (int product : {d.product1, d.product2})
        notetest::addLine(note, product, 2, 10.5);
    note->wwDBLookupCombo3->setValue(d.storage);
    note->QMaster->field(QStringLiteral("fHandWorkNO")).setValue(QStringLiteral("DD-0815"));
    note->QMaster->field(QStringLiteral("fRemarks")).setValue(QStringLiteral("下午送达"));
    note->acSave->trigger();
    note->acConfirm->trigger();
    note->resize(1024, 727);
    if (!saved(*note, path))
        return 1;
    note->acNew->trigger();
    bool pickSaved = false;
    s.onModal([&](QWidget& w) {
        // The pick image name is built by replacing ".png", so notes/a.png becomes
        // notes/a-pick.png.
        pickSaved = saved(w, QString(path).replace(QStringLiteral(".png"), QStringLiteral("-pick.png")));
        // Cancelling ends the dialog's modal loop so that the double-click call returns.
        dynamic_cast<PickDialog&>(w).btCancel->click();
    });
    note->wwDBLKProductCodeDblClick();
    return pickSaved ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    // Exit code 2 means bad usage, which keeps it apart from 1, a failed drawing.
    if (argc != 2 || !QString::fromLocal8Bit(argv[1]).endsWith(QLatin1String(".png"))) {
        std::fprintf(stderr, "usage: %s FILE.png\n", argv[0]);
        return 2;
    }
    // The offscreen platform is used only when there is neither a display nor a platform that was
    // chosen explicitly.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ui::Application app(argc, argv);
    ui::setApplicationTitle(QStringLiteral("goods"));
    database::registerCatalog();
    database::setPasswordHashCost(database::HashCost::Minimum);
    const int result = draw(QString::fromLocal8Bit(argv[1]));
    if (result != 0)
        QTextStream(stderr) << "cannot draw the note into " << argv[1] << Qt::endl;
    return result;
}
