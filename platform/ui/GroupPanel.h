#pragma once

#include <QFrame>

class QHBoxLayout;
class QLabel;

namespace ui {

class ListGridModel;

// The band above the grid that holds the grouped columns; a column header dropped here groups by it,
// a click on a grouped column's button takes that level away.
class GroupPanel : public QFrame {
    Q_OBJECT
public:
    explicit GroupPanel(ListGridModel* model, QWidget* parent = nullptr);
    void refresh();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    ListGridModel* model_;
    QHBoxLayout* layout_;
    QLabel* hint_;
};

} // namespace ui
