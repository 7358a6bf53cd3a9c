#pragma once

#include <QLabel>
#include <QWidget>

// The splash window: shown first, it stays until its picture is clicked or the program ends.
class TwelForm : public QWidget {
    Q_OBJECT
public:
    explicit TwelForm(QWidget* parent = nullptr);

    QLabel* Image1;

    void Image1Click();

    // The picture, drawn here rather than shipped as a file.
    static QPixmap picture(const QSize& size);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
