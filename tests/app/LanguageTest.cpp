#include "app/Language.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

// The program's words and dates are Chinese on a workstation set up in English or C: Qt's own
// texts in its file dialogs and the dates their lists show.
class LanguageTest : public QObject {
    Q_OBJECT
private slots:
    void datesAreChineseWhateverTheSystemsLocale()
    {
        const QLocale chinese(QLocale::Chinese, QLocale::China);
        const QDate day(2024, 12, 31);
        QCOMPARE(QLocale::system().toString(day, QLocale::ShortFormat), chinese.toString(day, QLocale::ShortFormat));
        QCOMPARE(QLocale().language(), QLocale::Chinese);
    }

    // What a file dialog lists of a folder: the size, type and date columns.
    void fileListsSpeakChinese()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
        QFile file(dir.filePath(QStringLiteral("a.xlsx")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();

        QFileSystemModel model;
        const QModelIndex root = model.setRootPath(dir.path());
        QVERIFY(QTest::qWaitFor([&] { return model.rowCount(root) == 2; }, 5000));
        const QModelIndex sub = model.index(dir.filePath(QStringLiteral("sub")));
        const QModelIndex book = model.index(dir.filePath(QStringLiteral("a.xlsx")));
        QCOMPARE(model.data(sub.siblingAtColumn(2)).toString(), QStringLiteral("文件夹"));
        const QString type = model.data(book.siblingAtColumn(2)).toString();
        QVERIFY2(!type.contains(QStringLiteral("File")) && type.contains(QRegularExpression(QStringLiteral("\\p{Han}"))),
                 qPrintable(type));
        const QString modified = model.data(book.siblingAtColumn(3)).toString();
        QVERIFY2(!modified.contains(QRegularExpression(QStringLiteral("[A-Za-z]"))), qPrintable(modified));
        QCOMPARE(model.headerData(3, Qt::Horizontal).toString(), QStringLiteral("修改日期"));
        // A file's size, not its volume (体积, as Qt's own translation has it).
        QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("大小"));
    }
};

int main(int argc, char** argv)
{
    // A workstation set up in the C locale.
    qputenv("LC_ALL", "C");
    qputenv("LANG", "C");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    useChineseDates();
    QApplication app(argc, argv);
    installChineseTexts();
    LanguageTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "LanguageTest.moc"
