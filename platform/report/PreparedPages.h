#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVariant>

#include "TableSource.h"

class QPainter;
class QPagedPaintDevice;

namespace report {

// What a printed text holds, as its template item gave it: a number or a date only when it is one
// field or sum of that kind alone; anything else (a code of digits, a label) is text.
enum class ValueKind : quint8 { Text, Number, Date };

// What a prepared page is made of, in millimetres from the page's top left corner. Layout makes
// these once; the preview, the printer and a PDF file only paint them.
struct Primitive {
    enum Kind : quint8 { Text, Line, Rect, Image } kind = Text;
    QRectF rect;
    QString text;
    QString fontFamily;
    double fontSize = 10;
    bool bold = false;
    bool italic = false;
    int align = 0; // Qt::Alignment
    bool wordWrap = false;
    int frame = 0;
    double lineWidth = 0.2;
    QColor color = Qt::black;
    QColor fill;
    QImage image;
    int row = -1; // the master row a cell was filled from (-1: none), for the workbook export
    quint8 band = 0; // the kind of band it was laid out from (BandKind)
    ValueKind value = ValueKind::Text;
};

struct Page {
    QSizeF size; // millimetres
    QList<Primitive> items;
};

class PreparedPages {
public:
    QList<Page> pages;
    // What the user is told about these pages before seeing them (their content shrunk to fit
    // the paper); empty when nothing.
    QString notice;

    int count() const { return int(pages.size()); }
    bool isEmpty() const { return pages.isEmpty(); }
    // The texts of a page in painting order (tests and search).
    QStringList texts(int page) const;

    // Paints one page with pxPerMm device pixels per millimetre, its top left corner at the
    // painter's origin.
    static void paint(QPainter& painter, const Page& page, double pxPerMm);
    // Paints every page on a printer or PDF writer, one sheet each, sized as the page.
    void print(QPagedPaintDevice& device, int fromPage = 0, int toPage = -1) const;
    // A PDF file of all pages; throws std::runtime_error when the file cannot be written.
    void writePdf(const QString& path, const QString& title = {}) const;

    // The texts as a table for a workbook: one column per distinct left edge of the printed
    // rows' cells, the last line of the first page header as column titles, every printed row,
    // and the summary's first line as sums. A number field's text becomes an xlsx::Number in the
    // format it was printed with (its decimals, its thousands separators), a date field's a date;
    // every other text stays the text printed. The title's lines and the page header's lines above
    // its titles (whose report, which period) go above it and the summary's further lines
    // (remarks, who made it) under it, the texts of a line side by side.
    struct Table {
        QStringList titles;
        QStringList headers;
        QList<QVariantList> rows;
        QVariantList sums;
        QStringList feet;
    };
    Table table() const;

    // The prepared pages in a compressed file of their own, to be loaded into a preview again.
    QByteArray save() const;
    static PreparedPages load(const QByteArray& data); // throws std::runtime_error
};

} // namespace report
