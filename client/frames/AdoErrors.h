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

// The windows write through one transaction on the client connection (adocnClothing): it begins
// before a post or delete unless one is running, and the write's end commits or rolls back
// whatever is running.
void beginWriteTransaction();
void commitWriteTransaction();
// Whether a transaction was running (and is rolled back now).
bool rollbackWriteTransaction();

// A refused post or delete: the standard error box with the text, and the write is aborted.
void reportWriteFailure(QWidget* owner, const QString& text, db::ErrorAction& action);
