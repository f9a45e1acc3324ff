#include "Unit2.h"

#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

#include "platform/command.h"
#include "platform/panel.h"
#include "platform/resources.h"
#include "platform/texture.h"

// Who made the program and how to reach them: the About window's only
// changeable facts, kept here together.
static const QString AuthorName = QStringLiteral("Команда Pelinor");
static const QString WebSite = QStringLiteral("https://pelinor.example.org");
static const QString EMail = QStringLiteral("team@pelinor.example.org");
static const QString RightsNotice = QStringLiteral("© 2026 Команда Pelinor. Все права защищены.");

// Where the window always appears on the screen.
static const QPoint DesignPosition(204, 128);
// The space a label keeps from the window's right edge.
static const int RightMargin = 4;

TForm2 *Form2 = nullptr;

TForm2::TForm2(QWidget *parent) : QDialog(parent)
{
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(QStringLiteral("About"));
    setModal(true);
    setFixedSize(255, 256);
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));

    platform::Picture **images[] = {&Image1, &Image2, &Image3, &Image4};
    const QPoint places[] = {{0, 0}, {128, 0}, {0, 128}, {128, 128}};
    for (int i = 0; i < 4; ++i) {
        *images[i] = new platform::Picture(this);
        (*images[i])->setObjectName(QStringLiteral("Image%1").arg(i + 1));
        (*images[i])->setGeometry(QRect(places[i], QSize(129, 129)));
    }

    QFont bold = font();
    bold.setBold(true);
    QFont title = bold;
    title.setPixelSize(24);
    QFont link = bold;
    link.setPixelSize(15);
    link.setUnderline(true);
    const QColor grey(0x80, 0x80, 0x80);
    const QColor navy(0x00, 0x00, 0x80);

    Label1 = createLabel("Label1", 32, 8, QStringLiteral("О Pelinor 6"), title, grey);
    Bevel1 = createRule("Bevel1", QRect(8, 48, 233, 1));
    Label2 = createLabel("Label2", 56, 56, QStringLiteral("Автор: ") + AuthorName, bold);
    Bevel2 = createRule("Bevel2", QRect(8, 72, 225, 1));
    Label3 = createLabel("Label3", 104, 80, QStringLiteral("Связь"), bold);
    Label4 = createLabel("Label4", 24, 104, QStringLiteral("Сайт: ") + WebSite, link, navy);
    Label5 = createLabel("Label5", 40, 128, QStringLiteral("E-mail: ") + EMail, link, navy);
    Bevel3 = createRule("Bevel3", QRect(16, 152, 209, 1));
    Label6 = createLabel("Label6", 40, 152,
                         QStringLiteral("Последняя и финальная версия текстового редактора Pelinor. "
                                        "Понимает форматы DOC , RTF, TXT. ")
                             + RightsNotice,
                         font());
    Label6->setWordWrap(true);
    Label6->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label6->setGeometry(40, 152, 201, 73);

    BitBtn1 = new QPushButton(QStringLiteral("&Выход"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(160, 224, 75, 25);
    BitBtn1->setIconSize(QSize(16, 16));
    BitBtn1->setDefault(true);
    BitBtn1->setFocus();
    connect(BitBtn1, &QPushButton::clicked, this, platform::command([this] { BitBtn1Click(); }));
}

// What needs the fonts' metrics or decoded pictures: sizing the labels to
// their text loads three bold faces and shapes every line, and the texture
// and the button's picture must be decoded. The window is created hidden at
// start-up and most runs never show it, so this waits for its polish, which
// showing it does first (or ensurePolished(), for whoever needs its layout
// beforehand); until then nothing of it is visible.
void TForm2::completeContents()
{
    if (m_completed)
        return;
    m_completed = true;
    platform::ensureResources();
    const QImage &texture = platform::texture();
    for (platform::Picture *image : {Image1, Image2, Image3, Image4})
        image->setImage(texture);
    for (QLabel *label : {Label1, Label2, Label3, Label4, Label5}) {
        label->adjustSize();
        fitWithinWindow(label);
    }
    BitBtn1->setIcon(QIcon(QStringLiteral(":/buttons/close-door.svg")));
}

bool TForm2::event(QEvent *event)
{
    // Qt asks every new widget to polish itself once the event loop runs,
    // which would do all of the above during start-up for a window nobody
    // has asked to see.
    if (event->type() == QEvent::PolishRequest && isHidden())
        return true;
    const bool handled = QDialog::event(event);
    if (event->type() == QEvent::Polish)
        completeContents();
    return handled;
}

QLabel *TForm2::createLabel(const char *name, int left, int top, const QString &text, const QFont &font,
                            const QColor &colour)
{
    auto *label = new QLabel(text, this);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->setFont(font);
    if (colour.isValid()) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, colour);
        label->setPalette(palette);
    }
    label->move(left, top);
    return label;
}

// Our stand-in for "MS Sans Serif" is wider than the original face, so a
// label that sizes itself to its text could run past the window's right
// edge; such a label is condensed until it fits rather than cut off.
void TForm2::fitWithinWindow(QLabel *label)
{
    const int available = width() - RightMargin - label->x();
    for (int tries = 0; tries < 4 && label->width() > available; ++tries) {
        QFont font = label->font();
        const int stretch = font.stretch() > 0 ? font.stretch() : 100;
        font.setStretch(std::max(50, stretch * available / label->width()));
        label->setFont(font);
        label->adjustSize();
    }
}

platform::Rule *TForm2::createRule(const char *name, const QRect &place)
{
    auto *rule = new platform::Rule(this);
    rule->setObjectName(QLatin1String(name));
    rule->setGeometry(place);
    return rule;
}

void TForm2::setVisible(bool visible)
{
    // Always the same place on the screen, wherever the calling window is.
    if (visible)
        move(DesignPosition);
    QDialog::setVisible(visible);
}

void TForm2::keyPressEvent(QKeyEvent *event)
{
    // Esc does not close the window: only the button does.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TForm2::BitBtn1Click()
{
    reject();
}
