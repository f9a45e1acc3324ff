// The font dialog of the document windows: typeface, style, size (any whole
// number of points), the effects strike-out and underline, a colour list of
// the 16 basic colours, the script, and a sample of the choice. Its labels
// are Qt's own font dialog's, so they speak the user's language where Qt's
// translations are installed.
#pragma once

#include <QColor>
#include <QDialog>
#include <QFont>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;

namespace platform {

class FontDialog : public QDialog {
    Q_OBJECT
public:
    explicit FontDialog(QWidget *parent = nullptr);

    // Loads the controls with `font` (its face where installed, else the face
    // the system puts in its place) and the colour list with the window-text
    // colour; the list counts as untouched until the user picks an entry.
    void setCurrentFont(const QFont &font);
    // The font the controls show.
    QFont currentFont() const;
    QFont selectedFont() const { return currentFont(); }

    // The colour picked in the colour list, or an invalid colour where the
    // user has not picked one since setCurrentFont().
    QColor selectedColor() const;

    // For the program's tests: the controls, by what they hold.
    QListWidget *familyList() const { return m_families; }
    QListWidget *styleList() const { return m_styles; }
    QLineEdit *sizeField() const { return m_size; }
    QComboBox *colorList() const { return m_colors; }
    QComboBox *scriptList() const { return m_scripts; }
    QCheckBox *strikeOutBox() const { return m_strikeOut; }
    QCheckBox *underlineBox() const { return m_underline; }
    QLabel *sample() const { return m_sample; }

private:
    void createControls();
    void createLayout();
    void familyChosen();
    void updateStyles(const QString &wanted);
    void updateScripts();
    void updateSample();
    QString shownFamily() const;

    QListWidget *m_families;
    QListWidget *m_styles;
    QLineEdit *m_size;
    QListWidget *m_sizes;
    QCheckBox *m_strikeOut;
    QCheckBox *m_underline;
    QComboBox *m_colors;
    QComboBox *m_scripts;
    QLabel *m_sample;
    QString m_family;            // the face asked for, kept until another is chosen
    QFont m_styleLike;           // weight, slant and width a new face's style is matched to
    bool m_colorPicked = false;
};

} // namespace platform
