/*
 * Splits the server setting into a kind and location. A "sqlite:" prefix gives a folder resolved
 * against the program's folder. Empty text or "(local)" keeps the defaults, meaning the local
 * socket. Anything else is a host with an optional port.
 */
#include "ServerAddress.h"

#include <QDir>
#include <QRegularExpression>

namespace dbinstall {

ServerAddress ServerAddress::parse(const QString& server, const QString& programFolder)
{
    ServerAddress a;
    const QString text = server.trimmed();
    const QString sqlitePrefix = QStringLiteral("sqlite:");
    if (text.startsWith(sqlitePrefix, Qt::CaseInsensitive)) {
        a.kind = SqliteFolder;
        const QString folder = QDir::fromNativeSeparators(text.mid(sqlitePrefix.size()).trimmed());
        // "sqlite:db" with program folder /opt/app gives /opt/app/db; an absolute folder stays as
        // it is; an empty one stays empty.
        a.folder = folder.isEmpty() ? QString() : QDir::cleanPath(QDir(programFolder).absoluteFilePath(folder));
        return a;
    }
    if (text.isEmpty() || text.compare(QStringLiteral("(local)"), Qt::CaseInsensitive) == 0)
        return a;
    // "[::1]:5432" gives host ::1 and port 5432; without a port the empty capture converts to 0,
    // the default.
    static const QRegularExpression bracketed(QStringLiteral(R"(^\[([^\]]+)\](?::(\d{1,5}))?$)"));
    // Exactly one colon: "db:5432" splits, while "fe80::1" has several colons and falls through to
    // a bare host; a five-digit port such as 99999 is not range-checked.
    static const QRegularExpression withPort(QStringLiteral(R"(^([^:]+):(\d{1,5})$)"));
    if (const auto m = bracketed.match(text); m.hasMatch()) {
        a.host = m.captured(1);
        a.port = m.captured(2).toInt();
    } else if (const auto p = withPort.match(text); p.hasMatch()) {
        a.host = p.captured(1);
        a.port = p.captured(2).toInt();
    } else {
        a.host = text; // a bare IPv6 address has colons of its own
    }
    return a;
}

} // namespace dbinstall
