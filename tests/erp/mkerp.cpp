// goods-erp-fixture <erp.udl>: builds the ERP fixture in the empty database the data link names
// (an SQLite file is created when missing), for trying the import by hand.

#include "ErpFixture.h"

#include "DataLink.h"
#include "Errors.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    if (argc != 2) {
        err << "usage: goods-erp-fixture <erp.udl>\n";
        return 2;
    }
    try {
        const QString udl = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
        const db::DataLink link = db::DataLink::load(udl);
        if (link.provider().compare(QLatin1String("SQLite"), Qt::CaseInsensitive) == 0) {
            QFile file(QDir(link.folder()).absoluteFilePath(link.value(QStringLiteral("Data Source"))));
            if (!file.exists() && !file.open(QIODevice::WriteOnly)) {
                err << "cannot create " << file.fileName() << '\n';
                return 1;
            }
        }
        db::Connection erp;
        erp.setAcceptNewDatabase(true);
        erp.setConnectionString(QStringLiteral("File name=") + udl);
        erp.open();
        erptest::createErpTables(erp);
        erptest::seedErp(erp);
    } catch (const std::exception& e) {
        err << "goods-erp-fixture: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
