/*
 * Runs the goods-mkdb program as a child process and checks what it leaves on disk and in the
 * database. The mkdb helper starts it, waits for it and folds exit status and merged output into
 * an MkdbRun; userCount opens a connection through a link file and counts the user with code 001.
 * Together they check a new file and its link, a link that must name the file in full, refusal to
 * overwrite, exit code 2 for bad arguments, runs that fail or are killed part-way, and filling an
 * existing database that a link names.
 */
#include "DatabaseTest.h"

#include "DataLink.h"
#include "Database.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <chrono>
#include <thread>

namespace {

// Outcome of one run: exitCode holds the program's own code only after a normal exit, and -1
// otherwise, so a crash or kill is never read as 0, 1 or 2.
struct MkdbRun {
    int exitCode = -1;
    QString output;
};

MkdbRun mkdb(const QStringList& args)
{
    QProcess p;
    p.setProgram(QStringLiteral(GOODS_MKDB));
    p.setArguments(args);
    // Standard error is merged into standard output so that the tests find a message whichever
    // channel it was written to.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start();
    // The result of the wait is not checked; the exit status read below decides what is reported.
    p.waitForFinished(120000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAll())};
}

// Opens its own connection from the link alone ("File name=" plus the link's path), so the count
// also proves that the link leads to the database; 1 means the initial user is there.
int userCount(const QString& udl)
{
    db::Connection c;
    c.setConnectionString(QStringLiteral("File name=") + udl);
    c.open();
    return c.scalar(QStringLiteral("SELECT COUNT(*) FROM tuser WHERE fCode = '001'")).toInt();
}

TEST(MkdbTest, BuildsANewFileAndALinkToIt)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("data/goods.db"));
    const QString udl = dir.filePath(QStringLiteral("condb.udl"));
    // The database goes into data/ under the link's folder, and that folder must exist first; this
    // is what lets the link name the file relatively as data/goods.db.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("data")));

    const MkdbRun run = mkdb({file, QStringLiteral("--udl"), udl});
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();

    QFile link(udl);
    ASSERT_TRUE(link.open(QIODevice::ReadOnly));
    const QByteArray bytes = link.readAll();
    // The link is written as UTF-16LE behind the byte-order mark FF FE; the text is decoded from
    // the bytes after the mark, two bytes a character, so 120 bytes after it give 60 characters.
    ASSERT_TRUE(bytes.startsWith("\xff\xfe"));
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2),
                                            (bytes.size() - 2) / 2);
    // CRLF line ends and a relative Data Source, because the database lies under the link's own
    // folder.
    EXPECT_EQ(text, QStringLiteral("[oledb]\r\n; Everything after this line is an OLE DB initstring\r\n"
                                   "Provider=SQLite;Data Source=data/goods.db\r\n"));
    EXPECT_EQ(userCount(udl), 1);
}

TEST(MkdbTest, LinkOutsideTheDatabaseFolderNamesTheFileInFull)
{
    QTemporaryDir dbDir;
    QTemporaryDir udlDir;
    const QString file = dbDir.filePath(QStringLiteral("goods.db"));
    const QString udl = udlDir.filePath(QStringLiteral("condb.udl"));
    ASSERT_EQ(mkdb({file, QStringLiteral("--udl"), udl}).exitCode, 0);
    // When the database is not under the link's folder, Data Source holds the file's absolute
    // path.
    EXPECT_EQ(db::DataLink::load(udl).value(QStringLiteral("Data Source")), QFileInfo(file).absoluteFilePath());
    EXPECT_EQ(userCount(udl), 1);
}

TEST(MkdbTest, RefusesToOverwriteAnExistingFile)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("goods.db"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep me");
    }
    // Without --udl only the file is asked for. An existing file gives exit code 1 and a message
    // saying it already exists, and the file's bytes stay as they were.
    const MkdbRun run = mkdb({file});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.output.contains(QStringLiteral("already exists"))) << run.output.toStdString();
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("keep me"));

    // Exit code 2 marks bad usage: no arguments at all, or --udl with no path after it.
    EXPECT_EQ(mkdb({}).exitCode, 2);
    EXPECT_EQ(mkdb({file, QStringLiteral("--udl")}).exitCode, 2);
}

// A run that cannot finish says only why, and leaves no database file behind.
TEST(MkdbTest, AFailedRunLeavesNothingBehind)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    // Two links that cannot be written: one whose parent folder is missing, and one whose path is
    // already a folder.
    const struct {
        const char* what;
        QString udl;
    } cases[] = {
        {"link in a missing folder", dir.filePath(QStringLiteral("missing/condb.udl"))},
        {"link names a folder", dir.filePath(QStringLiteral("folder"))},
    };
    for (const auto& c : cases) {
        const MkdbRun run = mkdb({dir.filePath(QStringLiteral("goods.db")), QStringLiteral("--udl"), c.udl});
        EXPECT_EQ(run.exitCode, 1) << c.what;
        // The output must not claim the database was created and must say the link cannot be
        // written. Afterwards the folder holds only "folder", so goods.db was not left behind.
        EXPECT_FALSE(run.output.contains(QStringLiteral("created"))) << c.what << ": " << run.output.toStdString();
        EXPECT_TRUE(run.output.contains(QStringLiteral("cannot write"))) << c.what << ": " << run.output.toStdString();
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList({"folder"}))
            << c.what;
    }
}

// A run killed part-way leaves nothing under the database's name: the next run builds it.
TEST(MkdbTest, ARunKilledPartWayDoesNotBlockTheNext)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("goods.db"));
    QProcess p;
    p.setProgram(QStringLiteral(GOODS_MKDB));
    p.setArguments({file});
    p.start();
    ASSERT_TRUE(p.waitForStarted());
    // Killed once the build has begun (its file is there), or at the latest when it ends.
    QElapsedTimer clock;
    clock.start();
    // Polls every 200 microseconds until any file, hidden ones included, appears in the folder,
    // the process stops, or 60 seconds pass; the first file to appear shows that the build has
    // begun.
    while (p.state() == QProcess::Running && clock.elapsed() < 60000
           && QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty())
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    p.kill();
    p.waitForFinished();
    // A normal exit means the build finished before the kill reached it, so the test is skipped
    // rather than failed.
    if (p.exitStatus() != QProcess::CrashExit)
        GTEST_SKIP() << "the run ended before it could be killed";
    // Whatever the killed run wrote, nothing of it stands under the database's final name.
    EXPECT_FALSE(QFile::exists(file));

    const QString udl = dir.filePath(QStringLiteral("condb.udl"));
    const MkdbRun again = mkdb({file, QStringLiteral("--udl"), udl});
    ASSERT_EQ(again.exitCode, 0) << again.output.toStdString();
    EXPECT_EQ(userCount(udl), 1);
}

// On the engine under test: the objects go into the empty database an existing link names, once.
TEST(MkdbTest, CreatesTheObjectsInTheDatabaseALinkNames)
{
    // Only --udl is given, with no file path, so goods-mkdb works on the database that this link
    // already names.
    testsupport::TestDatabase empty(false);
    const MkdbRun first = mkdb({QStringLiteral("--udl"), empty.udlPath()});
    ASSERT_EQ(first.exitCode, 0) << first.output.toStdString();
    // The output must not contain "still in use".
    EXPECT_FALSE(first.output.contains(QStringLiteral("still in use"))) << first.output.toStdString();
    EXPECT_EQ(userCount(empty.udlPath()), 1);

    // A second run on the same link fails with exit code 1 and adds no second user.
    const MkdbRun second = mkdb({QStringLiteral("--udl"), empty.udlPath()});
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_EQ(userCount(empty.udlPath()), 1);
}

} // namespace
