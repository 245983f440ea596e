// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's set-up and its click handler.
#include "ui/UVelmarin.h"

#include "core/Edge.h"
#include "core/RichText.h"
#include "core/UUtil.h"
#include "ui_UVelmarin.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QFocusFrame>
#include <QFont>
#include <QLabel>
#include <QMoveEvent>
#include <QScreen>
#include <QScrollArea>
#include <QShowEvent>
#include <QStyle>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <string>
#include <string_view>

namespace {

// A thin fixed frame: title bar, system menu, minimize and close boxes, and no maximize box.
constexpr Qt::WindowFlags kWindowFlags = Qt::Window | Qt::MSWindowsFixedSizeDialogHint |
                                         Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                         Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;

// The window's outer top-left corner on the screen, where the screen's available area has room
// for the whole window. uic applies only the size of the form's stored geometry, so its place is
// set here.
constexpr QPoint kWindowPosition{217, 170};
// The window's inside, as the layout drew it.
constexpr QSize kClientSize{393, 603};

// The layout was drawn at 96 pixels per inch: there its fonts of 8 and 12 points are the 11- and
// 16-pixel fonts every box was sized for.
constexpr double kLayoutDpi = 96.0;
constexpr double kPointsPerInch = 72.0;
constexpr int kFontPixels = 11; // 8 points at 96 pixels per inch

// Labels are as wide as their caption and one line of this height.
constexpr int kLabelHeight = 13;

// "MS Sans Serif" is a Windows face; where it is missing, these faces of similar width stand in
// for it at the same pixel sizes, so that every caption and name still fits its box.
void SubstituteLayoutFace() {
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("Microsoft Sans Serif"),
                                QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                                QStringLiteral("Helvetica"), QStringLiteral("DejaVu Sans")});
}

// The window's own font, regular, and the bold one its labels, edit boxes and button take from it.
QFont LayoutFont(bool bold) {
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setBold(bold);
    font.setPixelSize(kFontPixels);
    return font;
}

// Pins a control's font to the pixel size its point size had in the layout, whatever density the
// screen reports. Only the panes' 12 points are stored as a size; the other controls take the
// window's size in pixels.
void PinFontToPixels(QWidget& control) {
    QFont font = control.font();
    if (font.pointSizeF() > 0) {
        font.setPixelSize(qRound(font.pointSizeF() * kLayoutDpi / kPointsPerInch));
        control.setFont(font);
    }
}

// The window's announcements reach screen readers as notifications: an object of that role that
// shows is read out, the way a live region of a page is.
constexpr const char* kAnnouncerName = "annonce";

QAccessibleInterface* AnnouncerInterface(const QString& className, QObject* object) {
    if (className != QLatin1String("QWidget") || object->objectName() != kAnnouncerName)
        return nullptr;
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Notification);
}

// A result's text for the ear: its paragraphs, without empty ones, one after the other.
QString Spoken(const QString& text) {
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts).join(QStringLiteral(", ")).trimmed();
}

// The reading of both names as the boxes hold them at this moment.
UUtil::TResultSheet ReadAndCompute(const Ui::Form1& form) {
    return UUtil::ComputeResultSheet(UUtil::ToWindows1252(form.edtPrenom->text()),
                                     UUtil::ToWindows1252(form.edtNom->text()));
}

// The fragments name no font of their own (their \f0 has no font table), so the text keeps the
// pane's face and takes only weight and size from the fragment.
QTextCharFormat RichFormat(bool bold, int halfPoints, const QFont& paneFont) {
    QTextCharFormat format;
    format.setFontFamilies(paneFont.families());
    format.setFontWeight(bold ? QFont::Bold : QFont::Normal);
    format.setFontPointSize(halfPoints / 2.0);
    return format;
}

// Writes a rich-text fragment into the cleared pane: one block per paragraph, each closed by its
// paragraph end, so "NAME\par\par Phrase.\par" shows the name, an empty line and the phrase, and
// the text ends with a line break like the apology's.
void ShowRichText(QTextEdit& pane, std::string_view rtf) {
    const UUtil::TRichDocument document = UUtil::ReadRichText(rtf);
    const QFont& paneFont = pane.font();
    QTextCursor cursor(pane.document());
    // One edit block: the pane lays its text out once, not after every run.
    cursor.beginEditBlock();
    for (const UUtil::TRichParagraph& paragraph : document.paragraphs) {
        // A paragraph's end mark takes the state at that point; it sizes the line when empty.
        const QTextCharFormat mark = RichFormat(paragraph.bold, paragraph.halfPoints, paneFont);
        cursor.setBlockCharFormat(mark);
        for (const UUtil::TRichRun& run : paragraph.runs) {
            cursor.insertText(UUtil::FromWindows1252(run.text),
                              RichFormat(run.bold, run.halfPoints, paneFont));
        }
        cursor.insertBlock(QTextBlockFormat(), mark);
    }
    cursor.endEditBlock();
}

// Adds one plain line at the end of the cleared pane: the text, then a line break.
void AddLine(QTextEdit& pane, std::string_view line) {
    QTextCursor cursor(pane.document());
    cursor.movePosition(QTextCursor::End);
    cursor.beginEditBlock(); // laid out once
    cursor.insertText(UUtil::FromWindows1252(line));
    cursor.insertBlock();
    cursor.endEditBlock();
}

// Fills a cleared pane with an angel's fragment or the apology line.
void ShowPane(QTextEdit& pane, const UUtil::TPaneContent& content) {
    if (content.kind == UUtil::TContentKind::RichText)
        ShowRichText(pane, content.text);
    else
        AddLine(pane, content.text);
}

} // namespace

TForm1::TForm1(QWidget* parent)
    : QWidget(parent, kWindowFlags)
    , ui(std::make_unique<Ui::Form1>()) {
    // The substitution must be known before the controls resolve their fonts.
    SubstituteLayoutFace();
    // The window's 11 pixels are set here because a stored form gives font sizes only in points,
    // which follow the screen's density; its labels, edit boxes and button store only face and
    // weight and take their size from it. While it is being built, a QLineEdit lays its empty
    // text out in the application's font, then in its parent's, before setupUi gives it its own;
    // either would load a face that nothing shows (bench/RESULTS.md gives what that costs). So
    // until the controls exist both are the bold face the boxes load anyway, and the window takes
    // its regular font afterwards (every control names its weight, so none of them changes).
    const QFont applicationFont = QApplication::font();
    QApplication::setFont(LayoutFont(true));
    setFont(LayoutFont(true));
    ui->setupUi(this);
    setFont(LayoutFont(false));
    QApplication::setFont(applicationFont);

    // Fitted on the window alone for now: the frame is added once the window system has framed it.
    FitOnScreen();
    for (QWidget* control : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        PinFontToPixels(*control);
    // Captions are measured after their fonts are final, as one line: a label without margin,
    // indent or frame is exactly that wide, and its sizeHint() would lay the caption out three
    // times for the same width.
    for (QLabel* label : findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        const int captionWidth =
            label->fontMetrics().size(Qt::TextSingleLine, label->text()).width();
        label->resize(captionWidth, kLabelHeight);
    }

    connect(ui->btChercher, &QPushButton::clicked, this, &TForm1::btChercherClick);

    static const bool factoryInstalled = [] {
        QAccessible::installFactory(AnnouncerInterface);
        return true;
    }();
    static_cast<void>(factoryInstalled);
    announcer = new QWidget(this);
    announcer->setObjectName(QLatin1String(kAnnouncerName));
    announcer->setFocusPolicy(Qt::NoFocus);
    announcer->setGeometry(0, 0, 0, 0);
    // A read-only pane shows no frame of its own when it has the focus, only a caret: the
    // style's focus frame goes around whichever of the three has it.
    focusFrame = new QFocusFrame(this);
    connect(qApp, &QApplication::focusChanged, focusFrame, [this](QWidget*, QWidget* now) {
        const bool pane = now == ui->redtDieu || now == ui->redtGuide || now == ui->redtVoix;
        focusFrame->setWidget(pane ? now : nullptr);
    });
}

TForm1::~TForm1() {
    // The frame follows the focus through ui's panes: it goes before ui does, since deleting the
    // window's children below moves the focus and would run its handler on a form already gone.
    delete focusFrame;
}

void TForm1::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    // The first move that brings a frame is the window system framing the shown window: the whole
    // window's size is known only now, so it is fitted once more. Later moves are the user's own.
    if (placing && isVisible() && frameGeometry().size() != size()) {
        placing = false;
        FitOnScreen();
    }
}

QPoint TForm1::FittedPosition(QPoint wanted, QSize frameSize, const QRect& available) {
    // Along one axis: the far edge is brought in first, then the near edge, which wins when the
    // window is longer than the area.
    const auto fit = [](int position, int length, int areaStart, int areaLength) {
        return std::max(areaStart, std::min(position, areaStart + areaLength - length));
    };
    return {fit(wanted.x(), frameSize.width(), available.x(), available.width()),
            fit(wanted.y(), frameSize.height(), available.y(), available.height())};
}

QSize TForm1::ScrolledClientSize(QSize content, QSize room, int bar) {
    bool across = content.height() > room.height();
    const bool along = content.width() + (across ? bar : 0) > room.width();
    across = across || (along && content.height() + bar > room.height());
    return {std::min(content.width() + (across ? bar : 0), room.width()),
            std::min(content.height() + (along ? bar : 0), room.height())};
}

void TForm1::FitOnScreen() {
    const QScreen* screen = QGuiApplication::screenAt(kWindowPosition);
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return; // nowhere to fit into; the start-up watch reports a platform without screens
    const QRect available = screen->availableGeometry();
    // Before the window system has framed the window, the frame adds nothing yet.
    const QSize room = available.size() - (frameGeometry().size() - size());
    if (scroller != nullptr || !QRect(QPoint(), room).contains(QRect(QPoint(), kClientSize)))
        ScrollContent(room);
    move(FittedPosition(kWindowPosition, frameGeometry().size(), available));
}

void TForm1::ScrollContent(QSize room) {
    if (scroller == nullptr) {
        // The controls move, at their places, onto a page of the window's size that scrolls
        // inside the window; the tab order and the focus go with them.
        QList<QWidget*> tabOrder;
        for (QWidget* next = nextInFocusChain(); next != this; next = next->nextInFocusChain()) {
            if (next->parentWidget() == this && next->focusPolicy() & Qt::TabFocus)
                tabOrder.append(next);
        }
        QWidget* const focused = focusWidget();
        auto* const page = new QWidget;
        page->setFixedSize(kClientSize);
        for (QWidget* control : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            const bool hidden = control->isHidden();
            control->setParent(page); // which hides it
            control->setHidden(hidden);
        }
        scroller = new QScrollArea(this);
        scroller->setObjectName(QStringLiteral("scroller"));
        scroller->setFrameShape(QFrame::NoFrame);
        scroller->setFocusPolicy(Qt::NoFocus); // Tab goes from control to control, as before
        scroller->setWidget(page);
        scroller->show();
        for (qsizetype i = 1; i < tabOrder.size(); ++i)
            setTabOrder(tabOrder[i - 1], tabOrder[i]);
        // Whichever way a control gets the focus (Tab from a text pane included, which the
        // scroll area does not see), it is brought into sight.
        connect(qApp, &QApplication::focusChanged, scroller, [this, page](QWidget*, QWidget* now) {
            if (now == nullptr || !page->isAncestorOf(now))
                return;
            // The whole control, not only its text cursor as ensureWidgetVisible would show.
            const QRect control(now->mapTo(page, QPoint()), now->size());
            scroller->ensureVisible(control.center().x(), control.center().y(),
                                    control.width() / 2 + 1, control.height() / 2 + 1);
        });
        if (focused != nullptr) {
            focused->setFocus(Qt::OtherFocusReason);
            scroller->ensureWidgetVisible(focused, 0, 0);
        }
    }
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroller);
    setFixedSize(ScrolledClientSize(kClientSize, room, bar));
    scroller->setGeometry(rect());
}

void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A platform that knows the frame as soon as the window is created moves nothing afterwards.
    if (placing && frameGeometry().size() != size()) {
        placing = false;
        FitOnScreen();
    }
    // The window opens as if Tab had brought the focus to the first name, its text selected; a
    // spontaneous show (restoring from the task bar) keeps the focus where it was.
    if (!event->spontaneous()) {
        ui->edtPrenom->setFocus(Qt::TabFocusReason);
        ui->edtPrenom->selectAll();
    }
}

void TForm1::btChercherClick() {
    // The first pane is cleared before the names are read, so that a failure while reading or
    // computing (a paste too large for memory) leaves it empty, as when each field reads the names
    // on its own. The names are then read once for all five fields: reading them afresh before each
    // field would give the same texts, since the handler runs on the window's one thread and writes
    // only to the result fields, so nothing can change the two name boxes meanwhile.
    ui->redtDieu->clear();
    const UUtil::TResultSheet sheet = ReadAndCompute(*ui);
    ShowPane(*ui->redtDieu, sheet.dieu);
    ui->redtGuide->clear();
    ShowPane(*ui->redtGuide, sheet.guide);
    ui->redtVoix->clear();
    ShowPane(*ui->redtVoix, sheet.voix);
    ui->edtVelmarin->setText(QString::number(sheet.numbers.sum));
    ui->edtEssence->setText(UUtil::FromWindows1252(sheet.essence));
    Announce();
}

void TForm1::Announce() {
    const std::pair<const QLabel*, QString> fields[] = {
        {ui->Label3, ui->redtDieu->toPlainText()}, {ui->Label4, ui->redtGuide->toPlainText()},
        {ui->Label6, ui->redtVoix->toPlainText()}, {ui->Label5, ui->edtVelmarin->text()},
        {ui->Label7, ui->edtEssence->text()},
    };
    // "Dieu Intérieur : NITH-HAIAH, Dieu qui donne la sagesse. Guide Intérieur : …", each field
    // a sentence.
    QStringList parts;
    for (const auto& [label, text] : fields) {
        QString part = label->text() + QStringLiteral(" : ") + Spoken(text);
        if (!part.endsWith(QLatin1Char('.')))
            part.append(QLatin1Char('.'));
        parts.append(part);
    }
    announcer->setAccessibleName(parts.join(QLatin1Char(' ')));
    QAccessibleEvent shown(announcer, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
}
