#include "platform/texture.h"
#include "platform/resources.h"

#include <QFile>

#include <turbojpeg.h>

#include <limits>
#include <memory>

namespace platform {

namespace {

struct TjHandleDeleter {
    void operator()(void *handle) const { tjDestroy(handle); }
};

// A ceiling far above any texture, so that a file whose header claims a
// huge picture cannot make us allocate gigabytes.
constexpr int MaxSide = 16384;

} // namespace

QImage decodeJpeg(const QByteArray &bytes)
{
    if (bytes.isEmpty() || bytes.size() > std::numeric_limits<int>::max())
        return {};
    std::unique_ptr<void, TjHandleDeleter> handle(tjInitDecompress());
    if (!handle)
        return {};

    auto *data = reinterpret_cast<const unsigned char *>(bytes.constData());
    const auto size = static_cast<unsigned long>(bytes.size());
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    if (tjDecompressHeader3(handle.get(), data, size, &width, &height, &subsampling, &colorspace) != 0)
        return {};
    if (width <= 0 || height <= 0 || width > MaxSide || height > MaxSide)
        return {};

    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull())
        return {};
    // Format_RGB32 is 0xffRRGGBB in native order, which on a little-endian
    // machine is the byte sequence B, G, R, X: TJPF_BGRX. TJPF_XRGB on big-endian.
    const int pixelFormat = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? TJPF_BGRX : TJPF_XRGB;
    if (tjDecompress2(handle.get(), data, size, image.bits(), width,
                      static_cast<int>(image.bytesPerLine()), height, pixelFormat,
                      TJFLAG_ACCURATEDCT | TJFLAG_STOPONWARNING)
        != 0) {
        // Even a warning (a truncated scan) leaves part of the picture grey:
        // the plain panel face looks better than half a texture.
        return {};
    }
    // The X byte is whatever the decoder left there; make the pixels opaque.
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] |= 0xff000000u;
    }
    return image;
}

QImage loadJpeg(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return decodeJpeg(file.readAll());
}

const QImage &texture()
{
    ensureResources();
    static const QImage image = loadJpeg(QStringLiteral(":/texture.jpg"));
    return image;
}

} // namespace platform
