#include "platform/fontdialog.h"
#include "platform/colorbox.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

#include <climits>
#include <cstdlib>

namespace platform {

namespace {

// Texts of Qt's own font dialog, translated by its catalogue.
QString qtText(const char *text)
{
    return QCoreApplication::translate("QFontDialog", text);
}

// Texts of the dialog that Qt's catalogue has not (its font dialog has no
// colours): the platform's own, in Russian where the system's language is.
QString platformText(const char *text)
{
    static const struct {
        const char *english, *russian;
    } russian[] = {
        {"&Color", "&Цвет"},
        {"Black", "Черный"}, {"Maroon", "Бордовый"}, {"Green", "Зеленый"}, {"Olive", "Оливковый"},
        {"Navy", "Темно-синий"}, {"Purple", "Фиолетовый"}, {"Teal", "Сине-зеленый"}, {"Gray", "Серый"},
        {"Silver", "Серебристый"}, {"Red", "Красный"}, {"Lime", "Ярко-зеленый"}, {"Yellow", "Желтый"},
        {"Blue", "Синий"}, {"Fuchsia", "Фуксия"}, {"Aqua", "Голубой"}, {"White", "Белый"},
    };
    if (QLocale::system().language() == QLocale::Russian)
        for (const auto &entry : russian)
            if (qstrcmp(entry.english, text) == 0)
                return QString::fromUtf8(entry.russian);
    return QString::fromUtf8(text);
}

QString withoutAccessKey(QString text)
{
    return text.remove(QLatin1Char('&'));
}

// The largest size the sample draws at: beyond it only a corner of a glyph
// would show, and drawing it costs ever more.
constexpr int LargestSampleSize = 144;

QIcon swatch(const QColor &color)
{
    QPixmap p(12, 12);
    p.fill(color);
    QPainter painter(&p);
    painter.setPen(Qt::black);
    painter.drawRect(0, 0, 11, 11);
    return QIcon(p);
}

// Fonts carry no width a style could be matched by; their style names do.
bool isNarrowOrWide(const QString &style)
{
    for (const char *word : {"Condensed", "Narrow", "Compressed", "Expanded", "Extended", "Wide"})
        if (style.contains(QLatin1String(word), Qt::CaseInsensitive))
            return true;
    return false;
}

void selectText(QListWidget *list, const QString &text)
{
    const QList<QListWidgetItem *> found = list->findItems(text, Qt::MatchFixedString);
    if (found.isEmpty()) {
        list->setCurrentRow(-1);
        return;
    }
    list->setCurrentItem(found.first());
    list->scrollToItem(found.first());
}

} // namespace

FontDialog::FontDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(qtText("Select Font"));
    setSizeGripEnabled(false);
    createControls();
    createLayout();
    setCurrentFont(font());
}

void FontDialog::createControls()
{
    m_families = new QListWidget(this);
    m_families->addItems(QFontDatabase::families());
    m_styles = new QListWidget(this);
    m_size = new QLineEdit(this);
    m_size->setValidator(new QIntValidator(1, INT_MAX, m_size));   // no limits of its own
    m_sizes = new QListWidget(this);
    for (int points : QFontDatabase::standardSizes())
        m_sizes->addItem(QString::number(points));
    m_strikeOut = new QCheckBox(qtText("Stri&keout"), this);
    m_underline = new QCheckBox(qtText("&Underline"), this);
    m_colors = new QComboBox(this);
    for (const NamedColor &c : basicColors())
        m_colors->addItem(swatch(c.color), platformText(c.name.toUtf8().constData()), c.color);
    m_scripts = new QComboBox(this);
    m_sample = new QLabel(this);
    m_sample->setAlignment(Qt::AlignCenter);
    m_sample->setFixedSize(220, 60);
    m_sample->setFrameStyle(QFrame::Panel | QFrame::Sunken);

    connect(m_families, &QListWidget::currentTextChanged, this, &FontDialog::familyChosen);
    connect(m_styles, &QListWidget::currentTextChanged, this, [this](const QString &style) {
        m_styleLike = QFontDatabase::font(shownFamily(), style, 12);
        updateSample();
    });
    connect(m_size, &QLineEdit::textChanged, this, [this](const QString &text) {
        selectText(m_sizes, text);
        updateSample();
    });
    connect(m_sizes, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        m_size->setText(item->text());
    });
    connect(m_sizes, &QListWidget::currentTextChanged, this, [this](const QString &text) {
        if (!text.isEmpty() && m_sizes->hasFocus())
            m_size->setText(text);
    });
    connect(m_strikeOut, &QCheckBox::toggled, this, &FontDialog::updateSample);
    connect(m_underline, &QCheckBox::toggled, this, &FontDialog::updateSample);
    connect(m_colors, &QComboBox::activated, this, [this] {
        m_colorPicked = true;
        updateSample();
    });
    connect(m_scripts, &QComboBox::activated, this, &FontDialog::updateSample);
}

void FontDialog::createLayout()
{
    auto *grid = new QGridLayout;
    const auto label = [this, grid](const QString &text, QWidget *buddy, int row, int column) {
        auto *l = new QLabel(text, this);
        l->setBuddy(buddy);
        buddy->setAccessibleName(withoutAccessKey(text));
        grid->addWidget(l, row, column);
    };
    label(qtText("&Font"), m_families, 0, 0);
    label(qtText("Font st&yle"), m_styles, 0, 1);
    label(qtText("&Size"), m_size, 0, 2);
    grid->addWidget(m_families, 1, 0, 2, 1);
    grid->addWidget(m_styles, 1, 1, 2, 1);
    grid->addWidget(m_size, 1, 2);
    grid->addWidget(m_sizes, 2, 2);
    m_sizes->setAccessibleName(withoutAccessKey(qtText("&Size")));
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 2);
    grid->setColumnStretch(2, 1);

    auto *effects = new QGroupBox(qtText("Effects"), this);
    auto *effectsLayout = new QVBoxLayout(effects);
    effectsLayout->addWidget(m_strikeOut);
    effectsLayout->addWidget(m_underline);
    auto *colorLabel = new QLabel(platformText("&Color"), effects);
    colorLabel->setBuddy(m_colors);
    m_colors->setAccessibleName(withoutAccessKey(colorLabel->text()));
    effectsLayout->addWidget(colorLabel);
    effectsLayout->addWidget(m_colors);
    effectsLayout->addStretch();

    auto *sample = new QGroupBox(qtText("Sample"), this);
    auto *sampleLayout = new QVBoxLayout(sample);
    sampleLayout->addWidget(m_sample);
    auto *scriptLabel = new QLabel(qtText("Wr&iting System"), sample);
    scriptLabel->setBuddy(m_scripts);
    m_scripts->setAccessibleName(withoutAccessKey(scriptLabel->text()));
    sampleLayout->addWidget(scriptLabel);
    sampleLayout->addWidget(m_scripts);

    grid->addWidget(effects, 3, 0);
    grid->addWidget(sample, 3, 1, 1, 2);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(buttons);
}

void FontDialog::setCurrentFont(const QFont &font)
{
    const QSignalBlocker quiet(m_families);
    m_family = font.family();
    const QString shown = QFontInfo(font).family();
    selectText(m_families, m_families->findItems(m_family, Qt::MatchFixedString).isEmpty() ? shown : m_family);
    m_styleLike = font;
    updateStyles(QFontDatabase::styleString(font));
    m_size->setText(QString::number(font.pointSize() > 0 ? font.pointSize() : qRound(font.pointSizeF())));
    m_strikeOut->setChecked(font.strikeOut());
    m_underline->setChecked(font.underline());
    const QColor text = QApplication::palette().color(QPalette::Text);
    m_colors->setCurrentIndex(m_colors->findData(text));
    m_colorPicked = false;
    updateScripts();
    updateSample();
}

// The face the lists show: the one asked for, or the one put in its place.
QString FontDialog::shownFamily() const
{
    return m_families->currentItem() ? m_families->currentItem()->text() : m_family;
}

void FontDialog::familyChosen()
{
    if (m_families->currentItem())
        m_family = m_families->currentItem()->text();
    updateStyles(m_styles->currentItem() ? m_styles->currentItem()->text() : QString());
    updateScripts();
    updateSample();
}

// The styles of the face. The one wanted stays chosen where the face has
// it; else the closest in slant, width and weight (bold for bold, a plain
// upright one for regular: "Book" rather than "Oblique" or "ExtraLight").
void FontDialog::updateStyles(const QString &wanted)
{
    const QString face = shownFamily();
    const QFont &want = m_styleLike;
    const QSignalBlocker quiet(m_styles);
    m_styles->clear();
    const QStringList styles = QFontDatabase::styles(face);
    m_styles->addItems(styles);
    int row = int(styles.indexOf(wanted));
    if (row < 0) {
        int best = INT_MAX;
        for (int i = 0; i < int(styles.size()); ++i) {
            const QFont f = QFontDatabase::font(face, styles[i], 12);
            const int distance = (f.style() != want.style() ? 10000 : 0) + std::abs(f.weight() - want.weight())
                + (isNarrowOrWide(styles[i]) != isNarrowOrWide(wanted) ? 1000 : 0);
            if (distance < best) {
                best = distance;
                row = i;
            }
        }
    }
    m_styles->setCurrentRow(styles.isEmpty() ? -1 : std::max(row, 0));
}

// The scripts the face covers; the one chosen stays where the face has it.
void FontDialog::updateScripts()
{
    const QString face = shownFamily();
    const QVariant chosen = m_scripts->currentData();
    m_scripts->clear();
    for (QFontDatabase::WritingSystem ws : QFontDatabase::writingSystems(face))
        if (ws != QFontDatabase::Any)
            m_scripts->addItem(QFontDatabase::writingSystemName(ws), int(ws));
    const int keep = m_scripts->findData(chosen);
    m_scripts->setCurrentIndex(keep >= 0 ? keep : 0);
}

QFont FontDialog::currentFont() const
{
    QFont f(m_family);
    const QString face = shownFamily();
    const QString style = m_styles->currentItem() ? m_styles->currentItem()->text() : QString();
    if (!style.isEmpty()) {
        const QFont styled = QFontDatabase::font(face, style, 12);
        f.setBold(styled.bold());
        f.setItalic(styled.style() != QFont::StyleNormal);
    }
    bool ok = false;
    const int points = m_size->text().toInt(&ok);
    if (ok && points > 0)
        f.setPointSize(points);
    f.setStrikeOut(m_strikeOut->isChecked());
    f.setUnderline(m_underline->isChecked());
    return f;
}

QColor FontDialog::selectedColor() const
{
    return m_colorPicked ? m_colors->currentData().value<QColor>() : QColor();
}

void FontDialog::updateSample()
{
    QFont f = currentFont();
    if (f.pointSize() > LargestSampleSize)
        f.setPointSize(LargestSampleSize);
    m_sample->setFont(f);
    QPalette p = m_sample->palette();
    const QColor picked = m_colors->currentData().value<QColor>();
    p.setColor(QPalette::WindowText, m_colorPicked && picked.isValid() ? picked
                                                                       : QApplication::palette().color(QPalette::Text));
    m_sample->setPalette(p);
    const QVariant script = m_scripts->currentData();
    const QString text = script.isValid()
        ? QFontDatabase::writingSystemSample(QFontDatabase::WritingSystem(script.toInt()))
        : QStringLiteral("AaBbYyZz");
    m_sample->setText(text);
}

} // namespace platform
