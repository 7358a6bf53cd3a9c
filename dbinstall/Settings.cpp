#include "Settings.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>

namespace dbinstall {

namespace {

// The text, or a null string when the bytes are no text of the encodings a Windows editor saves:
// UTF-16 or UTF-8 (with or without a mark), else the system's code page, GBK on a Chinese
// Windows, read as its superset GB18030.
QString decode(const QByteArray& bytes)
{
    const auto strictly = [](QStringDecoder&& decoder, QByteArrayView data) {
        const QString text = decoder(data);
        if (!decoder.isValid() || decoder.hasError())
            return QString();
        return text.isNull() ? QStringLiteral("") : text;
    };
    constexpr auto flags = QStringConverter::Flag::Stateless;
    if (bytes.startsWith("\xFF\xFE"))
        return strictly(QStringDecoder(QStringDecoder::Utf16LE, flags), QByteArrayView(bytes).sliced(2));
    if (bytes.startsWith("\xFE\xFF"))
        return strictly(QStringDecoder(QStringDecoder::Utf16BE, flags), QByteArrayView(bytes).sliced(2));
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return strictly(QStringDecoder(QStringDecoder::Utf8, flags), QByteArrayView(bytes).sliced(3));
    if (QString text = strictly(QStringDecoder(QStringDecoder::Utf8, flags), bytes); !text.isNull())
        return text;
    return strictly(QStringDecoder("GB18030", flags), bytes);
}

// Read as the Windows profile functions read a file: sections and keys without regard to case,
// blanks around a value dropped, one pair of enclosing quotes taken off, the first key wins.
QString profileValue(const QString& text, const QString& section, const QString& key, const QString& fallback)
{
    bool inSection = false;
    for (const QString& raw : text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")))) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[')) {
            const qsizetype end = line.indexOf(u']');
            inSection = end > 0 && line.mid(1, end - 1).trimmed().compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (!inSection || eq < 0 || line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) != 0)
            continue;
        QString value = line.mid(eq + 1).trimmed();
        if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
            value = value.mid(1, value.size() - 2);
        return value;
    }
    return fallback;
}

} // namespace

Settings Settings::load(const QString& programFolder)
{
    Settings s;
    QFile file(QDir(programFolder).filePath(kSettingsFile));
    if (!file.open(QIODevice::ReadOnly))
        return s;
    const QString text = decode(file.readAll());
    if (text.isNull()) {
        s.error = QStringLiteral("无法读取 %1：它既不是 UTF-8 也不是 GBK 编码的文本，请用记事本另存后再试。").arg(kSettingsFile);
        s.server.clear();
        s.dataName.clear();
        return s;
    }
    const QString section = QStringLiteral("messages");
    s.server = profileValue(text, section, QStringLiteral("server"), s.server);
    s.dataName = profileValue(text, section, QStringLiteral("dataname"), s.dataName);
    s.user = profileValue(text, section, QStringLiteral("user"), s.user);
    s.password = profileValue(text, section, QStringLiteral("password"), s.password);
    return s;
}

} // namespace dbinstall
