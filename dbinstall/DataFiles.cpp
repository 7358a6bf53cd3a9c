/*
 * Ties the shipped database file to its log file. sealDataFolder reads the data file and writes
 * the text from logFileText, a header line and then format, file name, size and SHA-256 lines,
 * through QSaveFile. readVerifiedData reads both files under size caps and parses the log's
 * key=value lines into a map. It then throws unless the format, name, size, hash and SQLite header
 * all agree, and returns the exact bytes it checked, so the caller never reads the file a second
 * time.
 */
#include "DataFiles.h"

#include "Errors.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QSaveFile>

namespace dbinstall {

namespace {

const QByteArray kLogHeader = "[KORVA]";
const QByteArray kSqliteMagic("SQLite format 3\0", 16);
// Far above any shipped database; keeps a stray huge file from being read into memory.
constexpr qint64 kMaxDataSize = qint64(1) << 30;

// Lowercase hex digest; readVerifiedData lowercases the logged value before comparing, so a log
// written in capitals still matches.
QByteArray sha256(const QByteArray& data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
}

[[noreturn]] void refuse(const QString& reason)
{
    throw db::Exception(reason);
}

// Existence is tested before opening so a missing file gets its own message; the size cap is
// tested before readAll so an oversized file is never loaded.
QByteArray readFile(const QString& path, qint64 limit)
{
    QFile file(path);
    if (!file.exists())
        refuse(QStringLiteral("找不到文件 %1").arg(QDir::toNativeSeparators(path)));
    if (!file.open(QIODevice::ReadOnly))
        refuse(QStringLiteral("无法读取文件 %1：%2").arg(QDir::toNativeSeparators(path), file.errorString()));
    if (file.size() > limit)
        refuse(QStringLiteral("文件 %1 太大").arg(QDir::toNativeSeparators(path)));
    return file.readAll();
}

} // namespace

QByteArray logFileText(const QByteArray& data)
{
    // Lines end in CRLF; a 2048-byte file gives "size=2048". The reader parses into a map, so the
    // key order here is not significant.
    return kLogHeader + "\r\nformat=" + QByteArray::number(kLogFormat) + "\r\ndata=" + kDataFile.toLatin1()
        + "\r\nsize=" + QByteArray::number(data.size()) + "\r\nsha256=" + sha256(data) + "\r\n";
}

bool sealDataFolder(const QString& dataFolder, QString& error)
{
    QFile data(QDir(dataFolder).filePath(kDataFile));
    if (!data.open(QIODevice::ReadOnly)) {
        error = data.errorString();
        return false;
    }
    const QByteArray bytes = data.readAll();
    // QSaveFile replaces the log only on commit, so a failed write leaves any earlier log
    // untouched.
    QSaveFile log(QDir(dataFolder).filePath(kLogFile));
    if (!log.open(QIODevice::WriteOnly) || log.write(logFileText(bytes)) < 0 || !log.commit()) {
        error = log.errorString();
        return false;
    }
    return true;
}

QByteArray readVerifiedData(const QString& dataFolder)
{
    const QDir dir(dataFolder);
    // The log is capped at 64 KiB, far more than its few lines need.
    const QByteArray logText = readFile(dir.filePath(kLogFile), 64 * 1024);
    const QByteArray data = readFile(dir.filePath(kDataFile), kMaxDataSize);

    QMap<QByteArray, QByteArray> entries;
    const QList<QByteArray> lines = logText.split('\n');
    // Splitting on '\n' and trimming each line accepts both LF and CRLF logs; an empty log yields
    // one empty line and fails here.
    if (lines.isEmpty() || lines.first().trimmed() != kLogHeader)
        refuse(QStringLiteral("%1 不是数据库文件的记录").arg(kLogFile));
    for (const QByteArray& raw : lines.mid(1)) {
        const QByteArray line = raw.trimmed();
        const qsizetype eq = line.indexOf('=');
        // eq > 0 skips lines with no '=' or an empty key; keys are lowercased, and a repeated key
        // keeps its last value because insert replaces.
        if (eq > 0)
            entries.insert(line.left(eq).trimmed().toLower(), line.mid(eq + 1).trimmed());
    }
    // A missing format key reads as an empty value and is refused like any wrong version.
    if (entries.value("format") != QByteArray::number(kLogFormat))
        refuse(QStringLiteral("%1 的格式版本 %2 不受支持").arg(kLogFile, QString::fromLatin1(entries.value("format"))));
    if (QString::fromUtf8(entries.value("data")).compare(kDataFile, Qt::CaseInsensitive) != 0)
        refuse(QStringLiteral("%1 记录的不是 %2").arg(kLogFile, kDataFile));
    // Size is compared as decimal text, so "size=02048" is refused even though it names the same
    // number.
    if (entries.value("size") != QByteArray::number(data.size()) || entries.value("sha256").toLower() != sha256(data))
        refuse(QStringLiteral("%1 与 %2 不匹配（校验和不符）").arg(kDataFile, kLogFile));
    // Checked after the hash so that a corrupted file is reported as a mismatch rather than as a
    // non-database.
    if (!data.startsWith(kSqliteMagic))
        refuse(QStringLiteral("%1 不是数据库文件").arg(kDataFile));
    return data;
}

} // namespace dbinstall
