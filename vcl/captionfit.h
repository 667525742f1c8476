// Fitting a control's caption into the control's designed box. The windows
// are designed in pixels around one font's metrics; on another font set a
// caption may be wider or taller than its box. The text is then drawn in a
// condensed stretch of the font, or at a smaller pixel size, never clipped.
#pragma once

#include <QFont>
#include <QRect>
#include <QString>

class QWidget;

namespace vcl::detail {

// The smallest pixel size a caption is shrunk to.
inline constexpr int kMinCaptionPixelSize = 6;

// Where a text control draws its caption: the widget's rectangle less what
// the style draws around the text (the indicator of a check box or radio
// button, the margins of a push button). Empty for widgets without a caption.
QRect CaptionRoom(const QWidget* widget);

// The caption's line box in font: its advance (or its ink, when wider) by
// ascent plus descent.
QSize CaptionExtent(const QFont& font, const QString& text);

// The designed font when text fits room in it; otherwise the first that fits
// of the designed pixel size and smaller ones, each plain and then condensed
// to 90 and 80 percent; at worst the smallest of them.
QFont FitFont(const QFont& designed, const QString& text, const QSize& room);

// Gives a label, check box, radio button or push button the font of FitFont
// for its current caption and size; designed is the font the design asks for.
void FitCaption(QWidget* widget, const QFont& designed);

}  // namespace vcl::detail
