#include "app/ProgramEntry.h"

#include "platform/MemoryPolicy.h"

#include "app/BenchLog.h"
#include "app/fmMain.h"
#include "platform/Errors.h"
#include "platform/InstanceChannel.h"
#include "platform/TerminationSignals.h"
#include "platform/UserFolders.h"
#include "settings/Options.h"
#include "settings/gRegistry.h"
#include "util/gUtils.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHelpEvent>
#include <QIcon>
#include <QMessageBox>
#include <QToolTip>
#include <QUrl>

#include <cstdio>

QString ProgramFolder;
QString AppDataFolder;
QStringList ProgramParams;

namespace {

// Tool tips hide after 3 seconds.
class ToolTipTiming : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::ToolTip) {
            auto *widget = qobject_cast<QWidget *>(watched);
            if (widget && !widget->toolTip().isEmpty()) {
                auto *help = static_cast<QHelpEvent *>(event);
                QToolTip::showText(help->globalPos(), widget->toolTip(), widget, QRect(), 3000);
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void StoreParamsInRegistry() {
    // The old hand-off goes and the new one is written in one step, so the running instance,
    // reading at any moment, finds a whole list.
    QList<QPair<QString, QString>> values;
    if (!ProgramParams.isEmpty()) {
        values.append({QStringLiteral("Count"), QString::number(ProgramParams.size())});
        for (int i = 0; i < ProgramParams.size(); ++i)
            values.append({QStringLiteral("F%1").arg(i + 1), ProgramParams[i]});
    }
    RegReplaceKey(kRegKeyParams, values);
}

bool EstablishAppDataFolder() {
    const QString roaming = GetRoamingAppDataPath();
    AppDataFolder = AddTrailingBackslash(roaming) + AddTrailingBackslash(QStringLiteral("Tamsorel/Orvanta"));
    if (roaming.isEmpty())
        return false;
    return QDir().mkpath(AppDataFolder) && QFileInfo(AppDataFolder).isDir();
}

QString HandOffPath(const QString &argument) {
    if (argument.isEmpty())
        return argument;
    // A running instance reads the paths in its own working folder, so each one is made
    // absolute here, against the folder this start was given them in.
    if (argument.startsWith(QStringLiteral("file:"), Qt::CaseInsensitive)) {
        const QUrl url(argument);
        if (url.isLocalFile())
            return QFileInfo(url.toLocalFile()).absoluteFilePath();
    }
    return QFileInfo(argument).absoluteFilePath();
}

int RunProgram(int argc, char **argv) {
    platform::ReturnLargeBlocksToTheSystem();
    // The arguments as the process received them, before Qt takes out its own options. The
    // hand-off is written first, before anything that can fail (creating the application
    // included), so no start ever loses the pictures it was given.
    ProgramParams.clear();
    for (int i = 1; i < argc; ++i)
        ProgramParams.append(HandOffPath(QString::fromLocal8Bit(argv[i])));
    try {
        StoreParamsInRegistry();
    } catch (const OrvantaError &) {
        // A refused write leaves the key as it is; the start goes on.
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvanta"));  // also the X11 window class
    // The desktop entry the window belongs to (the Wayland application id), and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.tamsorel.Orvanta"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("org.tamsorel.Orvanta")));
    QApplication::setQuitOnLastWindowClosed(true);
    platform::InstallTerminationHandler(&app, [] { QApplication::closeAllWindows(); });

    ProgramFolder = AddTrailingBackslash(QFileInfo(platform::ProgramFilePath()).absolutePath());

    if (!EstablishAppDataFolder()) {
        const QString message = QStringLiteral("Cannot establish Roaming Application Data folder!");
        std::fprintf(stderr, "orvanta: %s\n", qPrintable(message));
        QMessageBox box(QMessageBox::NoIcon, QFileInfo(platform::ProgramFilePath()).completeBaseName(),
                        message, QMessageBox::Ok);
        box.exec();
        return 1;
    }

    // Options stored by an earlier run come first: chkMultiSessions decides the next step.
    LoadStoredSettingsList();
    ApplySettingsList();

    platform::InstanceChannel channel;
    channel.AcquireStartLock();
    if (!gVars.chkMultiSessions && platform::InstanceChannel::SendLoadParams(platform::CurrentActivationToken()))
        return 0;
    // Every running instance listens when it can, so a later start finds one of them.
    channel.Listen();
    channel.ReleaseStartLock();

    try {
        RegWriteString(kRegKeyValues, QStringLiteral("ProgramLocation"), platform::ProgramFilePath());
    } catch (const OrvantaError &) {
    }

    ToolTipTiming toolTips;
    app.installEventFilter(&toolTips);

    TfrmMain frmMain;
    // A termination signal that came while the window was being made (its start-up message
    // open, say) closed only what was open then: the window is never shown.
    if (platform::TerminationRequested())
        return 0;
    QObject::connect(&channel, &platform::InstanceChannel::LoadParamsReceived, &frmMain,
                     &TfrmMain::WMLoadParams);
    frmMain.show();
    BenchEvent("ready");
    app.exec();
    return 0;
}
