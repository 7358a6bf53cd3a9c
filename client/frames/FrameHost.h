#pragma once

#include <QPointer>
#include <QRect>
#include <QString>
#include <functional>

class QMdiArea;
class QMdiSubWindow;
class QWidget;

namespace db {
class Connection;
}

// What the window frameworks need of the program around them. The program installs its own at
// start-up; a test installs one that gives its connection and main window, or none of the latter.
class FrameHost {
public:
    virtual ~FrameHost() = default;

    // The connection that carries the windows' datasets and transactions.
    virtual db::Connection* connection() = 0;

    // The operator logged in, written into the notes' user fields.
    virtual QString operatorName() = 0;
    // The program-wide rights flag that the frameworks grant on showing a window and then read.
    virtual bool allRights() = 0;
    virtual void setAllRights(bool all) = 0;

    // The main window's work area and its frame; null and empty without a main window.
    virtual QMdiArea* mdiArea() = 0;
    virtual QMdiSubWindow* addMdiChild(QWidget* window) = 0;
    virtual QRect mainFrameGeometry() = 0;
    // The main tool bar, hidden while a window that has its own is open.
    virtual void showMainToolBar() = 0;

    // Shows a window modally and returns its result (tests drive it instead).
    virtual int runModal(QWidget& window) = 0;
};

// The installed host; throws when none is installed.
FrameHost& frameHost();
// Installs host (not owned); null uninstalls. Returns the one installed before.
FrameHost* setFrameHost(FrameHost* host);

// Creates a window of the class into ref when ref is empty, then shows it modally.
using FormClass = std::function<QWidget*(QWidget* owner)>;
int ShowModalForm(const FormClass& formClass, QWidget* owner, QPointer<QWidget>& ref);
