/*
 * Exercises the database installer window TForm1 end to end on either PostgreSQL or SQLite,
 * whichever onPostgres() selects. Each case builds a Site, a temporary program folder holding
 * copies of the shipped DATA files, and writes its settings file. Run then presses 创建数据库 and
 * collects what ScriptedMessages showed, along with the progress count at the moment the result
 * box appeared. PostgreSQL helpers open a fresh administrative connection to the maintenance
 * database on every call. forget() records server databases so that cleanup() can drop them.
 * init() and cleanup() drop p_killspid, so every case starts without that function. Each
 * data-driven case pairs a `_data` slot with the slot of the same name through QFETCH.
 */
#include "QtTestMain.h"

#include "C1.h"
#include "Connection.h"
#include "DataFiles.h"
#include "DataLink.h"
#include "Messages.h"
#include "ScriptedMessages.h"
#include "Settings.h"
#include "TestDatabase.h"
#include "Database.h"
#include "DataSet.h"
#include "Field.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>

using testsupport::onPostgres;
using ui::Button;
using ui::Icon;
using ui::ShownMessage;

namespace {

// Expected result-box texts; checkResultBox compares the whole text, so any change to the form's
// wording must be repeated here.
const QString kSuccess = QStringLiteral("数据库成功创建");
const QString kFailure = QStringLiteral("创建失败!");
const QString kBoxTitle = QStringLiteral("提示信息");

// Returns the variable's value, or fallback when it is unset or empty, so an empty variable cannot
// override a default.
QString env(const char* name, const QString& fallback)
{
    const QString v = qEnvironmentVariable(name);
    return v.isEmpty() ? fallback : v;
}

// Connection settings for the PostgreSQL server under test; the default host is a socket folder,
// not a host name.
QString pgHost() { return env("GOODS_TEST_PG_HOST", QStringLiteral("/var/run/postgresql")); }
QString pgPort() { return env("GOODS_TEST_PG_PORT", QStringLiteral("5432")); }
QString pgUser() { return env("GOODS_TEST_PG_USER", QStringLiteral("postgres")); }

// Wraps the value in double quotes and doubles any inner quote, e.g. `it's a "new"` becomes `"it's
// a ""new"""`. The copy is needed because replace() changes its string in place and value is
// const. The result is used in data-link text and also as an SQL identifier in DROP DATABASE.
QString quoted(const QString& value)
{
    return u'"' + QString(value).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

// Host, database and user go through quoted() so names with blanks or quotes stay one value; the
// port is numeric and left bare.
QString pgProperties(const QString& database)
{
    return QStringLiteral("Provider=PostgreSQL;Data Source=%1;Port=%2;Initial Catalog=%3;User ID=%4")
        .arg(quoted(pgHost()), pgPort(), quoted(database), quoted(pgUser()));
}

// Statements of the test's own on the maintenance database, as the server's superuser.
void pgAdmin(const QStringList& statements)
{
    // Each call opens its own connection as the configured user, and that connection is closed
    // again when the function returns.
    db::Connection admin;
    admin.setAcceptNewDatabase(true);
    admin.open(db::DataLink::parse(pgProperties(QStringLiteral("postgres"))));
    QSqlQuery q(admin.database());
    // Hides the NOTICE that PostgreSQL raises for IF EXISTS on a missing object, so cleanup does
    // not flood the log.
    q.exec(QStringLiteral("SET client_min_messages = warning"));
    // A failing statement is only logged; the remaining statements still run and the test does not
    // fail on it.
    for (const QString& sql : statements)
        if (!q.exec(sql))
            qWarning("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
}

// Uses a new connection per call, so the result reflects what other sessions, including the
// form's, have committed.
QVariant pgScalar(const QString& sql, const db::Params& params = {})
{
    db::Connection admin;
    admin.setAcceptNewDatabase(true);
    admin.open(db::DataLink::parse(pgProperties(QStringLiteral("postgres"))));
    return admin.scalar(sql, params);
}

bool pgDatabaseExists(const QString& name)
{
    // True only when exactly one catalog row carries the name; datname is compared exactly, with
    // blanks and case kept.
    return pgScalar(QStringLiteral("SELECT count(*) FROM pg_database WHERE datname = :n"), {{"n", name}}).toInt() == 1;
}

// The process id keeps parallel test runs on one server apart, and the static counter keeps calls
// within one run apart, including calls made from `_data` slots. For example, stem goods_inst in
// process 4242 on the second call gives goods_inst_4242_2.
QString uniqueName(const QString& stem)
{
    static int counter = 0;
    return QStringLiteral("%1_%2_%3").arg(stem).arg(QCoreApplication::applicationPid()).arg(++counter);
}

// Returns an empty array when the file cannot be opened, so a missing file compares unequal to any
// non-empty expectation.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// On a failed QVERIFY or QCOMPARE here only this helper returns; the failure is still recorded and
// the calling case goes on.
void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    QCOMPARE(f.write(bytes), bytes.size());
}

// The installer's folder (blanks and Chinese characters in its path) with the shipped DATA files
// and a folder for SQLite databases beside it.
struct Site {
    // Deleting the temporary directory removes the program folder and every SQLite database made
    // under it, so SQLite runs need no further cleanup.
    QTemporaryDir root;
    QString program;
    QString sqliteFolder;

    Site()
    {
        // Blanks, parentheses and Chinese characters in both folder names exercise the form's path
        // handling.
        program = root.filePath(QStringLiteral("安装 程序 (x86)"));
        sqliteFolder = root.filePath(QStringLiteral("数据 文件"));
        QDir().mkpath(program + QStringLiteral("/DATA"));
        QDir().mkpath(sqliteFolder);
        // Copies the shipped data and log files from the build's GOODS_DBINSTALL_DATA folder into
        // DATA, where the form looks for them.
        for (const QString& name : {dbinstall::kDataFile, dbinstall::kLogFile})
            QFile::copy(QStringLiteral(GOODS_DBINSTALL_DATA "/") + name, dataPath(name));
    }

    QString dataPath(const QString& name) const { return program + QStringLiteral("/DATA/") + name; }

    // Produces an address in the form ServerAddress::parse accepts, e.g.
    // `/var/run/postgresql:5432`, or `sqlite:` followed by the Site's SQLite folder.
    QString server() const
    {
        return onPostgres() ? pgHost() + u':' + pgPort() : QStringLiteral("sqlite:") + sqliteFolder;
    }

    // Writes a `[messages]` section with CRLF line endings as UTF-8. Values are written exactly as
    // given, so the caller must quote any value whose outer blanks must survive. head lets a case
    // put bytes before the section.
    void writeIni(const QList<QPair<QString, QString>>& values, const QByteArray& head = {}) const
    {
        QByteArray text = head + "[messages]\r\n";
        for (const auto& [key, value] : values)
            text += key.toUtf8() + '=' + value.toUtf8() + "\r\n";
        writeAll(QDir(program).filePath(dbinstall::kSettingsFile), text);
    }

    // The settings of a run on the engine under test.
    void configure(const QString& dataName, const QString& user = pgUser()) const
    {
        // The user key is written on both engines; the default is the PostgreSQL user even for
        // SQLite runs.
        writeIni({{QStringLiteral("server"), server()}, {QStringLiteral("dataname"), dataName},
                  {QStringLiteral("user"), user}});
    }

    QString sqliteFile(const QString& dataName) const { return QDir(sqliteFolder).filePath(dataName + ".db"); }

    // On PostgreSQL this checks the server catalog; on SQLite it checks for `<name>.db` in the
    // Site's folder.
    bool created(const QString& dataName) const
    {
        return onPostgres() ? pgDatabaseExists(dataName) : QFile::exists(sqliteFile(dataName));
    }

    // A connection to the installed database the way the client makes it: from condb.udl.
    std::unique_ptr<db::Connection> openAsClient(const QString& dataName) const
    {
        // The data link is written to the Site root, and each call overwrites it. Opening through
        // a `File name=` connection string follows the same path the client takes.
        const QString udl = root.filePath(QStringLiteral("condb.udl"));
        testsupport::writeDataLink(udl, onPostgres() ? pgProperties(dataName)
                                                     : QStringLiteral("Provider=SQLite;Data Source=") + quoted(sqliteFile(dataName)));
        auto c = std::make_unique<db::Connection>();
        c->setConnectionString(QStringLiteral("File name=") + udl);
        c->open();
        return c;
    }
};

// One press of 创建数据库, recording the bar as it stood when the result box came up.
struct Run {
    // clear() leaves only this press's messages in shown. The onShown hook records partsComplete()
    // at the moment the box appears, before the form resets its bar. shown is read right after
    // click(), which relies on the run finishing inside click().
    explicit Run(TForm1& form, ui::ScriptedMessages& messages)
    {
        messages.clear();
        messages.onShown = [&](const ShownMessage&) { partsAtBox = form.partsComplete(); };
        form.RzBitBtn1->click();
        // The lambda captures form and this by reference, so it is removed before Run can outlive
        // them.
        messages.onShown = nullptr;
        shown = messages.shown();
    }
    // Stays -1 when no message was shown during the press.
    int partsAtBox = -1;
    QList<ShownMessage> shown;
};

// Requires exactly one message and that it is a Box, not an Error. The kind check prints the text,
// so an unexpected error is readable in the log.
void checkResultBox(const Run& run, const QString& text, Icon icon)
{
    QCOMPARE(run.shown.size(), 1);
    QVERIFY2(run.shown[0].kind == ShownMessage::Box, qPrintable(run.shown[0].text));
    QCOMPARE(run.shown[0].text, text);
    QCOMPARE(run.shown[0].caption, kBoxTitle);
    QCOMPARE(run.shown[0].icon, icon);
}

// A finished run emits terminated once, hides the window and resets the counter to 0; partsAtBox
// holds the value from before that reset.
void checkEnded(TForm1& form, const QSignalSpy& ended)
{
    QCOMPARE(ended.count(), 1);
    QVERIFY(!form.isVisible());
    QCOMPARE(form.partsComplete(), 0);
}

// Runs any single SQL statement on a SQLite file, not only DROP. The inner scope destroys the
// query and handle before removeDatabase, which would otherwise warn that the connection is still
// in use. Removing the connection name lets the next call add `edit` again.
void dropTable(const QString& file, const QString& sql)
{
    {
        QSqlDatabase handle = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("edit"));
        handle.setDatabaseName(file);
        QVERIFY(handle.open());
        QSqlQuery q(handle);
        QVERIFY2(q.exec(sql), qPrintable(q.lastError().text()));
        handle.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("edit"));
}

// After a data file has been edited, this records fresh checksums so the file passes the checksum
// check and the case reaches the later check it targets.
void reseal(const Site& site)
{
    QString error;
    QVERIFY2(dbinstall::sealDataFolder(site.program + QStringLiteral("/DATA"), error), qPrintable(error));
}

} // namespace

// pgDatabases_ collects server database names that cleanup() drops after each case.
class InstallerTest : public QObject {
    Q_OBJECT

    QStringList pgDatabases_;

    // Records names only on PostgreSQL, because SQLite files vanish with the Site. Callers record
    // a name before the run, so a database left by a failing case is still dropped.
    void forget(const QString& dataName)
    {
        if (onPostgres())
            pgDatabases_ << dataName;
    }

    // One press of 创建数据库 on a new database name, with the shipped files as they stand.
    void runOnNewName(const Site& site, const QString& name, const QString& result, Icon icon,
                      QString* attachFailure = nullptr)
    {
        forget(name);
        site.configure(name);
        ui::ScriptedMessages messages;
        TForm1 form(site.program);
        form.show();
        const Run run(form, messages);
        if (attachFailure)
            *attachFailure = form.lastAttachFailure();
        checkResultBox(run, result, icon);
    }

private slots:
    void init()
    {
        // The procedure belongs to whoever made it last; each case starts without it.
        if (onPostgres())
            pgAdmin({QStringLiteral("DROP FUNCTION IF EXISTS p_killspid(varchar)")});
    }

    void cleanup()
    {
        // WITH (FORCE) ends any sessions still on the database, so a client left open by a case
        // cannot block the drop. The list is cleared, so a second call, such as the explicit one
        // in secondRunCountsOn, drops only the function.
        QStringList drops;
        for (const QString& name : std::as_const(pgDatabases_))
            drops << QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(quoted(name));
        pgDatabases_.clear();
        // On SQLite the list is always empty and nothing is sent.
        if (onPostgres())
            pgAdmin(drops << QStringLiteral("DROP FUNCTION IF EXISTS p_killspid(varchar)"));
    }

    // Checks the window's fixed layout and texts. The two edits are read-only, so the settings
    // file is the only source of the server and database names.
    void window()
    {
        Site site;
        ui::ScriptedMessages messages;
        TForm1 form(site.program);
        form.show();
        QCOMPARE(form.windowTitle(), QStringLiteral("朔岚送货单管理系统----创建数据库"));
        QCOMPARE(form.size(), QSize(624, 175));
        QVERIFY(!form.windowFlags().testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!form.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
        const QList<QPair<QString, QString>> texts{
            {form.TITL->text(), QStringLiteral("创建数据库")},
            {form.Label1->text(), QStringLiteral("注意：数据只需创建一次，而且需在SQL SERVER 的机器上创建。")},
            {form.RzLabel6->text(), QStringLiteral("服务器名称：")},
            {form.RzLabel1->text(), QStringLiteral("数据库名称：")},
            {form.RzBitBtn1->text(), QStringLiteral("创建数据库")},
            {form.RzBitBtn2->text(), QStringLiteral("关闭")},
        };
        for (const auto& [shown, expected] : texts)
            QCOMPARE(shown, expected);
        QVERIFY(form.RzEdit1->isReadOnly() && form.RzEdit2->isReadOnly());
        QCOMPARE(form.RzProgressBar1->value(), 0);
        QCOMPARE(form.partsComplete(), 0);

        // 关闭 ends the program without a run.
        QSignalSpy ended(&form, &TForm1::terminated);
        // 关闭 hides the form without emitting terminated, which is how a close is told apart from
        // the end of a run that checkEnded expects.
        form.RzBitBtn2->click();
        QVERIFY(!form.isVisible());
        QCOMPARE(ended.count(), 0);
        QVERIFY(messages.shown().isEmpty());
    }

    // Missing keys fall back to `(local)` for server and database name, `sa` for user, and an
    // empty password.
    void settingsFile_data()
    {
        QTest::addColumn<QByteArray>("file"); // empty: no file
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("dataName");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        const QString local = QStringLiteral("(local)");
        const QString sa = QStringLiteral("sa");
        QTest::newRow("no file") << QByteArray() << local << local << sa << QString();
        // Keys outside `[messages]` are ignored, even a server key in another section.
        QTest::newRow("no keys") << QByteArray("[messages]\r\nother=1\r\n[server]\r\nserver=x\r\n") << local << local << sa
                                 << QString();
        QTest::newRow("set") << QByteArray("[messages]\r\nserver=db.lan:5433\r\ndataname=goods\r\n") << "db.lan:5433"
                             << "goods" << sa << QString();
        // Covers a UTF-8 byte order mark, a `;` comment line, section and key names in any case,
        // blanks trimmed around keys and values, and surrounding quotes stripped so `p;w=1` keeps
        // its `;` and `=`. For a repeated key the first value wins: dataname=second is ignored
        // because DataName came earlier.
        QTest::newRow("as Windows reads it")
            << QByteArray("\xEF\xBB\xBF; installer\r\n[Messages]\r\n SERVER = \"sqlite:数据\" \r\nDataName=新 库\r\n"
                          "user=admin\r\npassword='p;w=1'\r\ndataname=second\r\n")
            << QStringLiteral("sqlite:数据") << QStringLiteral("新 库") << "admin" << "p;w=1";
        // UTF-16 little-endian text carrying a byte order mark.
        QStringEncoder utf16(QStringEncoder::Utf16LE, QStringConverter::Flag::WriteBom);
        QTest::newRow("UTF-16") << QByteArray(utf16.encode(QStringLiteral("[messages]\r\nserver=主机\r\ndataname=库\r\n")))
                                << QStringLiteral("主机") << QStringLiteral("库") << sa << QString();
        // Notepad on a Chinese Windows saves in the code page: 客户库 in GBK.
        QTest::newRow("GBK") << QByteArray("[messages]\r\nserver=(local)\r\ndataname=\xBF\xCD\xBB\xA7\xBF\xE2\r\n")
                             << local << QStringLiteral("客户库") << sa << QString();
        // The name holds a character outside the Basic Multilingual Plane, which GB18030 encodes
        // in four bytes and GBK cannot encode at all.
        QStringEncoder gb18030("GB18030");
        QTest::newRow("GB18030") << QByteArray(gb18030.encode(QStringLiteral("[messages]\r\nserver=服务器\r\ndataname=送货单 𠀀库\r\n")))
                                 << QStringLiteral("服务器") << QStringLiteral("送货单 𠀀库") << sa << QString();
    }

    // The edits show the file's values (or "(local)"); the run never reads the edits.
    void settingsFile()
    {
        // An empty file column means no settings file is written. user and password are checked
        // through Settings::load, because the form shows only server and database name.
        QFETCH(QByteArray, file);
        QFETCH(QString, server);
        QFETCH(QString, dataName);
        QFETCH(QString, user);
        QFETCH(QString, password);
        Site site;
        if (!file.isEmpty())
            writeAll(QDir(site.program).filePath(dbinstall::kSettingsFile), file);
        const dbinstall::Settings s = dbinstall::Settings::load(site.program);
        QCOMPARE(s.user, user);
        QCOMPARE(s.password, password);
        TForm1 form(site.program);
        QCOMPARE(form.RzEdit1->text(), server);
        QCOMPARE(form.RzEdit2->text(), dataName);
    }

    // Each row holds bytes that decode as neither UTF-8 nor GBK. In the last row a UTF-8 mark
    // fixes the encoding, so the GBK-looking bytes after it are not accepted either.
    void unreadableSettings_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::newRow("neither UTF-8 nor GBK") << QByteArray("[messages]\r\nserver=(local)\r\ndataname=\x81\x20\xFF\r\n");
        QTest::newRow("cut off in a character") << QByteArray("[messages]\r\ndataname=\xBF\xCD\xBB");
        QTest::newRow("UTF-8 mark, other bytes") << QByteArray("\xEF\xBB\xBF[messages]\r\ndataname=\xBF\xCD\xBB\xA7\r\n");
    }

    // A file that is no text of a known encoding is named in a clear message; nothing is run.
    void unreadableSettings()
    {
        QFETCH(QByteArray, file);
        Site site;
        writeAll(QDir(site.program).filePath(dbinstall::kSettingsFile), file);
        ui::ScriptedMessages messages;
        TForm1 form(site.program);
        form.show();
        // An unreadable file leaves the name edit empty rather than showing the `(local)` default.
        QVERIFY(form.RzEdit2->text().isEmpty());
        QSignalSpy ended(&form, &TForm1::terminated);
        const Run run(form, messages);
        QCOMPARE(run.shown.size(), 1);
        QCOMPARE(run.shown[0].kind, ShownMessage::Error);
        QVERIFY2(run.shown[0].text.contains(QStringLiteral("GBK")), qPrintable(run.shown[0].text));
        QCOMPARE(form.partsComplete(), 0);
        QVERIFY(form.isVisible());
        QCOMPARE(ended.count(), 0);
        // The SQLite folder stays empty, showing nothing was copied; on PostgreSQL that folder is
        // never used, so this holds trivially.
        QVERIFY(QDir(site.sqliteFolder).isEmpty());
    }

    void unfitNames_data()
    {
        QTest::addColumn<QString>("dataName");
        QTest::addColumn<QString>("reason");
        // All rows derive from one unique stem. reason is a substring the error text must contain.
        const QString stem = uniqueName(QStringLiteral("goods_blank"));
        QTest::newRow("leading blank") << QStringLiteral(" ") + stem << QStringLiteral("空格");
        QTest::newRow("trailing blank") << stem + QStringLiteral(" ") << QStringLiteral("空格");
        // U+3000 is the ideographic space, which a plain ASCII trim would miss.
        QTest::newRow("ideographic blank") << stem + QChar(0x3000) << QStringLiteral("空格");
        // The replacement character stands for a byte the settings decoder could not map.
        QTest::newRow("misread character") << stem + QChar(QChar::ReplacementCharacter) << QStringLiteral("编码");
        // Inserts a zero-width space after the fifth character, where it is invisible in the edit.
        QTest::newRow("zero-width space") << stem.left(5) + QChar(0x200B) + stem.mid(5) << QStringLiteral("U+200B");
        QTest::newRow("right-to-left override") << QChar(0x202E) + stem << QStringLiteral("U+202E");
    }

    // Refused before anything is done on the server, so a name is never created as typed and then
    // reached trimmed (another, maybe live, database).
    void unfitNames()
    {
        QFETCH(QString, dataName);
        QFETCH(QString, reason);
        Site site;
        // Quotes keep the blanks, as the Windows profile functions do.
        site.writeIni({{QStringLiteral("server"), site.server()}, {QStringLiteral("dataname"), quoted(dataName)},
                       {QStringLiteral("user"), pgUser()}});
        // Both the name as typed and its trimmed form are recorded, so a database made under
        // either one is still dropped.
        forget(dataName);
        forget(dataName.trimmed());
        ui::ScriptedMessages messages;
        TForm1 form(site.program);
        form.show();
        QCOMPARE(form.RzEdit2->text(), dataName);
        QSignalSpy ended(&form, &TForm1::terminated);
        const Run run(form, messages);
        QCOMPARE(run.shown.size(), 1);
        QCOMPARE(run.shown[0].kind, ShownMessage::Error);
        QVERIFY2(run.shown[0].text.contains(reason), qPrintable(run.shown[0].text));
        QCOMPARE(form.partsComplete(), 0);
        QVERIFY(form.isVisible());
        QCOMPARE(ended.count(), 0);
        QVERIFY(!site.created(dataName));
        QVERIFY(!site.created(dataName.trimmed()));
        // init() dropped p_killspid, so its absence shows the run never reached the server-side
        // steps.
        if (onPostgres())
            QCOMPARE(pgScalar(QStringLiteral("SELECT count(*) FROM pg_proc WHERE proname = 'p_killspid'")).toInt(), 0);
        else
            QVERIFY(QDir(site.sqliteFolder).isEmpty());
    }

    // port 0 means no port was given. `(local)` yields an empty host. The `sqlite:` prefix matches
    // in any case, and a relative folder is resolved against the program folder passed as `/prog`.
    // Brackets around an IPv6 host are removed. A trailing `:number` is split off as the port, so
    // a socket folder with blanks keeps its whole path.
    void serverAddress_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<bool>("sqlite");
        QTest::addColumn<QString>("where"); // host, or the folder below the program's
        QTest::addColumn<int>("port");
        QTest::newRow("(local)") << "(local)" << false << "" << 0;
        QTest::newRow("host") << "db.lan" << false << "db.lan" << 0;
        QTest::newRow("host:port") << "db.lan:5433" << false << "db.lan" << 5433;
        QTest::newRow("socket folder:port") << "/run/pg sock:54329" << false << "/run/pg sock" << 54329;
        QTest::newRow("v6") << "[::1]:5432" << false << "::1" << 5432;
        QTest::newRow("sqlite, relative") << "SQLite:数据 库" << true << "/prog/数据 库" << 0;
        QTest::newRow("sqlite, absolute") << "sqlite:/srv/db" << true << "/srv/db" << 0;
    }

    // Parses the address only; no server is contacted.
    void serverAddress()
    {
        QFETCH(QString, server);
        QFETCH(bool, sqlite);
        QFETCH(QString, where);
        QFETCH(int, port);
        const auto a = dbinstall::ServerAddress::parse(server, QStringLiteral("/prog"));
        QCOMPARE(a.kind == dbinstall::ServerAddress::SqliteFolder, sqlite);
        QCOMPARE(sqlite ? a.folder : a.host, where);
        QCOMPARE(a.port, port);
    }

    void createsDatabase_data()
    {
        QTest::addColumn<QString>("dataName");
        QTest::newRow("plain") << uniqueName(QStringLiteral("goods_inst"));
        // An apostrophe, double quotes, a blank and Chinese characters test quoting in SQL and in
        // the SQLite file name.
        QTest::newRow("quote and blank") << uniqueName(QStringLiteral("it's a \"new\" 库"));
    }

    // A run on a new name: 8 of 10 parts at the box, the program ends, and the client opens the
    // database with its initial user.
    void createsDatabase()
    {
        QFETCH(QString, dataName);
        Site site;
        site.configure(dataName);
        ui::ScriptedMessages messages;
        TForm1 form(site.program);
        form.show();
        QCOMPARE(form.RzEdit1->text(), site.server());
        QCOMPARE(form.RzEdit2->text(), dataName);
        const QString typed = uniqueName(QStringLiteral("typed"));
        // Overwriting the edits with another server and name shows the run uses the settings file:
        // the typed name is never created.
        form.RzEdit1->setText(QStringLiteral("127.0.0.1:1"));
        form.RzEdit2->setText(typed);
        QSignalSpy ended(&form, &TForm1::terminated);

        forget(dataName);
        const Run run(form, messages);
        checkResultBox(run, kSuccess, Icon::Information);
        // The result box appears after 8 of totalParts() 10 parts.
        QCOMPARE(run.partsAtBox, 8);
        QCOMPARE(form.totalParts(), 10);
        checkEnded(form, ended);
        QVERIFY(!site.created(typed));
        // On SQLite the new database is a byte-for-byte copy of the shipped data file.
        if (!onPostgres())
            QCOMPARE(readAll(site.sqliteFile(dataName)), readAll(site.dataPath(dbinstall::kDataFile)));

        auto client = site.openAsClient(dataName);
        QCOMPARE(client->scalar(QStringLiteral("SELECT count(*) FROM tuser")).toInt(), 1);
        // The code is compared trimmed so any padding stored in the column does not matter.
        QCOMPARE(client->scalar(QStringLiteral("SELECT fCode FROM tuser")).toString().trimmed(), QStringLiteral("001"));
        QVERIFY(database::verifyPassword(client->scalar(QStringLiteral("SELECT fpwd FROM tuser")).toString(),
                                         QStringLiteral("639")));
        // The insert gives no fID, and the following query expects a positive one, so the column
        // must be generated by the database.
        client->execute(QStringLiteral("INSERT INTO tStorage (fCode, fName) VALUES ('01', :n)"), {{"n", QStringLiteral("成品仓")}});
        QVERIFY(client->scalar(QStringLiteral("SELECT fID FROM tStorage")).toInt() > 0);
        // The view must exist in the installed database, although it has no rows yet.
        QCOMPARE(client->scalar(QStringLiteral("SELECT count(*) FROM vCustomerOut")).toInt(), 0);
    }

    // Sessions on the named database are ended first; attaching a name that exists fails.
    void existingName()
    {
        // PostgreSQL: one session on the target database and one bystander on another test
        // database. Afterwards exactly one session was ended, it was the target's, the bystander
        // still runs, and the existing data is untouched. SQLite: a file already at the target
        // path must keep its bytes.
        Site site;
        ui::ScriptedMessages messages;
        if (onPostgres()) {
            testsupport::TestDatabase existing;
            testsupport::TestDatabase other;
            auto client = existing.connect();
            auto bystander = other.connect();
            const int bystanderPid = bystander->scalar(QStringLiteral("SELECT pg_backend_pid()")).toInt();
            const QString name = client->scalar(QStringLiteral("SELECT current_database()")).toString();
            const int pid = client->scalar(QStringLiteral("SELECT pg_backend_pid()")).toInt();
            site.configure(name);
            TForm1 form(site.program);
            form.show();
            QSignalSpy ended(&form, &TForm1::terminated);
            const Run run(form, messages);
            checkResultBox(run, kFailure, Icon::Error);
            checkEnded(form, ended);
            QCOMPARE(form.sessionsEnded(), 1);
            QCOMPARE(pgScalar(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE pid = :p"), {{"p", pid}}).toInt(), 0);
            QCOMPARE(existing.connect()->scalar(QStringLiteral("SELECT count(*) FROM tuser")).toInt(), 1);
            QCOMPARE(pgScalar(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE pid = :p"), {{"p", bystanderPid}}).toInt(), 1);
        } else {
            const QString name = QStringLiteral("goods");
            const QByteArray kept("not to be overwritten");
            writeAll(site.sqliteFile(name), kept);
            site.configure(name);
            TForm1 form(site.program);
            form.show();
            QSignalSpy ended(&form, &TForm1::terminated);
            const Run run(form, messages);
            checkResultBox(run, kFailure, Icon::Error);
            checkEnded(form, ended);
            QCOMPARE(readAll(site.sqliteFile(name)), kept);
        }
    }

    // A failure before the attach shows the standard error box and keeps the window; the next run
    // counts its parts on from there.
    void secondRunCountsOn()
    {
        // The first run must fail and leave the window open. After the cause is removed, the
        // second run's box must come at partsBeforeFailure + 8, e.g. 2 + 8 = 10 on PostgreSQL,
        // which shows the counter carries on rather than restarting.
        Site site;
        ui::ScriptedMessages messages;
        const QString name = uniqueName(QStringLiteral("goods_again"));
        forget(name);
        // PostgreSQL: an account that may create databases and end sessions but not yet create the
        // procedure. SQLite: a folder that is not there yet.
        const QString role = uniqueName(QStringLiteral("goods_inst_admin"));
        const QString later = QDir(site.root.path()).filePath(QStringLiteral("以后 的"));
        if (onPostgres()) {
            // The role name is built by uniqueName from lowercase letters, digits and underscores,
            // so it is a valid unquoted identifier.
            pgAdmin({QStringLiteral("CREATE ROLE %1 LOGIN CREATEDB").arg(role),
                     QStringLiteral("GRANT pg_signal_backend TO %1").arg(role)});
            site.configure(name, role);
        } else {
            // No user key is written for SQLite, so the default applies.
            site.writeIni({{QStringLiteral("server"), QStringLiteral("sqlite:") + later}, {QStringLiteral("dataname"), name}});
        }
        // On PostgreSQL two parts finish before the missing schema privilege stops the run; on
        // SQLite the missing folder stops it before any part.
        const int partsBeforeFailure = onPostgres() ? 2 : 0;

        TForm1 form(site.program);
        form.show();
        QSignalSpy ended(&form, &TForm1::terminated);
        const Run first(form, messages);
        QCOMPARE(first.shown.size(), 1);
        QCOMPARE(first.shown[0].kind, ShownMessage::Error);
        QVERIFY(!first.shown[0].text.isEmpty());
        QCOMPARE(form.partsComplete(), partsBeforeFailure);
        QCOMPARE(form.RzProgressBar1->value(), partsBeforeFailure);
        QVERIFY(form.isVisible());
        QCOMPARE(ended.count(), 0);

        if (onPostgres())
            pgAdmin({QStringLiteral("GRANT CREATE ON SCHEMA public TO %1").arg(role)});
        else
            QVERIFY(QDir().mkpath(later));
        const Run second(form, messages);
        checkResultBox(second, kSuccess, Icon::Information);
        QCOMPARE(second.partsAtBox, partsBeforeFailure + 8);
        checkEnded(form, ended);

        if (onPostgres()) {
            QVERIFY(pgDatabaseExists(name));
            // The database, owned by the role, is dropped first and the grant revoked, because
            // PostgreSQL refuses to drop a role that still owns objects or holds privileges.
            cleanup();
            pgAdmin({QStringLiteral("REVOKE CREATE ON SCHEMA public FROM %1").arg(role), QStringLiteral("DROP ROLE %1").arg(role)});
        } else {
            QVERIFY(QFile::exists(QDir(later).filePath(name + ".db")));
        }
    }

    void badDataFiles_data()
    {
        // Each row's function spoils the Site's files after it is built. reason is the substring
        // the attach failure text must contain.
        QTest::addColumn<std::function<void(const Site&)>>("spoil");
        QTest::addColumn<QString>("reason");
        QTest::newRow("data file missing")
            << std::function<void(const Site&)>([](const Site& s) { QFile::remove(s.dataPath(dbinstall::kDataFile)); })
            << QStringLiteral("找不到文件");
        QTest::newRow("log file missing")
            << std::function<void(const Site&)>([](const Site& s) { QFile::remove(s.dataPath(dbinstall::kLogFile)); })
            << QStringLiteral("找不到文件");
        QTest::newRow("wrong checksum") << std::function<void(const Site&)>([](const Site& s) {
            QByteArray log = readAll(s.dataPath(dbinstall::kLogFile));
            // 7 is the length of `sha256=`, so the eight characters just after it are overwritten
            // with zeros.
            const qsizetype at = log.indexOf("sha256=") + 7;
            log.replace(at, 8, "00000000");
            writeAll(s.dataPath(dbinstall::kLogFile), log);
        }) << QStringLiteral("校验和");
        QTest::newRow("damaged data file") << std::function<void(const Site&)>([](const Site& s) {
            QByteArray data = readAll(s.dataPath(dbinstall::kDataFile));
            // XOR with a non-zero value always changes the middle byte, so the stored checksum no
            // longer matches.
            data[data.size() / 2] = char(data[data.size() / 2] ^ 0x5a);
            writeAll(s.dataPath(dbinstall::kDataFile), data);
        }) << QStringLiteral("校验和");
        QTest::newRow("other log format") << std::function<void(const Site&)>([](const Site& s) {
            writeAll(s.dataPath(dbinstall::kLogFile), readAll(s.dataPath(dbinstall::kLogFile)).replace("format=1", "format=2"));
        }) << QStringLiteral("格式版本");
        // The resealed rows carry valid checksums, so their failure must come from the content
        // checks.
        QTest::newRow("sealed, not a database") << std::function<void(const Site&)>([](const Site& s) {
            writeAll(s.dataPath(dbinstall::kDataFile), QByteArray(4096, 'x'));
            reseal(s);
        }) << QStringLiteral("不是数据库文件");
        QTest::newRow("sealed, a table missing") << std::function<void(const Site&)>([](const Site& s) {
            dropTable(s.dataPath(dbinstall::kDataFile), QStringLiteral("DROP TABLE tProductImage"));
            reseal(s);
        }) << QStringLiteral("缺少表 tProductImage");
    }

    // Files that are missing or do not belong together: "创建失败!", nothing is created.
    void badDataFiles()
    {
        QFETCH(std::function<void(const Site&)>, spoil);
        QFETCH(QString, reason);
        Site site;
        // Spoils the files before the run, so the form sees the damaged files from the start.
        spoil(site);
        const QString name = uniqueName(QStringLiteral("goods_bad"));
        QString failure;
        runOnNewName(site, name, kFailure, Icon::Error, &failure);
        QVERIFY2(failure.contains(reason), qPrintable(failure));
        QVERIFY(!site.created(name));
    }

    // A data file made before tuser and bill_zhxs spelled fCode, fName and fRate as the other
    // tables do: it passes the check, and the client reads and writes the installed database
    // with the new spellings.
    void dataFileWithOldSpellings()
    {
        Site site;
        const QStringList renames = {"tuser fCode fcode", "tuser fName fname", "bill_zhxs fCode fcode",
                                     "bill_zhxs fName fname", "bill_zhxs fRate frate"};
        for (const QString& r : renames) {
            const QStringList p = r.split(u' ');
            dropTable(site.dataPath(dbinstall::kDataFile), QStringLiteral("ALTER TABLE %1 RENAME COLUMN %2 TO x_old").arg(p[0], p[1]));
            dropTable(site.dataPath(dbinstall::kDataFile), QStringLiteral("ALTER TABLE %1 RENAME COLUMN x_old TO %2").arg(p[0], p[2]));
        }
        dropTable(site.dataPath(dbinstall::kDataFile), QStringLiteral("INSERT INTO bill_zhxs (fcode, fname, frate) VALUES ('U1', '箱', 12)"));
        reseal(site);
        const QString name = uniqueName(QStringLiteral("goods_old"));
        runOnNewName(site, name, kSuccess, Icon::Information);
        // Stops here when the install failed, so the case does not try to open a database that
        // does not exist.
        if (QTest::currentTestFailed())
            return;

        auto client = site.openAsClient(name);
        // On SQLite the file is copied as is, so the old spelling frate stays in the schema and
        // the new-spelled query below still finds it.
        if (!onPostgres())
            QVERIFY(client->columnsOf(QStringLiteral("bill_zhxs")).contains(QStringLiteral("frate")));
        QVERIFY(database::verifyPassword(
            client->scalar(QStringLiteral("SELECT fpwd FROM tuser WHERE fCode = '001'")).toString(), QStringLiteral("639")));
        QCOMPARE(client->scalar(QStringLiteral("SELECT fRate FROM bill_zhxs WHERE fCode = 'U1'")).toDouble(), 12.0);
        db::DataSet users(client.get());
        users.setSql(QStringLiteral("SELECT * FROM tuser"));
        users.open();
        // The data set reports the new spelling fName even though the stored column may be spelled
        // fname.
        QCOMPARE(users.field(1).name(), QStringLiteral("fName"));
        users.edit();
        users.field(QStringLiteral("fName")).setValue(QStringLiteral("管理员"));
        users.post();
        QCOMPARE(client->scalar(QStringLiteral("SELECT fName FROM tuser WHERE fCode = '001'")).toString(), QStringLiteral("管理员"));
    }

    // A data file made before the schema recorded its version, and before product codes were
    // unique: the installed database is at the current version, and its codes are unique.
    void olderDataFile()
    {
        Site site;
        const QString file = site.dataPath(dbinstall::kDataFile);
        // Removes the version table and replaces the unique code index with a plain one, so the
        // file looks older than the current schema.
        dropTable(file, QStringLiteral("DROP TABLE tSchemaVersion"));
        dropTable(file, QStringLiteral("DROP INDEX ix_tproduct_fcode"));
        dropTable(file, QStringLiteral("CREATE INDEX ix_tproduct_fcode ON tProduct (fCode)"));
        reseal(site);
        const QString name = uniqueName(QStringLiteral("goods_older"));
        runOnNewName(site, name, kSuccess, Icon::Information);
        if (QTest::currentTestFailed())
            return;
        auto client = site.openAsClient(name);
        QCOMPARE(database::schemaVersion(*client), database::currentSchemaVersion());
        client->execute(QStringLiteral("INSERT INTO tProduct (fCode) VALUES ('A1')"));
        // The second insert of code A1 must fail, which proves the installed database enforces
        // unique product codes again.
        QVERIFY_THROWS_EXCEPTION(db::DatabaseError,
                                 client->execute(QStringLiteral("INSERT INTO tProduct (fCode) VALUES ('A1')")));
    }

    // On SQLite the copy of an older data file whose rows keep it from the current version is
    // removed again, and the failure names the rows.
    void olderDataFileWithRowsInTheWay()
    {
        if (onPostgres())
            QSKIP("the server's database is made from the present definitions, not upgraded");
        Site site;
        const QString file = site.dataPath(dbinstall::kDataFile);
        dropTable(file, QStringLiteral("DROP TABLE tSchemaVersion"));
        dropTable(file, QStringLiteral("DROP INDEX ix_bill_zhxs_fcode"));
        // Two rows share code U9 while the unique index is gone, so the upgrade cannot restore it
        // and must fail naming U9.
        dropTable(file, QStringLiteral("INSERT INTO bill_zhxs (fCode, fName, fRate) VALUES ('U9', '箱', 12), ('U9', '盒', 6)"));
        reseal(site);
        const QString name = uniqueName(QStringLiteral("goods_older"));
        QString failure;
        runOnNewName(site, name, kFailure, Icon::Error, &failure);
        QVERIFY2(failure.contains(QStringLiteral("代码“U9”")), qPrintable(failure));
        QVERIFY(!site.created(name));
        // No database file and no write-ahead-log file may remain after the copy is removed.
        QVERIFY(!QFile::exists(site.sqliteFile(name) + QStringLiteral("-wal")));
    }

    // A data file made before the product-code key, with two products of one code (trailing
    // blanks not counted): refused alike on both engines, the box naming the codes to mend.
    void dataFileWithDuplicateProductCodes()
    {
        Site site;
        const QString file = site.dataPath(dbinstall::kDataFile);
        dropTable(file, QStringLiteral("DROP INDEX ix_tproduct_fcode"));
        dropTable(file, QStringLiteral("DROP INDEX ix_tproduct_rtrim_fcode"));
        // `PIC1` and `PIC1 ` count as one code once trailing blanks are ignored, giving 2. P2
        // appears 3 times. P3 appears once and is not listed. NULL codes are never counted as
        // duplicates.
        dropTable(file, QStringLiteral("INSERT INTO tProduct (fCode, fName) VALUES ('PIC1', 'a'), ('PIC1 ', 'b'), ('P2', 'c'),"
                                       " ('P2', 'd'), ('P2', 'e'), ('P3', 'f'), (NULL, 'g'), (NULL, 'h')"));
        reseal(site);
        const QString name = uniqueName(QStringLiteral("goods_twins"));
        runOnNewName(site, name,
                     kFailure + QStringLiteral("\nKORVA.MDF 中有代码相同的产品（代码末尾的空格不算）：“P2”（3 个）、“PIC1”（2 个）。"
                                               "请先改正这些产品代码。"),
                     Icon::Error);
        QVERIFY(!site.created(name));
    }

    // Rows the server refuses undo the whole attach: the half-made database is dropped again.
    void refusedRowsLeaveNoDatabase()
    {
        if (!onPostgres())
            QSKIP("the embedded engine copies the file as it is");
        Site site;
        // SQLite does not enforce a declared column length, so the file accepts a name the
        // server's tUnits column refuses.
        dropTable(site.dataPath(dbinstall::kDataFile),
                  QStringLiteral("INSERT INTO tUnits (fName) VALUES ('a unit name far longer than ten characters')"));
        reseal(site);
        const QString name = uniqueName(QStringLiteral("goods_refused"));
        runOnNewName(site, name, kFailure, Icon::Error);
        QVERIFY(!pgDatabaseExists(name));
    }

    void nameUnfitForAFile()
    {
        if (onPostgres())
            QSKIP("a server database name may hold a slash");
        Site site;
        // The name would resolve one level above the SQLite folder, to the Site root, where the
        // check below looks for escaped.db.
        site.configure(QStringLiteral("../escaped"));
        ui::ScriptedMessages messages;
        TForm1 form(site.program);
        form.show();
        const Run run(form, messages);
        checkResultBox(run, kFailure, Icon::Error);
        QVERIFY(!QFile::exists(site.root.filePath(QStringLiteral("escaped.db"))));
    }

    // The administrator's password is a setting and never part of an error text.
    void passwordNotShown()
    {
        Site site;
        const QString password = QStringLiteral("Sehr-Geheim-77");
        // Nothing answers at this server address, so the run fails with an error text that might
        // otherwise echo the configured password.
        site.writeIni({{QStringLiteral("server"), QStringLiteral("127.0.0.1:1")},
                       {QStringLiteral("dataname"), QStringLiteral("goods")},
                       {QStringLiteral("password"), password}});
        ui::ScriptedMessages messages;
        TForm1 form(site.program);
        form.show();
        const Run run(form, messages);
        QCOMPARE(run.shown.size(), 1);
        QCOMPARE(run.shown[0].kind, ShownMessage::Error);
        QVERIFY(!run.shown[0].text.contains(password));
        QVERIFY(form.isVisible());
        // withoutSecret replaces every occurrence with six asterisks whatever the password's
        // length, e.g. a fourteen-character password between `x ` and ` y` becomes `x ****** y`.
        QCOMPARE(dbinstall::withoutSecret(QStringLiteral("x ") + password + QStringLiteral(" y"), password),
                 QStringLiteral("x ****** y"));
    }
};

GOODS_QT_TEST(InstallerTest)

#include "InstallerTest.moc"
