// The About window: one hidden instance, shown modally from a document
// window's Help menu.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace platform {
class Picture;
class Rule;
}

class TForm2 : public QDialog {
    Q_OBJECT
public:
    explicit TForm2(QWidget *parent = nullptr);

    void setVisible(bool visible) override;

    platform::Picture *Image1;
    platform::Picture *Image2;
    platform::Picture *Image3;
    platform::Picture *Image4;
    QLabel *Label1;
    platform::Rule *Bevel1;
    QLabel *Label2;
    platform::Rule *Bevel2;
    QLabel *Label3;
    QLabel *Label4;
    QLabel *Label5;
    platform::Rule *Bevel3;
    QLabel *Label6;
    QPushButton *BitBtn1;

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private slots:
    void BitBtn1Click();

private:
    QLabel *createLabel(const char *name, int left, int top, const QString &text, const QFont &font,
                        const QColor &colour = QColor());
    void fitWithinWindow(QLabel *label);
    platform::Rule *createRule(const char *name, const QRect &place);
    void completeContents();

    bool m_completed = false;
};

extern TForm2 *Form2;
