#include "Language.h"

#include <QApplication>
#include <QHash>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace {

const char* const kChinese = "zh_CN.UTF-8";

// Words of the file dialogs that Qt's Chinese translations do not carry, or carry as a word our
// users do not read there (a file's size is not its 体积).
class MissingQtTexts : public QTranslator {
public:
    using QTranslator::QTranslator;

    bool isEmpty() const override { return false; }

    QString translate(const char* context, const char* sourceText, const char*, int) const override
    {
        static const QHash<QByteArray, QString> iconProvider = {
            {"Folder", QStringLiteral("文件夹")},   {"File Folder", QStringLiteral("文件夹")},
            {"%1 File", QStringLiteral("%1 文件")}, {"File", QStringLiteral("文件")},
            {"Drive", QStringLiteral("驱动器")},    {"Shortcut", QStringLiteral("快捷方式")},
            {"Alias", QStringLiteral("替身")},
        };
        if (qstrcmp(context, "QFileSystemModel") == 0)
            return qstrcmp(sourceText, "Size") == 0 ? QStringLiteral("大小") : QString();
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0 && qstrcmp(context, "QFileIconProvider") != 0)
            return {};
        return iconProvider.value(QByteArray(sourceText));
    }
};

} // namespace

void useChineseDates()
{
    // Qt reads the time locale from LC_ALL before LC_TIME; the rest of a set LC_ALL stays in LANG.
    if (qEnvironmentVariableIsSet("LC_ALL")) {
        qputenv("LANG", qgetenv("LC_ALL"));
        qunsetenv("LC_ALL");
    }
    qputenv("LC_TIME", kChinese);
}

void installChineseTexts()
{
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    // Calendars, weekday names and numbers as the users read them.
    QLocale::setDefault(chinese);
    auto* qtTexts = new QTranslator(qApp);
    if (qtTexts->load(chinese, QStringLiteral("qtbase"), QStringLiteral("_"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(qtTexts);
    // Installed last, so it is asked first; it answers only what the shipped file lacks.
    QApplication::installTranslator(new MissingQtTexts(qApp));
}
