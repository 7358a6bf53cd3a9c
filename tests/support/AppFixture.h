#pragma once

#include "Messages.h"
#include "ScriptedMessages.h"
#include "TestDatabase.h"

#include <QString>
#include <functional>
#include <memory>

class TEnter_F;

namespace apptest {

// The program as main() builds it (data modules, main window activated once, log-in dialog) on a
// fresh database whose condb.udl lies in the program's folder. Ending the program only raises a
// flag, and the modal log-in dialog is driven by a script instead of a nested event loop.
class App {
public:
    // Hidden: the main window gets the activation event only, as at start-up. Shown: it is shown
    // and activated for real, and that activation makes the connection (a second one would reopen
    // it, and a session costs more than most tests).
    enum class MainWindow { Hidden, Shown };
    explicit App(MainWindow mainWindow = MainWindow::Hidden);
    ~App();

    testsupport::TestDatabase& database() { return *database_; }
    ui::ScriptedMessages& messages() { return messages_; }

    // The next modal showings of the log-in dialog run these scripts, one each.
    void onLoginDialog(std::function<void(TEnter_F&)> script);
    int loginDialogShowings() const { return showings_; }

    // The log-in command with a script that types the code, Enter (the look-up), the password
    // and Enter; without the look-up it types code and password and clicks 确定.
    void logIn(const QString& code, const QString& password, bool lookUp = true);

    // Both of the program's connections open, as after a log-in. The main window's activation has
    // opened the first already: only the other one is opened (a session takes tens of milliseconds
    // to start, and the fixtures start hundreds).
    void connectBoth();

    // Runs a statement's first column on a connection of its own (one for the whole test: a
    // session costs more than most statements).
    QVariant scalar(const QString& sql, const QVariantList& values = {});

private:
    std::unique_ptr<testsupport::TestDatabase> database_;
    std::unique_ptr<db::Connection> scalarConnection_;
    ui::ScriptedMessages messages_;
    QList<std::function<void(TEnter_F&)>> scripts_;
    int showings_ = 0;
};

// Lets deferred deletions and posted events run.
void settle();

// Types a text into an edit: keys for ASCII, input for the rest (QTest has no keys for it).
void typeInto(QWidget* edit, const QString& text);

} // namespace apptest
