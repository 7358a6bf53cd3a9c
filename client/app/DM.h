#pragma once

#include "Connection.h"
#include "DataSet.h"
#include "DataSource.h"

#include <QObject>

// Owns the connection ADOCon and the datasets that several windows share.
class TDM : public QObject {
    Q_OBJECT
public:
    explicit TDM(QObject* parent = nullptr);

    db::Connection* ADOCon;
    db::DataSet* Q_qxgl;
    db::DataSet* Qdepartment;
    db::DataSource* S_department;
    db::DataSet* ADOLook;
    db::DataSet* ADOQuery2;
    // The ERP database; the reconnect rules never touch it.
    db::Connection* yccn;
};
