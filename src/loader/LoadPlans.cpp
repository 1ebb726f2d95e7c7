/*
 * Turns each load source into a list of load items, each carrying a path, its place k of n in the
 * progress, and whether the start-of-load step runs before it. Command-line hand-offs, dialog
 * choices, dropped paths and reloads each get their own numbering rules. Folders expand through
 * CollectFolderPictures.
 */
#include "loader/LoadPlans.h"

#include "loader/FolderList.h"
#include "picture/PictureFormats.h"
#include "platform/Errors.h"
#include "settings/Options.h"

#include <QFileInfo>

#include <algorithm>

QList<LoadItem> HandOffItems(const QMap<QString, QString> &handOff, bool recursive) {
    QList<LoadItem> items;
    const QString count = handOff.value(QStringLiteral("count"));
    if (count.isEmpty())
        return items;
    int n = 0;
    // A count that is not a decimal number raises an error. A count of zero or less lets no entry
    // through.
    if (!ParseDecimalInt(count, n))
        throw OrvantaError(QStringLiteral("'%1' is not a valid integer value").arg(count));
    // The entries that are there, in order: a count far beyond them costs nothing.
    std::vector<int> present;
    // Only keys "f" plus k, with k from 1 to n and a non-empty value, are kept. They are sorted as
    // numbers because the map orders keys as strings ("f10" before "f2").
    for (auto it = handOff.begin(); it != handOff.end(); ++it) {
        int k = 0;
        if (it.key().startsWith(QLatin1Char('f')) && ParseDecimalInt(it.key().mid(1), k) && k >= 1 && k <= n &&
            !it.value().isEmpty())
            present.push_back(k);
    }
    std::sort(present.begin(), present.end());
    for (int k : present) {
        const QString path = handOff.value(QStringLiteral("f%1").arg(k));
        const int kind = GetPathKind(path);
        if (kind == 1 && IsPictureFile(path)) {
            // Without Ctrl each picture file of the command line empties the wall first.
            items.append(LoadItem{path, k, n, true});
        } else if (kind == 2) {
            // A folder's pictures are counted 1 to m on their own, and the step runs before the
            // first of them.
            const QStringList files = CollectFolderPictures(path, recursive);
            for (int i = 0; i < files.size(); ++i)
                items.append(LoadItem{files[i], i + 1, int(files.size()), i == 0});
        }
    }
    return items;
}

QList<LoadItem> ChosenFileItems(const QStringList &files) {
    QList<LoadItem> items;
    // Numbering runs over all chosen files, so skipped non-pictures leave gaps in k.
    for (int k = 0; k < files.size(); ++k)
        if (IsPictureFile(files[k]))
            items.append(LoadItem{files[k], k + 1, int(files.size()), k == 0});
    return items;
}

QList<LoadItem> PathItems(const QStringList &paths, bool recursive) {
    QStringList files;
    for (const QString &p : paths) {
        const int kind = GetPathKind(p);
        if (kind == 2)
            files += CollectFolderPictures(p, recursive);
        else if (kind == 1 && IsPictureFile(p))
            files.append(p);
    }
    QList<LoadItem> items;
    for (int k = 0; k < files.size(); ++k)
        items.append(LoadItem{files[k], k + 1, int(files.size()), k == 0});
    return items;
}

QList<LoadItem> ReloadItems(const QStringList &paths) {
    QList<LoadItem> items;
    // Missing files are dropped but keep their place in the count, and no item runs the
    // start-of-load step.
    for (int k = 0; k < paths.size(); ++k)
        if (QFileInfo::exists(paths[k]))
            items.append(LoadItem{paths[k], k + 1, int(paths.size())});
    return items;
}
