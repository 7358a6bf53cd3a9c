#pragma once

#include "Connection.h"
#include "DataSet.h"
#include "DataSource.h"

#include <QObject>

// Owns the connection adocnClothing, which carries the transactions, and the company record.
class TdmClient : public QObject {
    Q_OBJECT
public:
    explicit TdmClient(QObject* parent = nullptr);

    db::Connection* adocnClothing;
    db::DataSet* QCompanyInfo;
};
