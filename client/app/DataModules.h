#pragma once

#include "Connection.h"
#include "DataSet.h"
#include "DataSource.h"
#include "Errors.h"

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

// Owns the connection adocnClothing, which carries the transactions, and the company record.
class TdmClient : public QObject {
    Q_OBJECT
public:
    explicit TdmClient(QObject* parent = nullptr);

    db::Connection* adocnClothing;
    db::DataSet* QCompanyInfo;
};

// Setting the connection string or connecting failed; the caller ends the program.
class ConnectFailed : public db::Exception {
public:
    using db::Exception::Exception;
};

// Close ADOCon (every dataset on it closes with it) and open it again from condb.udl beside the
// program. Only a failure to set the string or to connect becomes ConnectFailed.
void reconnectADOCon();
// The same for ADOCon and then adocnClothing.
void reconnectBoth();

// The ERP database's data-link file beside the program (same form as condb.udl).
QString erpLinkPath();
// Closes yccn and opens it again from erp.udl; a missing file or a failed connection throws
// db::Exception with a text saying which.
void reconnectYccn();
