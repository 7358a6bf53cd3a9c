#include "AdoErrors.h"

#include "Connection.h"
#include "DataSet.h"
#include "Errors.h"
#include "Messages.h"
#include "Texts.h"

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

void reportWriteFailure(QWidget* owner, const QString& text, db::ErrorAction& action)
{
    ui::Messages::instance().dialog(owner, text, ui::Icon::Error, ui::Button::Ok);
    action = db::ErrorAction::Abort;
}
