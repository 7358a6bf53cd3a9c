#include "AdoErrors.h"

#include "Connection.h"
#include "DataSet.h"
#include "Errors.h"
#include "Messages.h"
#include "app/DataModules.h"
#include "app/Globals.h"
#include "app/Texts.h"

QString GetADOErrorText(db::Connection& connection, const std::exception* failure)
{
    const QList<db::DbError>& errors = connection.errors();
    if (!errors.isEmpty()) {
        const db::DbError& first = errors.first();
        return QStringLiteral("\n\r") + first.description + texts::errorCodeOpen + first.nativeCode
               + QStringLiteral(")");
    }
    if (!failure)
        return {};
    if (const auto* e = dynamic_cast<const db::Exception*>(failure))
        return e->message();
    return QString::fromUtf8(failure->what());
}

void beginWriteTransaction()
{
    db::Connection* connection = dmClient->adocnClothing;
    if (!connection->inTransaction())
        connection->beginTransaction();
}

void commitWriteTransaction()
{
    db::Connection* connection = dmClient->adocnClothing;
    if (connection->inTransaction())
        connection->commit();
}

bool rollbackWriteTransaction()
{
    db::Connection* connection = dmClient->adocnClothing;
    const bool running = connection->inTransaction();
    if (running)
        connection->rollback();
    return running;
}

void reportWriteFailure(QWidget* owner, const QString& text, db::ErrorAction& action)
{
    ui::Messages::instance().dialog(owner, text, ui::Icon::Error, ui::Button::Ok);
    action = db::ErrorAction::Abort;
}
