#include "FileDialog.h"
#include "QtTestMain.h"
#include "ReportPreview.h"
#include "SaveFile.h"
#include "Errors.h"
#include "ScriptedMessages.h"
#include "TestDatabase.h"

#include <QApplication>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QProcess>
#include <QTimer>
#include <QtTest>
#include <functional>

namespace {

// The value another program reads from the database (it opens the file and closes it again).
QString peek(const QString& file, const QString& sql)
{
    QProcess other;
    other.start(QStringLiteral(GOODS_SQLITE_PEEK), {file, sql});
    if (!other.waitForFinished(30000) || other.exitStatus() != QProcess::NormalExit || other.exitCode() != 0)
        return QStringLiteral("<failed: %1>").arg(QString::fromLocal8Bit(other.readAllStandardError()));
    return QString::fromUtf8(other.readAllStandardOutput()).trimmed();
}

// Shows the dialog a call of the program opens, lets it list the folder (names, types, icons of
// every file) and cancels it.
void listFolderIn(const std::function<QString()>& openDialog, const QString& folder, bool& listed)
{
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        auto close = qScopeGuard([dialog] { dialog->reject(); });
        QVERIFY(dialog->testOption(QFileDialog::DontUseNativeDialog) || QApplication::testAttribute(Qt::AA_DontUseNativeDialogs));
        dialog->setDirectory(folder);
        auto* model = dialog->findChild<QFileSystemModel*>();
        QVERIFY(model);
        for (const char* name : {"goods.db", "goods.db-wal", "goods.db-shm"}) {
            const QModelIndex index = model->index(folder + QLatin1Char('/') + QLatin1String(name));
            QTRY_VERIFY(!model->type(index).isEmpty());
            QVERIFY(!model->fileIcon(index).isNull());
        }
        QTest::qWait(200);
        listed = true;
    });
    QCOMPARE(openDialog(), QString());
}

} // namespace

class FileDialogTest : public QObject {
    Q_OBJECT
private slots:
    void listingTheDatabaseFolderKeepsEverySave_data();
    void listingTheDatabaseFolderKeepsEverySave();
    void aWildcardIsNoFileName();
};

// A name typed with * or ? is a pattern, not a file: the save dialog says so and stays open for
// another name; a chooser that answers one anyway gets the same message and writes nothing.
void FileDialogTest::aWildcardIsNoFileName()
{
    QTemporaryDir dir;
    ui::ScriptedMessages messages;
    ui::setSaveFileChooser({});
    QStringList refusedWith;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        auto close = qScopeGuard([dialog] { dialog->reject(); });
        dialog->setDirectory(dir.path());
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        for (const QString& typed : {QStringLiteral("*"), QStringLiteral("*.xlsx"), QStringLiteral("report?")}) {
            name->setFocus();
            name->selectAll();
            QTest::keyClicks(name, typed, Qt::NoModifier, 10);
            QTest::keyClick(name, Qt::Key_Return);
            QVERIFY2(dialog->isVisible(), qPrintable(typed));
            refusedWith << messages.texts().value(refusedWith.size());
        }
        name->selectAll();
        QTest::keyClicks(name, QStringLiteral("report"), Qt::NoModifier, 10);
        QTest::keyClick(name, Qt::Key_Return);
        close.dismiss();
    });
    QCOMPARE(ui::chooseSaveFile(nullptr, QStringLiteral("Excel 文件 (*.xlsx)")), dir.filePath(QStringLiteral("report")));
    QCOMPARE(refusedWith.size(), 3);
    for (const QString& text : refusedWith)
        QVERIFY2(text.contains(QStringLiteral("通配符")), qPrintable(text));
    QCOMPARE(messages.shown().size(), 3);
    QCOMPARE(messages.last().icon, ui::Icon::Warning);

    ui::setSaveFileChooser([&](QWidget*, const QString&) { return dir.filePath(QStringLiteral("*")); });
    QCOMPARE(ui::chooseSaveFile(nullptr, QStringLiteral("Excel 文件 (*.xlsx)")), QString());
    ui::setSaveFileChooser({});
    QCOMPARE(messages.shown().size(), 4);
    QCOMPARE(messages.last().text, refusedWith.first());
    QVERIFY(QDir(dir.path()).isEmpty());
}

void FileDialogTest::listingTheDatabaseFolderKeepsEverySave_data()
{
    QTest::addColumn<std::function<QString()>>("openDialog");
    QTest::newRow("导出EXCEL") << std::function<QString()>([] {
        return ui::chooseSaveFile(nullptr, QStringLiteral("Excel 文件 (*.xlsx)"));
    });
    QTest::newRow("preview save") << std::function<QString()>([] {
        return report::chooseFile(nullptr, QStringLiteral("保存"), QStringLiteral("已准备的报表 (*.rpp)"), true);
    });
    QTest::newRow("open") << std::function<QString()>([] {
        return ui::FileDialog::openFileName(nullptr, QStringLiteral("选择图片"), QStringLiteral("图片 (*.jpg *.bmp)"));
    });
    // The print dialog's output file: Qt's own call.
    QTest::newRow("Qt's save dialog") << std::function<QString()>([] {
        return QFileDialog::getSaveFileName(nullptr, QStringLiteral("Print To File ..."), QString(), QString(), nullptr,
                                            QFileDialog::DontConfirmOverwrite);
    });
}

// A dialog that opened the database's files to work out their types dropped every lock the
// process holds on the database (closing any descriptor of a file does that); another program
// closing the database then deleted the live write-ahead log, and every later save went into it.
void FileDialogTest::listingTheDatabaseFolderKeepsEverySave()
{
    if (testsupport::onPostgres())
        QSKIP("no database file");
    QFETCH(std::function<QString()>, openDialog);
    testsupport::TestDatabase tdb(false);
    const QString file = tdb.folder() + QStringLiteral("/goods.db");
    auto con = tdb.connect();
    con->execute(QStringLiteral("CREATE TABLE tNote (fCode VARCHAR(10))"));
    con->execute(QStringLiteral("INSERT INTO tNote (fCode) VALUES ('A')"));
    QVERIFY(QFileInfo::exists(file + QStringLiteral("-wal")));
    QVERIFY(QFileInfo::exists(file + QStringLiteral("-shm")));

    ui::setSaveFileChooser({});
    report::setFileChooser({});
    bool listed = false;
    listFolderIn(openDialog, tdb.folder(), listed);
    QVERIFY(listed);

    QCOMPARE(peek(file, QStringLiteral("SELECT count(*) FROM tNote")), QStringLiteral("1"));
    try {
        con->execute(QStringLiteral("INSERT INTO tNote (fCode) VALUES ('B')"));
        con->beginTransaction();
        con->execute(QStringLiteral("INSERT INTO tNote (fCode) VALUES ('C')"));
        con->commit();
    } catch (const db::DatabaseError& e) {
        QFAIL(qPrintable(e.message()));
    }
    // Another workstation reads what was saved and saves a row of its own.
    const QString all = QStringLiteral("SELECT group_concat(fCode) FROM (SELECT fCode FROM tNote ORDER BY fCode)");
    QCOMPARE(peek(file, all), QStringLiteral("A,B,C"));
    QCOMPARE(peek(file, QStringLiteral("INSERT INTO tNote (fCode) VALUES ('X')")), QString());
    QCOMPARE(con->scalar(all).toString(), QStringLiteral("A,B,C,X"));
    con.reset();
    QCOMPARE(peek(file, all), QStringLiteral("A,B,C,X"));
}

GOODS_QT_TEST(FileDialogTest)
#include "FileDialogTest.moc"
