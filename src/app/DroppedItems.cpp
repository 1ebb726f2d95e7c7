/*
 * Sorts a drop's URLs into local paths and web addresses, and words the refusal message shown for
 * the web addresses.
 */
#include "app/DroppedItems.h"

#include <QMimeData>
#include <QUrl>

DroppedItems ReadDroppedItems(const QMimeData *data) {
    DroppedItems items;
    if (!data || !data->hasUrls())
        return items;
    for (const QUrl &url : data->urls()) {
        if (url.isLocalFile()) {
            const QString path = url.toLocalFile();
            if (!path.isEmpty())
                items.Paths.append(path);
        } else {
            // The scheme is lower-cased, so both HTTP and https count; a URL that is not a local
            // file and has any other scheme is dropped without notice.
            const QString scheme = url.scheme().toLower();
            if (scheme == QStringLiteral("http") || scheme == QStringLiteral("https") ||
                scheme == QStringLiteral("ftp"))
                items.WebAddresses.append(url.toDisplayString());
        }
    }
    return items;
}

QString WebAddressRefusal(const QStringList &addresses) {
    constexpr int kListed = 3;
    QString list;
    for (int i = 0; i < addresses.size() && i < kListed; ++i)
        list += addresses[i] + QStringLiteral("\r\n");
    // At most kListed addresses are named. With five, three are listed and "(and 2 more)" follows.
    if (addresses.size() > kListed)
        list += QStringLiteral("(and %1 more)\r\n").arg(addresses.size() - kListed);
    return QStringLiteral("Orvanta opens pictures stored on this computer only; it does not download them. "
                          "Not opened:\r\n\r\n") +
           list + QStringLiteral("\r\nSave the picture to a folder first, then open it from there.");
}
