// SPDX-License-Identifier: GPL-3.0-or-later
// The main window driven as a user drives it: key clicks and mouse clicks on the real widgets,
// on Qt's offscreen platform.
#include "ModalGuard.h"
#include "tests/ReadingTable.h"
#include "ui/UVelmarin.h"
#include "ui/VelmarinApplication.h"

#include <QAccessible>
#include <QClipboard>
#include <QFocusFrame>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextEdit>
#include <QToolTip>
#include <QtTest>
#include <algorithm>
#include <climits>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

using TThrow = std::function<void()>;
Q_DECLARE_METATYPE(TThrow)

namespace {

// A bound for what a loaded machine may delay (a window made active, a hint shown); never reached
// when all goes well.
constexpr int kWindowWait = 120000;

const QString kNoAngel = QStringLiteral("Désolé, aucun Dieu ne correspond.\n");
const QString kNoEssence = QStringLiteral("Désolé, aucune Essence ne correspond.");
const QString kSkipped; // a field the calculation never reached

// The names of the 15 controls, in the order ui/UVelmarin.ui lists (and so creates) them.
const QStringList kControls = {"Label2",   "edtPrenom", "Label1",      "edtNom",    "btChercher",
                               "Label3",   "redtDieu",  "Label4",      "redtGuide", "Label6",
                               "redtVoix", "Label5",    "edtVelmarin", "Label7",    "edtEssence"};

} // namespace

class WindowTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void readings_data();
    void readings();
    void pressingTwiceShowsTheSameReading_data();
    void pressingTwiceShowsTheSameReading();
    void enterInANameBoxComputesNothing_data();
    void enterInANameBoxComputesNothing();
    void tabFollowsTheTabOrderAndSelectsEditBoxes();
    void startUpFocusSelectsButAClickDoesNot();
    void controls_data();
    void controls();
    void window();
    void fittedPosition_data();
    void fittedPosition();
    void hoverShowsTheHint();
    void screenReadersHearTheReadingOncePerPress();
    void aFocusedPaneShowsTheFocusFrame();
    void aPastedMillionCharacterNameComputes();
    void anExceptionIsReportedAndTheWindowGoesOn_data();
    void anExceptionIsReportedAndTheWindowGoesOn();
    void errorTitle_data();
    void errorTitle();

private:
    template <class T> T* Control(const QString& name) const;
    void TypeName(const char* box, const QString& text);
    void Calculate();
    void CheckPane(const char* pane, const QString& expected);

    std::unique_ptr<TForm1> form;
    ModalGuard guard;
};

template <class T> T* WindowTest::Control(const QString& name) const {
    T* control = form->findChild<T*>(name, Qt::FindDirectChildrenOnly);
    if (control == nullptr)
        qFatal("the form has no %s named %s", T::staticMetaObject.className(), qPrintable(name));
    return control;
}

// Replaces a name box's text the way a user does: click into it, select all, type.
void WindowTest::TypeName(const char* box, const QString& text) {
    auto* edit = Control<QLineEdit>(box);
    QTest::mouseClick(edit, Qt::LeftButton);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Backspace);
    for (const QChar c : text) {
        // QTest spells only ASCII keys; a key with an accented letter carries it as its text, as
        // a French keyboard's key does.
        if (c.unicode() < 0x80)
            QTest::keyClick(edit, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, edit, Qt::Key(c.toUpper().unicode()), QString(c),
                                Qt::NoModifier);
    }
    QCOMPARE(edit->text(), text);
}

void WindowTest::Calculate() {
    QTest::mouseClick(Control<QPushButton>("btChercher"), Qt::LeftButton);
}

// A pane holds either an angel (name bold at 10 points, an empty line, the phrase in regular
// weight at 10 points, all in the pane's face) or the apology as a plain line in the pane's font.
void WindowTest::CheckPane(const char* name, const QString& expected) {
    auto* pane = Control<QTextEdit>(name);
    QCOMPARE(pane->toPlainText(), expected);
    const QTextDocument* document = pane->document();
    if (expected == kNoAngel) {
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextCharFormat format = it.fragment().charFormat();
                QCOMPARE(format.fontWeight(), int(QFont::Normal));
                QVERIFY(!format.hasProperty(QTextFormat::FontPointSize));
            }
        }
        return;
    }
    QCOMPARE(document->blockCount(), 4);
    const int expectedWeights[] = {QFont::Bold, QFont::Normal, QFont::Normal};
    for (int i : {0, 2}) {
        const QTextBlock block = document->findBlockByNumber(i);
        QVERIFY(block.begin() != block.end());
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            QCOMPARE(format.fontWeight(), expectedWeights[i]);
            QCOMPARE(format.fontPointSize(), 10.0);
            QCOMPARE(format.fontFamilies().toStringList(), pane->font().families());
        }
    }
}

void WindowTest::init() {
    form = std::make_unique<TForm1>();
    form->show();
    form->activateWindow();
    QVERIFY2(QTest::qWaitForWindowActive(form.get(), kWindowWait),
             "the window was not made active within 2 minutes");
}

void WindowTest::cleanup() {
    form.reset();
    const QStringList unexpected = guard.TakeUnexpected();
    QVERIFY2(unexpected.isEmpty(), qPrintable("unexpected dialog " + unexpected.join("; ")));
}

void WindowTest::readings_data() {
    QTest::addColumn<QString>("prenom");
    QTest::addColumn<QString>("nom");
    QTest::addColumn<QString>("dieu");
    QTest::addColumn<QString>("guide");
    QTest::addColumn<QString>("voix");
    QTest::addColumn<QString>("sum");
    QTest::addColumn<QString>("essence");

    // The readings every edition must give (tests/readings.tsv). A pane's plain text ends with
    // the line break of its last paragraph.
    for (const VelmarinTests::TReadingRow& row :
         VelmarinTests::ReadReadingTable(VELMARIN_READINGS)) {
        const auto text = [](const std::string& utf8) { return QString::fromStdString(utf8); };
        QTest::newRow(row.tag.c_str())
            << text(row.prenom) << text(row.nom) << text(row.texteDieu) + "\n"
            << text(row.texteGuide) + "\n"
            << text(row.texteVoix) + "\n"
            << QString::number(row.velmarin) << text(row.texteEssence);
    }
}

// Each row starts from panes full of another reading, so a result that is not cleared first, or a
// format that leaks from one reading into the next, shows.
void WindowTest::readings() {
    QFETCH(QString, prenom);
    QFETCH(QString, nom);
    QFETCH(QString, dieu);
    QFETCH(QString, guide);
    QFETCH(QString, voix);
    QFETCH(QString, sum);
    QFETCH(QString, essence);

    TypeName("edtPrenom", "Alexandre-Emmanuel");
    TypeName("edtNom", "Montmorency-Laval");
    Calculate();
    QVERIFY(Control<QTextEdit>("redtVoix")->toPlainText().startsWith("MAHASIAH"));

    TypeName("edtPrenom", prenom);
    TypeName("edtNom", nom);
    Calculate();

    CheckPane("redtDieu", dieu);
    CheckPane("redtGuide", guide);
    CheckPane("redtVoix", voix);
    QCOMPARE(Control<QLineEdit>("edtVelmarin")->text(), sum);
    QCOMPARE(Control<QLineEdit>("edtEssence")->text(), essence);
}

void WindowTest::pressingTwiceShowsTheSameReading_data() {
    QTest::addColumn<QString>("prenom");
    QTest::addColumn<QString>("nom");
    QTest::newRow("angels") << QString("Jean") << QString("Dupont");
    QTest::newRow("apologies") << QString() << QString();
}

// The second press clears before it writes (one result, one apology line) and overwrites what the
// user typed into the two editable result boxes meanwhile.
void WindowTest::pressingTwiceShowsTheSameReading() {
    QFETCH(QString, prenom);
    QFETCH(QString, nom);
    TypeName("edtPrenom", prenom);
    TypeName("edtNom", nom);
    const QStringList fields = {"redtDieu", "redtGuide", "redtVoix"};

    Calculate();
    QStringList first;
    for (const QString& pane : fields)
        first << Control<QTextEdit>(pane)->toHtml();
    const QString sum = Control<QLineEdit>("edtVelmarin")->text();
    const QString essence = Control<QLineEdit>("edtEssence")->text();

    QTest::keyClicks(Control<QLineEdit>("edtVelmarin"), "999");
    QTest::keyClicks(Control<QLineEdit>("edtEssence"), " typed");
    Calculate();
    for (int i = 0; i < fields.size(); ++i)
        QCOMPARE(Control<QTextEdit>(fields[i])->toHtml(), first[i]);
    QCOMPARE(Control<QLineEdit>("edtVelmarin")->text(), sum);
    QCOMPARE(Control<QLineEdit>("edtEssence")->text(), essence);
}

void WindowTest::enterInANameBoxComputesNothing_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("key");
    QTest::newRow("Return in the first name") << "edtPrenom" << int(Qt::Key_Return);
    QTest::newRow("Return in the last name") << "edtNom" << int(Qt::Key_Return);
    QTest::newRow("keypad Enter in the last name") << "edtNom" << int(Qt::Key_Enter);
}

void WindowTest::enterInANameBoxComputesNothing() {
    QFETCH(QString, box);
    QFETCH(int, key);
    TypeName("edtPrenom", "Jean");
    TypeName("edtNom", "Dupont");
    QTest::keyClick(Control<QLineEdit>(box), Qt::Key(key));
    for (const char* pane : {"redtDieu", "redtGuide", "redtVoix"})
        QVERIFY(Control<QTextEdit>(pane)->document()->isEmpty());
    QVERIFY(Control<QLineEdit>("edtVelmarin")->text().isEmpty());
    QVERIFY(Control<QLineEdit>("edtEssence")->text().isEmpty());
}

// Tab follows the layout's numbers, not the visual order (the sum box comes between the Guide
// and Voix panes), leaves the read-only panes, wraps around, and selects an edit box's text.
void WindowTest::tabFollowsTheTabOrderAndSelectsEditBoxes() {
    TypeName("edtPrenom", "Jean");
    TypeName("edtNom", "Dupont");
    Calculate();
    Control<QLineEdit>("edtPrenom")->setFocus(Qt::MouseFocusReason);

    const QStringList expected = {"edtNom",      "btChercher", "redtDieu",   "redtGuide",
                                  "edtVelmarin", "redtVoix",   "edtEssence", "edtPrenom"};
    const QString dieu = Control<QTextEdit>("redtDieu")->toPlainText();
    for (const QString& next : expected) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focus = QApplication::focusWidget();
        QVERIFY(focus != nullptr);
        QCOMPARE(focus->objectName(), next);
        if (auto* edit = qobject_cast<QLineEdit*>(focus))
            QCOMPARE(edit->selectedText(), edit->text());
    }
    QCOMPARE(Control<QTextEdit>("redtDieu")->toPlainText(), dieu);
}

void WindowTest::startUpFocusSelectsButAClickDoesNot() {
    form = std::make_unique<TForm1>();
    Control<QLineEdit>("edtPrenom")->setText("Jean");
    Control<QLineEdit>("edtNom")->setText("Dupont");
    form->show();
    form->activateWindow();
    QVERIFY2(QTest::qWaitForWindowActive(form.get(), kWindowWait),
             "the window was not made active within 2 minutes");

    QCOMPARE(QApplication::focusWidget(), Control<QLineEdit>("edtPrenom"));
    QCOMPARE(Control<QLineEdit>("edtPrenom")->selectedText(), QString("Jean"));

    auto* nom = Control<QLineEdit>("edtNom");
    QTest::mouseClick(nom, Qt::LeftButton, {}, QPoint(20, nom->height() / 2));
    QCOMPARE(QApplication::focusWidget(), nom);
    QVERIFY(!nom->hasSelectedText());
}

void WindowTest::controls_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QRect>("geometry"); // a label's width is its caption's
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<QString>("accessibleName");

    struct TRow {
        const char* name;
        const char* kind;
        QRect geometry;
        const char* caption;
        int pixelSize;
        bool bold;
        const char* accessibleName;
    };
    const TRow rows[] = {
        {"Label2", "QLabel", {16, 24, 0, 13}, "Prénom", 11, true, "Prénom"},
        {"edtPrenom", "QLineEdit", {16, 40, 217, 21}, "", 11, true, "Prénom"},
        {"Label1", "QLabel", {16, 80, 0, 13}, "Nom", 11, true, "Nom"},
        {"edtNom", "QLineEdit", {16, 96, 217, 21}, "", 11, true, "Nom"},
        {"btChercher", "QPushButton", {16, 136, 105, 33}, "Calculer", 11, true, "Calculer"},
        {"Label3", "QLabel", {16, 184, 0, 13}, "Dieu Intérieur", 11, true, "Dieu Intérieur"},
        {"redtDieu", "QTextEdit", {16, 200, 353, 73}, "", 16, false, "Dieu Intérieur"},
        {"Label4", "QLabel", {16, 288, 0, 13}, "Guide Intérieur", 11, true, "Guide Intérieur"},
        {"redtGuide", "QTextEdit", {16, 304, 353, 73}, "", 16, false, "Guide Intérieur"},
        {"Label6", "QLabel", {16, 392, 0, 13}, "Voix Intérieure", 11, true, "Voix Intérieure"},
        {"redtVoix", "QTextEdit", {16, 408, 353, 73}, "", 16, false, "Voix Intérieure"},
        {"Label5", "QLabel", {16, 496, 0, 13}, "Velmarin", 11, true, "Velmarin"},
        {"edtVelmarin", "QLineEdit", {16, 512, 353, 21}, "", 11, true, "Velmarin"},
        {"Label7",
         "QLabel",
         {16, 544, 0, 13},
         "Essence du Velmarin",
         11,
         true,
         "Essence du Velmarin"},
        {"edtEssence", "QLineEdit", {16, 560, 353, 21}, "", 11, true, "Essence du Velmarin"},
    };
    for (const TRow& row : rows) {
        QTest::newRow(row.name) << QString(row.kind) << row.geometry << QString(row.caption)
                                << row.pixelSize << row.bold << QString(row.accessibleName);
    }
}

void WindowTest::controls() {
    QFETCH(QString, kind);
    QFETCH(QRect, geometry);
    QFETCH(QString, caption);
    QFETCH(int, pixelSize);
    QFETCH(bool, bold);
    QFETCH(QString, accessibleName);
    auto* control = Control<QWidget>(QTest::currentDataTag());

    QCOMPARE(control->metaObject()->className(), kind);
    QCOMPARE(control->pos(), geometry.topLeft());
    QCOMPARE(control->height(), geometry.height());

    // Every control sets its own MS Sans Serif; where the face is missing, the stand-in keeps the
    // pixel size.
    QVERIFY(control->testAttribute(Qt::WA_SetFont));
    QCOMPARE(control->font().family(), QString("MS Sans Serif"));
    QCOMPARE(control->font().pixelSize(), pixelSize);
    QCOMPARE(control->font().bold(), bold);
    QCOMPARE(QFontInfo(control->font()).pixelSize(), pixelSize);

    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
    QVERIFY(accessible != nullptr);
    QCOMPARE(accessible->text(QAccessible::Name), accessibleName);

    const QColor systemWindowColour = QApplication::palette().color(QPalette::Base);
    if (auto* label = qobject_cast<QLabel*>(control)) {
        QCOMPARE(label->text(), caption);
        QVERIFY(label->width() >= label->fontMetrics().horizontalAdvance(caption));
        QCOMPARE(label->width(), label->sizeHint().width());
        QVERIFY(!label->wordWrap());
        QVERIFY(label->alignment() & Qt::AlignLeft);
        QCOMPARE(label->focusPolicy(), Qt::NoFocus);
    } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        QCOMPARE(edit->size(), geometry.size());
        QCOMPARE(edit->text(), caption);
        QCOMPARE(edit->maxLength(), INT_MAX);
        QVERIFY(!edit->isReadOnly());
        QCOMPARE(edit->palette().color(QPalette::Base), systemWindowColour);
    } else if (auto* pane = qobject_cast<QTextEdit*>(control)) {
        QCOMPARE(pane->size(), geometry.size());
        QVERIFY(pane->document()->isEmpty());
        QVERIFY(pane->isReadOnly());
        QCOMPARE(pane->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(pane->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(pane->lineWrapMode(), QTextEdit::WidgetWidth);
        QVERIFY(pane->tabChangesFocus());
        QVERIFY(pane->focusPolicy() & Qt::TabFocus);
        QCOMPARE(pane->palette().color(QPalette::Base), systemWindowColour);
    } else if (auto* button = qobject_cast<QPushButton*>(control)) {
        QCOMPARE(button->size(), geometry.size());
        QCOMPARE(button->text(), caption);
        QCOMPARE(button->toolTip(), QString("Détermine le Dieu Intérieur"));
        QVERIFY(!button->isDefault());
        QVERIFY(!button->autoDefault());
    }
}

void WindowTest::window() {
    QCOMPARE(form->windowTitle(), QString("Le Velmarin des Lettres"));
    QCOMPARE(form->frameGeometry().topLeft(), QPoint(217, 170));
    QCOMPARE(form->size(), QSize(393, 603));
    QCOMPARE(form->palette().color(QPalette::Window), QColor(166, 202, 240));

    // Fixed size: a resize request changes nothing, and there is no maximize box to ask with.
    form->resize(500, 700);
    QCOMPARE(form->size(), QSize(393, 603));
    const Qt::WindowFlags flags = form->windowFlags();
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(flags & Qt::WindowMinimizeButtonHint);
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(flags & Qt::MSWindowsFixedSizeDialogHint);

    // The icon: the 48 x 48 picture in 256 colours.
    QVERIFY(form->windowIcon().availableSizes().contains(QSize(48, 48)));
    const QImage icon = VelmarinApplication::IconImage();
    QCOMPARE(icon.size(), QSize(48, 48));
    QCOMPARE(icon.format(), QImage::Format_Indexed8);
    QVERIFY(icon.colorCount() <= 256);
    // The built-in copy is the picture the desktop entry installs, colour table and pixels.
    QCOMPARE(icon, QImage(QStringLiteral(VELMARIN_SOURCE_DIR "/ui/icons/velmarin-48.png")));

    // Exactly the layout's controls, besides what only screen readers and the focus show, and
    // nothing computed before the first press.
    QStringList names;
    for (const QWidget* child : form->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->objectName() != "annonce" && qobject_cast<const QFocusFrame*>(child) == nullptr)
            names << child->objectName();
    QCOMPARE(names, kControls);
    for (const char* pane : {"redtDieu", "redtGuide", "redtVoix"})
        QVERIFY(Control<QTextEdit>(pane)->document()->isEmpty());
    QVERIFY(Control<QLineEdit>("edtVelmarin")->text().isEmpty());
    QVERIFY(Control<QLineEdit>("edtEssence")->text().isEmpty());
}

// Where the window goes on screens of every kind; the real window under a window manager is
// PlacementTest's. The frame is 395 x 624 here, a thin border and a title bar around 393 x 603.
void WindowTest::fittedPosition_data() {
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QPoint>("expected");

    const QSize frame(395, 624);
    QTest::newRow("fits: stays") << frame << QRect(0, 0, 1920, 1080) << QPoint(217, 170);
    QTest::newRow("fits exactly at the bottom right")
        << frame << QRect(0, 0, 217 + 395, 170 + 624) << QPoint(217, 170);
    QTest::newRow("too low by 26: up by 26") << frame << QRect(0, 0, 1366, 768) << QPoint(217, 144);
    QTest::newRow("too far right: left, not down")
        << frame << QRect(0, 0, 600, 1080) << QPoint(205, 170);
    QTest::newRow("a panel over the top-left corner: out from under it")
        << frame << QRect(250, 200, 1670, 880) << QPoint(250, 200);
    QTest::newRow("a panel at the bottom") << frame << QRect(0, 0, 1366, 728) << QPoint(217, 104);
    QTest::newRow("taller than the area: top edge at the area's")
        << QSize(788, 1230) << QRect(0, 0, 1280, 1024) << QPoint(217, 0);
    QTest::newRow("larger than the area both ways: top-left corner at the area's")
        << QSize(788, 1230) << QRect(0, 24, 640, 456) << QPoint(0, 24);
}

void WindowTest::fittedPosition() {
    QFETCH(QSize, frame);
    QFETCH(QRect, available);
    QFETCH(QPoint, expected);
    QCOMPARE(TForm1::FittedPosition({217, 170}, frame, available), expected);
}

void WindowTest::hoverShowsTheHint() {
    QTest::mouseMove(Control<QPushButton>("btChercher"));
    QTRY_VERIFY2_WITH_TIMEOUT(QToolTip::isVisible(), "no hint shown within 2 minutes", kWindowWait);
    QCOMPARE(QToolTip::text(), QString("Détermine le Dieu Intérieur"));
}

// Edit boxes have no length limit, and a pasted million characters reach the reading whole and
// composed. The expected reading is the table's for Alexandre-Emmanuel / Montmorency-Laval (where
// any one lost letter changes the numbers): the first name's 18 characters are spread over a
// million, from the first to the last, and between them stand only characters that count for
// nothing once the edge has composed them: A and a with a combining ring (Å and å, which are
// dropped, while a ring left apart would let its letter count), typographic apostrophes, hyphens,
// spaces and Hangul (outside Windows-1252). A lost stretch holding a letter, or a ring split from
// its letter, changes the reading.
// What a screen reader is told after a press: the reading in words, on an object of the
// notification role, which it reads out when it shows. That it is said once per press is
// screen_reader_test.py's, over AT-SPI: the offscreen platform has no accessibility bridge.
void WindowTest::screenReadersHearTheReadingOncePerPress() {
    auto* announcer = form->findChild<QWidget*>("annonce", Qt::FindDirectChildrenOnly);
    QVERIFY(announcer != nullptr);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(announcer);
    QVERIFY(accessible != nullptr);
    QCOMPARE(accessible->role(), QAccessible::Notification);
    QCOMPARE(announcer->focusPolicy(), Qt::NoFocus);
    TypeName("edtPrenom", "Jean");
    TypeName("edtNom", "Dupont");
    Calculate();
    QCOMPARE(accessible->text(QAccessible::Name),
             QStringLiteral("Dieu Intérieur : NITH-HAIAH, Dieu qui donne la sagesse. Guide "
                            "Intérieur : LELAEL, Dieu louable. Voix Intérieure : LEUVIAH, Dieu qui "
                            "exauce les pécheurs. Velmarin : 50. Essence du Velmarin : Alchimie."));
    TypeName("edtNom", "");
    Calculate();
    QVERIFY2(accessible->text(QAccessible::Name)
                 .startsWith("Dieu Intérieur : Désolé, aucun Dieu ne correspond. Guide"),
             qPrintable(accessible->text(QAccessible::Name)));

    // The button says what it does beyond its hint.
    QAccessibleInterface* button =
        QAccessible::queryAccessibleInterface(Control<QPushButton>("btChercher"));
    QCOMPARE(button->text(QAccessible::Description),
             QString("Calcule la lecture des deux noms et remplit les cinq champs"));
}

void WindowTest::aFocusedPaneShowsTheFocusFrame() {
    form->show();
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    auto* pane = Control<QTextEdit>("redtGuide");
    // The ring of pixels around the pane, its inside (where the caret shows) left out.
    const QRect around = pane->geometry().adjusted(-3, -3, 3, 3);
    const auto ring = [&] {
        QImage image = form->grab(around).toImage();
        for (int y = 3; y < image.height() - 3; ++y)
            for (int x = 3; x < image.width() - 3; ++x)
                image.setPixel(x, y, 0);
        return image;
    };
    const QImage unfocused = ring();
    pane->setFocus(Qt::TabFocusReason);
    auto* frame = form->findChild<QFocusFrame*>();
    QVERIFY(frame != nullptr);
    QTRY_VERIFY2(frame->isVisible(), "no focus frame around the focused pane");
    QCOMPARE(frame->widget(), pane);
    QVERIFY(frame->geometry().contains(pane->geometry()));
    QVERIFY2(ring() != unfocused, "no frame shows around the focused pane");
    // A box that shows its own focus needs no frame.
    Control<QLineEdit>("edtNom")->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY2(!frame->isVisible(), "the focus frame stays after the pane lost the focus");
}

void WindowTest::aPastedMillionCharacterNameComputes() {
    const QString letters = QStringLiteral("Alexandre-Emmanuel");
    const QString nom = QStringLiteral("Montmorency-Laval");
    const QString filler = QStringLiteral("A\u030A a\u030A\u2019-\uD55C ");
    constexpr qsizetype kLength = 1'000'000;
    const QString gap =
        filler.repeated((kLength - letters.size()) / (letters.size() - 1) / filler.size());
    QString name = letters.front();
    for (qsizetype i = 1; i < letters.size(); ++i)
        name += gap + letters[i];
    name.insert(1, QString(kLength - name.size(), u' '));
    QCOMPARE(name.size(), kLength);
    QCOMPARE(name.back(), QChar(u'l'));
    QGuiApplication::clipboard()->setText(name);

    auto* prenom = Control<QLineEdit>("edtPrenom");
    QTest::mouseClick(prenom, Qt::LeftButton);
    QTest::keyClick(prenom, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(prenom->text().size(), kLength);
    TypeName("edtNom", nom);
    Calculate();

    const std::vector<VelmarinTests::TReadingRow> table =
        VelmarinTests::ReadReadingTable(VELMARIN_READINGS);
    const auto row = std::find_if(table.begin(), table.end(), [&](const auto& r) {
        return r.prenom == letters.toStdString() && r.nom == nom.toStdString();
    });
    QVERIFY2(row != table.end(), "tests/readings.tsv has no reading of Alexandre-Emmanuel");
    const auto text = [](const std::string& utf8) { return QString::fromStdString(utf8); };
    CheckPane("redtDieu", text(row->texteDieu) + "\n");
    CheckPane("redtGuide", text(row->texteGuide) + "\n");
    CheckPane("redtVoix", text(row->texteVoix) + "\n");
    QCOMPARE(Control<QLineEdit>("edtVelmarin")->text(), QString::number(row->velmarin));
    QCOMPARE(Control<QLineEdit>("edtEssence")->text(), text(row->texteEssence));
}

void WindowTest::anExceptionIsReportedAndTheWindowGoesOn_data() {
    QTest::addColumn<TThrow>("fault");
    QTest::addColumn<QString>("message");
    QTest::newRow("runtime_error")
        << TThrow([] { throw std::runtime_error("Écriture impossible"); }) << "Écriture impossible";
    QTest::newRow("bad_alloc") << TThrow([] { throw std::bad_alloc(); }) << "std::bad_alloc";
}

// A fault while the sum is written: the panes already written keep their reading, the essence is
// never reached, the box reports the error under the program's name, and the next press works.
void WindowTest::anExceptionIsReportedAndTheWindowGoesOn() {
    QFETCH(TThrow, fault);
    QFETCH(QString, message);
    // A form of this test's own, built here rather than in init(): the references that the throw
    // leaves unreleased inside Qt (see scripts/lsan.supp) then all lead to memory allocated under
    // this test's name, the one name the leak suppressions give.
    form = std::make_unique<TForm1>();
    form->show();
    form->activateWindow();
    QVERIFY2(QTest::qWaitForWindowActive(form.get(), kWindowWait),
             "the window was not made active within 2 minutes");
    TypeName("edtPrenom", "Jean");
    TypeName("edtNom", "Dupont");

    bool armed = true;
    connect(Control<QLineEdit>("edtVelmarin"), &QLineEdit::textChanged, form.get(), [&] {
        if (armed)
            fault();
    });
    guard.ExpectDialogs();
    Calculate();
    const QList<ModalGuard::TDialog> dialogs = guard.TakeExpected();
    QCOMPARE(dialogs.size(), 1);
    QCOMPARE(dialogs[0].title, QString("Ui_window"));
    QCOMPARE(dialogs[0].text, message);
    QCOMPARE(dialogs[0].icon, QMessageBox::Critical);
    QCOMPARE(Control<QTextEdit>("redtVoix")->toPlainText(),
             QString("LEUVIAH\n\nDieu qui exauce les pécheurs.\n"));
    QCOMPARE(Control<QLineEdit>("edtEssence")->text(), kSkipped);

    armed = false;
    Calculate();
    QCOMPARE(Control<QLineEdit>("edtEssence")->text(), QString("Alchimie"));
}

void WindowTest::errorTitle_data() {
    QTest::addColumn<QString>("programPath");
    QTest::addColumn<QString>("title");
    QTest::newRow("installed program") << QString("/usr/bin/velmarin") << QString("Velmarin");
    QTest::newRow("capitals and extension")
        << QString("C:/Programmes/VELMARIN.EXE") << QString("Velmarin");
    QTest::newRow("up to the first full stop") << QString("/opt/le.velmarin.bin") << QString("Le");
    QTest::newRow("accented first letter") << QString("/usr/bin/éCLAT") << QString("Éclat");
    QTest::newRow("underscore kept") << QString("build/tests/ui/ui_window") << QString("Ui_window");
}

void WindowTest::errorTitle() {
    QFETCH(QString, programPath);
    QFETCH(QString, title);
    QCOMPARE(VelmarinApplication::ErrorTitle(programPath), title);
}

int main(int argc, char* argv[]) {
    // Offscreen unless a platform is asked for, so that running the file by hand needs no display.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    VelmarinApplication app(argc, argv);
    WindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "WindowTest.moc"
