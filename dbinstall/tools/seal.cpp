// dbinstall-seal <DATA folder>: writes KORVA_Log.LDF for the KORVA.MDF in the folder.

#include "DataFiles.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 1) {
        err << "usage: dbinstall-seal <DATA folder>\n";
        return 2;
    }
    QString error;
    if (!dbinstall::sealDataFolder(args.first(), error)) {
        err << "dbinstall-seal: " << error << '\n';
        return 1;
    }
    return 0;
}
