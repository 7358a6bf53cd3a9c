#pragma once

#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QSize>

namespace ui {

// An indexed list of icons of one size, shared by tool bars and buttons through the index.
// A plain value: copying it shares the icons.
class ImageList {
public:
    explicit ImageList(QSize size = QSize(16, 16)) : size_(size) {}

    QSize imageSize() const { return size_; }
    int count() const { return int(icons_.size()); }
    // Appends an image and returns its index.
    int add(const QIcon& icon);
    int add(const QPixmap& pixmap) { return add(QIcon(pixmap)); }
    // The image at an index; a null icon when there is none.
    QIcon icon(int index) const;
    QPixmap pixmap(int index) const;

    // The tool-bar images of the program, drawn in code. The windows refer to them by the indexes
    // below; the other indexes hold generic glyphs.
    static ImageList standardToolImages();
    enum StandardImage {
        Print = 3,
        Save = 4,
        Cancel = 5,
        First = 8,
        Prior = 9,
        Next = 10,
        Last = 11,
        Find = 14,
        Edit = 15,
        Delete = 16,
        New = 17,
        Close = 20,
        Filter = 24,
        StandardCount = 28
    };

private:
    QSize size_;
    QList<QIcon> icons_;
};

} // namespace ui
