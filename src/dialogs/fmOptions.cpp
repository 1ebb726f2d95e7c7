/*
 * Builds the options dialog and links its controls to the shared option code. The constructor lays
 * out the pages and collects each OptionTable key's control by object name. It wires every change
 * signal to ComponentChanged, which enables Apply, and then loads the stored values in FormCreate.
 * The OptionControls methods read and write those controls by table index for LoadOptionsFromList
 * and SaveOptionsToList. OK (only while Apply is enabled) and Apply save the controls, run
 * ApplySettingsList and call the set-up callback; an event filter on the form's widgets turns
 * Escape into Cancel and guards the drop-down lists.
 */
#include "dialogs/fmOptions.h"

#include "dialogs/ColorSwatch.h"
#include "dialogs/DialogSupport.h"
#include "dialogs/MsgTypes.h"
#include "platform/UserFolders.h"
#include "settings/gRegistry.h"
#include "util/Links.h"
#include "util/ShellOps.h"
#include "util/gUtils.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>

namespace {

} // namespace

TfrmOptions::TfrmOptions(QWidget *parent, SetUpCallback setUpMostNonDynamicOptions, ChooseFolder chooseFolder,
                         std::function<void(const QString &)> open)
    : QDialog(parent), setUp_(std::move(setUpMostNonDynamicOptions)), chooseFolder_(std::move(chooseFolder)),
      open_(std::move(open)) {
    // An empty open falls back to ShellOpen, so btnHelpClick can call open_ without a check.
    if (!open_)
        open_ = [](const QString &link) { ShellOpen(link); };
    setObjectName(QStringLiteral("frmOptions"));
    setWindowTitle(QStringLiteral("Options"));
    SetDialogFrame(this, DialogFrame::Message);
    setFixedSize(545, 553);
    // Must run first, because the controls collected next are found among its children by key
    // name. A key with no such control adds a null entry, which keeps the indices aligned with
    // OptionTable; the accessors then treat that entry as an Other control with no value.
    BuildPages();

    // The option controls in the order of the options table, which is the dialog order.
    for (const OptionInfo &o : OptionTable())
        controls_.push_back(findChild<QWidget *>(QString::fromLatin1(o.key)));

    connect(lbMenu_, &QListWidget::currentRowChanged, this, &TfrmOptions::lbMenuClick);
    connect(btnOk_, &QPushButton::clicked, this, &TfrmOptions::btnOkClick);
    connect(btnCancel_, &QPushButton::clicked, this, &TfrmOptions::btnCancelClick);
    connect(btnApply_, &QPushButton::clicked, this, &TfrmOptions::btnApplyClick);
    connect(btnHelp_, &QPushButton::clicked, this, &TfrmOptions::btnHelpClick);
    for (QWidget *w : controls_) {
        // Each option control's own change signal marks the form changed; QLineEdit's textChanged
        // also fires on setText, which btnBrowseFolderClick relies on to enable Apply.
        if (auto *c = qobject_cast<QCheckBox *>(w))
            connect(c, &QCheckBox::toggled, this, &TfrmOptions::ComponentChanged);
        else if (auto *s = qobject_cast<QSlider *>(w))
            connect(s, &QSlider::valueChanged, this, &TfrmOptions::ComponentChanged);
        else if (auto *b = qobject_cast<QComboBox *>(w))
            connect(b, &QComboBox::currentIndexChanged, this, &TfrmOptions::ComponentChanged);
        else if (auto *n = qobject_cast<QSpinBox *>(w))
            connect(n, &QSpinBox::valueChanged, this, &TfrmOptions::ComponentChanged);
        else if (auto *e = qobject_cast<QLineEdit *>(w))
            connect(e, &QLineEdit::textChanged, this, &TfrmOptions::ComponentChanged);
    }
    if (auto *best = findChild<QCheckBox *>(QStringLiteral("chkUseBestMapSize")))
        connect(best, &QCheckBox::toggled, this, &TfrmOptions::chkUseBestMapSizeClick);
    for (QPushButton *b : findChildren<QPushButton *>()) {
        const QString name = b->objectName();
        // Any button named btnX that has a slider named trkX becomes that slider's reset button.
        if (name.startsWith(QLatin1String("btn")) &&
            findChild<QSlider *>(QStringLiteral("trk") + name.mid(3)))
            connect(b, &QPushButton::clicked, this, &TfrmOptions::ResetTrackBar);
    }
    for (const char *name : {"btnChangeTextColor", "btnChangeBackgroundColor"})
        if (auto *b = findChild<QPushButton *>(QLatin1String(name)))
            connect(b, &QPushButton::clicked, this, &TfrmOptions::btnChangeColorClick);
    if (auto *b = findChild<QPushButton *>(QStringLiteral("btnBrowseFolder")))
        connect(b, &QPushButton::clicked, this, &TfrmOptions::btnBrowseFolderClick);

    // Keyboard input reaches the form first: Escape from every control, typed characters
    // kept out of the lists.
    // (Pop-up windows of the lists are windows of their own and keep their own Escape.)
    for (QWidget *w : findChildren<QWidget *>())
        if (w->window() == this)
            w->installEventFilter(this);

    // Loading runs after the change signals are connected, so it fires ComponentChanged;
    // FormCreate turns Apply off again afterwards.
    FormCreate();
}

TfrmOptions::~TfrmOptions() = default;

void TfrmOptions::FormCreate() {
    LoadOptionsFromList(*this);
    const QString runValue = RegReadString(kRegKeyRun, QStringLiteral("Orvanta"));
    const QString quoted = QLatin1Char('"') + platform::ProgramFilePath() + QLatin1Char('"');
    // This check box is set apart from the table. It is checked only when the Run value equals the
    // program path in double quotes, ignoring letter case; an unquoted path or any other value
    // leaves it unchecked.
    if (auto *run = findChild<QCheckBox *>(QStringLiteral("chkRunAtStartUp")))
        run->setChecked(runValue.toUpper() == quoted.toUpper());
    // Turned off after all the loading above, so the form opens with Apply disabled.
    btnApply_->setEnabled(false);
    lbMenu_->setCurrentRow(0);
    // Shows page grp0 directly, whether or not setCurrentRow emitted a change.
    lbMenuClick();
    // No context menu on the lists, so no text can be pasted into them.
    for (QComboBox *list : findChildren<QComboBox *>())
        list->setContextMenuPolicy(Qt::PreventContextMenu);
}

// --- OptionControls ---------------------------------------------------------------------

int TfrmOptions::OptionControlCount() const { return int(controls_.size()); }

OptionControlKind TfrmOptions::ControlKind(int i) const {
    QWidget *w = controls_[size_t(i)];
    if (qobject_cast<QLineEdit *>(w))
        return OptionControlKind::TextField;
    if (qobject_cast<QSlider *>(w))
        return OptionControlKind::TrackBar;
    if (qobject_cast<ColorSwatch *>(w))
        return OptionControlKind::ColorSwatch;
    if (qobject_cast<QCheckBox *>(w))
        return OptionControlKind::CheckBox;
    if (qobject_cast<QComboBox *>(w))
        return OptionControlKind::DropDownList;
    if (qobject_cast<QSpinBox *>(w))
        return OptionControlKind::SpinEdit;
    return OptionControlKind::Other;
}

QString TfrmOptions::ControlName(int i) const {
    QWidget *w = controls_[size_t(i)];
    // A missing control still has a name: the table's key at the same index.
    return w ? w->objectName() : QString::fromLatin1(OptionTable()[size_t(i)].key);
}

QString TfrmOptions::ControlText(int i) const {
    QWidget *w = controls_[size_t(i)];
    if (auto *e = qobject_cast<QLineEdit *>(w))
        return e->text();
    if (auto *b = qobject_cast<QComboBox *>(w))
        return b->currentText();
    return QString();
}

void TfrmOptions::SetControlText(int i, const QString &text) {
    QWidget *w = controls_[size_t(i)];
    if (auto *e = qobject_cast<QLineEdit *>(w)) {
        e->setText(text);
    } else if (auto *b = qobject_cast<QComboBox *>(w)) {
        // The list accepts only its own items: the exact text, else the item that differs
        // only in letter case; any other text leaves the list as it is.
        int index = b->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (index < 0)
            index = b->findText(text, Qt::MatchFixedString);
        // Example: "large" finds no exact item but selects "Large" through the case-insensitive
        // match.
        if (index >= 0)
            b->setCurrentIndex(index);
    }
}

int TfrmOptions::ControlInt(int i) const {
    QWidget *w = controls_[size_t(i)];
    if (auto *s = qobject_cast<QSlider *>(w))
        return s->value();
    if (auto *c = qobject_cast<ColorSwatch *>(w))
        return c->colorValue();
    if (auto *n = qobject_cast<QSpinBox *>(w))
        return n->value();
    // Controls without a number, and null entries, read as 0.
    return 0;
}

void TfrmOptions::SetControlInt(int i, int value) {
    QWidget *w = controls_[size_t(i)];
    if (auto *s = qobject_cast<QSlider *>(w))
        s->setValue(value);  // shown at the nearest end when outside the range
    else if (auto *c = qobject_cast<ColorSwatch *>(w))
        c->setColorValue(value);
    else if (auto *n = qobject_cast<QSpinBox *>(w))
        n->setValue(value);
}

bool TfrmOptions::ControlChecked(int i) const {
    auto *c = qobject_cast<QCheckBox *>(controls_[size_t(i)]);
    // Anything but a check box, including a null entry, reads as unchecked.
    return c && c->isChecked();
}

void TfrmOptions::SetControlChecked(int i, bool checked) {
    if (auto *c = qobject_cast<QCheckBox *>(controls_[size_t(i)]))
        c->setChecked(checked);
}

// A linear search by object name over the collected option controls only, so widgets outside the
// table are never returned.
QWidget *TfrmOptions::OptionControl(const QString &key) const {
    for (QWidget *w : controls_)
        if (w && w->objectName() == key)
            return w;
    return nullptr;
}

QGroupBox *TfrmOptions::Page(int index) const {
    // Indexes the built page list; any index outside it gives null.
    return index >= 0 && size_t(index) < pages_.size() ? pages_[size_t(index)] : nullptr;
}

// --- handlers ---------------------------------------------------------------------------

void TfrmOptions::lbMenuClick() {
    const int row = lbMenu_->currentRow();
    if (row < 0)
        return;
    // Pages are matched by the object name grpN for the selected row, not by their place in
    // pages_; a row of -1 (no selection) changes nothing.
    const QString name = QStringLiteral("grp") + QString::number(row);
    for (QGroupBox *page : pages_) {
        if (page->objectName() == name) {
            page->setVisible(true);
            page->raise();
        } else {
            page->setVisible(false);
        }
    }
}

void TfrmOptions::btnOkClick() {
    // An enabled Apply means a change since the load or the last Apply; otherwise OK closes
    // without saving anything.
    if (btnApply_->isEnabled()) {
        SaveOptionsToList(*this);
        ApplySettingsList();
        if (setUp_)
            setUp_();
    }
    done(mrOk);
}

void TfrmOptions::btnCancelClick() { done(mrCancel); }

void TfrmOptions::reject() { done(mrCancel); }

void TfrmOptions::btnApplyClick() {
    SaveOptionsToList(*this);
    ApplySettingsList();
    if (setUp_)
        setUp_();
    // Turned off again so that a following OK skips saving unless something else changes.
    btnApply_->setEnabled(false);
}

void TfrmOptions::btnHelpClick() { open_(ProductSiteLink(kPathProgramHelp)); }

void TfrmOptions::chkUseBestMapSizeClick() {
    auto *best = findChild<QCheckBox *>(QStringLiteral("chkUseBestMapSize"));
    // The map size list and its label are usable only while the best-size box is unchecked.
    const bool fixed = !(best && best->isChecked());
    if (auto *list = findChild<QComboBox *>(QStringLiteral("cmbMapSize")))
        list->setEnabled(fixed);
    if (auto *label = findChild<QLabel *>(QStringLiteral("lblMapSize")))
        label->setEnabled(fixed);
}

void TfrmOptions::ComponentChanged() { btnApply_->setEnabled(true); }

void TfrmOptions::ResetTrackBar() {
    // The sender's name picks the slider, so btnX resets trkX, the same pairing the constructor
    // wired.
    const QString name = sender() ? sender()->objectName() : QString();
    if (auto *bar = findChild<QSlider *>(QStringLiteral("trk") + name.mid(3)))
        bar->setValue(50);  // also for the brightness, whose default is 60
}

void TfrmOptions::btnChangeColorClick() {
    const bool text = sender() && sender()->objectName() == QLatin1String("btnChangeTextColor");
    auto *swatch = findChild<ColorSwatch *>(text ? QStringLiteral("shpTextColor") : QStringLiteral("shpBackgroundColor"));
    if (!swatch)
        return;
    const QColor chosen = QColorDialog::getColor(swatch->color(), this, QStringLiteral("Color"),
                                                 QColorDialog::DontUseNativeDialog);
    if (!chosen.isValid())
        return;
    // Compared as ColorSwatch values, so picking the same colour, like cancelling (which gives an
    // invalid colour), leaves Apply as it is.
    const int value = ColorSwatch::FromQColor(chosen);
    if (value != swatch->colorValue()) {
        swatch->setColorValue(value);
        ComponentChanged();
    }
}

void TfrmOptions::btnBrowseFolderClick() {
    auto *edit = findChild<QLineEdit *>(QStringLiteral("edtRunAtStartUpFolder"));
    if (!edit)
        return;
    // An injected chooser replaces the folder dialog; both start from the field's current text.
    const QString folder = chooseFolder_ ? chooseFolder_(edit->text())
                                           : QFileDialog::getExistingDirectory(
                                                 this, QStringLiteral("Browse for Folder"), edit->text(),
                                                 QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    // An empty answer, as from a cancelled dialog, leaves the field untouched; otherwise the
    // folder goes through AddTrailingBackslash before it lands in the field.
    if (!folder.isEmpty())
        edit->setText(AddTrailingBackslash(folder));  // textChanged enables Apply
}

void TfrmOptions::ComboBoxDropDown(QComboBox *list) {
    // A disabled list, such as the map size list while the best size is in use, stays closed.
    if (list->isEnabled())
        list->showPopup();
}

bool TfrmOptions::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Escape is taken on key press from every filtered control and consumed, so it closes the
        // form with mrCancel even from a list or a text field.
        if (key->key() == Qt::Key_Escape) {
            reject();
            return true;
        }
        // cmbKeyPress: typed characters are discarded; arrow keys still step the items.
        if (qobject_cast<QComboBox *>(watched) && !key->text().isEmpty() && key->text().at(0).isPrint() &&
            !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
            return true;
    } else if (event->type() == QEvent::MouseButtonDblClick) {
        // Double-clicking a list opens its drop-down, and the click goes no further.
        if (auto *list = qobject_cast<QComboBox *>(watched)) {
            ComboBoxDropDown(list);
            return true;
        }
    }
    // All other events go on to the control as usual.
    return QDialog::eventFilter(watched, event);
}

// --- ShowOptions ------------------------------------------------------------------------

int ShowOptions(QWidget *parent, TfrmOptions::SetUpCallback setUpMostNonDynamicOptions,
                const std::function<int(TfrmOptions &dialog)> &run, TfrmOptions::ChooseFolder chooseFolder,
                std::function<void(const QString &)> open) {
    // The factory moves the callbacks into the new dialog, so each argument is used up by the
    // first dialog built from it.
    return RunModalOneAtATime<TfrmOptions>(
        [&] {
            return std::make_unique<TfrmOptions>(parent, std::move(setUpMostNonDynamicOptions), std::move(chooseFolder),
                                                 std::move(open));
        },
        run);
}
