#include "platform/resources.h"

#include <QApplication>
#include <QIconEngine>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>
#include <QSvgRenderer>

#include <functional>
#include <map>
#include <memory>
#include <utility>

// Outside any namespace, as Q_INIT_RESOURCE requires.
static void registerPelinorResources()
{
    Q_INIT_RESOURCE(pelinor);
}

namespace platform {

void ensureResources()
{
    static const bool registered = (registerPelinorResources(), true);
    Q_UNUSED(registered);
}

namespace {

// Reads a PNG file. Told the format and forbidden to guess, the reader uses
// Qt's own PNG decoder without first loading every image-format plugin to
// ask whether it reads PNG too.
QImage readPng(const QString &path)
{
    ensureResources();
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

// An icon made by `make` the first time it is drawn or measured; every
// question is then put to that icon.
class DeferredIconEngine : public QIconEngine {
public:
    explicit DeferredIconEngine(std::function<QIcon()> make)
        : m_made(std::make_shared<Made>(Made{std::move(make), {}}))
    {
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().pixmap(size, 1.0, mode, state);
    }

    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        if (scale <= 1.0)
            return pixmap(size, mode, state);
        return icon().pixmap(size / scale, scale, mode, state);
    }

    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().actualSize(size, mode, state);
    }

    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return icon().availableSizes(mode, state);
    }

    QString iconName() override { return icon().name(); }
    bool isNull() override { return icon().isNull(); }
    QString key() const override { return QStringLiteral("deferred"); }
    QIconEngine *clone() const override { return new DeferredIconEngine(*this); }

private:
    // Shared by the copies, so the icon is made once.
    struct Made {
        std::function<QIcon()> make;
        QIcon icon;
    };

    const QIcon &icon()
    {
        if (m_made->make)
            m_made->icon = std::exchange(m_made->make, nullptr)();
        return m_made->icon;
    }

    std::shared_ptr<Made> m_made;
};

// The program icon: the hand-drawn 32-pixel picture at 32 by 32, the scalable
// drawing rendered at every other size, and the style's own look of the
// drawing for the disabled, active and selected modes. Nothing is read or rendered before a
// size is asked for; Qt's SVG icon plugin would first be looked for among the
// installed plugins, parse the drawing at once and decode the picture after
// loading every image-format plugin to probe it, all during start-up, while
// the window icon may not be drawn until much later.
class ProgramIconEngine : public QIconEngine {
public:
    ProgramIconEngine() : m_pictures(std::make_shared<Pictures>()) {}

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State) override
    {
        return m_pictures->at(size, mode);
    }

    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        // The drawing is square and scales to any size.
        const int side = qMin(size.width(), size.height());
        return side > 0 ? QSize(side, side) : QSize();
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        QSize size = rect.size();
        if (painter->device())
            size *= painter->device()->devicePixelRatio();
        painter->drawPixmap(rect, pixmap(size, mode, state));
    }

    QIconEngine *clone() const override { return new ProgramIconEngine(*this); }
    QString key() const override { return QStringLiteral("pelinor"); }

private:
    // Shared by the copies of the icon, so each size is made once.
    struct Pictures {
        QPixmap at(const QSize &size, QIcon::Mode mode)
        {
            const QSize square = QSize(1, 1).scaled(size, Qt::KeepAspectRatio);
            if (square.isEmpty())
                return {};
            auto found = made.find({square.width(), mode});
            if (found != made.end())
                return found->second;
            QPixmap pm = mode == QIcon::Normal ? normal(square) : styled(rendered(square), mode);
            made.emplace(std::make_pair(square.width(), mode), pm);
            return pm;
        }

        QPixmap normal(const QSize &size)
        {
            if (size == QSize(32, 32)) {
                const QImage drawn = readPng(QStringLiteral(":/pelinor-32.png"));
                if (!drawn.isNull())
                    return QPixmap::fromImage(drawn);
            }
            return rendered(size);
        }

        QPixmap rendered(const QSize &size)
        {
            ensureResources();
            if (!renderer)
                renderer = std::make_unique<QSvgRenderer>(QStringLiteral(":/pelinor.svg"));
            if (!renderer->isValid())
                return {};
            QImage image(size, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter p(&image);
            renderer->render(&p);
            p.end();
            return QPixmap::fromImage(image);
        }

        static QPixmap styled(const QPixmap &normal, QIcon::Mode mode)
        {
            if (normal.isNull() || !qobject_cast<QApplication *>(QCoreApplication::instance()))
                return normal;
            QStyleOption option;
            option.palette = QGuiApplication::palette();
            const QPixmap generated = QApplication::style()->generatedIconPixmap(mode, normal, &option);
            return generated.isNull() ? normal : generated;
        }

        std::map<std::pair<int, QIcon::Mode>, QPixmap> made;
        std::unique_ptr<QSvgRenderer> renderer;
    };

    std::shared_ptr<Pictures> m_pictures;
};

} // namespace

QIcon programIcon()
{
    return QIcon(new ProgramIconEngine);
}

QIcon deferredIcon(std::function<QIcon()> make)
{
    return QIcon(new DeferredIconEngine(std::move(make)));
}

} // namespace platform
