#pragma once

#include "Errors.h"
#include "ServerAddress.h"
#include "Settings.h"

#include <QString>
#include <memory>

namespace dbinstall {

// The installer's one command object: it keeps the connection that its first statement opens for
// every later statement until it is released. One subclass per kind of server.
class ServerCommand {
public:
    virtual ~ServerCommand() = default;

    static std::unique_ptr<ServerCommand> create(const Settings& settings, const QString& programFolder);

    // Each step throws db::Exception with a text meant for the user (never holding the password).
    virtual void useMaster() = 0;
    virtual void dropKillProcedure() = 0;
    virtual void createKillProcedure() = 0;
    // Ends every session on the named database but this command's own; returns how many it ended.
    virtual int killSessions(const QString& dataName) = 0;
    // Creates the database under the name from the files of the DATA folder.
    virtual void attach(const QString& dataName, const QString& dataFolder) = 0;
    virtual void release() = 0;
};

// A data file whose rows the system's keys would refuse; the failure box names the reason.
class UnfitData : public db::Exception {
public:
    using db::Exception::Exception;
};

// Throws db::Exception with the reason when the name may not be given to a server: empty, too
// long, with blanks at either end, control or invisible format characters or characters that were
// not read right.
void checkDataName(const QString& name);

// Throws db::Exception with the reason, for the user.
[[noreturn]] void refuse(const QString& reason);
// A value of a data-link property, quoted so that no character of it can end the property.
QString linkValue(const QString& value);

// Replaces every occurrence of the password in a text that is about to be shown.
QString withoutSecret(QString text, const QString& password);

} // namespace dbinstall
