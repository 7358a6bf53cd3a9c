#include "DbImage.h"

#include "DataSource.h"
#include "Errors.h"
#include "Field.h"

#include <QPixmap>

namespace ui {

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
    return f && link().hasRow() ? f->asBytes() : QByteArray();
}

void DbImage::setImageBytes(const QByteArray& bytes)
{
    db::Field* f = field();
    if (!f)
        throw db::Exception(QStringLiteral("数据集没有打开"));
    if (!link().isEditing() && dataSource())
        dataSource()->edit();
    if (bytes.isEmpty())
        f->clear();
    else
        f->setValue(bytes);
}

void DbImage::showField(const db::Field* f)
{
    QPixmap picture;
    const QByteArray bytes = f ? f->asBytes() : QByteArray();
    hasPicture_ = !bytes.isEmpty() && picture.loadFromData(bytes);
    if (hasPicture_)
        setPixmap(picture);
    else
        clear();
}

} // namespace ui
