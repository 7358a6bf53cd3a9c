#pragma once

#include "DataControl.h"

#include <QByteArray>
#include <QImage>
#include <QLabel>

namespace ui {

enum class PictureRead { Read, NotAPicture, TooLarge };

// Decodes picture bytes of the given format (nullptr: any). A picture too large to decode whole
// within the image reader's memory limit (a phone photo of 8000 × 6000) is decoded at a half, a
// quarter or an eighth of its size; one too large even so is TooLarge. A null image unless Read.
QImage readPicture(const QByteArray& bytes, const char* format = nullptr, PictureRead* outcome = nullptr);

// A picture kept as bytes (JPEG and the like) in a field; empty when the bytes do not decode.
class DbImage : public QLabel, public DataControl {
    Q_OBJECT
public:
    explicit DbImage(QWidget* parent = nullptr);
    DbImage(db::DataSource* source, const QString& field, QWidget* parent = nullptr);

    QByteArray imageBytes() const;
    // Writes the bytes into the field, starting the edit where AutoEdit allows; throws when the
    // dataset is not editing afterwards.
    void setImageBytes(const QByteArray& bytes);
    bool hasPicture() const { return hasPicture_; }

private:
    void showField(const db::Field* field) override;

    bool hasPicture_ = false;
};

} // namespace ui
