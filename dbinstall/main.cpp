/*
 * Starts the program: sets its name and title and makes Chinese (China) the default locale, then
 * installs Qt's own texts for that locale, registers the database catalog, shows the form opened
 * on the program's folder and runs the event loop.
 */
#include "Application.h"
#include "C1.h"
#include "Messages.h"
#include "Database.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

int main(int argc, char* argv[])
{
    ui::Application app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("dbinstall"));
    ui::setApplicationTitle(kApplicationTitle);
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    QTranslator qtTexts;
    // When this translation does not load, the program still runs, with Qt's untranslated texts.
    if (qtTexts.load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTexts);
    database::registerCatalog();

    TForm1 form(QCoreApplication::applicationDirPath());
    form.show();
    return QApplication::exec();
}
