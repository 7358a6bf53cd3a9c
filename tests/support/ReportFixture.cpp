/*
 * Reads PDFs back through the poppler tools pdftotext and pdfinfo, run as child processes, and
 * checks prepared report pages against what the reader sees. Each tool run waits at most 30
 * seconds and yields an empty result, or a fault line, when the tool fails or is missing.
 * wordsOutsideCells pairs the word boxes pdftotext reports with the text primitives of the
 * prepared pages, page by page. figuresTooWide measures figures with their own fonts on a
 * high-resolution PDF device. The functions share no state and need no order of calls.
 */
#include "ReportFixture.h"

#include <QFontMetricsF>
#include <QPdfWriter>
#include <QProcess>
#include <QRectF>
#include <QRegularExpression>
#include <QXmlStreamReader>

namespace reporttest {

QString pdfText(const QString& path)
{
    QProcess tool;
    // -layout keeps columns roughly where they stand, and "-" sends the text to standard output
    // rather than to a file.
    tool.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"),
                                             path, QStringLiteral("-")});
    // A timeout and a missing tool look the same as an empty PDF: both give an empty string.
    if (!tool.waitForFinished(30000) || tool.exitCode() != 0)
        return {};
    return QString::fromUtf8(tool.readAllStandardOutput());
}

QString pdfTitle(const QString& path)
{
    QProcess tool;
    tool.start(QStringLiteral("pdfinfo"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path});
    if (!tool.waitForFinished(30000) || tool.exitCode() != 0)
        return {};
    // pdfinfo prints "Key: value" lines; mid(6) skips the six characters of "Title:" and trimmed
    // drops the padding.
    for (const QString& line : QString::fromUtf8(tool.readAllStandardOutput()).split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("Title:")))
            return line.mid(6).trimmed();
    return {};
}

QStringList wordsOutsideCells(const report::PreparedPages& pages, const QString& pdfPath)
{
    QProcess tool;
    tool.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-enc"), QStringLiteral("UTF-8"),
                                             pdfPath, QStringLiteral("-")});
    if (!tool.waitForFinished(30000) || tool.exitCode() != 0)
        return {QStringLiteral("pdftotext (poppler-utils) is needed to read the PDF back")};
    struct Word {
        QRectF box;
        QString text;
    };
    QList<QList<Word>> words;
    // The HTML of -bbox is XML but for its doctype.
    QString html = QString::fromUtf8(tool.readAllStandardOutput());
    html.remove(QRegularExpression(QStringLiteral("<!DOCTYPE[^>]*>")));
    QXmlStreamReader xml(html);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("page")) {
            // Each page element opens a new list, so words[p] holds page p's words; a word before
            // any page is skipped by the isEmpty test.
            words.append(QList<Word>());
        } else if (xml.name() == QLatin1String("word") && !words.isEmpty()) {
            const auto a = xml.attributes();
            const QRectF box(QPointF(a.value(QLatin1String("xMin")).toDouble(), a.value(QLatin1String("yMin")).toDouble()),
                             QPointF(a.value(QLatin1String("xMax")).toDouble(), a.value(QLatin1String("yMax")).toDouble()));
            words.last() << Word{box, xml.readElementText()};
        }
    }
    QStringList faults;
    if (words.size() != pages.count())
        faults << QStringLiteral("%1 pages in the PDF, %2 prepared").arg(words.size()).arg(pages.count());
    // 72 points per inch over 25.4 mm per inch, about 2.835: the prepared rects are in
    // millimetres, the bounding boxes in points.
    const double ptPerMm = 72 / 25.4;
    const double slack = 0.6; // points: rounding of the font's box
    for (int p = 0; p < std::min<int>(words.size(), pages.count()); ++p) {
        // Only non-blank texts count as cells, since blank ones have nothing to show.
        QList<const report::Primitive*> cells;
        for (const report::Primitive& prim : pages.pages[p].items)
            if (prim.kind == report::Primitive::Text && !prim.text.trimmed().isEmpty())
                cells << &prim;
        QList<QString> shown(cells.size());
        for (const Word& w : words[p]) {
            const QPointF centre = w.box.center();
            // The smallest cell holding the word's centre wins: a centre inside both a 50×10 mm
            // frame and a 20×5 mm cell goes to the 20×5 one.
            int best = -1;
            double bestArea = 0;
            for (int c = 0; c < cells.size(); ++c) {
                const QRectF r(cells[c]->rect.x() * ptPerMm, cells[c]->rect.y() * ptPerMm,
                               cells[c]->rect.width() * ptPerMm, cells[c]->rect.height() * ptPerMm);
                const double area = r.width() * r.height();
                if (r.contains(centre) && (best < 0 || area < bestArea)) {
                    best = c;
                    bestArea = area;
                }
            }
            if (best < 0) {
                faults << QStringLiteral("page %1: \"%2\" lies in no cell").arg(p + 1).arg(w.text);
                continue;
            }
            const QRectF r(cells[best]->rect.x() * ptPerMm, cells[best]->rect.y() * ptPerMm,
                           cells[best]->rect.width() * ptPerMm, cells[best]->rect.height() * ptPerMm);
            // The whole box must fit the cell grown by 0.6 points on every side, not just its
            // centre.
            if (!r.adjusted(-slack, -slack, slack, slack).contains(w.box))
                faults << QStringLiteral("page %1: \"%2\" at (%3,%4)-(%5,%6) runs over its cell (%7,%8)-(%9,%10)")
                              .arg(p + 1).arg(w.text)
                              .arg(w.box.left(), 0, 'f', 1).arg(w.box.top(), 0, 'f', 1)
                              .arg(w.box.right(), 0, 'f', 1).arg(w.box.bottom(), 0, 'f', 1)
                              .arg(r.left(), 0, 'f', 1).arg(r.top(), 0, 'f', 1)
                              .arg(r.right(), 0, 'f', 1).arg(r.bottom(), 0, 'f', 1);
            // Words join without spaces in reading order, so the expected text loses all
            // whitespace below: a cell "A B" must show "AB".
            shown[best] += w.text;
        }
        for (int c = 0; c < cells.size(); ++c) {
            const QString expected = QString(cells[c]->text).remove(QRegularExpression(QStringLiteral("\\s")));
            if (shown[c] != expected)
                faults << QStringLiteral("page %1: the cell \"%2\" shows \"%3\"").arg(p + 1).arg(cells[c]->text, shown[c]);
        }
    }
    return faults;
}

QStringList figuresTooWide(const report::PreparedPages& pages)
{
    // An optional sign, digits with commas, optional decimals: "-1,200.50" matches, "1.2e3" and
    // "12%" do not.
    static const QRegularExpression figure(QStringLiteral("^[-+]?[0-9][0-9,]*(\\.[0-9]+)?$"));
    // The writer serves only as a paint device whose 1200 dpi gives the font metrics.
    QPdfWriter device(QStringLiteral("/dev/null"));
    device.setResolution(1200);
    QStringList faults;
    for (const report::Page& page : pages.pages)
        for (const report::Primitive& p : page.items) {
            // Only figures of the master-data band are measured; titles and totals are left alone.
            if (p.kind != report::Primitive::Text || p.band != quint8(report::BandKind::MasterData)
                || !figure.match(p.text).hasMatch())
                continue;
            QFont font(p.fontFamily);
            font.setPointSizeF(p.fontSize);
            font.setBold(p.bold);
            // Dots over 1200 give inches, times 25.4 millimetres: 2400 dots is 50.8 mm, plus 2 mm
            // padding makes 52.8 mm.
            const double needed = QFontMetricsF(font, &device).horizontalAdvance(p.text) / 1200 * 25.4 + 2; // the cell's padding
            if (needed > p.rect.width())
                faults << QStringLiteral("%1 in a cell of %2 mm needs %3 mm").arg(p.text).arg(p.rect.width()).arg(needed, 0, 'f', 1);
        }
    return faults;
}

QString shippedTemplates()
{
    // The path comes from the GOODS_REPORT_SOURCE_DIR macro, fixed when this file is compiled.
    return QStringLiteral(GOODS_REPORT_SOURCE_DIR);
}

} // namespace reporttest
