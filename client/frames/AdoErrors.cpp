/*
 * Turns a failed database write into the text and details of an error box. GetADOErrorText prefers
 * the connection's own error list to the exception. describeWriteFailure and describeStepFailure
 * look first for a duplicate key, then for a first error that carries engine text, and otherwise
 * fall back to the plain message after the caller's prefix. showWriteFailure shows the result, and
 * reportWriteFailure also sets the error action to Abort.
 */
#include "AdoErrors.h"

#include "Connection.h"
#include "DataSet.h"
#include "Errors.h"
#include "Messages.h"
#include "Texts.h"

namespace {

QString engineWords(const db::DbError& error)
{
    // The description, then texts::errorCodeOpen, the native code and a closing parenthesis; both
    // callers pass only the first error of a list.
    return error.description + texts::errorCodeOpen + error.nativeCode + QStringLiteral(")");
}

// A known case (a read-only database, a full disk, a lock, a stopped server) is a sentence of the
// program's; the engine's own words go to the details.
const db::DbError* explained(const QList<db::DbError>& errors)
{
    // Only the first error is tested, and it counts as explained when its engine text is
    // non-empty; the pointer points into the caller's list.
    return !errors.isEmpty() && !errors.first().engineText.isEmpty() ? &errors.first() : nullptr;
}

QString detailOf(const db::DbError& error)
{
    return error.engineText + texts::errorCodeOpen + error.nativeCode + QStringLiteral(")");
}

} // namespace

// With no connection errors and no failure the text is empty; a db::Exception gives its message(),
// and any other exception gives its what() read as UTF-8.
QString GetADOErrorText(db::Connection& connection, const std::exception* failure)
{
    const QList<db::DbError>& errors = connection.errors();
    if (!errors.isEmpty())
        return QStringLiteral("\n\r") + engineWords(errors.first());
    if (!failure)
        return {};
    if (const auto* e = dynamic_cast<const db::Exception*>(failure))
        return e->message();
    return QString::fromUtf8(failure->what());
}

namespace {

bool duplicateKey(const QList<db::DbError>& errors)
{
    return !errors.isEmpty() && errors.first().kind == db::ErrorKind::DuplicateKey;
}

} // namespace

WriteFailure describeWriteFailure(const QString& prefix, db::Connection& connection, const std::exception* failure)
{
    const QString engineText = GetADOErrorText(connection, failure);
    const auto* error = dynamic_cast<const db::DatabaseError*>(failure);
    // A duplicate key is looked for on the connection first, then on the exception's own list; its
    // details are the GetADOErrorText text trimmed of its leading line break.
    if (duplicateKey(connection.errors()) || (error && duplicateKey(error->errors())))
        return {prefix + QStringLiteral("\n") + texts::duplicateKey, engineText.trimmed()};
    const db::DbError* known = explained(connection.errors());
    // The exception's list is consulted only when the connection holds no errors at all.
    if (!known && connection.errors().isEmpty() && error)
        known = explained(error->errors());
    if (known)
        return {prefix + QStringLiteral("\n") + known->description, detailOf(*known)};
    // No separator is added here, because text from the connection already starts with a line feed
    // and a carriage return.
    return {prefix + engineText, {}};
}

WriteFailure describeStepFailure(const QString& prefix, const QString& separator, const std::exception& failure)
{
    const auto* error = dynamic_cast<const db::DatabaseError*>(&failure);
    if (error && duplicateKey(error->errors()))
        return {prefix + separator + texts::duplicateKey, engineWords(error->errors().first())};
    if (const db::DbError* known = error ? explained(error->errors()) : nullptr)
        return {prefix + separator + known->description, detailOf(*known)};
    return {prefix + separator + ui::errorText(failure), {}};
}

void showWriteFailure(QWidget* owner, const WriteFailure& failure)
{
    if (failure.detail.isEmpty())
        ui::Messages::instance().dialog(owner, failure.text, ui::Icon::Error, ui::Button::Ok);
    else
        ui::Messages::instance().box(owner, failure.text, ui::dialogCaption(ui::Icon::Error), ui::Icon::Error,
                                     ui::Button::Ok, failure.detail);
}

void reportWriteFailure(QWidget* owner, const WriteFailure& failure, db::ErrorAction& action)
{
    showWriteFailure(owner, failure);
    action = db::ErrorAction::Abort;
}
