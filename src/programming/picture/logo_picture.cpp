/*
 * Reads a picture file into an RGBA image and can carry it on to the command stream of a top logo.
 * ReadLogoPicture loads the file once, and the later steps work on those bytes: an SVG is drawn by
 * ReadSvg directly at the logo's size, and other formats are decoded by QImageReader within the
 * pixel limits. A failure leaves the image unset and puts a message for the user in `error`.
 * GreyOf hands the pixels to the scaling code, and PictureToLogoStream runs the whole chain. SVG
 * drawing is compiled in only when ORBIDEX_SVG is defined.
 */
#include "programming/picture/logo_picture.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QXmlStreamReader>
#ifdef ORBIDEX_SVG
#include <QSvgRenderer>
#include <zlib.h>
#endif

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/atomic_file.h"
#include "programming/logo.h"

namespace orbidex {
namespace {

QString Name(const QString& path) {
    return QFileInfo(path).fileName();
}

// Called only in builds with ORBIDEX_SVG, hence the attribute. The casts matter where char is
// signed: 0x8b would otherwise compare as a negative number.
[[maybe_unused]] bool IsGzip(const QByteArray& bytes) {
    return bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0x1f &&
           static_cast<unsigned char>(bytes[1]) == 0x8b;
}

bool LooksLikeSvg(const QString& path, const QByteArray& bytes) {
    // The suffix decides first, so a damaged .svg file gets the SVG messages and not the one for
    // unknown images.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("svg") || suffix == QLatin1String("svgz")) return true;
    // Qt's own look at the content first: a PNG whose metadata mentions "<svg" stays a PNG.
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    const QByteArray format = QImageReader::imageFormat(&buffer);
    if (!format.isEmpty()) return format.startsWith("svg");
    // Reached only when Qt recognises no format; the search is limited to the start of the file.
    return bytes.left(4096).contains("<svg");
}

#ifdef ORBIDEX_SVG
// A gzip stream (".svgz") unpacked, at most `limit` bytes; empty when it is damaged or larger.
QByteArray Gunzip(const QByteArray& packed, qint64 limit) {
    // Zeroed so that zlib uses its default allocator and starts without input.
    z_stream z{};
    // Adding 16 to the window bits makes zlib expect a gzip header and trailer instead of its own.
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) return {};
    // inflate only reads its input; the cast is there because next_in is not a const pointer by
    // default.
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.constData()));
    z.avail_in = static_cast<uInt>(packed.size());
    QByteArray out;
    char chunk[65536];
    int status = Z_OK;
    while (status == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(chunk);
        z.avail_out = sizeof chunk;
        status = inflate(&z, Z_NO_FLUSH);
        if (status != Z_OK && status != Z_STREAM_END) break;
        out.append(chunk, static_cast<qsizetype>(sizeof chunk - z.avail_out));
        // Checked after each chunk, so the output passes the limit by at most one chunk before
        // unpacking stops. The error status makes the final return give an empty result.
        if (out.size() > limit) {
            status = Z_MEM_ERROR;
            break;
        }
        // Input used up with output room to spare means inflate has nothing more to give, yet the
        // end of the stream was not reached. With the chunk full, more output may still be
        // pending, so the loop goes on.
        if (status == Z_OK && z.avail_in == 0 && z.avail_out != 0) break;  // cut short
    }
    inflateEnd(&z);
    return status == Z_STREAM_END ? out : QByteArray();
}
#endif

// A picture is one file. Qt's SVG reader would open whatever an <image> or a style sheet
// names (a FIFO there hangs it, any other file ends up in the logo); only pictures embedded in
// the SVG itself ("data:") and references inside it ("#id") are drawn. Returns the first
// reference to something outside, or an empty text.
[[maybe_unused]] QString OutsideReference(const QByteArray& svg) {
    // Reads token by token and stops at the first outside reference. A parse error also ends the
    // loop, because atEnd is then true; whether the text can be drawn is settled later by the
    // renderer.
    QXmlStreamReader xml(svg);
    auto outside = [](QStringView ref) {
        const QStringView value = ref.trimmed();
        return !value.isEmpty() && !value.startsWith(u'#') &&
               !value.startsWith(QLatin1String("data:"), Qt::CaseInsensitive);
    };
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
            case QXmlStreamReader::ProcessingInstruction:
                // A style sheet instruction is refused whatever it names, and its whole text is
                // returned for the message.
                if (xml.processingInstructionTarget() == QLatin1String("xml-stylesheet"))
                    return xml.processingInstructionData().toString().trimmed();
                break;
            case QXmlStreamReader::StartElement:
                // name() is the local name without its prefix, so xlink:href is caught along with
                // href. The element does not matter: an ordinary link to a web page is refused
                // too.
                for (const QXmlStreamAttribute& attribute : xml.attributes())
                    if (attribute.name() == QLatin1String("href") && outside(attribute.value()))
                        return attribute.value().toString().trimmed();
                if (xml.name() == QLatin1String("style")) {
                    // IncludeChildElements keeps an element nested in the style from raising a
                    // parse error. The call also moves the reader to the closing tag.
                    const QString css = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                    if (css.contains(QLatin1String("@import"), Qt::CaseInsensitive))
                        return QStringLiteral("@import");
                }
                break;
            default:
                break;
        }
    }
    return {};
}

// Returns an empty text when the size is acceptable, so callers can assign the result straight to
// `error`.
QString SizeRefusal(const QString& path, QSize size) {
    if (size.width() <= 0 || size.height() <= 0)
        return QStringLiteral("A imagem \"%1\" não tem pixels (%2 x %3).")
            .arg(Name(path))
            .arg(size.width())
            .arg(size.height());
    // Both limits are needed, since two sides within bounds can still multiply to too many pixels.
    // The product is widened first so it cannot overflow an int.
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

LogoPicture ReadSvg(const QString& path, QByteArray bytes, LogoKind kind) {
    LogoPicture picture;
    picture.svg = true;
#ifndef ORBIDEX_SVG
    // Qt Svg is built for Linux only.
    (void)bytes;
    (void)kind;
    picture.error = QStringLiteral(
                        "O arquivo \"%1\" é um desenho SVG: esta versão do Orbidex não lê SVG, só "
                        "a do Linux. Salve o desenho como PNG e use o PNG.")
                        .arg(Name(path));
    return picture;
#else
    const QString tooBig = QStringLiteral("O arquivo SVG \"%1\" é grande demais (máximo %2 MB).")
                               .arg(Name(path))
                               .arg(kMaxSvgFileSize / (1024 * 1024));
    // Applies to the file as stored; a compressed drawing is held to the same limit again while it
    // is unpacked.
    if (bytes.size() > kMaxSvgFileSize) {
        picture.error = tooBig;
        return picture;
    }
    if (IsGzip(bytes)) {
        QByteArray unpacked = Gunzip(bytes, kMaxSvgFileSize);
        if (unpacked.isEmpty()) {
            picture.error = QStringLiteral(
                                "O arquivo \"%1\" não é um SVG que se possa desenhar (compactação "
                                "danificada ou maior que %2 MB).")
                                .arg(Name(path))
                                .arg(kMaxSvgFileSize / (1024 * 1024));
            return picture;
        }
        // From here on `bytes` is the unpacked text, so the reference check and the renderer see
        // the same content.
        bytes = std::move(unpacked);
    }
    // Has to run before the renderer is built, so that a drawing with outside references is not
    // loaded by it.
    if (const QString reference = OutsideReference(bytes); !reference.isEmpty()) {
        picture.error =
            QStringLiteral(
                "O SVG \"%1\" usa outro arquivo (\"%2\"); o logotipo é feito de um arquivo só. "
                "Incorpore a imagem ao SVG ou exporte-o como PNG.")
                .arg(Name(path), reference.left(200));
        return picture;
    }
    QSvgRenderer renderer(bytes);
    if (!renderer.isValid()) {
        picture.error =
            QStringLiteral("O arquivo \"%1\" não é um SVG que se possa desenhar.").arg(Name(path));
        return picture;
    }
    // Only the drawing's proportions matter: it is drawn straight at the logo's size, however
    // large it says it is.
    QSizeF size = renderer.viewBoxF().size();
    // A usable declared size takes precedence over the view box, which serves as the fallback.
    const QSize declared = renderer.defaultSize();
    if (declared.width() > 0 && declared.height() > 0) size = declared;
    // Written as !(x > 0) so that NaN is refused along with zero and negative sizes.
    if (!(size.width() > 0) || !(size.height() > 0) || !qIsFinite(size.width()) ||
        !qIsFinite(size.height())) {
        picture.error = QStringLiteral("O SVG \"%1\" não tem tamanho (largura ou altura zero).")
                            .arg(Name(path));
        return picture;
    }
    // Proportions beyond the largest picture side are taken at that limit.
    const double ratio = std::clamp(size.width() / size.height(), 1.0 / kMaxPictureSide,
                                    static_cast<double>(kMaxPictureSide));
    // Gives FitLogo whole numbers with the shorter side at 1000, which keeps the rounding of the
    // ratio small. A 300 x 100 drawing becomes 3000 x 1000, and as a top logo it is drawn at 300 x
    // 100.
    const LogoSize source = ratio >= 1
                                ? LogoSize{static_cast<int>(std::lround(1000 * ratio)), 1000}
                                : LogoSize{1000, static_cast<int>(std::lround(1000 / ratio))};
    const LogoSize target = FitLogo(kind, source).picture;
    QImage image(target.width, target.height, QImage::Format_ARGB32_Premultiplied);
    // Parts the drawing leaves untouched must stay transparent, because GreyFromRgba turns them
    // into white paper.
    image.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the image is converted.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(0, 0, target.width, target.height));
    }
    // Undoes the premultiplied alpha used for painting and gives the R, G, B, A byte order
    // GreyFromRgba reads.
    picture.image = image.convertToFormat(QImage::Format_RGBA8888);
    return picture;
#endif
}

}  // namespace

LogoPicture ReadLogoPicture(const QString& path, LogoKind kind) {
    LogoPicture picture;
    const QFileInfo info(path);
    // exists() follows links and is false for a dangling one; such a link goes on to
    // ReadWholeFile, whose message is then shown.
    if (!info.exists() && !info.isSymLink()) {
        picture.error = QStringLiteral("Arquivo não encontrado: %1").arg(path);
        return picture;
    }
    // Read once, through the check every named file passes: a folder is named as one, a FIFO
    // or a device is refused without waiting for it, and the decoders never see the path.
    std::string content;
    std::string error;
    if (!ReadWholeFile(path.toStdString(), content, &error, kMaxPictureFileSize)) {
        picture.error = QString::fromStdString(error);
        return picture;
    }
    // This constructor copies the data, so the string can be emptied right after.
    const QByteArray bytes(content.data(), static_cast<qsizetype>(content.size()));
    content = {};
    if (LooksLikeSvg(path, bytes)) return ReadSvg(path, bytes, kind);

    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    // Given only a device, the reader has no file name and recognises the format from the content.
    // The buffer has to outlive the reader.
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);  // a photo's own orientation
    if (!reader.canRead()) {
        picture.error =
            QStringLiteral("O arquivo \"%1\" não é uma imagem conhecida (%2).")
                .arg(Name(path), QString::fromUtf8(kLogoPictureFormats));
        return picture;
    }
    const QSize size = reader.size();
    // Refuses an oversized image from its header, before memory is spent on decoding it. The size
    // is the one before rotation, which does not matter because the limits treat both sides alike.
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
    // Repeated on the decoded image for formats that gave no size beforehand.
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
    // `rgba` stays alive through the call, which keeps constBits valid. QImage may pad its rows,
    // so the real line length is passed as the stride.
    return GreyFromRgba(rgba.constBits(), rgba.width(), rgba.height(),
                        static_cast<size_t>(rgba.bytesPerLine()));
}

// Returns an empty text on success and otherwise the message, with `stream` left empty. Apart from
// the kind, the options keep their defaults: automatic threshold, no dithering, no inversion.
std::string PictureToLogoStream(const std::string& path, std::string& stream) {
    stream.clear();
    LogoOptions options;
    options.kind = LogoKind::Top;
    // The same kind goes to the reader and to MakeLogo, so an SVG is already drawn at the size the
    // logo needs.
    const LogoPicture picture = ReadLogoPicture(QString::fromStdString(path), options.kind);
    if (picture.image.isNull()) return picture.error.toStdString();
    const std::string bitmap = MonoToBitmap(MakeLogo(GreyOf(picture.image), options).mono);
    if (bitmap.empty()) return path + ": a imagem não resultou em logotipo";
    const BitmapCheck check = ConvertBitmapBytes(bitmap, false, 0, stream);
    if (check.error != 0) {
        // Discards whatever the conversion left, so a caller cannot pick up a partial stream.
        stream.clear();
        return BitmapErrorText(check, false);
    }
    return {};
}

}  // namespace orbidex
