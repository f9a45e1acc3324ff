// The current printer, the two printer dialogs and the page loop.
//
// A document is printed from a deep copy laid out on the printer itself: the
// copy's page is the printer's printable area in device pixels and its own
// margin is zero, so the text fills the printable area exactly. Each page of
// that layout is drawn through the layout, and the event loop runs between
// pages, so the user can go on working (and even close the window whose
// document is being printed) while the job is sent.
#include "platform/printing.h"
#include "platform/paragraphborders.h"
#include "platform/error.h"
#include "platform/listlabels.h"
#include "platform/notes.h"
#include "platform/textobjects.h"
#include "platform/wholefile.h"
#include "rtf/listlabels.h"
#include "rtf/safedocument.h"

#include <QAbstractButton>
#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QPainter>
#include <QPageSize>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFragment>
#include <QTextFrame>
#include <QHash>
#include <QUrl>

#include <dlfcn.h>
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>

// The resolution Qt's layout takes document units in (QtGui's own).
Q_GUI_EXPORT int qt_defaultDpiX();

namespace platform {
namespace {

const char *const noDefaultPrinter = "There is no default printer currently selected";
const char *const printerNotValid = "Printer selected is not valid";
const char *const printingInProgress = "Printing in progress";

// True while a job is being sent; the event loop runs then, so the commands
// that use the printer may be asked for again.
bool jobRunning = false;

class JobGuard {
public:
    JobGuard()
    {
        if (jobRunning)
            throw Error(QString::fromLatin1(printingInProgress));
        jobRunning = true;
    }
    ~JobGuard() { jobRunning = false; }
    JobGuard(const JobGuard &) = delete;
    JobGuard &operator=(const JobGuard &) = delete;
};

QPrinter *thePrinter = nullptr;

void deletePrinter()
{
    delete thePrinter;
    thePrinter = nullptr;
}

// The program-wide printer, opened on the system's default printer the first
// time it is needed. A printer that has gone from the system (the print
// server was stopped, the queue deleted) is replaced by the default again.
QPrinter &currentPrinter()
{
    if (thePrinter && !QPrinterInfo::printerInfo(thePrinter->printerName()).isNull())
        return *thePrinter;
    const QPrinterInfo system = QPrinterInfo::defaultPrinter();
    if (system.isNull())
        throw Error(QString::fromLatin1(noDefaultPrinter));
    if (!thePrinter) {
        thePrinter = new QPrinter(system, QPrinter::HighResolution);
        qAddPostRoutine(deletePrinter);
    } else {
        thePrinter->setPrinterName(system.printerName());
    }
    // Our page is the printable area: no margins beyond what the device
    // itself cannot print on.
    thePrinter->setFullPage(false);
    thePrinter->setPageMargins(thePrinter->pageLayout().minimumMargins(),
                               thePrinter->pageLayout().units());
    return *thePrinter;
}

// A copy of `source` that owns everything it draws: the text and formats,
// the document's own settings, and the pictures the source holds. The copy
// is a SafeDocument, so a picture name it has no data for is never looked up
// as a file while printing.
std::unique_ptr<QTextDocument> copyForPrinting(const QTextDocument &source)
{
    auto copy = std::make_unique<rtf::SafeDocument>();
    copy->setDefaultFont(source.defaultFont());
    copy->setIndentWidth(source.indentWidth());
    copy->setDefaultTextOption(source.defaultTextOption());
    copy->setUseDesignMetrics(source.useDesignMetrics());
    copy->setMetaInformation(QTextDocument::DocumentTitle,
                             source.metaInformation(QTextDocument::DocumentTitle));
    // The pictures first: the copy covers a picture it holds no data for
    // with a placeholder as soon as the picture arrives.
    for (QTextBlock block = source.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (!format.isImageFormat())
                continue;
            const QUrl name(format.toImageFormat().name());
            const QVariant picture = source.resource(QTextDocument::ImageResource, name);
            if (picture.isValid() && !copy->resource(QTextDocument::ImageResource, name).isValid())
                copy->addResource(QTextDocument::ImageResource, name, picture);
        }
    }
    QTextCursor cursor(copy.get());
    if (source.isEmpty()) {
        const QTextCursor first(const_cast<QTextDocument *>(&source));
        cursor.setBlockFormat(first.blockFormat());
        cursor.setBlockCharFormat(first.blockCharFormat());
    } else {
        cursor.insertFragment(QTextDocumentFragment(&source));
    }
    copy->rootFrame()->setFrameFormat(source.rootFrame()->frameFormat());
    return copy;
}

// Qt hands a finished job to CUPS when the painter ends, and says nothing if
// the server turned it down (it went away, the queue was deleted). libcups,
// loaded by Qt's print support, keeps the status of that last request.
bool printServerRefusedJob()
{
    void *cups = ::dlopen("libcups.so.2", RTLD_LAZY | RTLD_NOLOAD);
    if (!cups)
        return false;
    using LastError = int (*)();
    const auto lastError = reinterpret_cast<LastError>(::dlsym(cups, "cupsLastError"));
    const bool refused = lastError && lastError() >= 0x0400;   // IPP client and server errors
    ::dlclose(cups);
    return refused;
}

// Qt's layout scales fonts, pictures, tables, tab stops, line heights and
// the space above and below paragraphs to the paint device, but takes a
// paragraph's left and right margins and first-line indent as device pixels:
// on paper they would shrink to a tenth. The copy's are scaled as the rest is.
void scaleParagraphs(QTextDocument &doc, qreal scale)
{
    QHash<int, QTextFormat> scaled;   // by the format's index; invalid where nothing changes
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        const int index = block.blockFormatIndex();
        auto it = scaled.find(index);
        if (it == scaled.end()) {
            QTextBlockFormat f = block.blockFormat();
            bool any = false;
            for (const int property : {int(QTextFormat::BlockLeftMargin), int(QTextFormat::BlockRightMargin),
                                       int(QTextFormat::TextIndent), rtf::ListLabelIndentProperty}) {
                if (f.hasProperty(property)) {
                    f.setProperty(property, f.doubleProperty(property) * scale);
                    any = true;
                }
            }
            it = scaled.insert(index, any ? QTextFormat(f) : QTextFormat());
        }
        if (it->isValid())
            QTextCursor(block).setBlockFormat(it->toBlockFormat());
    }
}

// A first line the file starts left of the text's edge, into the page's
// margin, starts at the edge of the printable area, so that none of it is
// cut off (the page has no margins of the program's own).
void keepFirstLinesOnPage(QTextDocument &doc)
{
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        QTextBlockFormat f = block.blockFormat();
        const qreal left = f.leftMargin() + f.indent() * doc.indentWidth();
        if (left + f.textIndent() >= 0 || block.textDirection() == Qt::RightToLeft)
            continue;
        f.setTextIndent(-left);
        QTextCursor(block).setBlockFormat(f);
    }
}

// Qt's layout at a printer's resolution draws no small capitals at all (the
// run is laid out, nothing is painted). The copy spells them as the screen
// shows them: its small letters as capitals at Qt's small-caps size (70 %),
// the rest as it is.
void spellSmallCaps(QTextDocument &doc)
{
    struct Run {
        int start, length;
        QTextCharFormat format;
    };
    QVector<Run> runs;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (f.charFormat().fontCapitalization() == QFont::SmallCaps && !f.charFormat().isImageFormat())
                runs.append({f.position(), f.length(), f.charFormat()});
        }
    }
    QTextCursor cursor(&doc);
    for (const Run &run : runs) {
        QTextCharFormat capitals = run.format;
        capitals.setFontCapitalization(QFont::MixedCase);
        const qreal size = run.format.fontPointSize() > 0 ? run.format.fontPointSize() : doc.defaultFont().pointSizeF();
        QTextCharFormat small = capitals;
        small.setFontPointSize(size * 0.7);
        cursor.setPosition(run.start);
        cursor.setPosition(run.start + run.length, QTextCursor::KeepAnchor);
        const QString text = cursor.selectedText();
        // One letter for one: the positions of the rest of the text stay.
        for (int i = 0; i < text.size();) {
            const bool lower = text.at(i).isLower();
            int j = i + 1;
            while (j < text.size() && text.at(j).isLower() == lower)
                ++j;
            cursor.setPosition(run.start + i);
            cursor.setPosition(run.start + j, QTextCursor::KeepAnchor);
            if (lower) {
                QString upper = text.mid(i, j - i);
                for (QChar &c : upper)
                    c = c.toUpper();
                cursor.insertText(upper, small);
            } else {
                cursor.setCharFormat(capitals);
            }
            i = j;
        }
    }
}

// The number of pages up to the last one that shows something: empty
// paragraphs (and a page break before them) after the last text, table or
// picture start no page of their own, as the layout would give them.
int pagesWithContent(QTextDocument &doc, qreal pageHeight)
{
    QAbstractTextDocumentLayout *layout = doc.documentLayout();
    const int laidOut = layout->pageCount();   // lays the whole document out
    qreal bottom = 0;
    for (QTextFrame *frame : doc.rootFrame()->childFrames())
        bottom = std::max(bottom, layout->frameBoundingRect(frame).bottom());
    for (QTextBlock block = doc.lastBlock(); block.isValid(); block = block.previous()) {
        if (block.text().trimmed().isEmpty())
            continue;
        const QRectF box = layout->blockBoundingRect(block);
        if (block.layout()->lineCount() == 0)
            continue;
        const QTextLine last = block.layout()->lineAt(block.layout()->lineCount() - 1);
        bottom = std::max(bottom, box.top() + last.rect().bottom());
        break;
    }
    const int pages = int(std::ceil((bottom - 0.5) / pageHeight));
    return std::clamp(pages, 1, std::max(1, laidOut));
}

void drawPage(QPainter &painter, QTextDocument &doc, const QRectF &page, rtf::ListNumbering *numbering)
{
    painter.save();
    painter.translate(0, -page.top());
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = page;
    // Ink on paper: text without a colour of its own is black, whatever the
    // screen's palette says.
    context.palette.setColor(QPalette::Text, Qt::black);
    painter.setClipRect(page);
    doc.documentLayout()->draw(&painter, context);
    drawParagraphBorders(&painter, doc, page, Qt::black);   // Qt's layout draws none
    if (numbering)
        drawListLabels(&painter, doc, page, Qt::black, numbering);
    painter.restore();
}

// Lays a copy of `source` out in pages of `area` device pixels on `device`
// and draws each page. False where the device refused a page or the end of
// the job; `abortJob` is called where it refused a new page.
bool drawPages(QPagedPaintDevice &device, const QTextDocument &source, const QSizeF &area,
               const std::function<void()> &abortJob)
{
    const std::unique_ptr<QTextDocument> doc = copyForPrinting(source);
    appendNotes(*doc);
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    registerTextObjects(doc->documentLayout());
    doc->documentLayout()->setPaintDevice(&device);
    doc->setDocumentMargin(0);
    // Qt's layout draws no labels for numbered items: they are drawn over
    // each page, the text placed after them.
    std::optional<rtf::ListNumbering> numbering;
    if (placeListText(*doc))
        numbering.emplace(doc.get());
    scaleParagraphs(*doc, device.logicalDpiX() / qreal(qt_defaultDpiX()));
    spellSmallCaps(*doc);
    keepFirstLinesOnPage(*doc);
    doc->setPageSize(area);

    // The layout has split the text into pages of exactly `area`; each step
    // moves one page height down, so the loop always ends, even where a
    // picture taller than a page overflows its page.
    const int pages = pagesWithContent(*doc, area.height());
    for (int index = 0; index < pages; ++index) {
        if (index > 0 && !device.newPage()) {
            abortJob();
            return false;
        }
        drawPage(painter, *doc, QRectF(QPointF(0, index * area.height()), area), numbering ? &*numbering : nullptr);
        QCoreApplication::processEvents();
    }
    return painter.end();
}

// Prints `source` as one job on `printer`, whose paint rect (the printable
// area, or the page less its margins) is the page.
void printDocument(QPrinter &printer, const QTextDocument &source, const QString &title,
                   const QString &failure)
{
    printer.setDocName(title);
    if (!printer.isValid())
        throw Error(failure);
    const QSizeF area = printer.pageRect(QPrinter::DevicePixel).size();
    if (area.width() < 1 || area.height() < 1)
        throw Error(failure);
    if (!drawPages(printer, source, area, [&printer] { printer.abort(); }))
        throw Error(failure);
    if (printer.outputFormat() == QPrinter::NativeFormat && printServerRefusedJob())
        throw Error(failure);
}

} // namespace

void printWithDialog(QWidget *parent, const QTextDocument &doc, const QString &title)
{
    if (jobRunning)
        throw Error(QString::fromLatin1(printingInProgress));
    QPrinter &printer = currentPrinter();
    {
        QPrintDialog dialog(&printer, parent);
        // The whole document is the only range; copies and collation stay.
        dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
        dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
        dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
        dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
        dialog.setOption(QAbstractPrintDialog::PrintCollateCopies, true);
        dialog.setOption(QAbstractPrintDialog::PrintShowPageSize, true);
        if (dialog.exec() != QDialog::Accepted)
            return;
    }
    printer.setPrintRange(QPrinter::AllPages);
    JobGuard guard;
    printDocument(printer, doc, title, QString::fromLatin1(printerNotValid));
}

void printerSetup(QWidget *parent)
{
    if (jobRunning)
        throw Error(QString::fromLatin1(printingInProgress));
    QPrinter &printer = currentPrinter();
    // The platform's print dialog in set-up mode: printer, its properties
    // (paper, orientation) and nothing of a job.
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("Print Setup"));
    dialog.setOptions(QAbstractPrintDialog::PrintShowPageSize);
    if (auto *buttons = dialog.findChild<QDialogButtonBox *>()) {
        for (QAbstractButton *button : buttons->buttons()) {
            if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole)
                button->setText(QStringLiteral("OK"));
        }
    }
    dialog.exec();
}

QByteArray pdfOf(const QTextDocument &doc, const QString &title)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        // The resolution a high-resolution QPrinter prints a PDF at.
        QPdfWriter writer(&buffer);
        writer.setResolution(1200);
        writer.setTitle(title);
        // A PDF page is printable to its edges; the page is the whole A4 sheet.
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
        const QSizeF area = writer.pageLayout().paintRectPixels(writer.resolution()).size();
        if (!drawPages(writer, doc, area, [] {}))
            throw Error(QStringLiteral("Cannot print the document as PDF"));
    }
    return buffer.data();
}

void printToPdf(const QTextDocument &doc, const QString &path, const QString &title)
{
    try {
        writeWholeFile(path, pdfOf(doc, title));
    } catch (const Error &) {
        throw Error(QStringLiteral("Cannot create file %1").arg(path));
    }
}

} // namespace platform
