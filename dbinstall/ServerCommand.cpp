#include "ServerCommand.h"

#include "Errors.h"

namespace dbinstall {

// One file per kind of server.
std::unique_ptr<ServerCommand> makePostgresCommand(const ServerAddress& address, const Settings& settings);
std::unique_ptr<ServerCommand> makeSqliteCommand(const ServerAddress& address);

namespace {

// PostgreSQL cuts longer names silently, which would create a database under another name.
constexpr int kMaxNameBytes = 63;

} // namespace

[[noreturn]] void refuse(const QString& reason)
{
    throw db::Exception(reason);
}

QString linkValue(const QString& value)
{
    QString v = value;
    v.remove(u'\r').remove(u'\n');
    return u'"' + v.replace(u'"', QStringLiteral("\"\"")) + u'"';
}

void checkDataName(const QString& name)
{
    if (name.isEmpty())
        refuse(QStringLiteral("没有指定数据库名称"));
    // The client's data link and the server drop such blanks, and would reach another database.
    if (name.front().isSpace() || name.back().isSpace())
        refuse(QStringLiteral("数据库名称“%1”的开头或结尾有空格，请在 %2 中改正").arg(name, kSettingsFile));
    if (name.toUtf8().size() > kMaxNameBytes)
        refuse(QStringLiteral("数据库名称太长（最多 %1 字节）").arg(kMaxNameBytes));
    for (const QChar c : name) {
        if (c.category() == QChar::Other_Control || c.isNull())
            refuse(QStringLiteral("数据库名称中不能有控制字符"));
        // Invisible (a zero-width space) or turning the text round (U+202E): the name shown is
        // not the name that would be made.
        if (c.category() == QChar::Other_Format)
            refuse(QStringLiteral("数据库名称中不能有不可见的格式字符（U+%1）")
                       .arg(QString::number(c.unicode(), 16).toUpper().rightJustified(4, u'0')));
    }
    // What a wrongly read settings file leaves behind.
    if (name.contains(QChar::ReplacementCharacter) || !name.isValidUtf16())
        refuse(QStringLiteral("数据库名称中有无法识别的字符，请检查 %1 的编码").arg(kSettingsFile));
}

std::unique_ptr<ServerCommand> ServerCommand::create(const Settings& settings, const QString& programFolder)
{
    const ServerAddress address = ServerAddress::parse(settings.server, programFolder);
    if (address.kind == ServerAddress::SqliteFolder)
        return makeSqliteCommand(address);
    return makePostgresCommand(address, settings);
}

QString withoutSecret(QString text, const QString& password)
{
    if (!password.isEmpty())
        text.replace(password, QStringLiteral("******"));
    return text;
}

} // namespace dbinstall
