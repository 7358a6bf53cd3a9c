#pragma once

#include <QString>
#include <exception>

class QWidget;

namespace db {
class Connection;
enum class ErrorAction;
} // namespace db

// The text a save or delete failure shows after its own prefix: when the connection holds errors
// of its last failure, a line feed and a carriage return, the first error's description and its
// native code; otherwise the failure's own message (empty without one).
QString GetADOErrorText(db::Connection& connection, const std::exception* failure);

// What a failed save or delete shows: a failure the user can mend (a code that is already taken)
// in a sentence of its own with the engine's words in the details; any other failure as
// GetADOErrorText gives it, with no details.
struct WriteFailure {
    QString text;
    QString detail;
};
WriteFailure describeWriteFailure(const QString& prefix, db::Connection& connection, const std::exception* failure);
// The same for a step of a save that reports by its own exception (the lines, the checks before
// the commit): a duplicate key in a sentence of its own with the engine's words in the details;
// anything else by its message after the prefix and the separator.
WriteFailure describeStepFailure(const QString& prefix, const QString& separator, const std::exception& failure);
// The error box of a failed save or delete.
void showWriteFailure(QWidget* owner, const WriteFailure& failure);

// A refused post or delete: the error box, and the write is aborted.
void reportWriteFailure(QWidget* owner, const WriteFailure& failure, db::ErrorAction& action);
