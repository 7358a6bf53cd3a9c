// Takes the ERP import's turn on the database a data link names, says "held" and keeps it until
// killed: a second workstation for the tests of ExclusiveRun.
#include "Connection.h"
#include "Database.h"
#include "ExclusiveRun.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (app.arguments().size() != 2)
        return 2;
    database::registerCatalog();
    try {
        db::Connection c;
        c.setConnectionString(QStringLiteral("File name=") + app.arguments().at(1));
        c.open();
        database::ExclusiveRun turn(c, database::ExclusiveRun::Job::ErpImport);
        std::puts("held");
        std::fflush(stdout);
        for (;;)
            QThread::sleep(1);
    } catch (const std::exception& e) {
        std::printf("%s\n", e.what());
        return 1;
    }
}
