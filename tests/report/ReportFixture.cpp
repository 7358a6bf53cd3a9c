/*
 * Report test helpers. pdfText runs pdftotext with layout and UTF-8 on a file and returns its
 * text, or an empty string if the tool fails or exceeds 30 s. shippedTemplates gives the
 * build-time templates folder.
 */
#include "ReportFixture.h"

#include <QProcess>

namespace reporttest {

QString pdfText(const QString& path)
{
    QProcess tool;
    tool.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"),
                                             path, QStringLiteral("-")});
    if (!tool.waitForFinished(30000) || tool.exitCode() != 0)
        return {};
    return QString::fromUtf8(tool.readAllStandardOutput());
}

QString shippedTemplates()
{
    return QStringLiteral(GOODS_REPORT_SOURCE_DIR);
}

} // namespace reporttest
