/*
 * Decodes picture bytes through QImageReader, shrinking a large picture by 2, 4 or 8 so it fits
 * the reader's memory limit, and reports the outcome through PictureRead. DbImage is a label bound
 * to a field: showField decodes the field's bytes and shows them, hasPicture records whether they
 * decoded, imageBytes reads the bytes back and setImageBytes writes new ones into the field.
 */
#include "DbImage.h"

#include "DataSource.h"
#include "Errors.h"
#include "Field.h"

#include <QBuffer>
#include <QImageReader>
#include <QPixmap>

namespace ui {

QImage readPicture(const QByteArray& bytes, const char* format, PictureRead* outcome)
{
    PictureRead dummy;
    // The outcome is optional; without it, the result is written to a local that is then dropped.
    PictureRead& result = outcome ? *outcome : dummy;
    // Every early return below reports NotAPicture unless it sets something else.
    result = PictureRead::NotAPicture;
    if (bytes.isEmpty())
        return {};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    const QSize size = reader.size();
    // The size is read before the picture is decoded; an unknown format or a zero size ends here.
    if (!reader.canRead() || !size.isValid() || size.isEmpty())
        return {};
    // Four bytes a pixel, as a colour picture decodes; the reader's limit is in megabytes.
    const qint64 limit = qint64(QImageReader::allocationLimit()) * 1024 * 1024;
    auto bytesAt = [&](int divisor) { return qint64(size.width() / divisor) * (size.height() / divisor) * 4; };
    int divisor = 1;
    if (limit > 0) {
        // Example with a limit of 128 megabytes (134,217,728 bytes): 8000 × 6000 × 4 is
        // 192,000,000 bytes, too much; divisor 2 gives 4000 × 3000 × 4, 48,000,000 bytes, which
        // fits.
        while (divisor <= 8 && bytesAt(divisor) > limit)
            divisor *= 2;
        // The loop leaves the divisor at 16 only when even an eighth of the size is over the
        // limit.
        if (divisor > 8) {
            result = PictureRead::TooLarge;
            return {};
        }
    }
    // A whole divisor: the JPEG decoder scales while it decodes, never holding the full size.
    if (divisor > 1)
        reader.setScaledSize(QSize(qMax(1, size.width() / divisor), qMax(1, size.height() / divisor)));
    QImage image;
    if (!reader.read(&image))
        return {};
    result = PictureRead::Read;
    return image;
}

DbImage::DbImage(QWidget* parent) : QLabel(parent), DataControl(this)
{
    setAlignment(Qt::AlignCenter);
}

DbImage::DbImage(db::DataSource* source, const QString& field, QWidget* parent) : DbImage(parent)
{
    bindTo(source, field);
}

QByteArray DbImage::imageBytes() const
{
    const db::Field* f = field();
    // Without a current row there are no bytes, even though the field exists.
    return f && link().hasRow() ? f->asBytes() : QByteArray();
}

void DbImage::setImageBytes(const QByteArray& bytes)
{
    db::Field* f = field();
    if (!f)
        throw db::notOpen();
    if (!link().isEditing() && dataSource())
        dataSource()->edit();
    // Empty bytes clear the field instead of storing an empty value.
    if (bytes.isEmpty())
        f->clear();
    else
        f->setValue(bytes);
}

void DbImage::showField(const db::Field* f)
{
    const QImage picture = readPicture(f ? f->asBytes() : QByteArray());
    hasPicture_ = !picture.isNull();
    if (hasPicture_)
        setPixmap(QPixmap::fromImage(picture));
    else
        clear();
}

} // namespace ui
