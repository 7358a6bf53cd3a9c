// goods-mkdb: builds a new database with every object of the system.
//   goods-mkdb <database-file> [--udl <condb.udl>]   new SQLite file, optionally with a data link to it
//   goods-mkdb --udl <condb.udl>                     objects in the empty database an existing link names,
//                                                    or that database brought up to the current version

#include "Connection.h"
#include "DataLink.h"
#include "Database.h"
#include "Errors.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QStringEncoder>
#include <QTextStream>

namespace {

QTextStream& err()
{
    static QTextStream s(stderr);
    return s;
}

QTextStream& out()
{
    static QTextStream s(stdout);
    return s;
}

int usage()
{
    err() << "usage: goods-mkdb <database-file> [--udl <condb.udl>]\n"
             "       goods-mkdb --udl <existing condb.udl>\n";
    err().flush();
    return 2;
}

int fail(const QString& message)
{
    err() << "goods-mkdb: " << message << '\n';
    err().flush();
    return 1;
}

QString linkText(const QString& dataSource)
{
    return QStringLiteral("[oledb]\r\n"
                          "; Everything after this line is an OLE DB initstring\r\n"
                          "Provider=SQLite;Data Source=%1\r\n")
        .arg(dataSource);
}

// The data-link file is UTF-16LE with a byte-order mark, as the usual tools write it. It replaces
// a file of that name only once it is written whole.
bool writeLink(const QString& udlPath, const QString& databasePath, QString& error)
{
    const QDir folder = QFileInfo(udlPath).absoluteDir();
    QString source = folder.relativeFilePath(QFileInfo(databasePath).absoluteFilePath());
    if (source.startsWith(QLatin1String("..")) || QDir::isAbsolutePath(source))
        source = QFileInfo(databasePath).absoluteFilePath();
    QStringEncoder encoder(QStringEncoder::Utf16LE, QStringConverter::Flag::WriteBom);
    const QByteArray bytes = encoder.encode(linkText(QDir::toNativeSeparators(source)));
    QSaveFile file(udlPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}

// A new file beside the database file, under a hidden name of its own.
bool createBuildingFile(const QFileInfo& target, QString& path, QString& error)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        path = target.absoluteDir().filePath(QStringLiteral(".%1.%2.building")
                                                 .arg(target.fileName())
                                                 .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return true;
        error = file.errorString();
        if (!file.exists())
            return false;
    }
    return false;
}

int createFile(const QString& databasePath, const QString& udlPath)
{
    const QFileInfo info(databasePath);
    if (info.exists())
        return fail(QStringLiteral("%1 already exists; it is left as it is").arg(databasePath));
    if (!info.absoluteDir().exists())
        return fail(QStringLiteral("folder %1 does not exist").arg(info.absolutePath()));

    // Built under a temporary name in the same folder and renamed once whole: a run killed
    // part-way leaves no file under the name that would stop the next run. The engine opens
    // existing files only, so that a mistyped path never yields an empty database.
    const QString path = info.absoluteFilePath();
    QString building;
    QString error;
    if (!createBuildingFile(info, building, error))
        return fail(QStringLiteral("cannot create %1: %2").arg(databasePath, error));
    // A run that cannot finish removes what it made, and only that.
    QStringList made = {building};
    for (const char* suffix : {"-wal", "-shm", "-journal"})
        made << building + QLatin1String(suffix);
    const auto undo = [&](const QString& message) {
        for (const QString& file : made)
            QFile::remove(file);
        return fail(message);
    };

    try {
        db::Connection c;
        c.setAcceptNewDatabase(true); // the file is empty until the objects are in
        c.open(db::DataLink::parse(linkText(building)));
        database::createObjects(c);
        c.close();
    } catch (const std::exception& e) {
        return undo(QString::fromUtf8(e.what()));
    }
    // Never over a file that appeared under the name meanwhile.
    if (!QFile::rename(building, path))
        return undo(QStringLiteral("cannot create %1: it appeared meanwhile or the folder refused the name").arg(databasePath));
    made = {path};

    if (!udlPath.isEmpty()) {
        if (!writeLink(udlPath, path, error))
            return undo(QStringLiteral("cannot write %1: %2").arg(udlPath, error));
    }
    out() << "created " << path << '\n';
    if (!udlPath.isEmpty())
        out() << "wrote " << QFileInfo(udlPath).absoluteFilePath() << '\n';
    out().flush();
    return 0;
}

// A database of this system: taken from its version to the current one, step by step.
int upgrade(db::Connection& c, const QString& udlPath)
{
    const int current = database::currentSchemaVersion();
    if (database::schemaVersion(c) == current)
        return fail(QStringLiteral("the database named by %1 already holds the objects, at the current version %2")
                        .arg(udlPath)
                        .arg(current));
    // Each step is committed as it is taken.
    const int from = database::upgradeSchema(c);
    out() << "upgraded the database named by " << udlPath << " from version " << from << " to " << current << '\n';
    out().flush();
    return 0;
}

int createInLinkedDatabase(const QString& udlPath)
{
    try {
        db::Connection c;
        c.setAcceptNewDatabase(true);
        c.open(db::DataLink::load(udlPath));
        bool holdsObjects = false;
        {
            // Gone before the connection closes: Qt warns of a handle still in use otherwise.
            QSqlDatabase handle = c.database();
            holdsObjects = c.engine().hasRelation(handle, QStringLiteral("tuser"));
        }
        if (holdsObjects)
            return upgrade(c, udlPath);
        database::createObjects(c);
        c.close();
    } catch (const std::exception& e) {
        return fail(QString::fromUtf8(e.what()));
    }
    out() << "created the objects in the database named by " << udlPath << '\n';
    out().flush();
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);

    QString udl;
    const qsizetype at = args.indexOf(QStringLiteral("--udl"));
    if (at >= 0) {
        if (at + 1 >= args.size())
            return usage();
        udl = args.at(at + 1);
        args.remove(at, 2);
    }
    if (args.size() > 1 || (args.isEmpty() && udl.isEmpty()))
        return usage();
    if (!args.isEmpty() && args.first().startsWith(QLatin1String("--")))
        return usage();

    database::registerCatalog();
    return args.isEmpty() ? createInLinkedDatabase(udl) : createFile(args.first(), udl);
}
