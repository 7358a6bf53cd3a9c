#pragma once

#include <QIcon>

#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <map>

class QAction;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QTimer;
class QToolBar;

namespace ui {
class MdiWindowActions;
}

// One open command of the main window: which window it opens, under which name it looks for an
// open one, and how. A window not built yet has no factory and its command does nothing.
struct OpenCommand {
    QString handler;   // N23Click ...
    QString formName;  // the name passed to ExistForm
    QString slot;      // the main window's reference to the window (windowSlot)
    bool hidesToolBar;
    bool mdiChild;
    std::function<QWidget*()> factory;
};
const QList<OpenCommand>& openCommands();

// The main window: MDI parent of the task windows, with the menus, the tool bar and the status bar.
// The program's own icon, for every window it opens.
QIcon programIcon();

class Tfrmmain : public QMainWindow {
    Q_OBJECT
public:
    explicit Tfrmmain(QWidget* parent = nullptr);
    ~Tfrmmain() override;

    QMdiArea* mdiArea() const { return mdiArea_; }
    // Puts a window into the MDI area; the frame goes when the window is destroyed.
    QMdiSubWindow* addMdiChild(QWidget* window);

    bool ExistForm(const QString& Name) const;

    // The reference to the task window of this name (frmCustomerOut, bmszform ...), empty while
    // none is open; it empties itself when its window is destroyed.
    QPointer<QWidget>& windowSlot(const QString& name) { return windows_[name]; }

    // Menu items
    QAction* File1;
    QAction* N17;
    QAction* N16;
    QAction* N10;
    QAction* N3;
    QAction* FileExitItem;
    QAction* N9;
    QAction* N23;
    QAction* N7;
    QAction* N22;
    QAction* N12;
    QAction* N20;
    QAction* N11;
    QAction* N14;
    QAction* J1;
    QAction* N13;
    QAction* R1;
    QAction* N26;
    QAction* N15;
    QAction* N18;
    QAction* N21;
    QAction* N19;
    QAction* N1;
    QAction* N2;
    QAction* N4;
    QAction* N5;
    QAction* N6;

    QToolBar* CoolBar1;
    QAction* ToolButton5;
    QAction* Exit5;

    QLabel* RzStatusPane1;
    QLabel* RzClockStatus1;
    QLabel* RzKeyStatus1;
    QLabel* RzKeyStatus2;
    QLabel* RzStatusPane3;
    QLabel* RzStatusPane2;

    ui::MdiWindowActions* ActionList1;

    // Handlers
    void FormActivate();
    void N17Click();
    void ToolButton5Click();
    void Exit5Click();
    void FileExitItemClick();
    void N10Click();
    void N23Click();
    void N7Click();
    void N22Click();
    void N12Click();
    void N20Click();
    void N11Click();
    void N14Click();
    void N13Click();
    void N26Click();
    void N15Click();
    void N18Click();
    void N21Click();
    void N19Click();
    void N16Click();
    void N24Click();
    void N25Click();

    // The clock pane's text for a moment.
    static QString clockText(const QDateTime& moment);
    // Where the data-backup program is found: on the search path only, never the working folder.
    static QString backupProgram();

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void createMenus();
    void createToolBar();
    void createStatusBar();
    void openForm(const QString& handler);
    // True when the code and password matched; the menus and the pane then follow.
    bool CheckLogin(const QString& Code, const QString& Password);
    // Runs a reconnect rule; a failure shows the connection message with its cause and ends the
    // program, unless a dataset holds changes not saved yet.
    bool connectOrTerminate(const std::function<void()>& reconnect);
    bool hasUnsavedWork() const;
    // Every open window's save question (MDI children and top-level windows); false on Cancel.
    bool askWindowsToSave();
    void FormClose(QCloseEvent* event);

    QMdiArea* mdiArea_;
    // A node map: a slot stays where it is while others are added.
    std::map<QString, QPointer<QWidget>> windows_;
    QTimer* clock_;
    bool activating_ = false;
};
