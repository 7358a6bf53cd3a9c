#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

namespace db {
class Connection;
class DataSet;
class DataSource;
}

// What the task windows need of the program beyond the frameworks' FrameHost: the data module's
// second connection and shared datasets, the program's folder, the main window's references to the
// open windows and the note viewer. The program installs its own at start-up.
class WindowHost {
public:
    virtual ~WindowHost() = default;

    // The data module's connection ADOCon, which the list, report and ERP windows query; the
    // frameworks' connection (FrameHost) carries the notes and the master data.
    virtual db::Connection* listConnection() = 0;
    // The company record, printed on the notes and the statements.
    virtual db::DataSet* companyInfo() = 0;
    // The salesmen on ADOCon, shared by every opening of the salesmen window; null while the
    // program has no data module.
    virtual db::DataSource* salesmen() = 0;
    // The data module's empty query, which the statement templates name RMDBDataSet2.
    virtual db::DataSet* spareQuery() = 0;
    // Opens the ERP database afresh from its link file; throws db::Exception saying why it cannot.
    virtual db::Connection* reconnectErp() = 0;

    // The program's folder; the report templates lie in report/ under it.
    virtual QString programFolder() = 0;
    // Once the accounts are started, a customer's paid sum and balance are no longer typed in.
    virtual bool accountStarted() = 0;

    // The main window's reference to the window of this name; a window empties its own on closing.
    virtual QPointer<QWidget>& windowSlot(const QString& name) = 0;
    // Shows the delivery note whose fID the text holds in the note viewer, owned by owner.
    // Database errors reach the caller.
    virtual void showNote(QWidget* owner, const QString& noteId) = 0;
};

// The installed host; throws when none is installed.
WindowHost& windowHost();
// Installs host (not owned); null uninstalls. Returns the one installed before.
WindowHost* setWindowHost(WindowHost* host);

// Empties the slot of this name if it names window (another window of the kind may be the one named).
void releaseWindowSlot(const QString& name, const QWidget* window);
