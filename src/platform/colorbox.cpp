#include "platform/colorbox.h"

#include <QApplication>
#include <QListView>
#include <QPainter>
#include <QProxyStyle>
#include <QStyledItemDelegate>
#include <QStylePainter>

namespace platform {

namespace {

// Where an entry's colour comes from.
enum class Source { Fixed, Palette, Automatic };

struct Entry {
    const char *name;
    Source source;
    QRgb rgb;                       // Fixed
    QPalette::ColorGroup group;     // Palette
    QPalette::ColorRole role;       // Palette
};

constexpr Entry fixed(const char *name, int r, int g, int b)
{
    return {name, Source::Fixed, qRgb(r, g, b), QPalette::Active, QPalette::NoRole};
}

constexpr Entry system(const char *name, QPalette::ColorRole role, QPalette::ColorGroup group = QPalette::Active)
{
    return {name, Source::Palette, 0, group, role};
}

// The system colours name elements of a desktop that the Qt palette describes
// with its own roles; each stands for the role that paints the same thing.
const Entry entries[] = {
    fixed("clBlack", 0, 0, 0),
    fixed("clMaroon", 128, 0, 0),
    fixed("clGreen", 0, 128, 0),
    fixed("clOlive", 128, 128, 0),
    fixed("clNavy", 0, 0, 128),
    fixed("clPurple", 128, 0, 128),
    fixed("clTeal", 0, 128, 128),
    fixed("clGray", 128, 128, 128),
    fixed("clSilver", 192, 192, 192),
    fixed("clRed", 255, 0, 0),
    fixed("clLime", 0, 255, 0),
    fixed("clYellow", 255, 255, 0),
    fixed("clBlue", 0, 0, 255),
    fixed("clFuchsia", 255, 0, 255),
    fixed("clAqua", 0, 255, 255),
    fixed("clWhite", 255, 255, 255),
    fixed("clMoneyGreen", 192, 220, 192),
    fixed("clSkyBlue", 166, 202, 240),
    fixed("clCream", 255, 251, 240),
    fixed("clMedGray", 160, 160, 164),
    system("clActiveBorder", QPalette::Window),                         // frame of the active window
    system("clActiveCaption", QPalette::Highlight),                     // title bar of the active window
    system("clAppWorkSpace", QPalette::Dark),                           // MDI area behind the documents
    system("clBackground", QPalette::Dark),                             // desktop
    system("clBtnFace", QPalette::Button),
    system("clBtnHighlight", QPalette::Light),
    system("clBtnShadow", QPalette::Dark),
    system("clBtnText", QPalette::ButtonText),
    system("clCaptionText", QPalette::HighlightedText),                 // text on the active title bar
    system("clGradientActiveCaption", QPalette::Highlight),
    system("clGradientInactiveCaption", QPalette::Highlight, QPalette::Inactive),
    system("clGrayText", QPalette::Text, QPalette::Disabled),
    system("clHighlight", QPalette::Highlight),
    system("clHighlightText", QPalette::HighlightedText),
    system("clInactiveBorder", QPalette::Window, QPalette::Inactive),
    system("clInactiveCaption", QPalette::Highlight, QPalette::Inactive),
    system("clInactiveCaptionText", QPalette::HighlightedText, QPalette::Inactive),
    system("clInfoBk", QPalette::ToolTipBase),
    system("clInfoText", QPalette::ToolTipText),
    system("clMenu", QPalette::Window),                                 // Qt menus paint with Window
    system("clMenuText", QPalette::WindowText),
    system("clScrollBar", QPalette::Mid),                               // scroll-bar groove
    system("cl3DDkShadow", QPalette::Shadow),
    system("cl3DLight", QPalette::Midlight),
    system("clWindow", QPalette::Base),                                 // background of text fields
    system("clWindowFrame", QPalette::Shadow),                          // thin frame around windows
    {"clWindowText", Source::Automatic, 0, QPalette::Active, QPalette::WindowText},
};

constexpr int EntryCount = int(sizeof entries / sizeof entries[0]);
static_assert(EntryCount == 47);

// The colour a swatch shows: for the automatic colour, what it stands for.
QColor swatchColor(int index)
{
    if (index < 0 || index >= EntryCount)
        return QColor();
    const Entry &e = entries[index];
    if (e.source == Source::Fixed)
        return QColor(e.rgb);
    return QApplication::palette().color(e.group, e.role);
}

// A square swatch with a dark frame, then the name, inside `rect`.
void paintEntry(QPainter *p, const QRect &rect, int index, const QColor &textColor)
{
    if (index < 0 || index >= EntryCount)
        return;
    const int side = qMax(rect.height() - 4, 4);
    const QRect swatch(rect.left() + 2, rect.top() + (rect.height() - side) / 2, side, side);
    p->save();
    p->setPen(Qt::black);
    p->setBrush(swatchColor(index));
    p->drawRect(swatch.adjusted(0, 0, -1, -1));
    p->setPen(textColor);
    const QRect text = rect.adjusted(swatch.width() + 6, 0, 0, 0);
    p->drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                QString::fromLatin1(entries[index].name));
    p->restore();
}

class SwatchDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        opt.text.clear();
        const QWidget *widget = option.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, p, widget);   // background and selection
        const bool selected = option.state & QStyle::State_Selected;
        paintEntry(p, option.rect, index.row(),
                   option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return QSize(QStyledItemDelegate::sizeHint(option, index).width() + 20, 16);
    }
};

// The list of the drop-down. The keyboard search of item views uses the
// application's key interval; this list uses its own.
class SearchList : public QListView {
public:
    using QListView::QListView;

    void keyboardSearch(const QString &search) override
    {
        const int saved = QApplication::keyboardInputInterval();
        QApplication::setKeyboardInputInterval(ColorBox::SearchIntervalMs);
        QListView::keyboardSearch(search);
        QApplication::setKeyboardInputInterval(saved);
    }
};

// Styles that drop the list down as a menu show every entry at once; this one
// keeps the scrolling list of eight.
class ScrollingListStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == QStyle::SH_ComboBox_Popup)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

ColorBox::ColorBox(QWidget *parent)
    : QComboBox(parent)
{
    auto *style = new ScrollingListStyle;
    style->setParent(this);
    setStyle(style);
    setView(new SearchList(this));
    setItemDelegate(new SwatchDelegate(this));
    setEditable(false);
    setMaxVisibleItems(8);
    setFixedSize(38, 22);
    for (const Entry &e : entries)
        addItem(QString::fromLatin1(e.name));
    setCurrentIndex(0);

    // The user's inputs (key, wheel, opening the list) clear the flag, a change
    // of entry sets it, and the activation that follows the input reports the
    // choice only where the entry did change: clicking the current entry again
    // is no choice, and the program's selections are never activations.
    connect(this, &QComboBox::currentIndexChanged, this, [this] { m_indexChanged = true; });
    connect(this, &QComboBox::activated, this, [this](int index) {
        if (!m_indexChanged)
            return;
        m_indexChanged = false;
        emit colorChosen(color(index));
    });
}

QList<NamedColor> basicColors()
{
    constexpr int BasicCount = 16;
    QList<NamedColor> out;
    for (int i = 0; i < BasicCount; ++i)
        out.append({QString::fromLatin1(entries[i].name).mid(2), QColor::fromRgb(entries[i].rgb)});
    return out;
}

QColor ColorBox::color(int index) const
{
    if (index < 0 || index >= EntryCount || entries[index].source == Source::Automatic)
        return QColor();
    return swatchColor(index);
}

void ColorBox::showPopup()
{
    m_indexChanged = false;
    QComboBox::showPopup();
}

void ColorBox::keyPressEvent(QKeyEvent *event)
{
    m_indexChanged = false;
    QComboBox::keyPressEvent(event);
}

void ColorBox::wheelEvent(QWheelEvent *event)
{
    m_indexChanged = false;
    QComboBox::wheelEvent(event);
}

void ColorBox::paintEvent(QPaintEvent *)
{
    QStylePainter p(this);
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    opt.currentText.clear();
    opt.currentIcon = QIcon();
    p.drawComplexControl(QStyle::CC_ComboBox, opt);
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
    p.setClipRect(field);
    paintEntry(&p, field, currentIndex(), palette().color(QPalette::ButtonText));
}

} // namespace platform
