/*
 * Builds the program's globals on a fresh test database in the order main() does, and drives the
 * modal log-in dialog with queued scripts. The constructor points the program folder at the
 * database's folder, turns termination into a flag with a no-op action, clears the log-in globals,
 * then creates the data modules, the main window and the log-in dialog. It then activates the main
 * window, for real or by a bare event. The modal runner takes one script per showing of the log-in
 * dialog. The destructor undoes the hooks first and closes the windows and the connection before
 * it settles.
 */
#include "AppFixture.h"

#include "Connection.h"
#include "app/AppHost.h"
#include "app/DataModules.h"
#include "app/Enter.h"
#include "app/Globals.h"
#include "app/Main.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTest>

namespace apptest {

App::App(MainWindow mainWindow) : database_(std::make_unique<testsupport::TestDatabase>())
{
    setProgramFolder(database_->folder());
    resetTermination();
    // A no-op action, so ending the program only raises the termination flag and the test process
    // keeps running.
    setTerminateAction([] {});
    OperatorName.clear();
    LoginTries = 0;
    LoginCode.clear();
    LoginPassword.clear();

    DM = new TDM;
    installAppHost();
    dmClient = new TdmClient;
    frmmain = new Tfrmmain;
    Enter_F = new TEnter_F;
    // The first activation of the main window connects ADOCon, as at start-up.
    if (mainWindow == MainWindow::Shown) {
        frmmain->show();
        frmmain->activateWindow();
        if (!QTest::qWaitForWindowActive(frmmain))
            qWarning("the main window did not become active");
    } else {
        // A synthetic activation event: the window is never shown, but its activation handler
        // still runs.
        QEvent activation(QEvent::WindowActivate);
        QCoreApplication::sendEvent(frmmain, &activation);
    }

    setModalRunner([this](QWidget& window) {
        auto* dialog = qobject_cast<TEnter_F*>(&window);
        // Other modal windows, and log-in showings after the scripts run out, return 0 at once
        // without being shown.
        if (!dialog || scripts_.isEmpty())
            return 0;
        ++showings_;
        // The result is reset first, so a script that neither accepts nor rejects gives 0.
        dialog->setResult(0);
        dialog->show();
        // Scripts are used first in, first out, one per showing.
        scripts_.takeFirst()(*dialog);
        dialog->hide();
        return dialog->result();
    });
}

App::~App()
{
    // The runner captures `this`, so it is cleared before anything else is torn down.
    setModalRunner({});
    setTerminateAction({});
    resetTermination();
    closeAllWindows();
    scalarConnection_.reset();
    setProgramFolder({});
    // Lets the deletions that closing the windows has posted actually run.
    settle();
}

void App::onLoginDialog(std::function<void(TEnter_F&)> script)
{
    scripts_ << std::move(script);
}

void App::logIn(const QString& code, const QString& password, bool lookUp)
{
    // The values are captured by copy, since the script runs later, when N17's command shows the
    // dialog.
    onLoginDialog([code, password, lookUp](TEnter_F& d) {
        typeInto(d.RzEdit2, code);
        if (lookUp)
            QTest::keyClick(d.RzEdit2, Qt::Key_Return);
        typeInto(d.RzEdit1, password);
        if (lookUp)
            QTest::keyClick(d.RzEdit1, Qt::Key_Return);
        else
            QTest::mouseClick(d.RzBitBtn1, Qt::LeftButton);
    });
    frmmain->N17->trigger();
}

void App::connectBoth()
{
    // If the first connection is not open, reconnectBoth opens both; otherwise only adocnClothing
    // is opened.
    if (!DM->ADOCon->isOpen()) {
        reconnectBoth();
        return;
    }
    dmClient->adocnClothing->setConnectionString(::connectionString());
    dmClient->adocnClothing->open();
}

QVariant App::scalar(const QString& sql, const QVariantList& values)
{
    if (!scalarConnection_)
        scalarConnection_ = database_->connect();
    db::Params params;
    // Values are bound by position under the names p0, p1…; for example {5, "x"} binds :p0 = 5 and
    // :p1 = "x".
    for (int i = 0; i < values.size(); ++i)
        params[QStringLiteral("p%1").arg(i)].value = values.at(i);
    return scalarConnection_->scalar(sql, params);
}

void typeInto(QWidget* edit, const QString& text)
{
    for (const QChar c : text) {
        // Printable ASCII (0x20–0x7e) becomes real key clicks. Any other character, such as
        // Chinese text, is sent as a single key press that carries only text.
        if (c.unicode() >= 0x20 && c.unicode() < 0x7f) {
            QTest::keyClick(edit, char(c.unicode()));
        } else {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(edit, &press);
        }
    }
}

void settle()
{
    // Three rounds, because running deferred deletions and events can post further ones.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

} // namespace apptest
