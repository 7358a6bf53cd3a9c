#pragma once

#include "TemplateError.h"

#include <QByteArray>
#include <QIODevice>
#include <QColor>
#include <QList>
#include <QRectF>
#include <QString>

namespace report {

// The template file (.rmf) is XML in the namespace kNamespace:
//   <report version="1" title=".." dataset="main dataset" font="default family">
//     <page width height orientation="portrait|landscape" left top right bottom/>
//     <band type="title|pageHeader|masterData|summary|pageFooter" height [dataset]>
//       <text x y w h [font] size [bold] [italic] align="left|center|right top|middle|bottom"
//             [wrap] [format] [hideZeros] [frame="ltrb"] lineWidth [color] [fill]>text</text>
//       <line x y w h lineWidth/>   <rect x y w h lineWidth [fill]/>   <image x y w h>base64</image>
//     </band> ...
//   </report>
// Every length is in millimetres, items measured from their band's top left corner.
enum class ItemKind { Text, Line, Rect, Image };

enum Frame { FrameNone = 0, FrameLeft = 1, FrameTop = 2, FrameRight = 4, FrameBottom = 8, FrameAll = 15 };

struct Item {
    ItemKind kind = ItemKind::Text;
    QRectF rect;        // a line runs from the top left to the bottom right corner of its rect
    QString text;       // text with [expressions]: [dataset.field], [Page], [Pages], [Date], [Sum(dataset.field)]
    QString format;     // display format of the values: "0.00", "#,##0.00", "yyyy-MM-dd"
    QString fontFamily; // empty: the report's default
    double fontSize = 10; // points
    bool bold = false;
    bool italic = false;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
    bool wordWrap = false;
    bool hideZeros = false; // a value of 0 prints as nothing (filler rows)
    int frame = FrameNone;
    double lineWidth = 0.2; // frames, lines and rectangles
    QColor color = Qt::black;
    QColor fill;            // invalid: no fill
    QByteArray image;       // PNG or JPEG bytes, kept in the template itself

    bool operator==(const Item&) const = default;
};

enum class BandKind { Title, PageHeader, MasterData, Summary, PageFooter };

struct Band {
    BandKind kind = BandKind::MasterData;
    double height = 10;
    QString dataset; // master data: the rows it repeats over (empty: the report's main dataset)
    QList<Item> items;

    bool operator==(const Band&) const = default;
};

struct PageSetup {
    double width = 210; // portrait size; the orientation turns it
    double height = 297;
    bool landscape = false;
    double left = 10, top = 10, right = 10, bottom = 10;

    double pageWidth() const { return landscape ? height : width; }
    double pageHeight() const { return landscape ? width : height; }
    bool operator==(const PageSetup&) const = default;
};

struct Template {
    QString title;
    QString mainDataset;
    QString fontFamily = QStringLiteral("WenQuanYi Micro Hei");
    PageSetup page;
    QList<Band> bands; // kept in print order: title, page header, master data, summary, page footer

    bool isEmpty() const { return bands.isEmpty(); }
    // Places a band in print order (after the bands of its own kind).
    int insertBand(const Band& band);
    bool operator==(const Template&) const = default;

    // The XML of the format (root element "report", namespace kNamespace, version 1).
    QByteArray toXml() const;
    // Throws TemplateError for anything that is not a template of this format, or one that cannot
    // be printed (see problem()).
    static Template fromXml(const QByteArray& data);
    // Reads a template file: one over kMaxTemplateBytes is refused before it is read.
    static Template fromFile(QIODevice& file);
    // Why the pages cannot be laid out (a band of no height, a page too small, bands that do not
    // fit on the page); empty when they can.
    QString problem() const;
};

inline constexpr const char* kNamespace = "urn:goods:report-template";
inline constexpr int kFormatVersion = 1;
inline constexpr qint64 kMaxTemplateBytes = 8 * 1024 * 1024; // room for a few pictures
inline constexpr double kMinPage = 20;     // millimetres, either side of the paper
inline constexpr double kMinPrintable = 5; // millimetres left inside the margins

QString bandKindName(BandKind kind);
QString bandKindCaption(BandKind kind);
QList<BandKind> bandKinds();

} // namespace report
