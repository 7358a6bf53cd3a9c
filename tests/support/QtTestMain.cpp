#include "QtTestMain.h"
#include "Messages.h"

#include "Application.h"
#include "TestDatabase.h"
#include "Database.h"

#include <QList>
#include <QPair>
#include <QtTest>

namespace testsupport {

namespace {

using Maker = std::function<std::unique_ptr<QObject>()>;

QList<QPair<const char*, Maker>>& registry()
{
    static QList<QPair<const char*, Maker>> list;
    return list;
}

} // namespace

int registerQtTest(const char* name, std::function<std::unique_ptr<QObject>()> make)
{
    registry().append({name, std::move(make)});
    return int(registry().size());
}

} // namespace testsupport

// Every test class of the program runs in one application object, the program's own, so that a
// failure escaping a handler meets the standard error box as it would in the program.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ui::Application app(argc, argv);
    ui::setApplicationTitle(QStringLiteral("goods"));
    database::registerCatalog();
    // Tests hash hundreds of passwords; the cost a hash carries is checked where it matters.
    database::setPasswordHashCost(database::HashCost::Minimum);
    int failed = 0;
    for (const auto& [name, make] : testsupport::registry()) {
        std::unique_ptr<QObject> test = make();
        failed += QTest::qExec(test.get(), argc, argv);
    }
    testsupport::releaseTemplates();
    return failed;
}
