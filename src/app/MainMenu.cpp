/*
 * Builds the main window's context menu as a tree of QMenu and QAction objects, stores every entry
 * in MainMenuEntries and reserves each named entry and sub-menu with the component owner. A
 * caption may carry a key label after a tab character; MenuCaption and SetMenuCaption split and
 * rejoin the text at that tab. SetMenuShortcutLabels only rewrites text, so it must run after
 * BuildMainMenu has filled the pointers, and no key is bound to any action here.
 */
#include "app/MainMenu.h"

#include "scene/GLComponents.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>

// Returns the text before the first tab: "Next\tSpace" gives "Next"; a text without a tab comes
// back whole, because section returns the entire string when the separator is absent.
QString MenuCaption(const QAction *action) { return action->text().section(QLatin1Char('\t'), 0, 0); }

// Replaces only the part before the first tab: "Next\tSpace" given "Forward" becomes
// "Forward\tSpace"; with no tab the new caption becomes the whole text.
void SetMenuCaption(QAction *action, const QString &caption) {
    const QString text = action->text();
    const int tab = int(text.indexOf(QLatin1Char('\t')));
    action->setText(tab < 0 ? caption : caption + text.mid(tab));
}

// Every pointer in the struct stays null until this runs, so it comes before SetMenuShortcutLabels
// or any use of the entries.
void BuildMainMenu(MainMenuEntries &e, QWidget *parent, TComponentOwner &owner) {
    e.PopupMenu1 = new QMenu(parent);
    e.PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    // One name serves as both the action's object name and its reservation with the owner, so the
    // struct field and the reserved name refer to the same action.
    auto add = [&owner](QMenu *menu, QAction *&action, const char *name, const char *text) {
        action = menu->addAction(QString::fromUtf8(text));
        action->setObjectName(QString::fromLatin1(name));
        owner.Reserve(QString::fromLatin1(name), action);
    };
    // For a sub-menu both the QMenu and its menuAction carry the name, while the QMenu itself is
    // what gets reserved with the owner.
    auto addMenu = [&owner](QMenu *menu, QMenu *&sub, const char *name, const char *text) {
        sub = menu->addMenu(QString::fromUtf8(text));
        sub->setObjectName(QString::fromLatin1(name));
        sub->menuAction()->setObjectName(QString::fromLatin1(name));
        owner.Reserve(QString::fromLatin1(name), sub);
    };

    QMenu *m = e.PopupMenu1;
    add(m, e.mniBrowsePicture, "mniBrowsePicture", "Browse Picture...");
    // The menu's default action; the other sub-menus below pick their first entry in the same way.
    m->setDefaultAction(e.mniBrowsePicture);
    add(m, e.mniBrowseFolder, "mniBrowseFolder", "Browse Folder...");
    m->addSeparator();
    add(m, e.mniNext, "mniNext", "Next");
    add(m, e.mniPrevious, "mniPrevious", "Previous");
    add(m, e.mniStartSlideShow, "mniStartSlideShow", "Start Slide Show");
    m->addSeparator();
    add(m, e.mniZoomAll, "mniZoomAll", "Zoom All");
    add(m, e.mniFullScreen, "mniFullScreen", "Full Screen");
    // Only Full Screen is checkable; every other entry is a plain command.
    e.mniFullScreen->setCheckable(true);
    m->addSeparator();
    addMenu(m, e.mniTools, "mniTools", "Tools");
    add(e.mniTools, e.mniRotate, "mniRotate", "Rotate");
    e.mniTools->setDefaultAction(e.mniRotate);
    add(e.mniTools, e.mniMirror, "mniMirror", "Mirror");
    add(e.mniTools, e.mniTile, "mniTile", "Tile");
    m->addSeparator();
    add(m, e.mniRemovePicture, "mniRemovePicture", "Remove Picture");
    add(m, e.mniRemoveAllPictures, "mniRemoveAllPictures", "Remove All Pictures");
    m->addSeparator();
    add(m, e.mniCopyTo, "mniCopyTo", "Save Picture As...");
    addMenu(m, e.mniSendTo, "mniSendTo", "Send to");
    add(e.mniSendTo, e.mniDesktop, "mniDesktop", "Desktop");
    e.mniSendTo->setDefaultAction(e.mniDesktop);
    e.mniSendTo->addSeparator();
    add(e.mniSendTo, e.mniMyDocuments, "mniMyDocuments", "My Documents");
    add(e.mniSendTo, e.mniMyPictures, "mniMyPictures", "My Pictures");
    add(e.mniSendTo, e.mniWebBrowser, "mniWebBrowser", "Web Browser");
    e.mniSendTo->addSeparator();
    add(e.mniSendTo, e.mniMailRecipient, "mniMailRecipient", "Mail Recipient");
    // "Set as Wallpaper" is carried but never shown.
    addMenu(m, e.mniSetasWallpaper, "mniSetasWallpaper", "Set as Wallpaper");
    // The three ways bypass add(), so they get no object name and no reservation; they are told
    // apart by their data tag, 0 for Centered, 1 for Tiled, 2 for Stretched.
    const char *ways[] = {"Centered", "Tiled", "Stretched"};
    for (int tag = 0; tag < 3; ++tag) {
        e.mniWallpaperWays[tag] = e.mniSetasWallpaper->addAction(QString::fromLatin1(ways[tag]));
        e.mniWallpaperWays[tag]->setData(tag);
    }
    // Hiding the menuAction removes the whole sub-menu entry from PopupMenu1 while its actions
    // still exist and keep their tags.
    e.mniSetasWallpaper->menuAction()->setVisible(false);
    add(m, e.mniDelete, "mniDelete", "Delete");
    m->addSeparator();
    addMenu(m, e.mniHelp, "mniHelp", "Help");
    add(e.mniHelp, e.mniProgramHelp, "mniProgramHelp", "Program Help");
    add(e.mniHelp, e.mniFAQ, "mniFAQ", "FAQ");
    e.mniHelp->addSeparator();
    add(e.mniHelp, e.mniHomepage, "mniHomepage", "Home Page");
    add(e.mniHelp, e.mniCheckforUpdate, "mniCheckforUpdate", "Check for Update");
    e.mniHelp->addSeparator();
    add(e.mniHelp, e.mniAbout, "mniAbout", "About...");
    add(e.mniHelp, e.mniCreditsTo, "mniCreditsTo", "Credits To...");
    addMenu(m, e.mniMore, "mniMore", "More");
    add(e.mniMore, e.mniGetMoreProducts, "mniGetMoreProducts", "Get More Tamsorel Products");
    e.mniMore->setDefaultAction(e.mniGetMoreProducts);
    add(e.mniMore, e.mniRegisterToNewsletter, "mniRegisterToNewsletter", "Register to the Newsletter");
    add(e.mniMore, e.mniSellTamsorelProducts, "mniSellTamsorelProducts", "Sell Tamsorel Products and Earn Money");
    add(e.mniMore, e.mniTellaFriendSendEmail, "mniTellaFriendSendEmail", "Tell a Friend (Send e-mail)");
    m->addSeparator();
    add(m, e.mniOptions, "mniOptions", "Options...");
    m->addSeparator();
    add(m, e.mniExit, "mniExit", "Exit");
}

void SetMenuShortcutLabels(MainMenuEntries &e) {
    // Entries missing from this table keep their bare caption with no label.
    const std::pair<QAction *, QKeySequence> labels[] = {
        {e.mniBrowsePicture, QKeySequence(Qt::Key_F3)},
        {e.mniNext, QKeySequence(Qt::Key_Space)},
        {e.mniPrevious, QKeySequence(Qt::Key_Backspace)},
        {e.mniStartSlideShow, QKeySequence(Qt::Key_F11)},
        {e.mniZoomAll, QKeySequence(Qt::KeypadModifier | Qt::Key_Asterisk)},
        {e.mniFullScreen, QKeySequence(Qt::ALT | Qt::Key_Return)},
        {e.mniRotate, QKeySequence(Qt::Key_R)},
        {e.mniMirror, QKeySequence(Qt::Key_M)},
        {e.mniTile, QKeySequence(Qt::Key_T)},
        {e.mniDelete, QKeySequence(Qt::Key_Delete)},
        {e.mniProgramHelp, QKeySequence(Qt::Key_F1)},
        {e.mniOptions, QKeySequence(Qt::Key_F4)},
        {e.mniExit, QKeySequence(Qt::Key_Escape)},
    };
    // Starting from MenuCaption strips any earlier label, so a second call still gives
    // "Next\tSpace" rather than "Next\tSpace\tSpace"; NativeText writes the keys in the platform's
    // own form.
    for (const auto &[action, keys] : labels)
        action->setText(MenuCaption(action) + QLatin1Char('\t') + keys.toString(QKeySequence::NativeText));
}
