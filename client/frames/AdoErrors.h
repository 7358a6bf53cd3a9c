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

// A refused post or delete: the standard error box with the text, and the write is aborted.
void reportWriteFailure(QWidget* owner, const QString& text, db::ErrorAction& action);
