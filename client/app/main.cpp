#include "Application.h"
#include "DataModules.h"
#include "Enter.h"
#include "Globals.h"
#include "Language.h"
#include "Main.h"
#include "AppHost.h"
#include "frames/Texts.h"
#include "Welcome.h"
#include "Messages.h"
#include "Database.h"

#include <QScreen>

int main(int argc, char* argv[])
{
    useChineseDates();
    ui::Application app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("goods"));
    ui::setApplicationTitle(texts::productTitle);
    QApplication::setWindowIcon(programIcon());
    // The main window ends the program through its exit question, not by being the last window.
    QApplication::setQuitOnLastWindowClosed(false);
    installChineseTexts();
    database::registerCatalog();

    welForm = new TwelForm;
    welForm->show();
    welForm->repaint();
    QApplication::processEvents();

    DM = new TDM(&app);
    installAppHost();
    dmClient = new TdmClient(&app);

    frmmain = new Tfrmmain;
    Enter_F = new TEnter_F;

    // Without a window manager (a bare X server) maximising does nothing; filling the screen does.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        frmmain->setGeometry(screen->availableGeometry());
    frmmain->showMaximized();
    const int result = applicationTerminating() ? terminationExitCode() : QApplication::exec();

    welForm->hide();
    welForm->close();

    // Windows that are still open end with the program, before the data modules they use.
    closeAllWindows();
    return result;
}
