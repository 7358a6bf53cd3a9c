#pragma once

#include <QApplication>

namespace ui {

// The program's application object: every event runs under the rule of guarded(), so a failure
// that no handler caught shows the standard error box and a silent Abort shows nothing.
class Application : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace ui
