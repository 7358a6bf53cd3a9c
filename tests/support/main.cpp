#include "TestDatabase.h"
#include "database/Database.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // GoogleTest takes its flags out of argv before Qt keeps a reference to it.
    testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    database::registerCatalog();
    const int result = RUN_ALL_TESTS();
    testsupport::releaseTemplates();
    return result;
}
