/*
 * Reads OLE DB data-link text into a property map whose keys ignore case. load() turns a file's
 * bytes into text by its byte order mark. parse() skips blank, comment and section lines and
 * passes each key=value line to parseProperties(), with later lines overriding earlier keys.
 * fileFromConnectionString() runs the same splitter over a connection string to pick out its file
 * name. Keys are lowered when stored and again on every look-up, so value() and contains() ignore
 * case.
 */
#include "DataLink.h"

#include "Errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

namespace db {

namespace {

// Splits "a=1;b='x;y';c=\"z\"" into pairs; quotes protect separators.
QMap<QString, QString> parseProperties(const QString& line)
{
    QMap<QString, QString> props;
    int i = 0;
    const int n = line.size();
    // Each pass takes one key=value pair; any ';' separators and whitespace in front of the key
    // are skipped first.
    while (i < n) {
        while (i < n && (line[i] == u';' || line[i].isSpace()))
            ++i;
        if (i >= n)
            break;
        const int eq = line.indexOf(u'=', i);
        // Text with no further '=' ends the scan, so "a=1;junk" keeps only a.
        if (eq < 0)
            break;
        // Keys are trimmed and lowered, so "File Name" and "file name" land on one entry; an empty
        // key such as ";=x" is dropped below.
        const QString key = line.mid(i, eq - i).trimmed().toLower();
        i = eq + 1;
        while (i < n && line[i] == u' ')
            ++i;
        QString value;
        // A quoted value runs to its matching quote, and a doubled quote is kept as one: 'it''s'
        // gives it's. Anything after the closing quote, up to the next ';', is discarded.
        if (i < n && (line[i] == u'"' || line[i] == u'\'')) {
            const QChar quote = line[i++];
            while (i < n) {
                if (line[i] == quote) {
                    if (i + 1 < n && line[i + 1] == quote) { // doubled quote stands for itself
                        value += quote;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += line[i++];
            }
            while (i < n && line[i] != u';')
                ++i;
        } else {
            // An unquoted value runs to the next ';' or to the end of the line, and is trimmed.
            const int end = line.indexOf(u';', i);
            value = line.mid(i, end < 0 ? -1 : end - i).trimmed();
            i = end < 0 ? n : end;
        }
        // A repeated key keeps its last value, because insert replaces the earlier one.
        if (!key.isEmpty())
            props.insert(key, value);
    }
    return props;
}

} // namespace

DataLink DataLink::parse(const QString& text)
{
    DataLink link;
    // Any run of CR and LF characters splits lines, so CRLF and LF files parse alike and blank
    // lines vanish.
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts);
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        // A line starting with ';' is a comment and one starting with '[' is a section header such
        // as "[oledb]"; neither carries properties.
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'['))
            continue;
        if (!line.contains(u'='))
            continue;
        const auto props = parseProperties(line);
        // Properties from several lines merge into one map, and a later line wins on a shared key.
        for (auto it = props.begin(); it != props.end(); ++it)
            link.props_.insert(it.key(), it.value());
    }
    // A file holding only its header and comment line yields no properties and is refused here.
    if (link.props_.isEmpty())
        throw ConnectionError(QStringLiteral("数据连接文件中没有连接属性"));
    return link;
}

DataLink DataLink::load(const QString& path)
{
    QFile file(path);
    if (!file.exists())
        throw ConnectionError(QStringLiteral("找不到数据连接文件：%1").arg(QDir::toNativeSeparators(path)));
    if (!file.open(QIODevice::ReadOnly))
        throw ConnectionError(QStringLiteral("无法读取数据连接文件：%1").arg(QDir::toNativeSeparators(path)));
    const QByteArray bytes = file.readAll();
    QString text;
    // UTF-16 is read only with a little- or big-endian byte order mark, whose two bytes are
    // dropped before decoding.
    if (bytes.startsWith("\xFF\xFE")) {
        QStringDecoder decode(QStringDecoder::Utf16LE);
        text = decode(bytes.mid(2));
    } else if (bytes.startsWith("\xFE\xFF")) {
        QStringDecoder decode(QStringDecoder::Utf16BE);
        text = decode(bytes.mid(2));
    } else if (bytes.contains('\0')) {
        // Notepad's "Unicode" without its mark: read as UTF-8 it would only lack "[oledb]".
        throw ConnectionError(
            QStringLiteral("数据连接文件是没有字节顺序标记的 UTF-16 文件：%1").arg(QDir::toNativeSeparators(path)));
    } else {
        QStringDecoder decode(QStringDecoder::Utf8);
        // A three-byte UTF-8 mark is removed; bytes that are not valid UTF-8 make the file
        // refused.
        text = decode(bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes);
        if (decode.hasError())
            throw ConnectionError(QStringLiteral("数据连接文件的编码无法识别：%1").arg(QDir::toNativeSeparators(path)));
    }
    DataLink link = parse(text);
    // Only load() sets the folder; parse() on its own leaves it empty.
    link.folder_ = QFileInfo(path).absolutePath();
    return link;
}

QString DataLink::fileFromConnectionString(const QString& connectionString)
{
    // Uses the same splitter as a .udl line, so a quoted path containing ';' stays whole; when
    // there is no "file name" key the result is an empty string.
    const auto props = parseProperties(connectionString);
    return props.value(QStringLiteral("file name"));
}

QString DataLink::value(const QString& key, const QString& fallback) const
{
    // Lowering the key matches the lower-case keys that parseProperties() stored.
    return props_.value(key.toLower(), fallback);
}

bool DataLink::contains(const QString& key) const
{
    return props_.contains(key.toLower());
}

} // namespace db
