#pragma once

#include <QObject>
#include <functional>
#include <memory>

namespace testsupport {

// Adds a QtTest class to the program; QtTestMain.cpp runs them all in one application.
int registerQtTest(const char* name, std::function<std::unique_ptr<QObject>()> make);

} // namespace testsupport

#define GOODS_QT_TEST(Class)                                                                                 \
    [[maybe_unused]] static const int goodsQtTest_##Class =                                                  \
        testsupport::registerQtTest(#Class, [] { return std::unique_ptr<QObject>(new Class); });
