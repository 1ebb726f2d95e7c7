#pragma once
// The main window's context menu: its entries in order with their names and captions, the
// sub-menus "Tools", "Send to", "Set as Wallpaper" (never shown), "Help" and "More", the bold
// defaults, and the key labels beside the entries. The window connects the entries to its
// handlers and sets their enabling when the menu opens.

#include <QString>

class QAction;
class QMenu;
class QWidget;
class TComponentOwner;

struct MainMenuEntries {
    QMenu *PopupMenu1 = nullptr;
    QMenu *mniTools = nullptr, *mniSendTo = nullptr, *mniSetasWallpaper = nullptr, *mniHelp = nullptr,
          *mniMore = nullptr;
    QAction *mniBrowsePicture = nullptr, *mniBrowseFolder = nullptr, *mniNext = nullptr, *mniPrevious = nullptr,
            *mniStartSlideShow = nullptr, *mniZoomAll = nullptr, *mniFullScreen = nullptr, *mniRotate = nullptr,
            *mniMirror = nullptr, *mniTile = nullptr, *mniRemovePicture = nullptr, *mniRemoveAllPictures = nullptr,
            *mniCopyTo = nullptr, *mniDesktop = nullptr, *mniMyDocuments = nullptr, *mniMyPictures = nullptr,
            *mniWebBrowser = nullptr, *mniMailRecipient = nullptr, *mniDelete = nullptr,
            *mniProgramHelp = nullptr, *mniFAQ = nullptr, *mniHomepage = nullptr, *mniCheckforUpdate = nullptr,
            *mniAbout = nullptr, *mniCreditsTo = nullptr, *mniGetMoreProducts = nullptr,
            *mniRegisterToNewsletter = nullptr, *mniSellTamsorelProducts = nullptr,
            *mniTellaFriendSendEmail = nullptr, *mniOptions = nullptr, *mniExit = nullptr;
    QAction *mniWallpaperWays[3] = {};  // "Centered", "Tiled", "Stretched" of "Set as Wallpaper"
};

// Builds the menu (owned by parent); entry names are reserved in owner.
void BuildMainMenu(MainMenuEntries &menu, QWidget *parent, TComponentOwner &owner);
// The keys beside the entries: labels only; the keys act through the window's key handlers
// (a key bound to an entry would also fire while the menu is open).
void SetMenuShortcutLabels(MainMenuEntries &menu);
// The caption of an entry without its key label, and a new caption that keeps the label.
QString MenuCaption(const QAction *action);
void SetMenuCaption(QAction *action, const QString &caption);
