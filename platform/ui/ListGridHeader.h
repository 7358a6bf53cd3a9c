#pragma once

#include <QHeaderView>
#include <QPoint>
#include <QString>

namespace ui {

// The header of a list grid: a header dragged down into the group panel groups by its column.
class ListGridHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit ListGridHeader(QWidget* parent = nullptr);
    static QString mimeType();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPoint pressAt_;
    int pressed_ = -1;
};

} // namespace ui
