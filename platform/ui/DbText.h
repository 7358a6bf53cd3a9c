#pragma once

#include "DataControl.h"

#include <QLabel>

namespace ui {

// Read-only text of a field as grids show it (display format applied).
class DbText : public QLabel, public DataControl {
    Q_OBJECT
public:
    explicit DbText(QWidget* parent = nullptr);
    DbText(db::DataSource* source, const QString& field, QWidget* parent = nullptr);

private:
    void showField(const db::Field* field) override;
};

} // namespace ui
