#pragma once

#include "GaugePictures.h"

#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

class ValueLabel;

// A progress bar that shows one reading: it clamps what it is given into its range, can colour
// its filled part by thresholds, and can mirror its text into a label placed beside it.
//
// A reading arrives every second, so the bar is painted only when its filled part covers other
// pixels or takes another colour, and then in the window's next paint pass with everything else
// that changed, never in a pass of its own. It paints all of its pixels, so that nothing behind it
// is painted again for it.
class QGauge : public QProgressBar {
    Q_OBJECT

public:
    // Pairs (limit, colour): a value takes the colour of the first limit above it, or the last.
    using ColorScheme = std::vector<std::pair<int, QString>>;

    explicit QGauge(QWidget* parent = nullptr);

    // A limit given twice keeps its first place and takes the later colour.
    void setColorScheme(const ColorScheme& colorScheme);
    // The label that mirrors the gauge's text; the same one on every call. Whoever lays it out
    // owns it.
    QLabel* createLabel();
    void setValue(qint64 value);
    // Formatted once a value: the label, the toolkit's repaint checks and its painting all ask.
    QString text() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private slots:
    void _onValUpd();

private:
    // What the bar's filled part looks like: how far it reaches, in pixels, and its colour.
    struct Chunk {
        int length = -1;
        QString style;
        bool operator==(const Chunk&) const = default;
    };
    struct FormattedText {
        int value;
        int minimum;
        int maximum;
        QString format;
        QLocale locale;
        // Whether the locale writes a number without a sign in the digits 0 to 9.
        bool latinDigits;
        QString text;
    };

    void _connectValUp();
    QString chosenColor() const;
    Chunk chunkNow() const;
    // Where the bar's pixels differ between what was painted and what it shows now.
    QRect changedArea(const Chunk& now) const;
    // The toolkit's text for a format whose only placeholder is the value.
    QString formattedText(const QString& format, QLocale locale, bool latinDigits) const;
    // Whether the bar is one that its two pictures can show: filled from the left, without text.
    bool drawnFromPictures(const QStyleOptionProgressBar& option) const;
    QBrush behind() const;

    bool _updColor_connected = false;
    ColorScheme _colorScheme;
    ValueLabel* _extLabel = nullptr;
    // The bar's inside, where the filled part goes, as last painted.
    QRect _paintedContents;
    Chunk _paintedChunk;
    GaugePictures _pictures;
    // While the gauge sets its own style sheet, for the filled part's colour only.
    bool _recolouring = false;
    mutable std::optional<FormattedText> _formatted;
};
