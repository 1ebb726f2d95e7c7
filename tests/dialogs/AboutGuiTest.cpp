/*
 * Drives the About and Credits dialogs through their real widgets, with an opener that only
 * records link targets, so a click launches nothing and the target can be compared. Some tests
 * build a dialog directly and check fixed sizes, pixel positions and the painted image from
 * grab(). Others run ShowAbout or ShowCredits, which block in a modal loop, with a WhenModal
 * action armed beforehand that acts on the dialog once it is modal. Every way of closing is
 * expected to answer mrCancel. A second show while one is open closes the first and itself returns
 * 0.
 */
#include "dialogs/fmAbout.h"
#include "dialogs/fmCreditsTo.h"

#include "dialogs/AboutParts.h"
#include "dialogs/MsgTypes.h"
#include "util/MemoryStatus.h"
#include "util/ShellOps.h"

#include "DialogTestSupport.h"
#include "TestEnv.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

namespace {

using orvanta::test::SendKey;
using orvanta::test::WhenModal;

// A fresh fixture per test gives each test an empty list of opened targets.
class AboutTest : public ::testing::Test {
protected:
    // Filled in click order; LinksOpenTheirPagesAndMail compares the whole list, so the order of
    // the clicks matters.
    QStringList opened;
    // Where the dialogs' links go.
    std::function<void(const QString &)> open = [this](const QString &t) { opened << t; };
};

// The dialog is built but not shown, so size, title and label positions are the ones the
// constructor sets up.
TEST_F(AboutTest, ShowsVersionFoldersAndMemory) {
    TfrmAbout d("/opt/orvanta/", "/home/u/.local/share/Tamsorel/Orvanta/", nullptr, open);
    EXPECT_EQ(d.windowTitle(), "Orvanta");
    EXPECT_EQ(d.size(), QSize(500, 394));
    EXPECT_EQ(TfrmAbout::GetAppVersion(), QString("%1.%2.%3.%4")
                                              .arg(ORVANTA_VERSION_MAJOR)
                                              .arg(ORVANTA_VERSION_MINOR)
                                              .arg(ORVANTA_VERSION_PATCH)
                                              .arg(ORVANTA_VERSION_TWEAK));
    EXPECT_EQ(d.lblTitle()->text(), "Orvanta");
    EXPECT_EQ(d.lblTitle()->pos(), QPoint(57, 47));
    // The version label holds three lines; only the first is checked, for the four-part version
    // and the platform suffix.
    const QStringList lines = d.lblVersion()->text().split('\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].contains(TfrmAbout::GetAppVersion()));
    EXPECT_TRUE(lines[0].endsWith(" for Linux)"));
    EXPECT_EQ(d.edtAppFolder()->text(), "/opt/orvanta/");
    EXPECT_EQ(d.edtAppDataFolder()->text(), "/home/u/.local/share/Tamsorel/Orvanta/");
    EXPECT_TRUE(d.edtAppFolder()->isReadOnly());
    EXPECT_FALSE(d.edtAppFolder()->hasFrame());
    // Total memory in kilobytes with thousands separators, and the load in percent.
    const MemoryStatus s = ReadMemoryStatus();
    // The label is compared with a fresh reading, so the test needs a readable memory status; only
    // the total is compared exactly, the load only by its pattern.
    ASSERT_TRUE(s.valid);
    QString digits = d.lblMemory()->text();
    EXPECT_TRUE(digits.endsWith(" KB"));
    // chop(3) drops " KB", leaving e.g. "16,318,456", which must be groups of three after a lead
    // group of one to three digits, and equals the total once the commas are removed.
    digits.chop(3);
    EXPECT_TRUE(QRegularExpression("^\\d{1,3}(,\\d{3})*$").match(digits).hasMatch()) << digits.toStdString();
    EXPECT_EQ(digits.remove(',').toLongLong(), s.totalKb);
    // The load is one to three digits, a space and a percent sign, e.g. "37 %".
    EXPECT_TRUE(QRegularExpression("^\\d{1,3} %$").match(d.lblResources()->text()).hasMatch());
}

// grab() after show() returns the painted image, so colours are read as drawn, at the dialog's
// full 500 x 394 size.
TEST_F(AboutTest, BandsAndSquarePattern) {
    TfrmAbout d("/a/", "/b/", nullptr, open);
    d.show();
    const QImage img = d.grab().toImage();
    ASSERT_EQ(img.size(), QSize(500, 394));
    EXPECT_EQ(QColor(img.pixel(2, 12)), QColor(191, 10, 48));    // top band
    EXPECT_EQ(QColor(img.pixel(2, 390)), QColor(191, 10, 48));   // bottom band
    // n = (500 - 36) div 36 = 12 columns; the rightmost is white, each to the left two steps darker.
    const int n = 12;
    for (int i : {0, 1, 5}) {
        // Worked values: i = 0 gives 255 - 2 * 11 = 233, i = 5 gives 255 - 2 * 6 = 243, and i = 11
        // would give 255, the white column checked below.
        const int grey = 255 - 2 * (n - 1 - i);
        // x samples four pixels inside column i's square, which starts 4 pixels into its 36-pixel
        // cell; y samples row 5 the same way, with rows starting 37 pixels down.
        const QColor c(img.pixel(36 * i + 4 + 4, 36 * 5 + 37 + 4));
        EXPECT_EQ(c, QColor(grey, grey, grey)) << i;
    }
    // Column 11, the rightmost, sampled in row 0 at y = 41.
    EXPECT_EQ(QColor(img.pixel(36 * 11 + 8, 37 + 4)), QColor(255, 255, 255));
    // Between the squares: the white ground.
    EXPECT_EQ(QColor(img.pixel(36 * 0 + 4 + 20, 36 * 5 + 37 + 4)), QColor(255, 255, 255));
}

// Each link must look clickable (pointing hand, underline), and a click hands its target to the
// opener.
TEST_F(AboutTest, LinksOpenTheirPagesAndMail) {
    TfrmAbout d("/a/", "/b/", nullptr, open);
    d.show();
    for (const char *name : {"lblHomePage", "lblSupportMail", "lblNewsletter"}) {
        auto *link = d.findChild<LinkLabel *>(name);
        ASSERT_NE(link, nullptr) << name;
        EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
        EXPECT_TRUE(link->font().underline());
        QTest::mouseClick(link, Qt::LeftButton);
    }
    // The mail link carries an empty subject and body.
    EXPECT_EQ(opened, QStringList({"https://www.tamsorel.com/orvanta.php", "mailto:support@tamsorel.com?subject=&Body=",
                                   "https://www.tamsorel.com/product-newsletter-register.php"}));
    EXPECT_TRUE(d.isVisible());  // the box stays open
}

// Each way of closing runs against the About box and, unless marked aboutOnly, against the Credits
// box, and must answer mrCancel.
TEST_F(AboutTest, ClosesAsCancelOnCloseEscapeAndEnter) {
    // Builds an action that focuses the read-only folder field first, to prove that the field
    // passes Escape and Return on to the dialog; the field exists only on the About box, hence
    // aboutOnly.
    auto onField = [](int key, bool release) {
        return [key, release](QWidget *w) {
            auto *field = w->findChild<QLineEdit *>("edtAppFolder");
            field->setFocus();
            QApplication::processEvents();
            SendKey(field, key, true, release);
        };
    };
    struct Way { const char *name; std::function<void(QWidget *)> act; bool aboutOnly; };
    const Way ways[] = {
        {"Close", [](QWidget *w) { QTest::mouseClick(w->findChild<QPushButton *>("btnClose"), Qt::LeftButton); }, false},
        {"Escape", [](QWidget *w) { SendKey(w, Qt::Key_Escape); }, false},
        {"Escape released only", [](QWidget *w) { SendKey(w, Qt::Key_Escape, false, true); }, false},
        {"Return pressed", [](QWidget *w) { SendKey(w, Qt::Key_Return, true, false); }, false},
        {"Enter pressed", [](QWidget *w) { SendKey(w, Qt::Key_Enter, true, false); }, false},
        {"title bar", [](QWidget *w) { w->close(); }, false},
        {"Escape in a folder field", onField(Qt::Key_Escape, true), true},
        {"Return in a folder field", onField(Qt::Key_Return, false), true},
    };
    // WhenModal is armed before each Show call because that call blocks in the modal loop until
    // the action closes the box.
    for (const Way &way : ways) {
        WhenModal([&way](QWidget *w) {
            ASSERT_NE(qobject_cast<TfrmAbout *>(w), nullptr);
            way.act(w);
        });
        EXPECT_EQ(ShowAbout("/a/", "/b/", nullptr, open), mrCancel) << way.name;
        if (way.aboutOnly)
            continue;
        WhenModal([&way](QWidget *w) {
            ASSERT_NE(qobject_cast<TfrmCreditsTo *>(w), nullptr);
            way.act(w);
        });
        EXPECT_EQ(ShowCredits(nullptr, open), mrCancel) << way.name;
    }
}

// Only the release closes: a pressed (or held) Escape leaves the box open.
TEST_F(AboutTest, EscapeClosesOnTheReleaseOnly) {
    // Runs once for the About box and once for the Credits box.
    for (bool about : {true, false}) {
        bool openAfterPress = false;
        WhenModal([&](QWidget *w) {
            SendKey(w, Qt::Key_Escape, true, false);
            // The last constructor argument marks this release as an auto-repeat, which a held key
            // produces; it must not close the box either.
            QKeyEvent repeated(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier, QString(), true);
            // Sent to the focused widget, where keyboard events go, falling back to the dialog
            // itself.
            QApplication::sendEvent(w->focusWidget() ? w->focusWidget() : w, &repeated);
            QApplication::processEvents();
            openAfterPress = w->isVisible();
            SendKey(w, Qt::Key_Escape, false, true);
        });
        EXPECT_EQ(about ? ShowAbout("/a/", "/b/", nullptr, open) : ShowCredits(nullptr, open), mrCancel);
        EXPECT_TRUE(openAfterPress) << about;
    }
}

// The inner Show runs while the outer box is modal; the outer call is expected to return mrCancel
// and the inner one 0.
TEST_F(AboutTest, SecondShowClosesTheOpenOne) {
    int inner = -1;
    WhenModal([&](QWidget *) { inner = ShowAbout("/a/", "/b/", nullptr, open); });
    EXPECT_EQ(ShowAbout("/a/", "/b/", nullptr, [](const QString &) {}), mrCancel);
    EXPECT_EQ(inner, 0);
    WhenModal([&](QWidget *) { inner = ShowCredits(nullptr, open); });
    EXPECT_EQ(ShowCredits(nullptr, [](const QString &) {}), mrCancel);
    EXPECT_EQ(inner, 0);
}

// Seven credits, each with a link label named lblCredit1 to lblCredit7 (one-based) whose text is
// its address.
TEST_F(AboutTest, CreditLinksOpenTheirOwnText) {
    TfrmCreditsTo d(nullptr, open);
    d.show();
    EXPECT_EQ(d.windowTitle(), "Orvanta");
    EXPECT_EQ(d.width(), 520);
    const auto credits = TfrmCreditsTo::Credits();
    ASSERT_EQ(credits.size(), 7u);
    QStringList libraries;
    for (size_t i = 0; i < credits.size(); ++i) {
        libraries << credits[i].library;
        auto *link = d.findChild<LinkLabel *>("lblCredit" + QString::number(i + 1));
        ASSERT_NE(link, nullptr);
        EXPECT_EQ(link->text(), QLatin1String(credits[i].address));
        QTest::mouseClick(link, Qt::LeftButton);
        // One new target per click, and it is that label's own text.
        ASSERT_EQ(opened.size(), int(i) + 1);
        EXPECT_EQ(opened.back(), link->text());
    }
    EXPECT_EQ(libraries, QStringList({"Qt", "libjpeg-turbo", "libpng", "giflib", "libtiff", "ImageMagick", "OpenJPEG"}));
    for (const char *name : {"lblHomePage", "lblSupportMail", "lblNewsletter"})
        EXPECT_NE(d.findChild<LinkLabel *>(name), nullptr) << name;
}

} // namespace

namespace {

// Leaving for another program closes the About box; the Credits box stays.
TEST(AboutFocusTest, LosingTheApplicationFocusClosesAboutOnly) {
    // Without the fixture, so this test uses its own no-op openers.
    WhenModal([](QWidget *w) {
        // Should the box stay open, it is closed with another result after a while.
        auto *d = qobject_cast<QDialog *>(w);
        // Fallback after 3000 ms with result 99, so a box that ignores the focus change still ends
        // the test, and fails it, since 99 is not mrCancel.
        QTimer::singleShot(3000, d, [d] { d->done(99); });
        // Active first, then inactive: the box sees the application lose the focus it had.
        Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
        Q_EMIT qApp->applicationStateChanged(Qt::ApplicationInactive);
    });
    EXPECT_EQ(ShowAbout("/a/", "/b/", nullptr, [](const QString &) {}), mrCancel);

    WhenModal([](QWidget *w) {
        Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
        Q_EMIT qApp->applicationStateChanged(Qt::ApplicationInactive);
        // Lets any queued close run before the visibility check, so a Credits box that stays
        // visible has really stayed open.
        QApplication::processEvents();
        EXPECT_TRUE(w->isVisible());
        QTest::mouseClick(qobject_cast<TfrmCreditsTo *>(w)->btnClose(), Qt::LeftButton);
    });
    EXPECT_EQ(ShowCredits(nullptr, [](const QString &) {}), mrCancel);
}

} // namespace
