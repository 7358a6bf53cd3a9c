/*
 * Converts report templates to and from their XML form and checks that a template's bands can be
 * laid out on its page. Reading goes through a private Reader that walks the XML with a stream
 * reader, converts each attribute through strict number helpers and throws TemplateError at the
 * first problem, with the XML line appended; the finished template must also pass problem().
 * Writing uses the same element and attribute names. The band-kind and item-name tables serve both
 * directions, so their order must match the enums. insertBand keeps bands in print order, and the
 * writer emits them in the order they are stored.
 */
#include "ReportTemplate.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <cmath>

namespace report {

namespace {

// Pairs each band kind with its XML type name and the caption used in messages.
struct KindName {
    BandKind kind;
    const char* name;
    const char* caption;
};
// Listed in BandKind order, which is also print order; every lookup scans this table linearly.
const KindName kKinds[] = {{BandKind::Title, "title", "报表标题"},
                           {BandKind::PageHeader, "pageHeader", "页眉"},
                           {BandKind::MasterData, "masterData", "主数据"},
                           {BandKind::Summary, "summary", "报表合计"},
                           {BandKind::PageFooter, "pageFooter", "页脚"}};

// Indexed by int(ItemKind), so the order must stay Text, Line, Rect, Image; the reader loops over
// exactly four entries.
const char* kItemNames[] = {"text", "line", "rect", "image"};

// Rounds to hundredths of a millimetre and drops trailing zeros: 12.345 becomes 1235/100, written
// as 12.35, and 210.0 is written as 210.
QString number(double v)
{
    return QString::number(std::round(v * 100) / 100, 'g', 10);
}

// Horizontal word first, then vertical; with neither top nor bottom set the vertical word is
// middle, so the item default comes out as left middle.
QString alignName(Qt::Alignment a)
{
    QString h = a & Qt::AlignHCenter ? QStringLiteral("center") : a & Qt::AlignRight ? QStringLiteral("right")
                                                                                       : QStringLiteral("left");
    QString v = a & Qt::AlignTop ? QStringLiteral("top") : a & Qt::AlignBottom ? QStringLiteral("bottom")
                                                                               : QStringLiteral("middle");
    return h + QLatin1Char(' ') + v;
}

// Words may come in any order and unknown words are ignored; an empty or missing text gives left
// and vertically centred, the Item default.
Qt::Alignment alignOf(const QString& text)
{
    Qt::Alignment a;
    const QStringList parts = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    a |= parts.contains(QLatin1String("center")) ? Qt::AlignHCenter
         : parts.contains(QLatin1String("right")) ? Qt::AlignRight
                                                  : Qt::AlignLeft;
    a |= parts.contains(QLatin1String("top")) ? Qt::AlignTop
         : parts.contains(QLatin1String("bottom")) ? Qt::AlignBottom
                                                   : Qt::AlignVCenter;
    return a;
}

// One letter per side in the fixed order l, t, r, b; no sides gives an empty string, which the
// writer then leaves out.
QString frameName(int frame)
{
    QString s;
    if (frame & FrameLeft) s += QLatin1Char('l');
    if (frame & FrameTop) s += QLatin1Char('t');
    if (frame & FrameRight) s += QLatin1Char('r');
    if (frame & FrameBottom) s += QLatin1Char('b');
    return s;
}

// Accepts the letters in any order and ignores other characters, so frameOf(frameName(f)) gives
// back the four side bits of f.
int frameOf(const QString& s)
{
    int f = 0;
    if (s.contains(QLatin1Char('l'))) f |= FrameLeft;
    if (s.contains(QLatin1Char('t'))) f |= FrameTop;
    if (s.contains(QLatin1Char('r'))) f |= FrameRight;
    if (s.contains(QLatin1Char('b'))) f |= FrameBottom;
    return f;
}

// Wraps one QXmlStreamReader over the whole input; every helper reads the attributes of whichever
// element the stream is on at that moment.
class Reader {
public:
    explicit Reader(const QByteArray& data) : xml_(data) {}

    Template read()
    {
        Template t;
        // The format needs no document type: one could pull in other files or expand without end.
        while (!xml_.atEnd() && !xml_.isStartElement()) {
            xml_.readNext();
            if (xml_.isDTD() || xml_.isEntityReference())
                throw TemplateError(QStringLiteral("模板含有文档类型定义（DOCTYPE）或实体，报表模板不允许使用"));
        }
        // Reached with the stream on the first element, which must be report in kNamespace;
        // otherwise the file is refused before any attribute is read.
        if (xml_.hasError() || !xml_.isStartElement() || xml_.name() != QLatin1String("report")
            || xml_.namespaceUri() != QLatin1String(kNamespace))
            fail(QStringLiteral("不是报表模板文件"));
        // A missing or non-integer version falls back to 0 and so fails the range check, as does
        // anything newer than kFormatVersion.
        const int version = intAttr("version", 0);
        if (version < 1 || version > kFormatVersion)
            fail(QStringLiteral("模板格式版本 %1 无法读取").arg(version));
        t.title = attr("title");
        t.mainDataset = attr("dataset");
        // Only a present attribute replaces the built-in default family; title and main dataset
        // simply become empty when absent.
        if (xml_.attributes().hasAttribute(QLatin1String("font")))
            t.fontFamily = attr("font");
        while (xml_.readNextStartElement()) {
            if (xml_.name() == QLatin1String("page")) {
                // Every number attribute is required: a missing one reads as an empty string,
                // which fails to parse in number().
                t.page.width = positive("width");
                t.page.height = positive("height");
                t.page.landscape = attr("orientation") == QLatin1String("landscape");
                t.page.left = length("left");
                t.page.top = length("top");
                t.page.right = length("right");
                t.page.bottom = length("bottom");
                // Margins are compared with the turned size: landscape A4 has a page width of 297,
                // so left 150 plus right 150 fails because 300 >= 297.
                if (t.page.left + t.page.right >= t.page.pageWidth()
                    || t.page.top + t.page.bottom >= t.page.pageHeight())
                    fail(QStringLiteral("页边距大于纸张"));
                // The page element carries no content, so the rest of it is skipped to reach the
                // next sibling.
                xml_.skipCurrentElement();
            } else if (xml_.name() == QLatin1String("band")) {
                // Bands are appended in file order, not sorted; the checks in problem() do not
                // depend on their order.
                t.bands << band();
            } else {
                fail(QStringLiteral("未知的元素 %1").arg(xml_.name().toString()));
            }
        }
        // readNextStartElement ends the loop on an error as well as at the end, so a malformed
        // file is caught here with the stream's own reason.
        if (xml_.hasError())
            fail({});
        // Sizes that parsed fine can still fail to lay out; that message is thrown as is, without
        // a line number.
        if (const QString why = t.problem(); !why.isEmpty())
            throw TemplateError(why);
        return t;
    }

private:
    // Called with the stream on a band element; consumes it up to its end tag, turning each child
    // element into one item.
    Band band()
    {
        Band b;
        const QString kind = attr("type");
        bool known = false;
        for (const KindName& k : kKinds)
            if (kind == QLatin1String(k.name)) {
                b.kind = k.kind;
                known = true;
            }
        if (!known)
            fail(QStringLiteral("未知的栏类型 %1").arg(kind));
        // A zero height passes here and is refused later by problem().
        b.height = length("height");
        b.dataset = attr("dataset");
        while (xml_.readNextStartElement())
            b.items << item();
        return b;
    }

    // Called on a child element of a band; readElementText leaves the stream on that element's end
    // tag, ready for the band's next child.
    Item item()
    {
        Item it;
        int kind = -1;
        for (int i = 0; i < 4; ++i)
            if (xml_.name() == QLatin1String(kItemNames[i]))
                kind = i;
        if (kind < 0)
            fail(QStringLiteral("未知的元素 %1").arg(xml_.name().toString()));
        it.kind = ItemKind(kind);
        it.rect = QRectF(number("x"), number("y"), number("w"), number("h"));
        // Only lines may have a negative width or height, so a line's end can lie left of or above
        // its start.
        if (it.kind != ItemKind::Line && (it.rect.width() < 0 || it.rect.height() < 0))
            fail(QStringLiteral("元素大小不能为负"));
        it.format = attr("format");
        it.fontFamily = attr("font");
        // An absent size keeps 10 points; a present one must be above zero.
        it.fontSize = xml_.attributes().hasAttribute(QLatin1String("size")) ? positive("size") : 10;
        // Flags are true only for the exact text 1; anything else, including true, reads as false.
        it.bold = attr("bold") == QLatin1String("1");
        it.italic = attr("italic") == QLatin1String("1");
        it.wordWrap = attr("wrap") == QLatin1String("1");
        it.hideZeros = attr("hideZeros") == QLatin1String("1");
        it.align = alignOf(attr("align"));
        it.frame = frameOf(attr("frame"));
        // Line width, colour and fill keep the Item defaults when absent; a colour name QColor
        // cannot parse gives an invalid colour.
        if (xml_.attributes().hasAttribute(QLatin1String("lineWidth")))
            it.lineWidth = length("lineWidth");
        if (xml_.attributes().hasAttribute(QLatin1String("color")))
            it.color = QColor(attr("color"));
        if (xml_.attributes().hasAttribute(QLatin1String("fill")))
            it.fill = QColor(attr("fill"));
        // With readElementText's default mode, an element nested inside the item puts the stream
        // in error, which the check below turns into a failure.
        const QString content = xml_.readElementText();
        if (xml_.hasError())
            fail({});
        if (it.kind == ItemKind::Image) {
            it.image = QByteArray::fromBase64(content.toLatin1());
            // Blank content means no picture; non-blank content that decodes to no bytes is
            // refused.
            if (!content.trimmed().isEmpty() && it.image.isEmpty())
                fail(QStringLiteral("图片数据损坏"));
        } else {
            it.text = content;
        }
        return it;
    }

    QString attr(const char* name) { return xml_.attributes().value(QLatin1String(name)).toString(); }

    // Rejects unparsable, infinite and NaN values and any magnitude above 10000 millimetres, so
    // later sums of lengths stay finite.
    double number(const char* name)
    {
        bool ok = false;
        const double v = attr(name).toDouble(&ok);
        if (!ok || !std::isfinite(v) || std::abs(v) > 10000)
            fail(QStringLiteral("属性 %1 的值无效").arg(QLatin1String(name)));
        return v;
    }
    // Zero is allowed, negatives are not; used for margins, band heights and line widths.
    double length(const char* name)
    {
        const double v = number(name);
        if (v < 0)
            fail(QStringLiteral("属性 %1 的值无效").arg(QLatin1String(name)));
        return v;
    }
    // Strictly above zero; used for the paper size and the font size.
    double positive(const char* name)
    {
        const double v = number(name);
        if (v <= 0)
            fail(QStringLiteral("属性 %1 的值无效").arg(QLatin1String(name)));
        return v;
    }
    // Never fails: an absent or non-numeric attribute gives the fallback.
    int intAttr(const char* name, int fallback)
    {
        bool ok = false;
        const int v = attr(name).toInt(&ok);
        return ok ? v : fallback;
    }

    // The reader's own texts are English: a damaged file is told in the program's words.
    [[noreturn]] void fail(const QString& reason)
    {
        // A stream error takes precedence over the given reason, which is why fail({}) can be
        // called with an empty reason once the stream went wrong.
        QString why = reason;
        if (xml_.hasError()) {
            if (xml_.error() == QXmlStreamReader::PrematureEndOfDocumentError)
                why = QStringLiteral("文件不完整");
            else if (xml_.errorString().contains(QLatin1String("entit"), Qt::CaseInsensitive))
                why = QStringLiteral("模板含有未定义或展开过多的实体，报表模板不允许使用");
            else
                why = QStringLiteral("文件不是格式正确的 XML（第 %1 列）").arg(xml_.columnNumber());
        }
        // The line is the stream's current position, appended in brackets whenever it is known.
        throw TemplateError(xml_.lineNumber() > 0 ? QStringLiteral("%1（第 %2 行）").arg(why).arg(xml_.lineNumber())
                                                  : why);
    }

    QXmlStreamReader xml_;
};

} // namespace

// Returns an empty string for a kind missing from the table.
QString bandKindName(BandKind kind)
{
    for (const KindName& k : kKinds)
        if (k.kind == kind)
            return QLatin1String(k.name);
    return {};
}

// Captions are stored as UTF-8 literals, hence fromUtf8.
QString bandKindCaption(BandKind kind)
{
    for (const KindName& k : kKinds)
        if (k.kind == kind)
            return QString::fromUtf8(k.caption);
    return {};
}

// In table order, so callers get the kinds in print order.
QList<BandKind> bandKinds()
{
    QList<BandKind> list;
    for (const KindName& k : kKinds)
        list << k.kind;
    return list;
}

// Assumes bands is already in print order and skips every band whose kind is not after the new
// one. With Title, PageHeader, MasterData, PageFooter, a new MasterData gets index 3, after the
// existing one and before the footer; the index where it landed is returned.
int Template::insertBand(const Band& band)
{
    int at = 0;
    while (at < bands.size() && int(bands[at].kind) <= int(band.kind))
        ++at;
    bands.insert(at, band);
    return at;
}

// Numbers pass through number(), so they come back rounded to hundredths. Values left out are
// those the reader restores by default: an empty title, black colour, no fill, no frame and the
// false flags.
QByteArray Template::toXml() const
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(1);
    xml.writeStartDocument();
    // The default namespace must be declared before the root element so that report is written in
    // kNamespace, which the reader checks.
    xml.writeDefaultNamespace(QLatin1String(kNamespace));
    xml.writeStartElement(QLatin1String("report"));
    xml.writeAttribute(QLatin1String("version"), QString::number(kFormatVersion));
    if (!title.isEmpty())
        xml.writeAttribute(QLatin1String("title"), title);
    // Dataset and font are always written, even when empty; an empty font attribute read back
    // gives an empty family, not the built-in default.
    xml.writeAttribute(QLatin1String("dataset"), mainDataset);
    xml.writeAttribute(QLatin1String("font"), fontFamily);
    // The empty element stays open for attributes until the next element starts, so the attributes
    // that follow land on page.
    xml.writeEmptyElement(QLatin1String("page"));
    xml.writeAttribute(QLatin1String("width"), number(page.width));
    xml.writeAttribute(QLatin1String("height"), number(page.height));
    xml.writeAttribute(QLatin1String("orientation"),
                       page.landscape ? QStringLiteral("landscape") : QStringLiteral("portrait"));
    xml.writeAttribute(QLatin1String("left"), number(page.left));
    xml.writeAttribute(QLatin1String("top"), number(page.top));
    xml.writeAttribute(QLatin1String("right"), number(page.right));
    xml.writeAttribute(QLatin1String("bottom"), number(page.bottom));
    for (const Band& b : bands) {
        xml.writeStartElement(QLatin1String("band"));
        xml.writeAttribute(QLatin1String("type"), bandKindName(b.kind));
        xml.writeAttribute(QLatin1String("height"), number(b.height));
        if (!b.dataset.isEmpty())
            xml.writeAttribute(QLatin1String("dataset"), b.dataset);
        for (const Item& it : b.items) {
            xml.writeStartElement(QLatin1String(kItemNames[int(it.kind)]));
            xml.writeAttribute(QLatin1String("x"), number(it.rect.x()));
            xml.writeAttribute(QLatin1String("y"), number(it.rect.y()));
            xml.writeAttribute(QLatin1String("w"), number(it.rect.width()));
            xml.writeAttribute(QLatin1String("h"), number(it.rect.height()));
            // Font, size, alignment, wrapping, format, zero hiding and frame are written for text
            // items only.
            if (it.kind == ItemKind::Text) {
                if (!it.fontFamily.isEmpty())
                    xml.writeAttribute(QLatin1String("font"), it.fontFamily);
                xml.writeAttribute(QLatin1String("size"), number(it.fontSize));
                if (it.bold)
                    xml.writeAttribute(QLatin1String("bold"), QStringLiteral("1"));
                if (it.italic)
                    xml.writeAttribute(QLatin1String("italic"), QStringLiteral("1"));
                xml.writeAttribute(QLatin1String("align"), alignName(it.align));
                if (it.wordWrap)
                    xml.writeAttribute(QLatin1String("wrap"), QStringLiteral("1"));
                if (!it.format.isEmpty())
                    xml.writeAttribute(QLatin1String("format"), it.format);
                if (it.hideZeros)
                    xml.writeAttribute(QLatin1String("hideZeros"), QStringLiteral("1"));
                if (it.frame)
                    xml.writeAttribute(QLatin1String("frame"), frameName(it.frame));
            }
            if (it.kind != ItemKind::Image)
                xml.writeAttribute(QLatin1String("lineWidth"), number(it.lineWidth));
            // Black is the reader's default colour, so it is left out; fill is written only when
            // it is a valid colour.
            if (it.color != QColor(Qt::black))
                xml.writeAttribute(QLatin1String("color"), it.color.name());
            if (it.fill.isValid())
                xml.writeAttribute(QLatin1String("fill"), it.fill.name());
            // Image bytes go out as base64 text content; other items write their text only when it
            // is non-empty.
            if (it.kind == ItemKind::Image)
                xml.writeCharacters(QString::fromLatin1(it.image.toBase64()));
            else if (!it.text.isEmpty())
                xml.writeCharacters(it.text);
            xml.writeEndElement();
        }
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

Template Template::fromXml(const QByteArray& data)
{
    // The size check runs before any parsing; the message gives the limit in megabytes by shifting
    // out 20 bits, 8 for the current limit.
    if (data.size() > kMaxTemplateBytes)
        throw TemplateError(QStringLiteral("文件过大（超过 %1 MB），不是报表模板").arg(kMaxTemplateBytes >> 20));
    return Reader(data).read();
}

Template Template::fromFile(QIODevice& file)
{
    // A device reporting a size over the limit is refused unread. Reading at most one byte past
    // the limit still lets fromXml refuse content longer than the device reported.
    if (file.size() > kMaxTemplateBytes)
        throw TemplateError(QStringLiteral("文件过大（超过 %1 MB），不是报表模板").arg(kMaxTemplateBytes >> 20));
    return fromXml(file.read(kMaxTemplateBytes + 1));
}

// Checks run in a fixed order and the first failure is returned; the paper minimum applies to the
// unturned width and height.
QString Template::problem() const
{
    if (page.width < kMinPage || page.height < kMinPage)
        return QStringLiteral("纸张太小（%1 × %2 毫米），至少 %3 毫米见方")
            .arg(number(page.width), number(page.height), number(kMinPage));
    // Printable width and height inside the margins, taken from the turned page size.
    const double width = page.pageWidth() - page.left - page.right;
    const double room = page.pageHeight() - page.top - page.bottom;
    if (width < kMinPrintable || room < kMinPrintable)
        return QStringLiteral("页边距之内的打印区域太小");
    double header = 0, footer = 0, title = 0, tallestData = 0;
    for (const Band& b : bands) {
        // Written as not-greater-than so that a NaN height is refused too.
        if (!(b.height > 0))
            return QStringLiteral("“%1”栏的高度必须大于零").arg(bandKindCaption(b.kind));
        // The small tolerance keeps a band exactly as tall as the printable area from failing
        // through rounding.
        if (b.height > room + 1e-6)
            return QStringLiteral("“%1”栏高 %2 毫米，超出页边距之内的 %3 毫米")
                .arg(bandKindCaption(b.kind), number(b.height), number(room));
        // Title, header and footer heights are summed over all such bands, while master data and
        // summary bands count only the tallest one.
        switch (b.kind) {
        case BandKind::PageHeader: header += b.height; break;
        case BandKind::PageFooter: footer += b.height; break;
        case BandKind::Title: title += b.height; break;
        default: tallestData = std::max(tallestData, b.height); break;
        }
    }
    // Every page holds its header, its footer and at least one more band; the first the title too.
    if (title + header + footer + tallestData > room + 1e-6)
        return QStringLiteral("各栏总高 %1 毫米，一页放不下（页边距之内只有 %2 毫米）")
            .arg(number(title + header + footer + tallestData), number(room));
    return {};
}

} // namespace report
