#pragma once

#include "Connection.h"

#include <QByteArray>
#include <QTemporaryDir>

namespace dbinstall {

// The verified data file opened from a private copy, so that the shipped file is never written
// (opening sets the journal mode) and what is read is exactly what was checked.
class ShippedData {
public:
    explicit ShippedData(const QByteArray& bytes);

    db::Connection& connection() { return connection_; }

private:
    void refuseDuplicateProductCodes();

    QTemporaryDir dir_;
    db::Connection connection_;
};

} // namespace dbinstall
