/*
 * Composes the patient handout as a list of layout blocks and has writePdf turn it into a PDF.
 * create decodes the QR code and the logo, then builds the title and three sections from the
 * styles given to the constructor. The sections share small helpers: text, link and heading wrap
 * single paragraphs, while _indentedRow and _descriptionItem give list entries their indent and
 * spacing. Anything that cannot be read or laid out surfaces as HandoutException, with no partial
 * file returned.
 */
#include "handout/handout_repository.h"

#include "handout/handout_layout.h"
#include "handout/qr_image.h"

#include <dormelo/build_settings.h>

namespace dormelo {

using handout::BlockPtr;
using handout::paragraph;
using handout::TextRun;

namespace {

const QColor linkColor(33, 150, 243);

QString fromView(std::string_view text) {
    // A string_view need not end in a zero byte, so its length is passed along.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Works on a copy, so the body style used for the surrounding text keeps its colour and has no
// underline added.
HandoutTextStyle linkStyle(const HandoutTextStyle& style) {
    HandoutTextStyle link = style;
    link.underline = true;
    link.color = linkColor;
    return link;
}

BlockPtr text(const QString& content, const HandoutTextStyle& style,
              Qt::Alignment alignment = Qt::AlignLeft) {
    return paragraph({TextRun{content, style, {}}}, alignment);
}

// Only content is visible on the page; the address becomes the run's href and thus the target of
// the PDF link.
BlockPtr link(const QString& content, const HandoutTextStyle& bodyStyle, std::string_view address) {
    return paragraph({TextRun{content, linkStyle(bodyStyle), fromView(address)}});
}

// The 10 points below the heading are part of its column, so they stay with it wherever it is
// placed.
BlockPtr heading(const QString& content, const HandoutTextStyle& headingStyle) {
    return handout::column({text(content, headingStyle), handout::gap(10)});
}

} // namespace

// Returns a changed copy and leaves this style as it is, so one base style can serve several
// sizes.
HandoutTextStyle HandoutTextStyle::withPointSize(qreal size) const {
    HandoutTextStyle style = *this;
    style.pointSize = size;
    return style;
}

// Only sets the flag; fontFor then picks boldFont instead of regularFont, so boldFont must name a
// usable face.
HandoutTextStyle HandoutTextStyle::asBold() const {
    HandoutTextStyle style = *this;
    style.bold = true;
    return style;
}

// The logo is kept as encoded bytes and decoded in create, so an unreadable logo shows up there
// and not on construction.
HandoutRepository::HandoutRepository(HandoutTextStyle titleStyle, HandoutTextStyle headingStyle,
                                     HandoutTextStyle bodyStyle, QByteArray logo)
    : m_titleStyle(std::move(titleStyle))
    , m_headingStyle(std::move(headingStyle))
    , m_bodyStyle(std::move(bodyStyle))
    , m_logo(std::move(logo)) {}

// Both images are decoded before any layout starts. The QR code makes a round trip through PNG
// bytes because qrCodePng returns an encoded file while the image block needs a QImage.
QByteArray HandoutRepository::create(const QString& qrData) const {
    const QByteArray qrPng = handout::qrCodePng(qrData);
    QImage qrImage;
    if (!qrImage.loadFromData(qrPng, "PNG")) {
        throw HandoutException("the QR image could not be read back");
    }
    QImage logo;
    // No format is named, so Qt detects it from the bytes, unlike the QR image, which must be PNG.
    // The test for empty bytes comes first and skips decoding.
    if (m_logo.isEmpty() || !logo.loadFromData(m_logo)) {
        throw HandoutException("the logo is not a readable image");
    }

    // Pages can break only between these entries, so each section stays whole and moves to the
    // next page if it does not fit. A section that grows beyond about 728 points makes writePdf
    // throw. The gaps of 20 points are separate entries so that they can vanish at a page top.
    return handout::writePdf({
        _title(logo, m_headingStyle, m_titleStyle),
        handout::gap(20),
        _sectionInstall(qrImage, m_bodyStyle, m_headingStyle),
        handout::gap(20),
        _sectionHints(m_bodyStyle, m_headingStyle),
        handout::gap(20),
        _sectionProblems(m_bodyStyle, m_headingStyle),
    });
}

BlockPtr HandoutRepository::_title(const QImage& logo, const HandoutTextStyle& headingStyle,
                                   const HandoutTextStyle& titleStyle) const {
    // The box of 300 points is narrower than the 482 points available, so the page width does not
    // limit it. A square logo takes 300 points of height, and a wide one less.
    return handout::column({
        handout::image(logo, QSizeF(300, 300)),
        text(QStringLiteral("Nutzeranleitung Dormelo App"), titleStyle, Qt::AlignHCenter),
        text(QStringLiteral("Bereitgestellt durch Halvren GmbH."), headingStyle, Qt::AlignHCenter),
    });
}

BlockPtr HandoutRepository::_sectionInstall(const QImage& qrImage, const HandoutTextStyle& bodyStyle,
                                            const HandoutTextStyle& headingStyle) const {
    // Built apart from the section because it becomes the left part of a row. Its indents are
    // shares of that part and not of the page: 5 in about 321 points is roughly 16 points. The
    // store links are indented further than the numbered steps they belong to.
    const BlockPtr steps = handout::column({
        _indentedRow(1,
                     text(QStringLiteral("1. Laden Sie die App aus dem App Store herunter oder Suchen Sie im "
                                         "entsprechenden Store nach „Dormelo“.\n"),
                          bodyStyle)),
        _indentedRow(5, link(QStringLiteral("- Google Play Store"), bodyStyle, build::playStoreUrl)),
        _indentedRow(5, link(QStringLiteral("- Apple App Store"), bodyStyle, build::appStoreUrl)),
        _indentedRow(1, text(QStringLiteral("2. Starten Sie die App und folgen Sie den Anweisungen auf dem "
                                            "Bildschirm."),
                             bodyStyle)),
        _indentedRow(1,
                     text(QStringLiteral("3. Sie werden aufgefordert einen QR-Code abzuscannen. Scannen Sie "
                                         "dazu den auf der rechten Seite befindlichen QR-Code."),
                          bodyStyle)),
        _indentedRow(
            1, text(QStringLiteral("4. Überprüfen Sie nun die angezeigten Informationen zu Ihrem "
                                   "Arztes. Bitte lesen und bestätigen Sie nun die Datenschutzhinweise."),
                    bodyStyle)),
        _indentedRow(1, text(QStringLiteral("5. Führen Sie nun zum Abschluss der Einrichtung den "
                                            "Patientenfragebogen aus. Beantworten Sie bitte alle Fragen "
                                            "wahrheitsgemäß."),
                             bodyStyle)),
    });
    // A third of the page width is about 161 points, so the 100-point box fits without shrinking
    // the code. The caption wraps within the same third. Step 3 tells the reader to look on the
    // right, so this column has to stay the second child of the row.
    const BlockPtr code = handout::column({
        handout::image(qrImage, QSizeF(100, 100)),
        text(QStringLiteral("Scannen Sie diesen QR-Code mit der Dormelo App."), bodyStyle, Qt::AlignHCenter),
    });
    // The heading and the introduction use the full width; only the row below is divided, 2 to 1
    // between steps and code. Centring places the shorter of the two halfway down the taller one.
    return handout::column({
        heading(QStringLiteral("1. App einrichten"), headingStyle),
        text(QStringLiteral(
                 "Die Installation kann in wenigen Minuten abgeschlossen werden. Dazu sind folgende "
                 "einfache Schritte notwendig:"),
             bodyStyle),
        handout::row({{2, steps}, {1, code}}, handout::VerticalAlignment::center),
    });
}

BlockPtr HandoutRepository::_sectionHints(const HandoutTextStyle& bodyStyle,
                                          const HandoutTextStyle& headingStyle) const {
    // Each entry pairs a bold title with its description. The title is the last argument but is
    // drawn first, which is why the descriptions begin with " - " as a separator. The introduction
    // is not an indented row and so brings no space of its own; the gap of 5 points supplies it.
    return handout::column({
        heading(QStringLiteral("2. Hinweise zur Verwendung der Dormelo App"), headingStyle),
        text(QStringLiteral(
                 "Zusätzlich zu den Funktionen auf der Hauptseite stell Dormelo noch weitere Funktionen "
                 "zur Verfügung. Diese finden Sie Menü. Wählen Sie dazu den Menü-Knopf "
                 "(Hamburger-Menü-Icon). Dort finden Sie Informationen zu Ihrem Arzt sowie folgende "
                 "weitere Funktionen:"),
             bodyStyle),
        handout::gap(5),
        _descriptionItem(QStringLiteral(" - Hier kann die Erinnerungszeit für das Morgen und Abendprotokoll "
                                        "individuell angepasst werden."),
                         bodyStyle, QStringLiteral("Benachrichtigungszeiten ändern")),
        _descriptionItem(
            QStringLiteral(" - Der bei der Einrichtung der App ausgefüllte Fragebogen kann hier noch "
                           "einmal bearbeitet werden."),
            bodyStyle, QStringLiteral("Patientenfragebogen bearbeiten")),
        _descriptionItem(QStringLiteral(" - Es öffnet sich die E-Mail App ihres Smartphones mit einer "
                                        "vorausgefüllten Nachricht an Ihren Arzt. Außerdem wird Ihr "
                                        "Schlafprotokoll verschlüsselt als Anhang an diese E-Mail angehängt. "
                                        "Prüfen Sie die Angaben und senden Sie die E-Mail ab."),
                         bodyStyle, QStringLiteral("Protokolle an Ihren Arzt übertragen")),
        _descriptionItem(
            QStringLiteral(" - Damit können Sie den Entwicklern Feedback zu der App geben, sodass die "
                           "Qualität stetig verbessert werden kann."),
            bodyStyle, QStringLiteral("Feedback zur App")),
        _descriptionItem(
            QStringLiteral(" - Diese Funktion löscht ALLE Daten dieser App und setzt diese auf den "
                           "Auslieferungszustand zurück."),
            bodyStyle, QStringLiteral("App zurücksetzen")),
    });
}

BlockPtr HandoutRepository::_sectionProblems(const HandoutTextStyle& bodyStyle,
                                             const HandoutTextStyle& headingStyle) const {
    // The indent shows the structure: the symptom stands at 2, its explanation and solution at 5.
    // The line break at the end of the explanation sets it apart from the solution. The solution
    // uses paragraph directly, because text takes a single style and the bold label has to share a
    // line with normal text.
    return handout::column({
        heading(QStringLiteral("3. Probleme und Lösungen"), headingStyle),
        _indentedRow(2,
                     text(QStringLiteral("- Benachrichtigungen werden nicht angezeigt oder erst wenn die App "
                                         "geöffnet wird"),
                          bodyStyle.asBold())),
        _indentedRow(
            5, text(QStringLiteral("Die Energie-Einstellungen Ihres Endgerätes können dafür sorgen, dass "
                                   "Apps nicht mehr weiter ausgeführt werden können und somit auch keine "
                                   "Benachrichtigungen senden können.\n"),
                    bodyStyle)),
        _indentedRow(
            5, paragraph({
                   TextRun{QStringLiteral("Lösung: "), bodyStyle.asBold(), {}},
                   TextRun{QStringLiteral("Bitte prüfen Sie in den Energie-Einstellungen, ob Dormelo von "
                                          "Ihrem Endgerät gestoppt werden darf."),
                           bodyStyle,
                           {}},
               })),
    });
}

// indent is a percentage of the available width and must lie between 0 and 100, since the content
// gets the rest as its weight. At the full width of about 482 points, an indent of 5 gives 24
// points and leaves 458 for the content. Wrapped lines stay indented too, because the space is a
// column of its own and not characters in the text. The 5 points below belong to the row and
// separate it from the next one.
BlockPtr HandoutRepository::_indentedRow(int indent, BlockPtr content) {
    return handout::column({
        handout::row({{indent, handout::empty()}, {100 - indent, std::move(content)}}),
        handout::gap(5),
    });
}

BlockPtr HandoutRepository::_descriptionItem(const QString& description, const HandoutTextStyle& style,
                                             const QString& title) {
    // Both runs are in one paragraph, so the description continues on the title's line and wraps
    // with it.
    return _indentedRow(1, paragraph({TextRun{title, style.asBold(), {}}, TextRun{description, style, {}}}));
}

} // namespace dormelo
