#include "programming/picture/logo_picture.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#ifdef ORBIDEX_SVG
#include <QSvgRenderer>
#endif
#include <algorithm>
#include <cmath>

namespace orbidex {
namespace {

QString Name(const QString& path) {
    return QFileInfo(path).fileName();
}

bool LooksLikeSvg(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("svg") || suffix == QLatin1String("svgz")) return true;
    // Qt's own look at the content first: a PNG whose metadata mentions "<svg" stays a PNG.
    const QByteArray format = QImageReader::imageFormat(path);
    if (!format.isEmpty()) return format.startsWith("svg");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    return file.read(4096).contains("<svg");
}

QString SizeRefusal(const QString& path, QSize size) {
    if (size.width() <= 0 || size.height() <= 0)
        return QStringLiteral("A imagem \"%1\" não tem pixels (%2 x %3).")
            .arg(Name(path))
            .arg(size.width())
            .arg(size.height());
    if (size.width() > kMaxPictureSide || size.height() > kMaxPictureSide ||
        static_cast<qint64>(size.width()) * size.height() > kMaxPicturePixels)
        return QStringLiteral(
                   "A imagem \"%1\" é grande demais: %2 x %3 pixels (máximo %4 pixels de lado e "
                   "%5 milhões de pixels).")
            .arg(Name(path))
            .arg(size.width())
            .arg(size.height())
            .arg(kMaxPictureSide)
            .arg(kMaxPicturePixels / 1'000'000);
    return {};
}

LogoPicture ReadSvg(const QString& path, LogoKind kind) {
    LogoPicture picture;
    picture.svg = true;
#ifndef ORBIDEX_SVG
    // Qt Svg is built for Linux only.
    (void)kind;
    picture.error = QStringLiteral(
                        "O arquivo \"%1\" é um desenho SVG: esta versão do Orbidex não lê SVG, só "
                        "a do Linux. Salve o desenho como PNG e use o PNG.")
                        .arg(Name(path));
    return picture;
#else
    if (QFileInfo(path).size() > kMaxSvgFileSize) {
        picture.error = QStringLiteral("O arquivo SVG \"%1\" é grande demais (máximo %2 MB).")
                            .arg(Name(path))
                            .arg(kMaxSvgFileSize / (1024 * 1024));
        return picture;
    }
    QSvgRenderer renderer(path);
    if (!renderer.isValid()) {
        picture.error =
            QStringLiteral("O arquivo \"%1\" não é um SVG que se possa desenhar.").arg(Name(path));
        return picture;
    }
    // Only the drawing's proportions matter: it is drawn straight at the logo's size, however
    // large it says it is.
    QSizeF size = renderer.viewBoxF().size();
    const QSize declared = renderer.defaultSize();
    if (declared.width() > 0 && declared.height() > 0) size = declared;
    if (!(size.width() > 0) || !(size.height() > 0) || !qIsFinite(size.width()) ||
        !qIsFinite(size.height())) {
        picture.error = QStringLiteral("O SVG \"%1\" não tem tamanho (largura ou altura zero).")
                            .arg(Name(path));
        return picture;
    }
    // Proportions beyond the largest picture side are taken at that limit.
    const double ratio = std::clamp(size.width() / size.height(), 1.0 / kMaxPictureSide,
                                    static_cast<double>(kMaxPictureSide));
    const LogoSize source = ratio >= 1
                                ? LogoSize{static_cast<int>(std::lround(1000 * ratio)), 1000}
                                : LogoSize{1000, static_cast<int>(std::lround(1000 / ratio))};
    const LogoSize target = FitLogo(kind, source).picture;
    QImage image(target.width, target.height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(0, 0, target.width, target.height));
    }
    picture.image = image.convertToFormat(QImage::Format_RGBA8888);
    return picture;
#endif
}

}  // namespace

LogoPicture ReadLogoPicture(const QString& path, LogoKind kind) {
    LogoPicture picture;
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile()) {
        picture.error = QStringLiteral("Arquivo não encontrado: %1").arg(path);
        return picture;
    }
    if (!info.isReadable()) {
        picture.error = QStringLiteral("Sem permissão para ler o arquivo: %1").arg(path);
        return picture;
    }
    if (LooksLikeSvg(path)) return ReadSvg(path, kind);

    QImageReader reader(path);
    reader.setAutoTransform(true);  // a photo's own orientation
    if (!reader.canRead()) {
        picture.error =
            QStringLiteral("O arquivo \"%1\" não é uma imagem conhecida (%2).")
                .arg(Name(path), QString::fromUtf8(kLogoPictureFormats));
        return picture;
    }
    const QSize size = reader.size();
    if (size.isValid()) {  // not every format tells its size before decoding
        picture.error = SizeRefusal(path, size);
        if (!picture.error.isEmpty()) return picture;
    }
    QImage image;
    if (!reader.read(&image) || image.isNull()) {
        picture.error = QStringLiteral(
                            "Não foi possível ler a imagem \"%1\" (arquivo danificado ou "
                            "incompleto).")
                            .arg(Name(path));
        return picture;
    }
    picture.error = SizeRefusal(path, image.size());
    if (!picture.error.isEmpty()) return picture;
    picture.image = image.convertToFormat(QImage::Format_RGBA8888);
    return picture;
}

GreyImage GreyOf(const QImage& image) {
    if (image.isNull()) return {};
    const QImage rgba = image.format() == QImage::Format_RGBA8888
                            ? image
                            : image.convertToFormat(QImage::Format_RGBA8888);
    return GreyFromRgba(rgba.constBits(), rgba.width(), rgba.height(),
                        static_cast<size_t>(rgba.bytesPerLine()));
}

}  // namespace orbidex
