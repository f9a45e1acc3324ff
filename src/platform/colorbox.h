// The colour drop-down of the document window's toolbar: 47 named colours,
// each drawn as a swatch followed by its name.
#pragma once

#include <QColor>
#include <QComboBox>

namespace platform {

// The 16 basic colours (the first entries of the colour box), named as a
// user reads them: "Black", "Maroon", ... "White".
struct NamedColor {
    QString name;
    QColor color;
};
QList<NamedColor> basicColors();

class ColorBox : public QComboBox {
    Q_OBJECT
public:
    explicit ColorBox(QWidget *parent = nullptr);

    // The colour of entry `index` as it is now: fixed colours as they are,
    // system colours looked up in the application palette at this moment, and
    // clWindowText as an invalid QColor, meaning the editor's automatic colour.
    QColor color(int index) const;
    QColor currentColor() const { return color(currentIndex()); }

    void showPopup() override;

    // Typing searches entries by the beginning of their names; keys further
    // apart than this start a new search.
    static constexpr int SearchIntervalMs = 500;

signals:
    // The user chose another entry: by mouse in the list, with the arrow,
    // Home, End and page keys, the wheel, or by typing the beginning of a
    // name. Never emitted for a selection made by the program.
    void colorChosen(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    bool m_indexChanged = false;   // the entry changed since the user's last key, wheel turn or opening of the list
};

} // namespace platform
