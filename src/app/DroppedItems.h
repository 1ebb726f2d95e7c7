#pragma once
// What a drag carries: local files and folders, which go on the wall, and web addresses, which
// are refused (Orvanta never fetches from the network).

#include <QString>
#include <QStringList>

class QMimeData;

struct DroppedItems {
    QStringList Paths;          // local files and folders, in drag order
    QStringList WebAddresses;   // http, https and ftp addresses, in drag order
    bool IsEmpty() const { return Paths.isEmpty() && WebAddresses.isEmpty(); }
};

DroppedItems ReadDroppedItems(const QMimeData *data);

// The message that refuses the web addresses of a drop.
QString WebAddressRefusal(const QStringList &addresses);
