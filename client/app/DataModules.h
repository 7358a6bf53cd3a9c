#pragma once

#include "DM.h"
#include "DmClient.h"
#include "Errors.h"

// Setting the connection string or connecting failed; the caller ends the program.
class ConnectFailed : public db::Exception {
public:
    explicit ConnectFailed(QString message, bool fileAbandoned = false)
        : db::Exception(std::move(message)), fileAbandoned_(fileAbandoned) {}
    // The database file was replaced or written over under the program: only a restart helps.
    bool fileAbandoned() const { return fileAbandoned_; }

private:
    bool fileAbandoned_;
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
