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

namespace {
const QString kSavepoint = QStringLiteral("goods_window_write");
}

WriteUnit::~WriteUnit()
{
    rollback();
}

void WriteUnit::prepare(std::initializer_list<db::DataSet*> sets)
{
    rollback();
    snapshots_.clear();
    connection_ = nullptr;
    for (db::DataSet* set : sets) {
        if (!connection_)
            connection_ = set->connection();
        snapshots_.emplace_back(QPointer<db::DataSet>(set), set->snapshot());
    }
}

void WriteUnit::begin()
{
    if (!connection_ || began_)
        return;
    nested_ = connection_->inTransaction();
    if (nested_)
        connection_->savepoint(kSavepoint);
    else
        connection_->beginTransaction();
    began_ = true;
}

void WriteUnit::commit()
{
    if (!began_)
        return;
    if (nested_)
        connection_->releaseSavepoint(kSavepoint);
    else
        connection_->commit();
    began_ = false;
}

void WriteUnit::rollback()
{
    if (!began_ || !connection_)
        return;
    began_ = false;
    try {
        if (nested_)
            connection_->rollbackToSavepoint(kSavepoint);
        else
            connection_->rollback();
    } catch (const std::exception&) {
        // A session that died has no transaction left to end.
    }
}

void WriteUnit::fail()
{
    rollback();
    for (auto& [set, snapshot] : snapshots_) {
        if (!set)
            continue;
        try {
            set->restore(snapshot);
        } catch (const std::exception&) {
        }
    }
    clear();
}

void WriteUnit::clear()
{
    rollback();
    snapshots_.clear();
    connection_ = nullptr;
}

void reportWriteFailure(QWidget* owner, const QString& text, db::ErrorAction& action)
{
    ui::Messages::instance().dialog(owner, text, ui::Icon::Error, ui::Button::Ok);
    action = db::ErrorAction::Abort;
}
