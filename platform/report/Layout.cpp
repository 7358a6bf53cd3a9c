/*
 * Turns a report template and its datasets into prepared pages. compile resolves each master
 * band's dataset and parses every text item's [expressions] into segments: fields, running sums,
 * page numbers, date, time, line numbers and variables. fitWidth decides whether to lay out on a
 * larger sheet. run then places the title and page headers, every row of each master band, the
 * summaries and the page footers, starting a new page whenever a band does not fit. Running
 * decimal sums are fed row by row. At the end the pages may be shrunk, and the page-count marker
 * is replaced by the final count.
 */
#include "Layout.h"

#include "ReportEngine.h"

#include "DataSet.h"
#include "Decimal.h"
#include "Errors.h"
#include "Field.h"

#include <QDate>
#include <QTime>
#include <cmath>

namespace report::detail {

namespace {

const QString kUnknownDataset = QStringLiteral("报表模板引用了不存在的数据集“%1”");
const QString kUnknownField = QStringLiteral("报表模板引用了不存在的字段“%1.%2”");
// [pages] is unknown until the last page, so this marker is written first and replaced in run; the
// control characters keep it from matching ordinary text.
const QString kPagesMark = QStringLiteral("\x01PAGES\x01");
const QString kScaled = QStringLiteral("报表内容宽 %1 毫米，纸张在页边距之内只有 %2 毫米：每页已按 %3% 缩小打印，内容完整。");
const QString kOffPaper = QStringLiteral("报表模板无法排版：“%1”栏的元素“%2”超出纸张的上下边缘，打印不出来");

QString mm(double v)
{
    // One decimal, with no exponent and no trailing zeros: 209.96 gives "210" and 12.34 gives
    // "12.3".
    return QString::number(std::round(v * 10) / 10, 'g', 10);
}

// One piece of an item's text: a literal or an expression, resolved once per prepare.
struct Segment {
    enum Kind { Literal, Field, Sum, Page, Pages, Date, Time, Line, Variable } kind = Literal;
    QString text;             // literal text, or the variable's name
    db::DataSet* set = nullptr;
    db::Field* field = nullptr;
    bool masterRow = false;   // the field of the master band's own dataset: read at the band's row
    int sum = -1;             // index of the running sum
};

struct CompiledItem {
    const Item* item = nullptr;
    QList<Segment> segments;
    QImage image;
    ValueKind value = ValueKind::Text;
};

// A text is a number or a date only when a field or sum of that kind is all it prints.
ValueKind valueKind(const QList<Segment>& segments)
{
    // Whitespace-only literals are ignored, so " [Orders.Total] " is a number when Total is
    // numeric, while "Total: [Orders.Total]" is text.
    const Segment* only = nullptr;
    for (const Segment& s : segments) {
        if (s.kind == Segment::Literal && s.text.trimmed().isEmpty())
            continue;
        if (only)
            return ValueKind::Text;
        only = &s;
    }
    if (!only)
        return ValueKind::Text;
    switch (only->kind) {
    case Segment::Sum:
    case Segment::Line:
        return ValueKind::Number;
    case Segment::Date:
        return ValueKind::Date;
    case Segment::Field:
        if (db::isNumberType(only->field->type()))
            return ValueKind::Number;
        return only->field->type() == db::FieldType::DateTime ? ValueKind::Date : ValueKind::Text;
    default:
        return ValueKind::Text;
    }
}

struct CompiledBand {
    const Band* band = nullptr;
    db::DataSet* rows = nullptr; // master data
    QList<CompiledItem> items;
    QList<int> sums;             // running sums fed by this band's rows
};

} // namespace

// Lays out the pages of a report: bands in order, a new page when a band does not fit.
class Layout {
public:
    Layout(Report& report, const PrepareProgress& progress)
        : report_(report), t_(report.template_), progress_(progress)
    {
    }

    PreparedPages run()
    {
        // An empty template gives prepared pages with no page at all.
        if (t_.isEmpty())
            return {};
        // Structural problems are reported before any dataset is opened.
        if (const QString why = t_.problem(); !why.isEmpty())
            throw db::Exception(QStringLiteral("报表模板无法排版：") + why);
        compile();
        fitWidth();
        const PageSetup& p = p_;
        // Body bands stop at the paper height minus the bottom margin minus every footer's height.
        // For example, 297 - 10 - 15 = 272 mm, which keeps room for the footers.
        bottom_ = p.pageHeight() - p.bottom;
        for (const CompiledBand& b : bands_)
            if (b.band->kind == BandKind::PageFooter)
                bottom_ -= b.band->height;
        // The first page, with its title and headers, exists before the first progress report.
        newPage();
        for (const CompiledBand& b : bands_)
            if (b.band->kind == BandKind::MasterData && b.rows)
                total_ += b.rows->recordCount();
        tell();
        for (const CompiledBand& b : bands_) {
            if (b.band->kind != BandKind::MasterData)
                continue;
            const int count = b.rows ? b.rows->recordCount() : 0;
            // line_ is the 1-based number of the row within its own band, for [line]; done_ counts
            // rows across all bands for progress.
            for (int row = 0; row < count; ++row, ++done_) {
                line_ = row + 1;
                for (int s : b.sums) {
                    const Sum& sum = sums_[s];
                    // Sums grow before the row is placed, so a sum printed in that row already
                    // includes it.
                    sum_[s].add(b.rows->valueAt(row, sum.field->index()));
                }
                place(b, row);
            }
        }
        // With line_ at zero, [line] prints empty in summaries and footers.
        line_ = 0;
        for (const CompiledBand& b : bands_)
            if (b.band->kind == BandKind::Summary)
                place(b, -1);
        finishPage();
        tell();
        // fitWidth can leave scale_ at 1 and only shift content that lies left of the margin.
        if (scale_ < 1)
            shrink();
        const QString total = QString::number(out_.count());
        for (Page& page : out_.pages)
            for (Primitive& prim : page.items)
                if (prim.text.contains(kPagesMark))
                    prim.text.replace(kPagesMark, total);
        return std::move(out_);
    }

private:
    struct Sum {
        db::DataSet* set;
        db::Field* field;
    };

    // Content wider than the paper (a landscape layout set to portrait, an item placed beyond the
    // page) is never cut: the pages are laid out on a larger sheet, shrunk to the paper at the
    // end, and the user is told.
    void fitWidth()
    {
        const PageSetup& real = t_.page;
        p_ = real;
        double left = 0, right = 0;
        for (const Band& b : t_.bands)
            for (const Item& it : b.items) {
                // Normalized because lines may have a negative width or height.
                const QRectF r = it.rect.normalized();
                left = std::min(left, r.left());
                right = std::max(right, r.right());
            }
        const double printable = real.pageWidth() - real.left - real.right;
        // The content fits when it starts no further left than the left margin and ends no further
        // right than the paper's right edge, within 1e-6 mm.
        if (left >= -real.left - 1e-6 && right <= printable + real.right + 1e-6)
            return;
        const double extent = right - left;
        // For example, A4 portrait with 10 mm margins has 190 mm printable; content from 0 to 277
        // mm gives scale 0.686, a sheet of about 306 by 433 mm, and a notice of 68%.
        scale_ = std::min(1.0, printable / extent);
        // The shift moves the leftmost item onto the left margin.
        shift_ = -left;
        p_.landscape = false;
        // The sheet is the paper divided by the scale, so multiplying by the scale at the end
        // gives the paper exactly.
        p_.width = real.pageWidth() / scale_;
        p_.height = real.pageHeight() / scale_;
        p_.left = real.left / scale_;
        p_.right = real.right / scale_;
        p_.top = real.top / scale_;
        p_.bottom = real.bottom / scale_;
        if (scale_ < 1)
            out_.notice = kScaled.arg(mm(extent), mm(printable)).arg(std::max(1, int(std::floor(scale_ * 100))));
    }

    void shrink()
    {
        const double s = scale_;
        for (Page& page : out_.pages)
            for (Primitive& prim : page.items) {
                // Positions, sizes, font sizes and line widths are all scaled; each page's size is
                // already the paper size.
                prim.rect = QRectF(prim.rect.x() * s, prim.rect.y() * s, prim.rect.width() * s, prim.rect.height() * s);
                prim.fontSize *= s;
                prim.lineWidth *= s;
            }
    }

    db::DataSet* named(const QString& name)
    {
        // A dataset is opened the first time the template refers to it; an unknown name throws.
        db::DataSet* set = report_.dataset(name);
        if (!set)
            throw db::Exception(kUnknownDataset.arg(name));
        if (!set->isActive())
            set->open();
        return set;
    }

    db::Field* fieldOf(db::DataSet* set, const QString& setName, const QString& name)
    {
        db::Field* f = set->findField(name);
        if (!f)
            throw db::Exception(kUnknownField.arg(setName, name));
        return f;
    }

    QList<Segment> parse(const QString& text, db::DataSet* rows, CompiledBand& band)
    {
        QList<Segment> list;
        QString literal;
        auto flush = [&] {
            if (!literal.isEmpty())
                list << Segment{Segment::Literal, literal};
            literal.clear();
        };
        for (int i = 0; i < text.size(); ++i) {
            const QChar c = text[i];
            // "[[" writes a literal '['; a lone ']' is already literal. For example, "[[x]" prints
            // "[x]".
            if (c == u'[' && i + 1 < text.size() && text[i + 1] == u'[') {
                literal += c;
                ++i;
                continue;
            }
            if (c != u'[') {
                literal += c;
                continue;
            }
            const int end = text.indexOf(u']', i);
            // A '[' without a closing ']' makes the rest of the text literal.
            if (end < 0) {
                literal += text.mid(i);
                break;
            }
            flush();
            // Expressions are trimmed, and their keywords are matched without regard to case.
            list << expression(text.mid(i + 1, end - i - 1).trimmed(), rows, band);
            i = end;
        }
        flush();
        return list;
    }

    Segment expression(const QString& e, db::DataSet* rows, CompiledBand& band)
    {
        Segment s;
        const QString lower = e.toLower();
        if (lower == QLatin1String("page"))
            s.kind = Segment::Page;
        else if (lower == QLatin1String("pages"))
            s.kind = Segment::Pages;
        else if (lower == QLatin1String("date"))
            s.kind = Segment::Date;
        else if (lower == QLatin1String("time"))
            s.kind = Segment::Time;
        else if (lower == QLatin1String("line"))
            s.kind = Segment::Line;
        else if (lower.startsWith(QLatin1String("sum(")) && lower.endsWith(u')')) {
            // For example, "sum(Orders.Amount)" gives "Orders.Amount", which is then split at its
            // first dot.
            const QString inner = e.mid(4, e.size() - 5).trimmed();
            const int dot = inner.indexOf(u'.');
            const QString setName = inner.left(dot);
            db::DataSet* set = named(setName);
            db::Field* f = fieldOf(set, setName, inner.mid(dot + 1));
            s.kind = Segment::Sum;
            // Sum expressions on the same field share one running total.
            s.sum = sumIndex(set, f);
            s.field = f;
            Q_UNUSED(band);
        } else if (e.contains(u'.')) {
            const int dot = e.indexOf(u'.');
            const QString setName = e.left(dot);
            db::DataSet* set = named(setName);
            s.kind = Segment::Field;
            s.set = set;
            s.field = fieldOf(set, setName, e.mid(dot + 1));
            // A field of the band's own master dataset is read at the band's row; any other field
            // uses its dataset's current record.
            s.masterRow = set == rows;
        } else {
            s.kind = Segment::Variable;
            // Any other word is a report variable, looked up by its lowercase name.
            s.text = lower;
        }
        return s;
    }

    int sumIndex(db::DataSet* set, db::Field* f)
    {
        for (int i = 0; i < sums_.size(); ++i)
            if (sums_[i].field == f)
                return i;
        sums_ << Sum{set, f};
        sum_ << db::DecimalSum();
        return int(sums_.size() - 1);
    }

    void compile()
    {
        // A master band without its own dataset uses the template's main dataset, and failing that
        // the report's.
        const QString fallback = t_.mainDataset.isEmpty() ? report_.main_ : t_.mainDataset;
        for (const Band& b : t_.bands) {
            CompiledBand cb;
            cb.band = &b;
            if (b.kind == BandKind::MasterData) {
                const QString name = b.dataset.isEmpty() ? fallback : b.dataset;
                if (!name.isEmpty())
                    cb.rows = named(name);
            }
            for (const Item& it : b.items) {
                CompiledItem ci;
                ci.item = &it;
                if (it.kind == ItemKind::Text) {
                    ci.segments = parse(it.text, cb.rows, cb);
                    ci.value = valueKind(ci.segments);
                }
                if (it.kind == ItemKind::Image && !it.image.isEmpty())
                    ci.image = QImage::fromData(it.image);
                ci.item = &it;
                cb.items << ci;
            }
            bands_ << cb;
        }
        // A sum runs over the master band whose rows hold its field.
        for (int s = 0; s < sums_.size(); ++s)
            for (CompiledBand& cb : bands_)
                if (cb.band->kind == BandKind::MasterData && cb.rows == sums_[s].set) {
                    cb.sums << s;
                    break;
                }
    }

    QString value(const Segment& s, const Item& it, int row) const
    {
        switch (s.kind) {
        case Segment::Literal:
            return s.text;
        case Segment::Page:
            // Pages are appended as they open, so the count is the current page's number.
            return QString::number(out_.count());
        case Segment::Pages:
            return kPagesMark;
        case Segment::Date:
            return QDate::currentDate().toString(it.format.isEmpty() ? QStringLiteral("yyyy-MM-dd") : it.format);
        case Segment::Time:
            return QTime::currentTime().toString(it.format.isEmpty() ? QStringLiteral("HH:mm") : it.format);
        case Segment::Line:
            return line_ > 0 ? QString::number(line_) : QString();
        case Segment::Variable:
            return report_.variables_.value(s.text).toString();
        case Segment::Sum: {
            const db::Decimal& v = sum_[s.sum].value();
            if (it.hideZeros && v.isZero())
                return {};
            // The item's format wins, then the field's display format; without either, a decimal
            // field rounds to its scale, and any other field uses textOf.
            const QString format = it.format.isEmpty() ? s.field->displayFormat : it.format;
            if (!format.isEmpty())
                return v.format(format);
            if (s.field->type() == db::FieldType::Decimal && s.field->scale() >= 0)
                return v.rounded(s.field->scale()).toString();
            return s.field->textOf(v.toDouble());
        }
        case Segment::Field: {
            // Outside a master row (row -1), or for another dataset, the field's current value is
            // used.
            const QVariant v = s.masterRow && row >= 0 ? s.set->valueAt(row, s.field->index()) : s.field->value();
            // hideZeros blanks only zero values of Double, Int or LongLong type.
            if (it.hideZeros && (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Int
                                 || v.typeId() == QMetaType::LongLong)
                && v.toDouble() == 0)
                return {};
            QString text = s.field->textOf(v, it.format);
            // Fixed-width character fields lose their padding.
            if (s.field->type() == db::FieldType::FixedChar)
                text = text.trimmed();
            return text;
        }
        }
        return {};
    }

    // Progress at each new page; a stop ends the preparation where it is.
    void tell() const
    {
        // The callback gets rows done, total rows and pages so far; returning false throws
        // Stopped.
        if (progress_ && !progress_(done_, total_, out_.count()))
            throw Stopped{};
    }

    void newPage()
    {
        Page page;
        // The page gets the real paper size even when the sheet is larger, since shrink brings the
        // items back to it.
        page.size = QSizeF(t_.page.pageWidth(), t_.page.pageHeight());
        out_.pages << page;
        y_ = p_.top;
        // The title opens the first page, above its page header.
        if (out_.count() == 1)
            for (const CompiledBand& b : bands_)
                if (b.band->kind == BandKind::Title)
                    put(b, -1);
        for (const CompiledBand& b : bands_)
            if (b.band->kind == BandKind::PageHeader)
                put(b, -1);
        // top_ is the first y below the headers.
        top_ = y_;
    }

    void finishPage()
    {
        // Footers always sit at bottom_, however full the page is.
        y_ = bottom_;
        for (const CompiledBand& b : bands_)
            if (b.band->kind == BandKind::PageFooter)
                put(b, -1);
    }

    void place(const CompiledBand& b, int row)
    {
        // For example, y 260 plus a 20 mm band exceeds 272, so a new page begins. A band taller
        // than an empty page is still placed there, not pushed on endlessly.
        if (y_ + b.band->height > bottom_ + 1e-6 && y_ > top_ + 1e-6) {
            finishPage();
            newPage();
            tell();
        }
        put(b, row);
    }

    void put(const CompiledBand& b, int row)
    {
        Page& page = out_.pages.last();
        // x is the sheet's left margin plus the shift, and y is the current position.
        const QPointF origin(p_.left + shift_, y_);
        for (const CompiledItem& ci : b.items) {
            const Item& it = *ci.item;
            Primitive p;
            p.kind = Primitive::Kind(int(it.kind));
            p.rect = it.rect.translated(origin);
            const QRectF r = p.rect.normalized();
            // Items above or below the sheet throw instead of being clipped; width overflow was
            // already handled by fitWidth.
            if (r.top() < -1e-6 || r.bottom() > p_.pageHeight() + 1e-6)
                throw db::Exception(kOffPaper.arg(bandKindCaption(b.band->kind), itemName(it)));
            p.lineWidth = it.lineWidth;
            p.band = quint8(b.band->kind);
            p.color = it.color;
            p.fill = it.fill;
            switch (it.kind) {
            case ItemKind::Text: {
                QString text;
                for (const Segment& s : ci.segments)
                    text += value(s, it, row);
                p.text = text;
                p.fontFamily = it.fontFamily.isEmpty() ? t_.fontFamily : it.fontFamily;
                p.fontSize = it.fontSize;
                p.bold = it.bold;
                p.italic = it.italic;
                p.align = int(it.align);
                p.wordWrap = it.wordWrap;
                p.frame = it.frame;
                // The row and value kind travel with the text for whatever reads the prepared
                // pages.
                p.row = row;
                p.value = ci.value;
                break;
            }
            case ItemKind::Image:
                p.image = ci.image;
                break;
            default:
                break;
            }
            page.items << p;
        }
        // y advances by the band's height, whatever its items extend to.
        y_ += b.band->height;
    }

    static QString itemName(const Item& it)
    {
        switch (it.kind) {
        case ItemKind::Text: return it.text.isEmpty() ? QStringLiteral("空白文本") : it.text;
        case ItemKind::Line: return QStringLiteral("线条");
        case ItemKind::Rect: return QStringLiteral("矩形");
        case ItemKind::Image: return QStringLiteral("图片");
        }
        return {};
    }

    Report& report_;
    const Template& t_;
    const PrepareProgress& progress_;
    PageSetup p_;       // the sheet laid out on: the template's page, or larger to be shrunk
    double scale_ = 1;  // paper over sheet
    double shift_ = 0;  // millimetres right, for content left of the margin
    QList<CompiledBand> bands_;
    QList<Sum> sums_;
    QList<db::DecimalSum> sum_; // exact, so a total shows what the database's SUM gives
    PreparedPages out_;
    double y_ = 0;
    double top_ = 0;
    double bottom_ = 0;
    int line_ = 0;
    qint64 done_ = 0;  // master rows laid out, of
    qint64 total_ = 0; // all of them
};

PreparedPages layOut(Report& report, const PrepareProgress& progress)
{
    // Each call uses a fresh Layout, so no sums, pages or positions carry over.
    return Layout(report, progress).run();
}

} // namespace report::detail
