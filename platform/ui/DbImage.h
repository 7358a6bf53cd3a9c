#pragma once

#include "DataControl.h"

#include <QByteArray>
#include <QLabel>

namespace ui {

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
