/*
 * Holds laid-out report pages as lists of drawing primitives measured in millimetres, and turns
 * them into painting, print jobs, PDF files, a table of values and a compressed byte stream.
 * paint() draws one page at a given pixels-per-millimetre scale; print() calls it per page on a
 * paged device, and writePdf() runs print() on a PDF writer. Text that does not fit its cell goes
 * to drawFitted(), which retries layOut() at smaller sizes. table() regroups text primitives by
 * band and position into titles, headers, rows, sums and foot lines, typing number and date cells
 * through figureOf() and dateOf(). save() and load() share one field order behind an uncompressed
 * magic and version header.
 */
#include "PreparedPages.h"

#include <QBuffer>
#include <QDate>
#include <QDataStream>
#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPen>
#include <QRegularExpression>
#include <QTextLayout>
#include <QLocale>
#include <QMap>
#include <algorithm>
#include <optional>
#include <stdexcept>

namespace report {

namespace {

constexpr quint32 kMagic = 0x52505047; // "GPPR"
constexpr quint16 kVersion = 3;
constexpr quint16 kVersionWithoutValues = 2; // files saved before the texts knew their kinds

// The width is scaled from millimetres to pixels but never falls below half a pixel, so hairlines
// stay visible; flat caps end each line exactly at its endpoints.
QPen pen(const Primitive& p, double pxPerMm)
{
    QPen pen(p.color);
    pen.setWidthF(std::max(0.5, p.lineWidth * pxPerMm));
    pen.setCapStyle(Qt::FlatCap);
    return pen;
}

QRectF scaled(const QRectF& r, double s)
{
    return QRectF(r.x() * s, r.y() * s, r.width() * s, r.height() * s);
}

// A number keeps all its digits on one line; anything else may also wrap.
bool isNumber(const QString& text)
{
    // Optional sign, digits with commas, optional decimals, optional percent: "12.5%" and "1,200"
    // match, "1e5" does not.
    static const QRegularExpression number(QStringLiteral("^[-+]?[0-9][0-9,]*(\\.[0-9]+)?%?$"));
    return number.match(text).hasMatch();
}

struct Fitted {
    QFont font;
    QList<QTextLayout*> lines; // one layout per paragraph
    double height = 0;
};

// Lays the text out in lines no wider than width; the lines' total height.
double layOut(QList<QTextLayout*>& layouts, const QString& text, const QFont& font, QPaintDevice* device,
              double width, bool wrap)
{
    // Deletes the layouts of any earlier attempt, so drawFitted can call this repeatedly on one
    // list and only has to free the last result.
    qDeleteAll(layouts);
    layouts.clear();
    double height = 0;
    double widest = 0;
    QTextOption option;
    option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    // Each paragraph gets its own layout, but line positions continue from the running height, so
    // each line's y is measured from the top of the whole text.
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        auto* layout = new QTextLayout(paragraph, font, device);
        layout->setTextOption(option);
        layout->setCacheEnabled(true);
        layout->beginLayout();
        for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
            line.setLineWidth(width);
            line.setPosition(QPointF(0, height));
            height += line.height();
            widest = std::max(widest, line.naturalTextWidth());
        }
        layout->endLayout();
        layouts << layout;
    }
    // A line wider than the cell (a number, an unbreakable run) does not fit either.
    return widest > width + 0.01 ? -1 : height;
}

// Draws a text that does not fit its cell at its size: a number at the size that fits it on one
// line, any other text wrapped within the cell, then smaller until the lines fit its height.
void drawFitted(QPainter& painter, const Primitive& p, const QFont& base, const QRectF& inner, double cellHeight)
{
    // Numbers are laid out without wrapping, so they can only fit by getting smaller.
    const bool wrap = !isNumber(p.text);
    QList<QTextLayout*> layouts;
    QFont font = base;
    double size = base.pointSizeF();
    double height = -1;
    // Shrinks by 7% per try, down to an eighth of the starting size and never below 0.5 pt: from
    // 10 pt the tries are 10, 9.3, 8.65 and so on until 1.25.
    const double smallest = std::max(0.5, size / 8);
    for (;;) {
        font.setPointSizeF(size);
        height = layOut(layouts, p.text, font, painter.device(), inner.width(), wrap);
        // Stops at the first size whose lines fit both width and height; at the floor it stops
        // anyway, possibly with -1, which then counts as height 0 for placement.
        if ((height >= 0 && height <= cellHeight) || size <= smallest)
            break;
        size = std::max(smallest, size * 0.93);
    }
    if (height < 0)
        height = 0;
    const Qt::Alignment align = Qt::Alignment(p.align);
    // Vertical placement uses the whole cell height; only the horizontal padding is taken out of
    // inner.
    double top = inner.top();
    if (align & Qt::AlignVCenter)
        top += (cellHeight - height) / 2;
    else if (align & Qt::AlignBottom)
        top += cellHeight - height;
    // Only what still cannot fit at the smallest size is clipped.
    const bool clip = height > cellHeight;
    if (clip) {
        painter.save();
        // The clip is widened one pixel on each side so glyphs touching the padded edge are not
        // cut.
        painter.setClipRect(inner.adjusted(-1, 0, 1, 0));
    }
    double y = top;
    for (QTextLayout* layout : layouts) {
        for (int i = 0; i < layout->lineCount(); ++i) {
            QTextLine line = layout->lineAt(i);
            double x = inner.left();
            if (align & Qt::AlignHCenter)
                x += (inner.width() - line.naturalTextWidth()) / 2;
            else if (align & Qt::AlignRight)
                x += inner.width() - line.naturalTextWidth();
            // Subtracting line.y(), the offset set in layOut, puts each line at the running y
            // computed here, continuing across paragraphs.
            line.draw(&painter, QPointF(x, y - line.y()));
            y += line.height();
        }
    }
    if (clip)
        painter.restore();
    qDeleteAll(layouts);
}

// A number field's printed text as the number and the format that shows it so: as many decimals,
// thousands separators where printed, leading zeros and a percent sign kept. Not a number: nothing.
std::optional<xlsx::Number> figureOf(const QString& printed)
{
    // "1,234.50%" gives 12.345 with "#,##0.00%"; "007" gives 7 with "000", keeping the leading
    // zeros; "-3" gives -3 with "0".
    static const QRegularExpression plain(QStringLiteral("^([-+]?)([0-9][0-9,]*)(?:\\.([0-9]+))?(%?)$"));
    const QString text = printed.trimmed();
    const QRegularExpressionMatch m = plain.match(text);
    bool ok = false;
    if (!m.hasMatch()) {
        // Other text that the C locale still reads as a number, such as "1e5", gets an empty
        // format.
        const double v = QLocale::c().toDouble(text, &ok); // an exponent: the general format
        return ok ? std::optional(xlsx::Number{v, QString()}) : std::nullopt;
    }
    const QString whole = m.captured(2);
    const QString digits = QString(whole).remove(u',');
    double v = QLocale::c().toDouble(m.captured(1) + digits + (m.hasCaptured(3) ? QLatin1Char('.') + m.captured(3) : QString()), &ok);
    if (!ok)
        return std::nullopt;
    QString format = whole.contains(u',') ? QStringLiteral("#,##0")
                     : digits.size() > 1 && digits.startsWith(u'0') ? QString(digits.size(), u'0')
                                                                      : QStringLiteral("0");
    if (m.hasCaptured(3))
        format += QLatin1Char('.') + QString(m.captured(3).size(), u'0');
    if (!m.captured(4).isEmpty()) {
        v /= 100;
        format += QLatin1Char('%');
    }
    return xlsx::Number{v, format};
}

// A printed date (the templates' yyyy-MM-dd, or the Chinese short form) as a date.
QDate dateOf(const QString& text)
{
    // Only 8 to 10 characters starting with a digit are tried; the formats are then tried in
    // order, and the first valid date wins.
    if (text.size() < 8 || text.size() > 10 || !text.front().isDigit())
        return {};
    for (const char* format : {"yyyy-MM-dd", "yyyy/M/d", "yyyy-M-d"}) {
        const QDate d = QDate::fromString(text, QLatin1String(format));
        if (d.isValid())
            return d;
    }
    return {};
}

} // namespace

QStringList PreparedPages::texts(int page) const
{
    QStringList list;
    // An out-of-range page gives an empty list, because value() returns a default page.
    for (const Primitive& p : pages.value(page).items)
        if (p.kind == Primitive::Text)
            list << p.text;
    return list;
}

void PreparedPages::paint(QPainter& painter, const Page& page, double pxPerMm)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    // Without a device, 96 dpi is assumed for the point-size conversion below.
    const double dpiY = painter.device() ? painter.device()->logicalDpiY() : 96.0;
    // Pens and fonts change rarely from one cell to the next: set only when they do.
    QString fontKey;
    // fontKey starts empty, so the first text with content always builds its font and metrics.
    QFont font;
    QFontMetricsF metrics(font);
    auto usePen = [&](const Primitive& p) {
        const QPen wanted = pen(p, pxPerMm);
        if (painter.pen() != wanted)
            painter.setPen(wanted);
    };
    for (const Primitive& p : page.items) {
        const QRectF r = scaled(p.rect, pxPerMm);
        switch (p.kind) {
        case Primitive::Line:
            usePen(p);
            painter.drawLine(r.topLeft(), r.bottomRight());
            break;
        case Primitive::Rect:
            // An outline is drawn only for a positive line width; the brush is reset afterwards so
            // no fill carries into later drawing.
            if (p.lineWidth > 0)
                usePen(p);
            else
                painter.setPen(Qt::NoPen);
            painter.setBrush(p.fill.isValid() ? QBrush(p.fill) : QBrush(Qt::NoBrush));
            painter.drawRect(r);
            painter.setBrush(Qt::NoBrush);
            break;
        case Primitive::Image:
            if (!p.image.isNull()) {
                QSizeF size = p.image.size();
                // The image is scaled to fit the rectangle with its aspect ratio kept, then
                // centred in it.
                size.scale(r.size(), Qt::KeepAspectRatio);
                const QRectF target(r.x() + (r.width() - size.width()) / 2, r.y() + (r.height() - size.height()) / 2,
                                    size.width(), size.height());
                painter.drawImage(target, p.image);
            }
            break;
        case Primitive::Text: {
            if (p.fill.isValid())
                painter.fillRect(r, p.fill);
            if (!p.text.isEmpty()) {
                // Family, size, bold and italic together decide whether the font and metrics must
                // be rebuilt.
                const QString key = p.fontFamily + QString::number(p.fontSize) + QLatin1Char(p.bold ? 'b' : '-')
                                    + QLatin1Char(p.italic ? 'i' : '-');
                if (key != fontKey) {
                    fontKey = key;
                    font = QFont(p.fontFamily);
                    // Points on paper, whatever the device's resolution and the zoom.
                    font.setPointSizeF(std::max(1.0, p.fontSize * pxPerMm * 25.4 / dpiY));
                    font.setBold(p.bold);
                    font.setItalic(p.italic);
                    metrics = QFontMetricsF(font, painter.device());
                }
                // Text needs a solid pen in its own colour; the pen is replaced only when either
                // differs.
                if (painter.pen().color() != p.color || painter.pen().style() != Qt::SolidLine)
                    painter.setPen(p.color);
                // A padding of 1 mm is kept on the left and right only.
                const double pad = 1.0 * pxPerMm;
                const QRectF inner = r.adjusted(pad, 0, -pad, 0);
                // The direct path needs a single line no wider than inner and a font height at
                // most one pixel above the cell's; anything else goes through drawFitted.
                const bool fits = !p.text.contains(QLatin1Char('\n'))
                                  && metrics.horizontalAdvance(p.text) <= inner.width() && metrics.height() <= r.height() + 1;
                if (fits) {
                    painter.setFont(font);
                    painter.drawText(inner, p.align, p.text);
                } else {
                    drawFitted(painter, p, font, inner, r.height());
                }
            }
            // Frame bits: 1 left, 2 top, 4 right, 8 bottom, drawn with the primitive's pen after
            // the text so borders lie on top.
            if (p.frame) {
                usePen(p);
                if (p.frame & 1) painter.drawLine(r.topLeft(), r.bottomLeft());
                if (p.frame & 2) painter.drawLine(r.topLeft(), r.topRight());
                if (p.frame & 4) painter.drawLine(r.topRight(), r.bottomRight());
                if (p.frame & 8) painter.drawLine(r.bottomLeft(), r.bottomRight());
            }
            break;
        }
        }
    }
    painter.restore();
}

void PreparedPages::print(QPagedPaintDevice& device, int fromPage, int toPage) const
{
    // A negative or too large toPage means the last page.
    if (toPage < 0 || toPage >= count())
        toPage = count() - 1;
    QPainter painter;
    for (int i = fromPage; i <= toPage; ++i) {
        const Page& page = pages[i];
        // Landscape is inferred from width above height; the page size is passed in portrait form
        // with the orientation flag.
        const bool landscape = page.size.width() > page.size.height();
        const QSizeF portrait = landscape ? page.size.transposed() : page.size;
        const QPageLayout layout(QPageSize(portrait, QPageSize::Millimeter),
                                 landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF());
        // The first layout must be set before begin(); later pages set theirs before newPage(), so
        // each page may have its own size and orientation.
        if (i == fromPage) {
            device.setPageLayout(layout);
            if (!painter.begin(&device))
                throw std::runtime_error("cannot start printing");
        } else {
            device.setPageLayout(layout);
            device.newPage();
        }
        // Printers keep margins of their own: the page is painted from the paper's corner.
        const QRect paper = device.pageLayout().fullRectPixels(device.logicalDpiX());
        const QRect paintable = device.pageLayout().paintRectPixels(device.logicalDpiX());
        painter.save();
        // The offset is the negative of the printer's margin: a paintable area starting 5 mm in
        // moves the origin back 5 mm.
        painter.translate(paper.topLeft() - paintable.topLeft());
        // The device's resolution gives the scale: 300 dpi makes about 11.8 pixels per millimetre.
        paint(painter, page, device.logicalDpiX() / 25.4);
        painter.restore();
    }
    // The painter is active only if at least one page was printed.
    if (painter.isActive())
        painter.end();
}

void PreparedPages::writePdf(const QString& path, const QString& title) const
{
    // Opening the path once first turns an unwritable path into an exception carrying the file's
    // error text.
    QFile probe(path);
    if (!probe.open(QIODevice::WriteOnly))
        throw std::runtime_error(probe.errorString().toStdString());
    probe.close();
    QPdfWriter writer(path);
    writer.setResolution(300);
    writer.setCreator(QStringLiteral("goods"));
    if (!title.isEmpty())
        writer.setTitle(title);
    // With no pages a painter is still opened and closed on the writer, so a document with nothing
    // drawn is written.
    if (isEmpty()) {
        QPainter painter(&writer);
        return;
    }
    print(writer);
}

PreparedPages::Table PreparedPages::table() const
{
    // Band kinds as the template numbers them.
    enum { Title, PageHeader, MasterData, Summary, PageFooter };
    struct Cell {
        double x;
        double right;
        QString text;
        ValueKind kind;
    };
    // Lines of cells by band, in page order; a line is the cells sharing a top edge.
    auto lines = [this](int page, int band) {
        // Tops rounded to tenths of a millimetre form the key, so cells 0.04 mm apart share a
        // line; the map's ascending keys give lines from top to bottom.
        QMap<int, QList<Cell>> byTop;
        for (const Primitive& p : pages[page].items)
            if (p.kind == Primitive::Text && p.band == band)
                byTop[qRound(p.rect.top() * 10)] << Cell{p.rect.left(), p.rect.right(), p.text, p.value};
        QList<QList<Cell>> result = byTop.values();
        for (QList<Cell>& line : result)
            std::stable_sort(line.begin(), line.end(), [](const Cell& a, const Cell& b) { return a.x < b.x; });
        return result;
    };
    // A line's texts side by side: a label ("制单：") and the value in the cell touching it read
    // as one.
    auto joined = [](const QList<Cell>& line) {
        QString text;
        double right = 0;
        for (const Cell& cell : line) {
            const QString t = cell.text.trimmed();
            if (t.isEmpty())
                continue;
            // A text ending in a colon joins a cell whose left edge lies within 0.5 mm of its
            // right edge directly; otherwise four spaces separate the texts.
            const bool label = text.endsWith(u'：') || text.endsWith(u':');
            if (!text.isEmpty())
                text += label && std::abs(cell.x - right) < 0.5 ? QString() : QStringLiteral("    ");
            text += t;
            right = cell.right;
        }
        return text;
    };
    QList<QList<Cell>> data;
    for (int i = 0; i < count(); ++i)
        data << lines(i, MasterData);
    const QList<QList<Cell>> header = count() ? lines(0, PageHeader) : QList<QList<Cell>>();
    const QList<QList<Cell>> summary = count() ? lines(count() - 1, Summary) : QList<QList<Cell>>();

    // The columns are the rows' cells; header and sums fall into the column they start in.
    QList<double> edges;
    // Columns come from master data cells only: left edges within 0.5 mm of a known edge are
    // merged, so 10.0, 10.3 and 40 give edges 10 and 40.
    for (const QList<Cell>& line : data)
        for (const Cell& cell : line) {
            bool known = false;
            for (double e : edges)
                known = known || std::abs(e - cell.x) < 0.5;
            if (!known)
                edges << cell.x;
        }
    std::sort(edges.begin(), edges.end());
    // A cell becomes typed only when its kind says so and its text parses; anything else stays
    // text.
    auto valueOf = [](const Cell& cell) -> QVariant {
        if (cell.kind == ValueKind::Number)
            if (const std::optional<xlsx::Number> n = figureOf(cell.text))
                return QVariant::fromValue(*n);
        if (cell.kind == ValueKind::Date)
            if (const QDate d = dateOf(cell.text.trimmed()); d.isValid())
                return d;
        return cell.text;
    };
    auto place = [&](const QList<Cell>& line, bool values) {
        QVariantList row(edges.size());
        for (const Cell& cell : line) {
            int column = 0;
            // The column is the last edge at or left of the cell's x plus 0.5: with edges 10, 40
            // and 80, a cell at 55 lands in column 1 and one at 5 in column 0.
            while (column + 1 < edges.size() && edges[column + 1] <= cell.x + 0.5)
                ++column;
            // The first non-empty cell in a column wins; later ones in the same column are
            // dropped.
            if (!cell.text.isEmpty() && row[column].isNull())
                row[column] = values ? valueOf(cell) : QVariant(cell.text);
        }
        return row;
    };
    Table table;
    // The page header's last line holds the column titles; a line above it (whose rows, which
    // period) belongs with the title's.
    QList<QList<Cell>> titleLines = count() ? lines(0, Title) : QList<QList<Cell>>();
    // With more than one header line, all but the last join the titles.
    if (header.size() > 1)
        titleLines << header.mid(0, header.size() - 1);
    for (const QList<Cell>& line : titleLines)
        if (const QString text = joined(line); !text.isEmpty())
            table.titles << text;
    // Without a page header, one blank header per column keeps the headers as long as the rows.
    if (!header.isEmpty())
        for (const QVariant& v : place(header.last(), false))
            table.headers << v.toString();
    else
        for (int i = 0; i < edges.size(); ++i)
            table.headers << QString();
    // Rows are the master data lines of every page, in page order.
    for (const QList<Cell>& line : data)
        table.rows << place(line, true);
    // Sums come from the first summary line of the last page; its further lines become foot texts.
    if (!summary.isEmpty())
        table.sums = place(summary.first(), true);
    for (int i = 1; i < summary.size(); ++i)
        if (const QString text = joined(summary[i]); !text.isEmpty())
            table.feet << text;
    return table;
}

QByteArray PreparedPages::save() const
{
    QByteArray raw;
    {
        QDataStream out(&raw, QIODevice::WriteOnly);
        // Fixed here and in load(), so rectangles, colours and images are encoded alike whatever
        // Qt version runs.
        out.setVersion(QDataStream::Qt_6_4);
        out << quint32(pages.size());
        for (const Page& page : pages) {
            out << page.size << quint32(page.items.size());
            for (const Primitive& p : page.items) {
                out << quint8(p.kind) << p.rect << p.text << p.fontFamily << p.fontSize << p.bold << p.italic
                    << qint32(p.align) << p.wordWrap << qint32(p.frame) << p.lineWidth << p.color << p.fill
                    << qint32(p.row) << p.band << quint8(p.value);
                // The image follows only for image primitives; load() reads it under the same
                // condition.
                if (p.kind == Primitive::Image)
                    out << p.image;
            }
        }
    }
    QByteArray data;
    QDataStream head(&data, QIODevice::WriteOnly);
    // The header stays uncompressed: a 4-byte magic and a 2-byte version make the 6 bytes load()
    // skips; level 1 compression favours speed.
    head << kMagic << kVersion;
    data += qCompress(raw, 1);
    return data;
}

PreparedPages PreparedPages::load(const QByteArray& data)
{
    QDataStream head(data);
    quint32 magic = 0;
    quint16 version = 0;
    head >> magic >> version;
    if (magic != kMagic || (version != kVersion && version != kVersionWithoutValues))
        throw std::runtime_error("not a file of prepared pages");
    // A failed qUncompress returns empty; valid data never does, since it always holds at least
    // the 4-byte page count.
    const QByteArray raw = qUncompress(data.mid(6));
    if (raw.isEmpty())
        throw std::runtime_error("damaged file of prepared pages");
    QDataStream in(raw);
    in.setVersion(QDataStream::Qt_6_4);
    PreparedPages result;
    quint32 pageCount = 0;
    in >> pageCount;
    // The loops stop once the stream fails, and the status check after them turns a short or
    // broken stream into an exception.
    for (quint32 i = 0; i < pageCount && in.status() == QDataStream::Ok; ++i) {
        Page page;
        quint32 items = 0;
        in >> page.size >> items;
        for (quint32 j = 0; j < items && in.status() == QDataStream::Ok; ++j) {
            Primitive p;
            quint8 kind = 0;
            qint32 align = 0, frame = 0, row = 0;
            in >> kind >> p.rect >> p.text >> p.fontFamily >> p.fontSize >> p.bold >> p.italic >> align >> p.wordWrap
                >> frame >> p.lineWidth >> p.color >> p.fill >> row >> p.band;
            quint8 value = 0;
            // Files of version 2 have no value byte, so their texts get ValueKind(0).
            if (version >= kVersion)
                in >> value;
            // Kind and value are checked against the last enumerators before being cast.
            if (kind > Primitive::Image || value > quint8(ValueKind::Date))
                throw std::runtime_error("damaged file of prepared pages");
            p.kind = Primitive::Kind(kind);
            p.align = align;
            p.frame = frame;
            p.row = row;
            p.value = ValueKind(value);
            if (p.kind == Primitive::Image)
                in >> p.image;
            page.items << p;
        }
        result.pages << page;
    }
    if (in.status() != QDataStream::Ok)
        throw std::runtime_error("damaged file of prepared pages");
    return result;
}

} // namespace report
