#pragma once

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

// Reads a part of a written workbook back with unzip, as another program would open the file.
namespace xlsxread {

inline QString part(const QString& workbook, const QString& name = QStringLiteral("xl/worksheets/sheet1.xml"))
{
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), workbook, name});
    if (!unzip.waitForFinished(60000) || unzip.exitCode() != 0)
        return {};
    return QString::fromUtf8(unzip.readAllStandardOutput());
}

inline int rowCount(const QString& sheet)
{
    return int(sheet.count(QStringLiteral("<row ")));
}

// The XML of one cell by its reference ("B3"), empty when absent.
inline QString cell(const QString& sheet, const QString& ref)
{
    const QRegularExpression re(QStringLiteral("<c r=\"%1\"[^>]*(/>|>.*?</c>)").arg(ref));
    const auto m = re.match(sheet);
    return m.hasMatch() ? m.captured(0) : QString();
}

// The number format code of a cell's style index (styles.xml), by cellXfs order.
inline QString numberFormatOf(const QString& workbook, const QString& cellXml)
{
    const auto s = QRegularExpression(QStringLiteral(" s=\"(\\d+)\"")).match(cellXml);
    if (!s.hasMatch())
        return {};
    const QString styles = part(workbook, QStringLiteral("xl/styles.xml"));
    const int xfsAt = styles.indexOf(QStringLiteral("<cellXfs"));
    QRegularExpression xf(QStringLiteral("<xf [^>]*numFmtId=\"(\\d+)\""));
    auto it = xf.globalMatch(styles, xfsAt);
    int index = 0;
    const int wanted = s.captured(1).toInt();
    QString id;
    while (it.hasNext()) {
        auto m = it.next();
        if (index++ == wanted) {
            id = m.captured(1);
            break;
        }
    }
    if (id.isEmpty())
        return {};
    const auto code = QRegularExpression(QStringLiteral("<numFmt numFmtId=\"%1\" formatCode=\"([^\"]*)\"").arg(id)).match(styles);
    return code.hasMatch() ? code.captured(1) : QStringLiteral("builtin:") + id;
}

} // namespace xlsxread
