#include "picture/codecs/MagickDecoder.h"

#include "picture/DecodeLimits.h"
#include "platform/Errors.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <cstring>
#include <mutex>
#include <optional>

#include <magick/MagickCore.h>

namespace {

// Only the coders named above may read; no delegate, no indirect file ("@file") reads.
constexpr const char *kPolicy =
    "<policymap>"
    "<policy domain=\"delegate\" rights=\"none\" pattern=\"*\"/>"
    "<policy domain=\"coder\" rights=\"none\" pattern=\"*\"/>"
    "<policy domain=\"coder\" rights=\"read\" pattern=\"{BMP,TGA,PCX,PPM,PGM,PBM,PNM,PSD,PCD,SGI,DDS,SUN}\"/>"
    "<policy domain=\"path\" rights=\"none\" pattern=\"@*\"/>"
    "<policy domain=\"filter\" rights=\"none\" pattern=\"*\"/>"
    "</policymap>";

// The resources decoding may take. MagickCore keeps pixels at 16 bits a channel, 8 bytes a pixel
// plus 2 for a colour index, so the largest picture the decode limits allow needs 2.5 GiB; two
// workers may decode such pictures at once. Nothing goes to disk. Width and height are not limited
// here: the area limit guards the memory, and the program checks a picture's size against its own
// decode limits, naming the size in its message.
constexpr MagickSizeType kBytesPerPixel = 10;
constexpr MagickSizeType kMemoryBytes = 2 * kBytesPerPixel * MagickSizeType(decode_limits::kMaxPicturePixels);
constexpr MagickSizeType kMapBytes = kMemoryBytes;
constexpr MagickSizeType kAreaPixels = MagickSizeType(decode_limits::kMaxPicturePixels);
constexpr MagickSizeType kNoSideLimit = 0x7FFFFFFF;
constexpr std::chrono::seconds kTimePerDecode(30);

struct ExceptionHolder {
    ExceptionInfo *info = AcquireExceptionInfo();
    ~ExceptionHolder() { DestroyExceptionInfo(info); }
};
struct ImageInfoHolder {
    ImageInfo *info = CloneImageInfo(nullptr);
    ~ImageInfoHolder() { DestroyImageInfo(info); }
};
struct ImageHolder {
    Image *image = nullptr;
    ~ImageHolder() {
        if (image)
            DestroyImageList(image);
    }
};

// MagickCore caps every limit set through its API by the value a resource policy gives (the
// system's policy.xml, or one in a folder of MAGICK_CONFIGURE_PATH) and takes the first policy it
// finds for a resource. Debian's policy allows 256 MiB of memory, 16000 pixels a side and 128
// megapixels, so ordinary large pictures would decode on one machine and fail on another. This
// policy, read first, states the program's own limits; the rights that the machine's policies give
// or deny are untouched (kPolicy narrows them further).
QByteArray ResourcePolicy() {
    const auto entry = [](const char *name, MagickSizeType value) {
        return QByteArray("<policy domain=\"resource\" name=\"") + name + "\" value=\"" +
               QByteArray::number(qulonglong(value)) + "\"/>\n";
    };
    return "<policymap>\n" + entry("memory", kMemoryBytes) + entry("map", kMapBytes) + entry("disk", 0) +
           entry("area", kAreaPixels) + entry("width", kNoSideLimit) + entry("height", kNoSideLimit) +
           entry("list-length", kNoSideLimit) + entry("time", MagickResourceInfinity) + entry("thread", 1) +
           "</policymap>\n";
}

// Starts MagickCore with ResourcePolicy() first on its configuration path. MagickCore reads its
// policies once, while it starts; the folder goes and the environment is put back right after.
// The program starts MagickCore while it builds its decoder table, before any worker runs.
void StartMagickWithOwnLimits() {
    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/orvanta-magick-XXXXXX"));
    bool written = false;
    if (folder.isValid()) {
        QFile policy(folder.filePath(QStringLiteral("policy.xml")));
        written = policy.open(QIODevice::WriteOnly) && policy.write(ResourcePolicy()) > 0 && policy.flush();
    }
    const bool hadPath = qEnvironmentVariableIsSet("MAGICK_CONFIGURE_PATH");
    const QByteArray path = qgetenv("MAGICK_CONFIGURE_PATH");
    if (written)
        qputenv("MAGICK_CONFIGURE_PATH",
                QFile::encodeName(folder.path()) + (path.isEmpty() ? QByteArray() : ":" + path));
    MagickCoreGenesis(nullptr, MagickFalse);
    // Reads the policies now, should starting not have done so.
    (void)IsRightsAuthorized(CoderPolicyDomain, ReadPolicyRights, "BMP");
    if (written) {
        if (hadPath)
            qputenv("MAGICK_CONFIGURE_PATH", path);
        else
            qunsetenv("MAGICK_CONFIGURE_PATH");
    }
}

// MagickCore's own time resource counts from the first decode of the process and, once passed,
// ends the whole process from inside the library. It stays unlimited; a per-decode deadline
// through the progress monitor keeps one slow file from blocking a worker instead.
MagickBooleanType CheckDeadline(const char *, const MagickOffsetType, const MagickSizeType, void *client) {
    const auto *deadline = static_cast<const std::chrono::steady_clock::time_point *>(client);
    return std::chrono::steady_clock::now() < *deadline ? MagickTrue : MagickFalse;
}

// False when a policy limits MagickCore's time resource after all (the program cannot raise it):
// decoding would then end the program after that time, so these decoders refuse instead.
bool gTimeUnlimited = true;

// Reading with this coder only, the first image (the composite of a Photoshop file, the main
// surface of a DDS file); a Photo CD file selects its resolution by scene, so it keeps its default
// (768 x 512).
void PrepareInfo(ImageInfo *info, const char *coder) {
    // The "CODER:" prefix fixes the coder, so the content is never used to choose another one.
    FormatLocaleString(info->filename, MaxTextExtent, "%s:picture", coder);
    CopyMagickString(info->magick, coder, MaxTextExtent);
    info->affirm = MagickTrue;
    if (std::strcmp(coder, magick_coder::PhotoCd) != 0) {
        info->scene = 0;
        info->number_scenes = 1;
    }
}

bool IsPortableMap(const char *coder) {
    for (const char *c : {magick_coder::Ppm, magick_coder::Pgm, magick_coder::Pbm, magick_coder::Pnm})
        if (std::strcmp(coder, c) == 0)
            return true;
    return false;
}

// The picture's size as its header states it, read without decoding any pixel.
std::optional<std::pair<int64_t, int64_t>> PingSize(const QByteArray &data, const char *coder) {
    ImageInfoHolder info;
    ExceptionHolder exception;
    PrepareInfo(info.info, coder);
    info.info->ping = MagickTrue;
    // MagickCore 6's portable-map coder leaks a string on every ping that stops after the first
    // scene; it pings every scene instead (a file cut after its first header then gives no size).
    if (IsPortableMap(coder))
        info.info->number_scenes = 0;
    ImageHolder image;
    // BlobToImage in ping mode reads the header alone; PingBlob would go through MagickCore's
    // pixel stream, where the portable-map coder leaks a string on every call.
    image.image = BlobToImage(info.info, data.constData(), size_t(data.size()), exception.info);
    if (!image.image || image.image->columns == 0 || image.image->rows == 0)
        return std::nullopt;
    return std::make_pair(int64_t(image.image->columns), int64_t(image.image->rows));
}

bool IsResourceFailure(const ExceptionInfo *exception) {
    const ExceptionType s = exception->severity;
    if (s == ResourceLimitError || s == ResourceLimitFatalError || s == CacheError || s == CacheFatalError)
        return true;
    const QString reason = QString::fromUtf8(exception->reason ? exception->reason : "");
    for (const char *text : {"exceeds limit", "resources exhausted", "ResourcesExhausted", "memory allocation failed",
                             "MemoryAllocationFailed"})
        if (reason.contains(QLatin1String(text), Qt::CaseInsensitive))
            return true;
    return false;
}

// Turns MagickCore's refusal into the program's message. A failed resource is never a broken
// file: a picture over the decode limits is too large (with its size), one within them found too
// little memory. Missing data makes a file too short for its header, anything else an invalid file.
[[noreturn]] void RaiseRefusal(const ExceptionInfo *exception, const QByteArray &data, const char *coder,
                               const char *shortName) {
    if (IsResourceFailure(exception)) {
        if (const auto size = PingSize(data, coder)) {
            decode_limits::CheckPictureSize(size->first, size->second);
            throw OrvantaError(QStringLiteral("Cannot load image. Not enough memory for %1 x %2 pixels.")
                                   .arg(size->first).arg(size->second));
        }
        throw OrvantaError(QStringLiteral("Cannot load image. The %1 picture is too large for the decoding limits.")
                               .arg(QLatin1String(shortName)));
    }
    const QString reason = QString::fromUtf8(exception->reason ? exception->reason : "");
    if (reason.contains(QLatin1String("UnexpectedEndOfFile"), Qt::CaseInsensitive) ||
        reason.contains(QLatin1String("unexpected end-of-file"), Qt::CaseInsensitive) ||
        reason.contains(QLatin1String("InsufficientImageData"), Qt::CaseInsensitive) ||
        reason.contains(QLatin1String("insufficient image data"), Qt::CaseInsensitive))
        decode_limits::RaiseTooShort();
    decode_limits::RaiseInvalidFormat(shortName);
}

} // namespace

void InitMagick() {
    static std::once_flag once;
    std::call_once(once, [] {
        StartMagickWithOwnLimits();
        ExceptionHolder exception;
        SetMagickSecurityPolicy(kPolicy, exception.info);
        SetMagickResourceLimit(MemoryResource, kMemoryBytes);
        SetMagickResourceLimit(MapResource, kMapBytes);
        SetMagickResourceLimit(DiskResource, 0);
        SetMagickResourceLimit(AreaResource, kAreaPixels);
        SetMagickResourceLimit(WidthResource, kNoSideLimit);
        SetMagickResourceLimit(HeightResource, kNoSideLimit);
        // Decoding runs on the program's own worker threads; MagickCore adds none.
        SetMagickResourceLimit(ThreadResource, 1);
        SetMagickResourceLimit(TimeResource, MagickResourceInfinity);
        gTimeUnlimited = GetMagickResourceLimit(TimeResource) == MagickResourceInfinity;
    });
}

void DecodeWithMagick(const QByteArray &data, const char *coder, const char *shortName, TBitmap32 &bitmap) {
    InitMagick();
    if (!gTimeUnlimited)
        throw OrvantaError(QStringLiteral(
            "Cannot load image. The system's ImageMagick policy sets a time limit that would end the program."));
    if (data.isEmpty())
        decode_limits::RaiseInvalidFormat(shortName);
    // The size the header states is checked before any pixel is decoded, so a picture over the
    // decode limits is refused with its size whatever else is wrong with the file.
    if (const auto size = PingSize(data, coder))
        decode_limits::CheckPictureSize(size->first, size->second);
    ImageInfoHolder info;
    ExceptionHolder exception;
    PrepareInfo(info.info, coder);
    auto deadline = std::chrono::steady_clock::now() + kTimePerDecode;
    SetImageInfoProgressMonitor(info.info, CheckDeadline, &deadline);

    ImageHolder image;
    image.image = BlobToImage(info.info, data.constData(), size_t(data.size()), exception.info);
    if (!image.image || exception.info->severity >= ErrorException)
        RaiseRefusal(exception.info, data, coder, shortName);
    Image *first = image.image;
    decode_limits::CheckPictureSize(int64_t(first->columns), int64_t(first->rows));
    decode_limits::SizeBitmap(bitmap, int(first->columns), int(first->rows));
    if (TransformImageColorspace(first, sRGBColorspace) == MagickFalse)
        decode_limits::RaiseInvalidFormat(shortName);
    if (ExportImagePixels(first, 0, 0, first->columns, first->rows, "BGRA", CharPixel, bitmap.Bits(),
                          exception.info) == MagickFalse)
        decode_limits::RaiseInvalidFormat(shortName);
}
